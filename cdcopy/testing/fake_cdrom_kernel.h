#pragma once
// The kernel's side of a CD-ROM node for the Linux device code in tests:
// SG_IO headers and the CD-ROM controls' structures are checked field by
// field, as the kernel reads them, and answered by a device (an image
// drive's handle). What breaks a rule is counted. An unprivileged user's
// limits can be switched on: vendor commands need privileges, mode pages
// and the door lock a handle opened for writing.

#include "cdcopy/image/image_drive.h"

#include "platform/cd_device.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace cdcopy::testing {

class TFakeCdromKernel {
public:
    explicit TFakeCdromKernel(std::unique_ptr<platform::CdDevice> Device);

    /// The ioctl to give makeLinuxCdDevice; valid while this object lives.
    platform::IoctlFunction Function();

    /// Refuse what an unprivileged user may not send (EPERM); ReadOnly also
    /// refuses what needs a handle opened for writing.
    void SetUnprivileged(bool Unprivileged, bool ReadOnly = false);

    int32_t Violations() const;
    /// The requests in the order received.
    std::vector<unsigned long> Requests() const;

private:
    int ioctl(unsigned long Request, void* Argument);
    int sgio(void* Argument);

    std::unique_ptr<platform::CdDevice> m_device;
    mutable std::mutex m_lock;
    bool m_unprivileged = false;
    bool m_readOnly = false;
    int32_t m_violations = 0;
    std::vector<unsigned long> m_requests;
};

/// Image drives reached the way real drives are: every handle is the Linux
/// device code over a fake kernel that answers from the image drive.
class TKernelImageNodes : public platform::CdDeviceNodes {
public:
    void Add(std::shared_ptr<image::TImageDrive> Drive);
    /// For the kernels of handles opened from now on.
    void SetUnprivileged(bool Unprivileged, bool ReadOnly = false);
    /// Rules broken, over every handle opened so far.
    int32_t Violations() const;

    std::vector<std::string> list() override;
    std::unique_ptr<platform::CdDevice> open(const std::string& Name, int& Error) override;

private:
    mutable std::mutex m_lock;
    std::vector<std::shared_ptr<image::TImageDrive>> m_drives;
    std::vector<std::shared_ptr<TFakeCdromKernel>> m_kernels;
    bool m_unprivileged = false;
    bool m_readOnly = false;
};

} // namespace cdcopy::testing
