/*
 * Stands in for the Linux CD-ROM driver under the real Linux device code.
 * TFakeCdromKernel::Function hands makeLinuxCdDevice an ioctl that checks each request's
 * structures as the kernel would and answers them from a platform::CdDevice. Every request is
 * logged in order, and broken rules are counted under one mutex. Unprivileged limits turn some
 * SCSI commands into EPERM. TKernelImageNodes lists image drives by node; on each open it builds a
 * fresh kernel over the drive's handle, wraps it in the Linux device code, and keeps the kernel so
 * Violations can sum over every handle opened.
 */
#include "cdcopy/testing/fake_cdrom_kernel.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <linux/cdrom.h>
#include <scsi/sg.h>

namespace cdcopy::testing {

namespace {

// Follows the kernel's failure convention: the call returns -1 and the code is left in errno.
int fail(int Errno) {
    errno = Errno;
    return -1;
}

// Converts an absolute minute-second-frame address to an LBA at 4500 frames a minute and 75 a
// second, less the 150-frame pregap; 00:02:00 gives 0, and 04:03:12 gives 18237 - 150 = 18087.
int32_t msfToLba(uint8_t M, uint8_t S, uint8_t F) {
    return M * 4500 + S * 75 + F - 150;
}

} // namespace

TFakeCdromKernel::TFakeCdromKernel(std::unique_ptr<platform::CdDevice> Device) : m_device(std::move(Device)) {}

platform::IoctlFunction TFakeCdromKernel::Function() {
    // The file descriptor is ignored and the lambda captures this, so the kernel must outlive
    // every device built on it.
    return [this](int, unsigned long Request, void* Argument) { return ioctl(Request, Argument); };
}

void TFakeCdromKernel::SetUnprivileged(bool Unprivileged, bool ReadOnly) {
    std::lock_guard lock(m_lock);
    m_unprivileged = Unprivileged;
    m_readOnly = ReadOnly;
}

int32_t TFakeCdromKernel::Violations() const {
    std::lock_guard lock(m_lock);
    return m_violations;
}

std::vector<unsigned long> TFakeCdromKernel::Requests() const {
    std::lock_guard lock(m_lock);
    return m_requests;
}

int TFakeCdromKernel::sgio(void* Argument) {
    auto* io = static_cast<sg_io_hdr_t*>(Argument);
    // A malformed header counts as a violation and fails with EINVAL; the EPERM refusals further
    // down are not counted.
    const auto violation = [&] {
        std::lock_guard lock(m_lock);
        ++m_violations;
        return fail(EINVAL);
    };
    // Accepts only a plain SG_IO v3 header: no scatter list, a CDB of 6 to 16 bytes, a non-zero
    // timeout, and a sense buffer of at least 18 bytes with a pointer.
    if (!io || io->interface_id != 'S' || io->iovec_count != 0 || !io->cmdp || io->cmd_len < 6 ||
        io->cmd_len > 16 || io->timeout == 0 || (io->mx_sb_len > 0 && !io->sbp) || io->mx_sb_len < 18)
        return violation();
    platform::ScsiDirection direction = platform::ScsiDirection::None;
    // A no-data command that still gives a length, or any other direction code, is a violation.
    switch (io->dxfer_direction) {
    case SG_DXFER_NONE:
        if (io->dxfer_len != 0)
            return violation();
        break;
    case SG_DXFER_FROM_DEV:
        direction = platform::ScsiDirection::In;
        break;
    case SG_DXFER_TO_DEV:
        direction = platform::ScsiDirection::Out;
        break;
    default:
        return violation();
    }
    // A transfer length without a buffer is refused whichever direction was given.
    if (io->dxfer_len > 0 && !io->dxferp)
        return violation();
    const uint8_t op = io->cmdp[0];
    {
        std::lock_guard lock(m_lock);
        // Opcodes from 0xC0 up count as vendor commands; 0x15 and 0x1E are the ones refused under
        // the read-only limit.
        const bool vendor = op >= 0xC0;
        const bool needsWrite = op == 0x15 || op == 0x1E;
        // Privilege is checked only once the header has passed, so a malformed request is still
        // counted when unprivileged.
        if (m_unprivileged && (vendor || (m_readOnly && needsWrite)))
            return fail(EPERM);
    }
    // The device gets the CDB, direction, buffer span and timeout as given; an error it reports
    // becomes the errno of a failed call, and the header's status fields are then left untouched.
    const platform::ScsiReply r = m_device->scsi(
        {io->cmdp, io->cmd_len}, direction, {static_cast<uint8_t*>(io->dxferp), io->dxfer_len},
        static_cast<int>(io->timeout));
    if (r.error != 0)
        return fail(r.error);
    io->status = r.status;
    // The status byte is shifted right once, so a CHECK CONDITION of 2 gives 1.
    io->masked_status = static_cast<unsigned char>(r.status >> 1);
    io->host_status = r.timedOut ? 0x03 : 0;
    // driver_status carries the sense flag only when the status is CHECK CONDITION.
    io->driver_status = r.status == 2 ? 0x08 : 0;
    // Copies no more sense than the caller's buffer holds: 32 bytes of sense into an 18-byte
    // buffer writes 18.
    io->sb_len_wr = static_cast<unsigned char>(std::min<std::size_t>(r.senseLength, io->mx_sb_len));
    std::memcpy(io->sbp, r.sense.data(), io->sb_len_wr);
    // The residue is the part not transferred, clamped at zero: asking 4704 and getting 2352
    // leaves 2352, and a device reporting more than was asked leaves 0.
    io->resid = static_cast<int>(io->dxfer_len - std::min(r.transferred, io->dxfer_len));
    io->duration = 1;
    io->info = r.good() ? 0 : SG_INFO_CHECK;
    return 0;
}

int TFakeCdromKernel::ioctl(unsigned long Request, void* Argument) {
    {
        std::lock_guard lock(m_lock);
        // The request is logged before dispatch, unknown ones included, so Requests shows the
        // exact order the device code issued them.
        m_requests.push_back(Request);
    }
    // Device methods return 0 or a negative errno; this turns a negative value into -1 with errno
    // set, and anything else into 0.
    const auto answer = [](int r) { return r < 0 ? fail(-r) : 0; };
    switch (Request) {
    case SG_IO:
        return sgio(Argument);
    case CDROM_GET_CAPABILITY:
        // Any non-negative capability reports the same fixed play, lock and tray flags; the
        // device's value only decides failure.
        return m_device->capability() < 0 ? fail(EINVAL) : CDC_PLAY_AUDIO | CDC_LOCK | CDC_OPEN_TRAY;
    case CDROMREADTOCHDR: {
        auto* h = static_cast<cdrom_tochdr*>(Argument);
        return answer(m_device->readTocHeader(h->cdth_trk0, h->cdth_trk1));
    }
    case CDROMREADTOCENTRY: {
        auto* e = static_cast<cdrom_tocentry*>(Argument);
        if (e->cdte_format != CDROM_LBA && e->cdte_format != CDROM_MSF)
            return fail(EINVAL);
        platform::CdTocEntry entry;
        const int r = m_device->readTocEntry(e->cdte_track, entry);
        if (r < 0)
            return fail(-r);
        e->cdte_adr = entry.adr & 0x0F;
        e->cdte_ctrl = entry.control & 0x0F;
        if (e->cdte_format == CDROM_LBA) {
            e->cdte_addr.lba = entry.lba;
        } else {
            // Adds the 150-frame pregap back before splitting: LBA 18087 gives 18237, which is
            // minute 4, second 3, frame 12.
            const int32_t f = entry.lba + 150;
            e->cdte_addr.msf.minute = static_cast<uint8_t>(f / 4500);
            e->cdte_addr.msf.second = static_cast<uint8_t>(f / 75 % 60);
            e->cdte_addr.msf.frame = static_cast<uint8_t>(f % 75);
        }
        return 0;
    }
    case CDROMREADAUDIO: {
        auto* ra = static_cast<cdrom_read_audio*>(Argument);
        // One call reads 1 to CD_FRAMES frames into a non-null buffer; anything else fails before
        // the device is asked.
        if (ra->nframes < 1 || ra->nframes > CD_FRAMES || !ra->buf)
            return fail(EINVAL);
        int32_t lba = 0;
        if (ra->addr_format == CDROM_LBA)
            lba = ra->addr.lba;
        else if (ra->addr_format == CDROM_MSF)
            lba = msfToLba(ra->addr.msf.minute, ra->addr.msf.second, ra->addr.msf.frame);
        else
            return fail(EINVAL);
        return answer(m_device->readAudio(lba, ra->nframes, ra->buf));
    }
    case CDROM_LOCKDOOR:
        // The lock flag arrives as the integer value of the argument pointer, not through it.
        return answer(m_device->lockDoor(reinterpret_cast<uintptr_t>(Argument) != 0));
    case CDROMEJECT:
        return answer(m_device->eject());
    case CDROMCLOSETRAY:
        return answer(m_device->closeTray());
    case CDROMSTOP:
        return answer(m_device->stopAudio());
    case CDROM_DRIVE_STATUS: {
        // The argument is a slot number passed in the pointer's place; only CDSL_CURRENT is
        // served.
        if (reinterpret_cast<uintptr_t>(Argument) != CDSL_CURRENT)
            return fail(EINVAL);
        platform::CdDriveStatus s{};
        const int r = m_device->driveStatus(s);
        if (r < 0)
            return fail(-r);
        switch (s) {
        case platform::CdDriveStatus::NoDisc:
            return CDS_NO_DISC;
        case platform::CdDriveStatus::TrayOpen:
            return CDS_TRAY_OPEN;
        case platform::CdDriveStatus::NotReady:
            return CDS_DRIVE_NOT_READY;
        case platform::CdDriveStatus::DiscOk:
            return CDS_DISC_OK;
        case platform::CdDriveStatus::NoInfo:
            break;
        }
        // NoInfo, and any value outside the listed cases, answers CDS_NO_INFO.
        return CDS_NO_INFO;
    }
    case CDROMSUBCHNL: {
        auto* sc = static_cast<cdrom_subchnl*>(Argument);
        if (sc->cdsc_format != CDROM_LBA && sc->cdsc_format != CDROM_MSF)
            return fail(EINVAL);
        platform::CdSubchannel sub;
        const int r = m_device->subchannel(sub);
        if (r < 0)
            return fail(-r);
        switch (sub.audio) {
        case platform::CdAudioStatus::Playing:
            sc->cdsc_audiostatus = CDROM_AUDIO_PLAY;
            break;
        case platform::CdAudioStatus::Paused:
            sc->cdsc_audiostatus = CDROM_AUDIO_PAUSED;
            break;
        case platform::CdAudioStatus::Completed:
            sc->cdsc_audiostatus = CDROM_AUDIO_COMPLETED;
            break;
        case platform::CdAudioStatus::Error:
            sc->cdsc_audiostatus = CDROM_AUDIO_ERROR;
            break;
        case platform::CdAudioStatus::Invalid:
            sc->cdsc_audiostatus = CDROM_AUDIO_INVALID;
            break;
        case platform::CdAudioStatus::NoStatus:
            sc->cdsc_audiostatus = CDROM_AUDIO_NO_STATUS;
            break;
        }
        sc->cdsc_trk = sub.track;
        sc->cdsc_ind = sub.index;
        sc->cdsc_absaddr.lba = sub.absoluteLba;
        sc->cdsc_reladdr.lba = sub.relativeLba;
        return 0;
    }
    case CDROMPLAYMSF: {
        auto* m = static_cast<cdrom_msf*>(Argument);
        return answer(m_device->playAudio(msfToLba(m->cdmsf_min0, m->cdmsf_sec0, m->cdmsf_frame0),
                                          msfToLba(m->cdmsf_min1, m->cdmsf_sec1, m->cdmsf_frame1)));
    }
    // An unsupported request counts as a violation and fails with ENOTTY.
    default: {
        std::lock_guard lock(m_lock);
        ++m_violations;
        return fail(ENOTTY);
    }
    }
}

namespace {

/// A Linux device with the fake kernel it talks to.
class KernelHandle final : public platform::CdDevice {
public:
    // m_kernel is declared before m_device, so it is set before Function is taken from it and
    // destroyed after the Linux device that calls into it; the fd of -1 is never read by the fake.
    explicit KernelHandle(std::shared_ptr<TFakeCdromKernel> Kernel)
        : m_kernel(std::move(Kernel)), m_device(platform::makeLinuxCdDevice(-1, m_kernel->Function())) {}

