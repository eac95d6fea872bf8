#pragma once
// CD drives as the operating system offers them: the drive nodes (/dev/sr*)
// and, on one opened node, SCSI commands passed through (SG_IO) and the
// kernel's CD-ROM controls. The CD access layer builds its command blocks
// and reads the replies itself; this layer only carries them.
//
// Image drives (cdcopy/) implement CdDevice without a kernel, so the layer
// above runs unchanged over a disc image. The Linux implementation takes
// its ioctl function by injection: tests put a fake kernel behind it that
// checks every request and answers from an image.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace platform {

enum class ScsiDirection { None, In, Out };

/// What a passed-through SCSI command came back with.
struct ScsiReply {
    int error = 0;          ///< 0, or the errno of a refused request (EPERM, ENODEV, ...)
    bool timedOut = false;  ///< the command did not end within its time
    uint8_t status = 0;     ///< SCSI status byte (0 good, 2 check condition)
    bool transportOk = true; ///< no host or driver error beside the status
    uint32_t transferred = 0; ///< data bytes moved
    std::array<uint8_t, 18> sense{}; ///< fixed-format sense data after a check condition
    uint8_t senseLength = 0;

    bool good() const { return error == 0 && !timedOut && status == 0 && transportOk; }
};

/// One entry of the kernel's table of contents, its address as a block
/// address (LBA). Track 0xAA is the lead-out.
struct CdTocEntry {
    uint8_t track = 0;
    uint8_t adr = 1;
    uint8_t control = 0; ///< 0x04 data track, 0x02 copy permitted, 0x01 pre-emphasis
    int32_t lba = 0;
};

inline constexpr uint8_t kCdLeadOutTrack = 0xAA;

/// The drive's state as the kernel's drive-status control reports it.
enum class CdDriveStatus { NoInfo, NoDisc, TrayOpen, NotReady, DiscOk };

/// Audio state from the Q sub-channel.
enum class CdAudioStatus { Invalid, Playing, Paused, Completed, Error, NoStatus };

struct CdSubchannel {
    CdAudioStatus audio = CdAudioStatus::NoStatus;
    uint8_t track = 0;
    uint8_t index = 0;
    int32_t absoluteLba = 0;
    int32_t relativeLba = 0;
};

/// An opened drive node. Calls return 0 or a negative errno. One owner
/// thread plus the owner's own read-ahead thread use it; the caller
/// serialises them.
class CdDevice {
public:
    virtual ~CdDevice() = default;

    /// Passes a command block through. Data is read into (In) or written
    /// from (Out) the span; TimeoutMs bounds the command.
    virtual ScsiReply scsi(std::span<const uint8_t> Cdb, ScsiDirection Direction,
                           std::span<uint8_t> Data, int TimeoutMs) = 0;

    /// Whether the kernel drives the node as a CD-ROM.
    virtual int capability() = 0;
    virtual int readTocHeader(uint8_t& First, uint8_t& Last) = 0;
    /// Track is a track number or kCdLeadOutTrack.
    virtual int readTocEntry(uint8_t Track, CdTocEntry& Entry) = 0;
    /// Reads Frames (1..75) audio frames of 2352 bytes at Lba into Buffer.
    virtual int readAudio(int32_t Lba, int32_t Frames, uint8_t* Buffer) = 0;
    virtual int lockDoor(bool Lock) = 0;
    virtual int eject() = 0;
    virtual int closeTray() = 0;
    virtual int driveStatus(CdDriveStatus& Status) = 0;
    virtual int subchannel(CdSubchannel& Sub) = 0;
    /// Plays from StartLba up to (not including) EndLba.
    virtual int playAudio(int32_t StartLba, int32_t EndLba) = 0;
    virtual int stopAudio() = 0;
};

/// The drives of the machine: names ("sr0") and a way to open one.
class CdDeviceNodes {
public:
    virtual ~CdDeviceNodes() = default;
    /// Node names in the order the drives are numbered.
    virtual std::vector<std::string> list() = 0;
    /// Opens a node; nullptr with Error set (negative errno) when it fails.
    virtual std::unique_ptr<CdDevice> open(const std::string& Name, int& Error) = 0;
    /// Why the drive of that name holds no disc, when the list knows more
    /// than "no disc" (a disc image that could not be read); empty else.
    virtual std::string emptyReason(const std::string& /*Name*/) { return {}; }
};

/// The ioctl the Linux drives go through: (fd, request, argument) -> the
/// system call's result, errno set on failure.
using IoctlFunction = std::function<int(int Fd, unsigned long Request, void* Argument)>;

/// A CdDevice on a file descriptor of a CD-ROM node, closed with it.
/// Requests go through Ioctl (the system's by default).
std::unique_ptr<CdDevice> makeLinuxCdDevice(int Fd, IoctlFunction Ioctl = {});

/// The machine's CD-ROM nodes: /dev/sr<n> in number order, opened for
/// reading and writing when allowed (mode pages need it), else for reading,
/// never blocking on a missing disc.
CdDeviceNodes& linuxCdNodes();

} // namespace platform
