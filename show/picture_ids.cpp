#include "show/picture_ids.h"

#include "show/dia.h"
#include "show/dias.h"

#include "platform/temp_file.h"

#include <algorithm>
#include <map>
#include <system_error>

namespace show {

std::vector<uint32_t> NewPictureIDs;
std::vector<uint32_t> DeletedPictureIDs;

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
        if (!File.empty() && std::filesystem::remove(File, Ec))
            ++Deleted;
    }
    return Deleted;
}

namespace {

struct TReplacedPicture {
    std::filesystem::path Target;
    std::filesystem::path Kept; // empty: Target did not exist
};

std::map<uint32_t, TReplacedPicture>& replacedPictures() {
    static std::map<uint32_t, TReplacedPicture> Pictures;
    return Pictures;
}

} // namespace

bool KeepReplacedPicture(uint32_t ID, const std::filesystem::path& Target, std::string* Error) {
    auto& Pictures = replacedPictures();
    if (ID == 0 || Pictures.count(ID) != 0)
        return true;
    TReplacedPicture Entry{Target, {}};
    std::error_code Ec;
    if (std::filesystem::exists(Target, Ec)) {
        try {
            Entry.Kept = platform::createTempFile("picture-", ".klc");
            std::filesystem::copy_file(Target, Entry.Kept,
                                       std::filesystem::copy_options::overwrite_existing);
        } catch (const std::exception& E) {
            if (!Entry.Kept.empty())
                std::filesystem::remove(Entry.Kept, Ec);
            if (Error)
                *Error = E.what();
            return false;
        }
    }
    Pictures.emplace(ID, std::move(Entry));
    return true;
}

int32_t RestoreReplacedPictures() {
    int32_t Failed = 0;
    for (const auto& [ID, Entry] : replacedPictures()) {
        std::error_code Ec;
        if (Entry.Kept.empty()) {
            std::filesystem::remove(Entry.Target, Ec);
            continue;
        }
        std::filesystem::copy_file(Entry.Kept, Entry.Target,
                                   std::filesystem::copy_options::overwrite_existing, Ec);
        if (Ec) {
            ++Failed;
            continue; // the copy stays for the user to find
        }
        std::filesystem::remove(Entry.Kept, Ec);
    }
    replacedPictures().clear();
    return Failed;
}

void DropReplacedPictures() {
    for (const auto& [ID, Entry] : replacedPictures()) {
        std::error_code Ec;
        if (!Entry.Kept.empty())
            std::filesystem::remove(Entry.Kept, Ec);
    }
    replacedPictures().clear();
}

std::size_t ReplacedPictureCount() { return replacedPictures().size(); }

std::set<uint32_t> SlideIDsInStore() {
    std::set<uint32_t> IDs;
    for (int32_t Tray = -1; Tray < TDias::TrayCount; ++Tray) {
        const int32_t Places = Tray < 0 ? TDias::LightTablePlaces : TDias::TraySlots;
        for (int32_t Slot = 0; Slot < Places; ++Slot)
            if (const uint32_t ID = Dias.GetID(Tray, Slot); ID != 0)
                IDs.insert(ID);
    }
    return IDs;
}

} // namespace show
