#pragma once
// The drives the access layer lists: the machine's CD-ROM nodes first, then
// the image drives the settings name. Tests put their own list in place.

#include "platform/cd_device.h"

#include <vector>

namespace cdcopy {

/// Node lists one after the other; a name is opened by the list that has it.
class TCDDriveList : public platform::CdDeviceNodes {
public:
    explicit TCDDriveList(std::vector<platform::CdDeviceNodes*> Parts) : m_parts(std::move(Parts)) {}
    std::vector<std::string> list() override;
    std::unique_ptr<platform::CdDevice> open(const std::string& Name, int& Error) override;
    std::string emptyReason(const std::string& Name) override;

private:
    std::vector<platform::CdDeviceNodes*> m_parts;
};

/// The list contexts are opened over unless CDOpen is given one.
platform::CdDeviceNodes& CDDriveNodes();
/// Puts Nodes in place of the machine's list (nullptr: back to it). For
/// tests, before contexts are opened. Main thread.
void SetCDDriveNodes(platform::CdDeviceNodes* Nodes);

class ScopedCDDriveNodes {
public:
    explicit ScopedCDDriveNodes(platform::CdDeviceNodes& Nodes) { SetCDDriveNodes(&Nodes); }
    ~ScopedCDDriveNodes() { SetCDDriveNodes(nullptr); }
    ScopedCDDriveNodes(const ScopedCDDriveNodes&) = delete;
    ScopedCDDriveNodes& operator=(const ScopedCDDriveNodes&) = delete;
};

} // namespace cdcopy
