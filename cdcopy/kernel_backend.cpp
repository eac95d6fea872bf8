/*
 * Reads audio CDs through the kernel's own CD-ROM controls on a CdDevice instead of SCSI command
 * blocks. MakeKernelBackend keeps the listed nodes that open and report a non-negative capability,
 * and KernelBackend then answers each TCDBackend call with one or a few CdDevice calls, turning a
 * negative return into the matching CDERR code. Every drive has the generic name, and the read
 * parameters are emptied since the kernel handles frame reading itself.
 */
#include "cdcopy/cd_access.h"
#include "cdcopy/cd_backend.h"
#include "cdcopy/cd_errors.h"

#include <vector>

namespace cdcopy {

namespace {

// The kernel reads at most a second of audio a call.
constexpr int32_t kMaxFramesPerCall = 75;

class KernelBackend final : public TCDBackend {
public:
    explicit KernelBackend(std::vector<std::string> Nodes) : m_nodes(std::move(Nodes)) {}

    bool Generic() const override { return true; }
    int32_t Count() const override { return static_cast<int32_t>(m_nodes.size()); }
    // Indexes count the kept nodes, not the full node list; at throws std::out_of_range for an
    // index outside them.
    std::string Node(int32_t Index) const override { return m_nodes.at(static_cast<std::size_t>(Index)); }
    std::string Name(int32_t) const override { return kGenericDeviceName; }

    int32_t ApplyDeviceType(platform::CdDevice&, int32_t, TCDDeviceType, scsi::TReadParams& Params,
                            int) override {
        // The kernel reads CD-DA frames itself; makers' rules do not apply.
        Params = {};
        return CDERR_NONE;
    }

    // The header must give 1 <= First <= Last <= kCDMaxTracks; entries go in track order with the
    // lead-out last, so First 1 and Last 12 give 13 entries.
    int32_t ReadToc(platform::CdDevice& Device, TRawToc& Toc, int) override {
        Toc = {};
        if (Device.readTocHeader(Toc.First, Toc.Last) < 0)
            return CDERR_COMMAND;
        if (Toc.First < 1 || Toc.Last > kCDMaxTracks || Toc.First > Toc.Last)
            return CDERR_COMMAND;
        for (int track = Toc.First; track <= Toc.Last; ++track) {
            platform::CdTocEntry e;
            if (Device.readTocEntry(static_cast<uint8_t>(track), e) < 0)
                return CDERR_COMMAND;
            Toc.Entries.push_back(e);
        }
        platform::CdTocEntry leadOut;
        if (Device.readTocEntry(platform::kCdLeadOutTrack, leadOut) < 0)
            return CDERR_COMMAND;
        Toc.Entries.push_back(leadOut);
        return CDERR_NONE;
    }

    // Callers must split longer reads into calls of at most 75 frames.
    int32_t MaxBlocksPerRead(const scsi::TReadParams&) const override { return kMaxFramesPerCall; }

    int32_t ReadBlocks(platform::CdDevice& Device, const scsi::TReadParams&, int32_t Lba, int32_t Count,
                       uint8_t* Raw, int) override {
        return Device.readAudio(Lba, Count, Raw) < 0 ? CDERR_READ : CDERR_NONE;
    }

    int32_t LockDoor(platform::CdDevice& Device, bool Lock, int) override {
        return Device.lockDoor(Lock) < 0 ? CDERR_LOCK : CDERR_NONE;
    }

    int32_t LoadEject(platform::CdDevice& Device, bool Load, int) override {
        return (Load ? Device.closeTray() : Device.eject()) < 0 ? CDERR_LOADEJECT : CDERR_NONE;
    }

private:
    std::vector<std::string> m_nodes;
};

} // namespace

std::unique_ptr<TCDBackend> MakeKernelBackend(platform::CdDeviceNodes& Nodes) {
    std::vector<std::string> drives;
    for (const std::string& node : Nodes.list()) {
        int error = 0;
        std::unique_ptr<platform::CdDevice> device = Nodes.open(node, error);
        // A node that cannot be opened or reports a negative capability is left out; the open
        // error is ignored and each handle is dropped at the end of its pass.
        if (device && device->capability() >= 0)
            drives.push_back(node);
    }
    return std::make_unique<KernelBackend>(std::move(drives));
}

} // namespace cdcopy
