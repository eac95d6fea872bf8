/*
 * Builds the image drives the program lists after the machine's own drives and answers the
 * device-node calls for them. Configured makes one drive per configured sheet on its first call,
 * asking NextNode for each name before Add, so the names run img0, img1, ... in sheet order; a
 * sheet that fails to load still adds a drive, left empty with its load error. list, emptyReason
 * and open all search a copy of the drive list taken under the lock and match drives by node name.
 */
#include "cdcopy/image/image_drives.h"

#include "platform/ini_file.h"
#include "platform/paths.h"

#include <cerrno>
#include <cstdlib>

namespace cdcopy::image {

std::vector<std::string> TImageDrives::ConfiguredSheets() {
    std::vector<std::string> sheets;
    // Once the variable is set, even to an empty string, the ini file is not read. Empty items are
    // dropped: "a::b" gives a, then an empty item that is skipped, then b.
    if (const char* env = std::getenv("KALEON_CD_IMAGES")) {
        const std::string list(env);
        for (std::size_t at = 0; at <= list.size();) {
            std::size_t end = list.find(':', at);
            if (end == std::string::npos)
                end = list.size();
            if (end > at)
                sheets.push_back(list.substr(at, end - at));
            at = end + 1;
        }
        return sheets;
    }
    const platform::IniFile ini(platform::configDir() / "cdrom.ini");
    for (const std::string& key : ini.readSection("Images")) {
        const std::string sheet = ini.readString("Images", key, "");
        if (!sheet.empty())
            sheets.push_back(sheet);
    }
    return sheets;
}

TImageDrives& TImageDrives::Configured() {
    // Static local initialisation runs this once, on the first call; the object is not freed here.
    static TImageDrives* drives = [] {
        auto* d = new TImageDrives;
        for (const std::string& sheet : ConfiguredSheets()) {
            auto drive = std::make_shared<TImageDrive>(d->NextNode());
            std::string error;
            drive->InsertDisc(sheet, error); // an unreadable sheet leaves the drive empty, and says why
            d->Add(std::move(drive));
        }
        return d;
    }();
    return *drives;
}

void TImageDrives::Add(std::shared_ptr<TImageDrive> Drive) {
    std::lock_guard lock(m_lock);
    m_drives.push_back(std::move(Drive));
}

void TImageDrives::Clear() {
    std::lock_guard lock(m_lock);
    m_drives.clear();
}

std::vector<std::shared_ptr<TImageDrive>> TImageDrives::Drives() const {
    std::lock_guard lock(m_lock);
    return m_drives;
}

// The name comes from the count of drives already held, so it must be asked for before Add to
// match the drive added; after Clear the names start again at img0.
std::string TImageDrives::NextNode() const {
    std::lock_guard lock(m_lock);
    return "img" + std::to_string(m_drives.size());
}

std::vector<std::string> TImageDrives::list() {
    std::vector<std::string> names;
    for (const auto& d : Drives())
        names.push_back(d->Node());
    return names;
}

std::string TImageDrives::emptyReason(const std::string& Name) {
    for (const auto& d : Drives())
        if (d->Node() == Name)
            return d->LoadError();
    return {};
}

std::unique_ptr<platform::CdDevice> TImageDrives::open(const std::string& Name, int& Error) {
    for (const auto& d : Drives()) {
        if (d->Node() == Name) {
            Error = 0;
            return d->OpenHandle();
        }
    }
    // A name that matches no image drive gives -ENOENT and no handle.
    Error = -ENOENT;
    return nullptr;
}

} // namespace cdcopy::image
