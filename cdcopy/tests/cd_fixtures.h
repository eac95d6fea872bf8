#pragma once
// What the CD tests share: a patterned test disc in an image drive, reached
// either directly or through the Linux device code over the fake kernel, and
// a context of the access layer opened over it.

#include "cdcopy/cd_access.h"
#include "cdcopy/cd_drive_nodes.h"
#include "cdcopy/image/image_drive.h"
#include "cdcopy/image/image_drives.h"
#include "cdcopy/testing/fake_cdrom_kernel.h"
#include "cdcopy/testing/test_disc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace cdtest {

using namespace cdcopy;
using cdcopy::testing::TTestDisc;
using Bytes = std::vector<uint8_t>;

/// Drives over images, reached through the kernel's fake (Kernel) or as
/// the program reaches image drives (Direct).
enum class Reach { Kernel, Direct };

class DriveSet {
public:
    explicit DriveSet(Reach How) : m_how(How) {}

    std::shared_ptr<image::TImageDrive> add(image::TImageDriveModel Model = {}) {
        auto drive = std::make_shared<image::TImageDrive>("img" + std::to_string(m_count++), std::move(Model));
        if (m_how == Reach::Kernel)
            m_kernel.Add(drive);
        else
            m_direct.Add(drive);
        return drive;
    }
    platform::CdDeviceNodes& nodes() {
        return m_how == Reach::Kernel ? static_cast<platform::CdDeviceNodes&>(m_kernel) : m_direct;
    }
    cdcopy::testing::TKernelImageNodes& kernel() { return m_kernel; }

private:
    Reach m_how;
    int m_count = 0;
    cdcopy::testing::TKernelImageNodes m_kernel;
    image::TImageDrives m_direct;
};

/// A context over the nodes, closed at the end of the scope.
class Context {
public:
    explicit Context(platform::CdDeviceNodes& Nodes, bool Generic = false) {
        int32_t error = -99;
        m_generic = Generic;
        m_context = CDOpen(error, m_generic, &Nodes);
        EXPECT_EQ(error, CDERR_NONE);
    }
    ~Context() { CDClose(m_context); }
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    operator PCDContext() const { return m_context; }
    bool generic() const { return m_generic; }

private:
    PCDContext m_context = nullptr;
    bool m_generic = false;
};

inline Bytes readBlocks(PCDContext C, int32_t Lba, int32_t Count, int32_t* Result = nullptr) {
    Bytes out(static_cast<std::size_t>(Count) * kCDSectorSize);
    const int32_t r = CDReadBlocks(C, out.data(), Lba, Count);
    if (Result)
        *Result = r;
    return r == CDERR_NONE ? out : Bytes{};
}

/// The sub-range of the disc's bytes.
inline Bytes slice(const Bytes& All, std::size_t From, std::size_t Count) {
    return Bytes(All.begin() + static_cast<std::ptrdiff_t>(From),
                 All.begin() + static_cast<std::ptrdiff_t>(From + Count));
}

/// The standard disc (two audio tracks and a data track of 225 sectors)
/// of one test.
inline TTestDisc standardDisc(std::string Name, int32_t Sectors = 225) {
    std::replace(Name.begin(), Name.end(), '/', '_');
    return cdcopy::testing::MakeStandardDisc(cdcopy::testing::ScratchFolder(Name), Name, Sectors);
}

/// The running test's name, fit for a file name.
inline std::string testName() {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');
    return name;
}

} // namespace cdtest
