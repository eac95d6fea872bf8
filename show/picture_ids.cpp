/*
 * The two lists are plain globals that only NotePictureID fills. DeletePictureFiles removes files
 * for listed IDs, and SlideIDsInStore builds a keep set by scanning the program's store.
 */
#include "show/picture_ids.h"

#include "show/dia.h"
#include "show/dias.h"

#include <algorithm>
#include <system_error>

namespace show {

std::vector<uint32_t> NewPictureIDs;
std::vector<uint32_t> DeletedPictureIDs;

// ID 0 is never noted; the linear search keeps each ID in a list once.
void NotePictureID(std::vector<uint32_t>& List, uint32_t ID) {
    if (ID != 0 && std::find(List.begin(), List.end(), ID) == List.end())
        List.push_back(ID);
}

int32_t DeletePictureFiles(const std::vector<uint32_t>& IDs, const std::set<uint32_t>& Keep) {
    int32_t Deleted = 0;
    for (const uint32_t ID : IDs) {
        if (Keep.count(ID) != 0)
            continue;
        const std::filesystem::path File = PictureFileNameOf(ID);
        std::error_code Ec;
        // The non-throwing remove returns false for a missing or locked file, which is then not
        // counted.
        if (!File.empty() && std::filesystem::remove(File, Ec))
            ++Deleted;
    }
    return Deleted;
}

std::set<uint32_t> SlideIDsInStore() {
    std::set<uint32_t> IDs;
    // Tray -1 covers the 4000 light-table places, then 16 trays of 251 slots follow: 8016 places
    // read in all.
    for (int32_t Tray = -1; Tray < TDias::TrayCount; ++Tray) {
        const int32_t Places = Tray < 0 ? TDias::LightTablePlaces : TDias::TraySlots;
        for (int32_t Slot = 0; Slot < Places; ++Slot)
            if (const uint32_t ID = Dias.GetID(Tray, Slot); ID != 0)
                IDs.insert(ID);
    }
    return IDs;
}

} // namespace show
