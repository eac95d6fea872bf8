/*
 * Implements the Linux side of the CD layer: drive nodes found and opened by name under /dev, and
 * a device object that turns each call into one ioctl on its descriptor. Every request goes
 * through the held ioctl function, so an injected fake kernel sees exactly what the system would.
 * The SCSI pass-through fills an sg_io_hdr and reads status, sense and byte counts back from it.
 * The CD-ROM controls fill the kernel's structures and translate their answers into the layer's
 * types. Failures return the negative errno read right after the failing call.
 */
#include "platform/cd_device.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <linux/cdrom.h>
#include <scsi/sg.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace platform {

namespace {

// sg_io_hdr's host status for a command that ran out of time, and the
// driver status bits (low three) that mean anything but "sense attached".
constexpr uint16_t kHostTimeOut = 0x03;
// Compared with the low four bits of driver_status, while kDriverErrorMask tests only the low
// three.
constexpr uint16_t kDriverTimeOut = 0x06;
constexpr uint16_t kDriverErrorMask = 0x07;
// The 150 frames (two seconds at 75 frames a second) by which an MSF address runs ahead of its
// LBA.
constexpr int kMsfOffset = 150;

int systemIoctl(int Fd, unsigned long Request, void* Argument) {
    return ::ioctl(Fd, Request, Argument);
}

// Example: LBA 4350 gives 4500 frames, so 1:00:00 (4500 = 60 s × 75). LBAs below -150 clamp to
// 00:00:00, and minutes cap at 255.
void lbaToMsf(int32_t Lba, uint8_t& M, uint8_t& S, uint8_t& F) {
    const int32_t frames = std::max(Lba + kMsfOffset, 0);
    M = static_cast<uint8_t>(std::min(frames / 4500, 255));
    S = static_cast<uint8_t>(frames / 75 % 60);
    F = static_cast<uint8_t>(frames % 75);
}

class LinuxCdDevice final : public CdDevice {
public:
    // An empty function falls back to the system call, so call() never invokes an empty
    // std::function.
    LinuxCdDevice(int Fd, IoctlFunction Ioctl) : m_fd(Fd), m_ioctl(std::move(Ioctl)) {
        if (!m_ioctl)
            m_ioctl = systemIoctl;
    }
    // The device owns the descriptor; a negative one is not closed.
    ~LinuxCdDevice() override {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    ScsiReply scsi(std::span<const uint8_t> Cdb, ScsiDirection Direction, std::span<uint8_t> Data,
                   int TimeoutMs) override {
        ScsiReply reply;
        // Zero-initialised, so every field not set below (flags, iovec count) stays zero.
        sg_io_hdr_t io{};
        io.interface_id = 'S';
        io.cmd_len = static_cast<unsigned char>(Cdb.size());
        io.cmdp = const_cast<unsigned char*>(Cdb.data());
        // The kernel writes sense into the reply's own 18-byte array, at most that many bytes.
        io.mx_sb_len = static_cast<unsigned char>(reply.sense.size());
        io.sbp = reply.sense.data();
        // Milliseconds, raised to at least 1.
        io.timeout = static_cast<unsigned int>(std::max(TimeoutMs, 1));
        switch (Direction) {
        case ScsiDirection::None:
            io.dxfer_direction = SG_DXFER_NONE;
            break;
        case ScsiDirection::In:
            io.dxfer_direction = SG_DXFER_FROM_DEV;
            break;
        case ScsiDirection::Out:
            io.dxfer_direction = SG_DXFER_TO_DEV;
            break;
        }
        // With no direction the length stays 0 and the pointer null, so Data is ignored.
        if (Direction != ScsiDirection::None) {
            io.dxfer_len = static_cast<unsigned int>(Data.size());
            io.dxferp = Data.data();
        }
        // A refused request: only error and transportOk are set, and status and transferred keep
        // their zero defaults.
        if (call(SG_IO, &io) < 0) {
            reply.error = errno;
            reply.transportOk = false;
            return reply;
        }
        reply.status = io.status;
        reply.timedOut = io.host_status == kHostTimeOut || (io.driver_status & 0x0F) == kDriverTimeOut;
        reply.transportOk = io.host_status == 0 && (io.driver_status & kDriverErrorMask) == 0;
        reply.senseLength = std::min<uint8_t>(io.sb_len_wr, static_cast<uint8_t>(reply.sense.size()));
        // Example: 2048 bytes asked with resid 48 gives 2000 transferred. A negative resid counts
        // as 0, and one above the length gives 0 transferred.
        const int resid = std::clamp<int>(io.resid, 0, static_cast<int>(io.dxfer_len));
        reply.transferred = io.dxfer_len - static_cast<unsigned>(resid);
        return reply;
    }

    // result() turns any non-negative answer into 0, so only success or the negative errno comes
    // back.
    int capability() override { return result(call(CDROM_GET_CAPABILITY, nullptr)); }

    int readTocHeader(uint8_t& First, uint8_t& Last) override {
        cdrom_tochdr header{};
        if (call(CDROMREADTOCHDR, &header) < 0)
            return -errno;
        First = header.cdth_trk0;
        Last = header.cdth_trk1;
        return 0;
    }

    // LBA is asked for, but an answer in MSF is converted back. Example: 00:02:00 gives 0*4500 +
    // 2*75 + 0 - 150 = 0.
    int readTocEntry(uint8_t Track, CdTocEntry& Entry) override {
        cdrom_tocentry entry{};
        entry.cdte_track = Track;
        entry.cdte_format = CDROM_LBA;
        if (call(CDROMREADTOCENTRY, &entry) < 0)
            return -errno;
        Entry.track = Track;
        Entry.adr = entry.cdte_adr;
        Entry.control = entry.cdte_ctrl;
        Entry.lba = entry.cdte_format == CDROM_MSF
                        ? entry.cdte_addr.msf.minute * 4500 + entry.cdte_addr.msf.second * 75 +
                              entry.cdte_addr.msf.frame - kMsfOffset
                        : entry.cdte_addr.lba;
        return 0;
    }

    // The range is checked before any request, and Buffer is then left untouched. Buffer must hold
    // Frames × 2352 bytes.
    int readAudio(int32_t Lba, int32_t Frames, uint8_t* Buffer) override {
        if (Frames < 1 || Frames > 75)
            return -EINVAL;
        cdrom_read_audio request{};
        request.addr.lba = Lba;
        request.addr_format = CDROM_LBA;
        request.nframes = Frames;
        request.buf = Buffer;
        return result(call(CDROMREADAUDIO, &request));
    }

    // The lock flag travels in the argument itself, not behind a pointer.
    int lockDoor(bool Lock) override { return result(callValue(CDROM_LOCKDOOR, Lock ? 1 : 0)); }
    int eject() override { return result(call(CDROMEJECT, nullptr)); }
    int closeTray() override { return result(call(CDROMCLOSETRAY, nullptr)); }

    int driveStatus(CdDriveStatus& Status) override {
        // On success the return value is the status code itself; codes not matched below become
        // NoInfo.
        const int r = callValue(CDROM_DRIVE_STATUS, CDSL_CURRENT);
        if (r < 0)
            return -errno;
        switch (r) {
        case CDS_NO_DISC:
            Status = CdDriveStatus::NoDisc;
            break;
        case CDS_TRAY_OPEN:
            Status = CdDriveStatus::TrayOpen;
            break;
        case CDS_DRIVE_NOT_READY:
            Status = CdDriveStatus::NotReady;
            break;
        case CDS_DISC_OK:
            Status = CdDriveStatus::DiscOk;
            break;
        default:
            Status = CdDriveStatus::NoInfo;
            break;
        }
        return 0;
    }

    // Asks for LBA addresses and reads the lba members. An audio status not matched becomes
    // NoStatus.
    int subchannel(CdSubchannel& Sub) override {
        cdrom_subchnl sub{};
        sub.cdsc_format = CDROM_LBA;
        if (call(CDROMSUBCHNL, &sub) < 0)
            return -errno;
        switch (sub.cdsc_audiostatus) {
        case CDROM_AUDIO_PLAY:
            Sub.audio = CdAudioStatus::Playing;
            break;
        case CDROM_AUDIO_PAUSED:
            Sub.audio = CdAudioStatus::Paused;
            break;
        case CDROM_AUDIO_COMPLETED:
            Sub.audio = CdAudioStatus::Completed;
            break;
        case CDROM_AUDIO_ERROR:
            Sub.audio = CdAudioStatus::Error;
            break;
        case CDROM_AUDIO_INVALID:
            Sub.audio = CdAudioStatus::Invalid;
            break;
        default:
            Sub.audio = CdAudioStatus::NoStatus;
            break;
        }
        Sub.track = sub.cdsc_trk;
        Sub.index = sub.cdsc_ind;
        Sub.absoluteLba = sub.cdsc_absaddr.lba;
        Sub.relativeLba = sub.cdsc_reladdr.lba;
        return 0;
    }

    // Both ends go through lbaToMsf, so each gets its 150-frame offset and clamping.
    int playAudio(int32_t StartLba, int32_t EndLba) override {
        cdrom_msf msf{};
        lbaToMsf(StartLba, msf.cdmsf_min0, msf.cdmsf_sec0, msf.cdmsf_frame0);
        lbaToMsf(EndLba, msf.cdmsf_min1, msf.cdmsf_sec1, msf.cdmsf_frame1);
        return result(call(CDROMPLAYMSF, &msf));
    }

    int stopAudio() override { return result(call(CDROMSTOP, nullptr)); }

private:
    int call(unsigned long Request, void* Argument) { return m_ioctl(m_fd, Request, Argument); }
    // The controls that take a plain number carry it in the argument itself.
    int callValue(unsigned long Request, long Value) {
        return m_ioctl(m_fd, Request, reinterpret_cast<void*>(Value));
    }
    // Must run right after the call, before anything else can change errno.
    static int result(int r) { return r < 0 ? -errno : 0; }

    int m_fd;
    IoctlFunction m_ioctl;
};

class LinuxCdNodes final : public CdDeviceNodes {
public:
    // Keeps names of "sr" followed only by decimal digits: "sr" alone fails the length test and
    // "sr0a" fails the end test. A directory that cannot be read yields no names, since the error
    // goes into ec.
    std::vector<std::string> list() override {
        std::vector<std::pair<int, std::string>> found;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator("/dev", ec)) {
            const std::string name = entry.path().filename().string();
            if (name.size() < 3 || name.compare(0, 2, "sr") != 0)
                continue;
            int number = 0;
            const auto [end, err] = std::from_chars(name.data() + 2, name.data() + name.size(), number);
            if (err == std::errc() && end == name.data() + name.size())
                found.emplace_back(number, name);
        }
        // Pairs sort by number first, so sr9 comes before sr10, which a plain name sort would not
        // give.
        std::sort(found.begin(), found.end());
        std::vector<std::string> names;
        for (auto& f : found)
            names.push_back(std::move(f.second));
        return names;
    }

    std::unique_ptr<CdDevice> open(const std::string& Name, int& Error) override {
        // Empty names and any with a slash are refused, so only entries directly under /dev can be
        // opened.
        if (Name.empty() || Name.find('/') != std::string::npos) {
            Error = -ENOENT;
            return nullptr;
        }
        const std::string path = "/dev/" + Name;
        int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        // Read-only is retried only after permission or read-only-filesystem errors. O_NONBLOCK
        // lets the node open with no disc in the drive.
        if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
            fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            Error = -errno;
            return nullptr;
        }
        Error = 0;
        // The descriptor now belongs to the device, which closes it.
        return makeLinuxCdDevice(fd);
    }
};

} // namespace

std::unique_ptr<CdDevice> makeLinuxCdDevice(int Fd, IoctlFunction Ioctl) {
    return std::make_unique<LinuxCdDevice>(Fd, std::move(Ioctl));
}

CdDeviceNodes& linuxCdNodes() {
    // One instance, built on the first call and kept for the program's life.
    static LinuxCdNodes nodes;
    return nodes;
}

} // namespace platform
