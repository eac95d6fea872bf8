/*
 * Joins several node lists into one drive list and chooses the list that drives are opened over: a
 * list set by SetCDDriveNodes, or else one static list of the machine's CD-ROM nodes followed by
 * the configured image drives.
 */
#include "cdcopy/cd_drive_nodes.h"

#include "cdcopy/image/image_drives.h"

#include <atomic>
#include <cerrno>

namespace cdcopy {

namespace {

// The override is not owned here; nullptr means the machine's list.
std::atomic<platform::CdDeviceNodes*> g_override{nullptr};

} // namespace

std::vector<std::string> TCDDriveList::list() {
    std::vector<std::string> names;
    for (platform::CdDeviceNodes* part : m_parts) {
        // Names keep the order of the parts, and names that appear in several parts are kept each
        // time.
        const std::vector<std::string> more = part->list();
        names.insert(names.end(), more.begin(), more.end());
    }
    return names;
}

// The first part whose list holds the name opens it; if no part has it, Error is -ENOENT and
// nullptr is returned.
std::unique_ptr<platform::CdDevice> TCDDriveList::open(const std::string& Name, int& Error) {
    for (platform::CdDeviceNodes* part : m_parts) {
        for (const std::string& n : part->list())
            if (n == Name)
                return part->open(Name, Error);
    }
    Error = -ENOENT;
    return nullptr;
}

std::string TCDDriveList::emptyReason(const std::string& Name) {
    for (platform::CdDeviceNodes* part : m_parts) {
        for (const std::string& n : part->list())
            if (n == Name)
                return part->emptyReason(Name);
    }
    // A name that no part lists has no reason.
    return {};
}

platform::CdDeviceNodes& CDDriveNodes() {
    if (platform::CdDeviceNodes* nodes = g_override.load())
        return *nodes;
    // Built once, on the first call made without an override.
    static TCDDriveList machine({&platform::linuxCdNodes(), &image::TImageDrives::Configured()});
    return machine;
}

void SetCDDriveNodes(platform::CdDeviceNodes* Nodes) {
    g_override.store(Nodes);
}

} // namespace cdcopy