    platform::ScsiReply scsi(std::span<const uint8_t> Cdb, platform::ScsiDirection Direction,
                             std::span<uint8_t> Data, int TimeoutMs) override {
        return m_device->scsi(Cdb, Direction, Data, TimeoutMs);
    }
    int capability() override { return m_device->capability(); }
    int readTocHeader(uint8_t& First, uint8_t& Last) override { return m_device->readTocHeader(First, Last); }
    int readTocEntry(uint8_t Track, platform::CdTocEntry& Entry) override {
        return m_device->readTocEntry(Track, Entry);
    }
    int readAudio(int32_t Lba, int32_t Frames, uint8_t* Buffer) override {
        return m_device->readAudio(Lba, Frames, Buffer);
    }
    int lockDoor(bool Lock) override { return m_device->lockDoor(Lock); }
    int eject() override { return m_device->eject(); }
    int closeTray() override { return m_device->closeTray(); }
    int driveStatus(platform::CdDriveStatus& Status) override { return m_device->driveStatus(Status); }
    int subchannel(platform::CdSubchannel& Sub) override { return m_device->subchannel(Sub); }
    int playAudio(int32_t StartLba, int32_t EndLba) override { return m_device->playAudio(StartLba, EndLba); }
    int stopAudio() override { return m_device->stopAudio(); }

private:
    // Shared with TKernelImageNodes, which keeps every kernel for Violations after this handle is
    // gone.
    std::shared_ptr<TFakeCdromKernel> m_kernel;
    std::unique_ptr<platform::CdDevice> m_device;
};

} // namespace

void TKernelImageNodes::Add(std::shared_ptr<image::TImageDrive> Drive) {
    std::lock_guard lock(m_lock);
    m_drives.push_back(std::move(Drive));
}

void TKernelImageNodes::SetUnprivileged(bool Unprivileged, bool ReadOnly) {
    std::lock_guard lock(m_lock);
    m_unprivileged = Unprivileged;
    m_readOnly = ReadOnly;
}

// Takes each kernel's own lock while holding this one, summing over every kernel ever opened.
int32_t TKernelImageNodes::Violations() const {
    std::lock_guard lock(m_lock);
    int32_t n = 0;
    for (const auto& k : m_kernels)
        n += k->Violations();
    return n;
}

std::vector<std::string> TKernelImageNodes::list() {
    std::lock_guard lock(m_lock);
    std::vector<std::string> names;
    for (const auto& d : m_drives)
        names.push_back(d->Node());
    return names;
}

std::unique_ptr<platform::CdDevice> TKernelImageNodes::open(const std::string& Name, int& Error) {
    std::lock_guard lock(m_lock);
    for (const auto& d : m_drives) {
        if (d->Node() != Name)
            continue;
        // Each open makes a new kernel over a new image handle, with the limits set at this
        // moment; later calls to SetUnprivileged here do not reach kernels already made.
        auto kernel = std::make_shared<TFakeCdromKernel>(d->OpenHandle());
        kernel->SetUnprivileged(m_unprivileged, m_readOnly);
        m_kernels.push_back(kernel);
        Error = 0;
        return std::make_unique<KernelHandle>(std::move(kernel));
    }
    // No drive has that node, so the error is a negative ENOENT and no device is made.
    Error = -ENOENT;
    return nullptr;
}

} // namespace cdcopy::testing
