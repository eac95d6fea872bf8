#pragma once
// The two ways the access layer reaches its drives, behind one interface:
// SCSI commands passed through, built here and checked against the drive's
// answers, or the kernel's CD-ROM controls. Each back end lists its drives
// when it is made and works on the device the context has opened; the
// context serialises the calls.

#include "cdcopy/cd_toc.h"
#include "cdcopy/cd_types.h"
#include "cdcopy/scsi_commands.h"

#include "platform/cd_device.h"

#include <cstdint>
#include <memory>
#include <string>

namespace cdcopy {

class TCDBackend {
public:
    virtual ~TCDBackend() = default;

    /// True for the kernel's controls.
    virtual bool Generic() const = 0;
    virtual int32_t Count() const = 0;
    /// The node the Index-th drive is opened by ("sr0").
    virtual std::string Node(int32_t Index) const = 0;
    virtual std::string Name(int32_t Index) const = 0;

    /// Decides the read rules of the Index-th drive for Type and selects
    /// its mode page; CDERR_OPEN when the drive refuses the mode page.
    virtual int32_t ApplyDeviceType(platform::CdDevice& Device, int32_t Index, TCDDeviceType Type,
                                    scsi::TReadParams& Params, int TimeoutMs) = 0;
    virtual int32_t ReadToc(platform::CdDevice& Device, TRawToc& Toc, int TimeoutMs) = 0;
    /// Blocks one read may carry with these rules.
    virtual int32_t MaxBlocksPerRead(const scsi::TReadParams& Params) const = 0;
    /// One read of Count (up to MaxBlocksPerRead) blocks at Lba into Raw,
    /// Count * block size bytes as the drive delivers them.
    virtual int32_t ReadBlocks(platform::CdDevice& Device, const scsi::TReadParams& Params,
                               int32_t Lba, int32_t Count, uint8_t* Raw, int TimeoutMs) = 0;
    virtual int32_t LockDoor(platform::CdDevice& Device, bool Lock, int TimeoutMs) = 0;
    virtual int32_t LoadEject(platform::CdDevice& Device, bool Load, int TimeoutMs) = 0;
};

/// Asks every node by INQUIRY and keeps the CD-ROM drives; an empty list
/// when none answers.
std::unique_ptr<TCDBackend> MakeScsiBackend(platform::CdDeviceNodes& Nodes, int TimeoutMs);
/// Keeps the nodes the kernel drives as CD-ROMs.
std::unique_ptr<TCDBackend> MakeKernelBackend(platform::CdDeviceNodes& Nodes);

/// Sends one command whose data moves whole: 0, CDERR_TIMEOUT, or
/// CDERR_COMMAND for any other failure (refused by the kernel, a check
/// condition, a transport error, a short transfer).
int32_t ExecuteScsi(platform::CdDevice& Device, const scsi::TCdb& Cdb,
                    platform::ScsiDirection Direction, std::span<uint8_t> Data, int TimeoutMs);

} // namespace cdcopy
