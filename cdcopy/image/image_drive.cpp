/*
 * Emulates a CD drive whose disc is a TDiscImage. TImageDrive keeps all of its state under m_lock:
 * the inserted disc, the tray and door flags, a simulated audio player, the block length set by
 * MODE SELECT, a log of the SCSI commands it answered, and injected faults. OpenHandle returns a
 * Handle, a platform::CdDevice whose ioctl-style calls and SCSI pass-through act on that same
 * state, so an eject made through one is seen by the other. scsi() checks every command block with
 * CheckCommandBlock before acting on it. Sector reads then pass the stall and failure hooks and go
 * through readFrames, which can replace the content or shift it by a few samples after a backward
 * seek.
 */
#include "cdcopy/image/image_drive.h"

#include "cdcopy/scsi_commands.h"

#include "platform/clock.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

namespace cdcopy::image {

namespace {

using platform::ScsiDirection;
namespace op = cdcopy::scsi;

// Bytes in one raw sector; readFrames and the disc image always work in this unit.
constexpr int32_t kSector = 2352;
// A raw block is a 2352-byte sector followed by 16 more bytes, which scsi() fills with kFillByte.
constexpr int32_t kRawBlock = 2368;
constexpr uint8_t kFillByte = 0xA5; // what a 2368-byte block carries past its audio
// Stall timeout for readAudio, whose caller passes no timeout of its own.
constexpr int kKernelCommandMs = 10000;

// Sense keys and additional sense codes the drive answers with.
constexpr uint8_t kNotReady = 0x02;
constexpr uint8_t kMediumError = 0x03;
constexpr uint8_t kIllegalRequest = 0x05;
constexpr uint8_t kAscUnrecoveredRead = 0x11;
constexpr uint8_t kAscInvalidOpcode = 0x20;
constexpr uint8_t kAscLbaOutOfRange = 0x21;
constexpr uint8_t kAscInvalidField = 0x24;
constexpr uint8_t kAscInvalidParameter = 0x26;
constexpr uint8_t kAscNoMedium = 0x3A;
constexpr uint8_t kAscRemovalPrevented = 0x53;
constexpr uint8_t kAscIllegalMode = 0x64;

// Big-endian 32-bit read, used for the LBA in bytes 2..5 of the read commands.
uint32_t be32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// One xorshift step; a state of zero stays zero forever, which is why SetFaults never seeds with
// 0.
uint32_t nextRandom(uint32_t& State) {
    State ^= State << 13;
    State ^= State >> 17;
    State ^= State << 5;
    return State;
}

// The exact command block length each served opcode must have; 0 marks an opcode the drive does
// not know, and scsi() then answers with kAscInvalidOpcode instead of kAscInvalidField.
std::size_t commandLength(uint8_t Op) {
    switch (Op) {
    case op::kOpInquiry:
    case op::kOpModeSelect6:
    case op::kOpStartStop:
    case op::kOpPreventAllow:
        return 6;
    case op::kOpRead10:
    case op::kOpReadToc:
    case op::kOpVendorReadD4:
        return 10;
    case op::kOpReadCd:
    case op::kOpVendorReadD8:
        return 12;
    default:
        return 0;
    }
}

// True when every listed byte is zero; callers only pass indexes below the length that
// commandLength has already enforced.
bool zero(std::span<const uint8_t> Cdb, std::initializer_list<std::size_t> At) {
    return std::all_of(At.begin(), At.end(), [&](std::size_t i) { return Cdb[i] == 0; });
}

} // namespace

// Strict check of a command block against the data buffer: the length must match the opcode, bits
// 5..7 of byte 1 and the last byte must be zero, and the direction and buffer size must equal what
// the block asks for. Example: READ(10) with byte 8 = 3 after a 2368-byte MODE SELECT needs
// exactly 7104 bytes in. Byte 7 must be zero, so at most 255 blocks are read per command.
bool CheckCommandBlock(std::span<const uint8_t> Cdb, ScsiDirection Direction, std::size_t DataLength,
                       int32_t BlockLength) {
    if (Cdb.empty() || Cdb.size() != commandLength(Cdb[0]))
        return false;
    if ((Cdb[1] & 0xE0) != 0 || Cdb.back() != 0)
        return false;
    const auto in = [&](std::size_t Length) { return Direction == ScsiDirection::In && DataLength == Length; };
    const auto none = [&] { return Direction == ScsiDirection::None && DataLength == 0; };
    switch (Cdb[0]) {
    case op::kOpInquiry:
        // The allocation length in bytes 3..4 must equal the buffer size exactly.
        return zero(Cdb, {1, 2}) && in(std::size_t{Cdb[3]} << 8 | Cdb[4]);
    case op::kOpModeSelect6:
        // 0x10 in byte 1 is the only accepted value; byte 4 is the parameter list length, sent
        // out.
        return Cdb[1] == 0x10 && zero(Cdb, {2, 3}) && Direction == ScsiDirection::Out &&
               DataLength == Cdb[4];
    case op::kOpStartStop:
        return zero(Cdb, {1, 2, 3}) && Cdb[4] <= 3 && none();
    case op::kOpPreventAllow:
        return zero(Cdb, {1, 2, 3}) && Cdb[4] <= 1 && none();
    case op::kOpReadToc:
        return zero(Cdb, {1, 2, 3, 4, 5}) && Cdb[6] <= 99 && in(std::size_t{Cdb[7]} << 8 | Cdb[8]);
    case op::kOpRead10:
    case op::kOpVendorReadD4:
        return (Cdb[1] & 0x1F) == 0 && zero(Cdb, {6, 7}) && Cdb[8] > 0 &&
               in(std::size_t{Cdb[8]} * static_cast<std::size_t>(BlockLength));
    case op::kOpVendorReadD8:
        return (Cdb[1] & 0x1F) == 0 && zero(Cdb, {6, 7, 8, 10}) && Cdb[9] > 0 &&
               in(std::size_t{Cdb[9]} * static_cast<std::size_t>(BlockLength));
    case op::kOpReadCd:
        // Byte 1 must ask for CD-DA sectors and byte 9 must be 0xF0, the full 2352 bytes, so every
        // READ CD block is a raw sector.
        return (Cdb[1] & 0x1F) == 0x04 && zero(Cdb, {6, 7, 10}) && Cdb[8] > 0 && Cdb[9] == 0xF0 &&
               in(std::size_t{Cdb[8]} * kSector);
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------
// A handle: what opening the node gives.

class TImageDrive::Handle final : public platform::CdDevice {
public:
    // Holds the drive by shared_ptr, so the drive stays alive as long as any handle does.
    explicit Handle(std::shared_ptr<TImageDrive> Drive) : m_drive(std::move(Drive)) {}

    platform::ScsiReply scsi(std::span<const uint8_t> Cdb, ScsiDirection Direction, std::span<uint8_t> Data,
                             int TimeoutMs) override {
        // Locking is done inside TImageDrive::scsi, so it is not taken here.
        return m_drive->scsi(Cdb, Direction, Data, TimeoutMs);
    }

    int capability() override { return 0; }

    // Track numbers come straight from the layout's first and last track.
    int readTocHeader(uint8_t& First, uint8_t& Last) override {
        std::lock_guard lock(m_drive->m_lock);
        const TDiscImage* disc = ready();
        if (!disc)
            return -ENOMEDIUM;
        const auto& tracks = disc->Layout().Tracks;
        First = static_cast<uint8_t>(tracks.front().Number);
        Last = static_cast<uint8_t>(tracks.back().Number);
        return 0;
    }

    // The lead-out entry reuses the last track's control bits; a number matching no track gives
    // -EINVAL.
    int readTocEntry(uint8_t Track, platform::CdTocEntry& Entry) override {
        std::lock_guard lock(m_drive->m_lock);
        const TDiscImage* disc = ready();
        if (!disc)
            return -ENOMEDIUM;
        Entry = {};
        Entry.track = Track;
        if (Track == platform::kCdLeadOutTrack) {
            Entry.control = disc->Layout().Tracks.back().Control;
            Entry.lba = disc->LeadOut();
            return 0;
        }
        for (const TDiscTrackInfo& t : disc->Layout().Tracks) {
            if (t.Number == Track) {
                Entry.control = t.Control;
                Entry.lba = t.Start;
                return 0;
            }
        }
        return -EINVAL;
    }

    // Frames is checked before the lock is taken. The range test is written as Lba > LeadOut -
    // Frames so the sum cannot overflow: with LeadOut 1000, Lba 990 reads 10 frames but not 11.
    int readAudio(int32_t Lba, int32_t Frames, uint8_t* Buffer) override {
        if (Frames < 1 || Frames > 75)
            return -EINVAL;
        std::unique_lock lock(m_drive->m_lock);
        const TDiscImage* disc = ready();
        if (!disc)
            return -ENOMEDIUM;
        if (Lba < 0 || Lba > disc->LeadOut() - Frames)
            return -EINVAL;
        for (int32_t i = 0; i < Frames; ++i)
            if (!disc->IsAudio(Lba + i))
                return -EIO;
        // A matched stall always fails the read, whether it was released or timed out.
        if (m_drive->stalled(lock, Lba, kKernelCommandMs))
            return -EIO;
        if (m_drive->m_faults.FailRead && m_drive->m_faults.FailRead(Lba, Frames))
            return -EIO;
        return m_drive->readFrames(Lba, Frames, Buffer) ? 0 : -EIO;
    }

    int lockDoor(bool Lock) override {
        std::lock_guard lock(m_drive->m_lock);
        m_drive->m_locked = Lock;
        return 0;
    }

    // Refused while the door is locked; otherwise playback stops first, so its position is
    // recorded before the tray opens.
    int eject() override {
        std::lock_guard lock(m_drive->m_lock);
        if (m_drive->m_locked)
            return -EBUSY;
        m_drive->stopPlayer();
        m_drive->m_trayOpen = true;
        return 0;
    }

    int closeTray() override {
        std::lock_guard lock(m_drive->m_lock);
        m_drive->m_trayOpen = false;
        return 0;
    }

    // An open tray is reported ahead of whether a disc is inserted.
    int driveStatus(platform::CdDriveStatus& Status) override {
        std::lock_guard lock(m_drive->m_lock);
        if (m_drive->m_trayOpen)
            Status = platform::CdDriveStatus::TrayOpen;
        else if (!m_drive->m_disc)
            Status = platform::CdDriveStatus::NoDisc;
        else
            Status = platform::CdDriveStatus::DiscOk;
        return 0;
    }

    int subchannel(platform::CdSubchannel& Sub) override {
        std::lock_guard lock(m_drive->m_lock);
        const TDiscImage* disc = ready();
        if (!disc)
            return -ENOMEDIUM;
        // Brings a play that has reached its end to Completed before the status is read.
        m_drive->updatePlayer();
        const Player& p = m_drive->m_player;
        Sub = {};
        Sub.audio = p.Status;
        const int32_t at = p.Status == platform::CdAudioStatus::Playing
                               ? m_drive->playerPosition(platform::currentClock().microseconds())
                               : p.StoppedAt;
        Sub.absoluteLba = at;
        // EndLba may equal LeadOut, where TrackAt returns nullptr, so the lookup is clamped to the
        // last sector; the index is always reported as 1.
        if (const TDiscTrackInfo* t = disc->TrackAt(std::min(at, disc->LeadOut() - 1))) {
            Sub.track = static_cast<uint8_t>(t->Number);
            Sub.index = 1;
            Sub.relativeLba = at - t->Start;
        }
        return 0;
    }

    int playAudio(int32_t StartLba, int32_t EndLba) override {
        std::lock_guard lock(m_drive->m_lock);
        const TDiscImage* disc = ready();
        if (!disc)
            return -ENOMEDIUM;
        // EndLba is exclusive and may reach LeadOut; only the start sector has to be audio.
        if (StartLba < 0 || EndLba <= StartLba || EndLba > disc->LeadOut() || !disc->IsAudio(StartLba))
            return -EINVAL;
        Player& p = m_drive->m_player;
        p.Status = platform::CdAudioStatus::Playing;
        p.StartLba = StartLba;
        p.EndLba = EndLba;
        // Only the start time is stored; playerPosition derives the current sector from it later.
        p.StartedUs = platform::currentClock().microseconds();
        return 0;
    }

    int stopAudio() override {
        std::lock_guard lock(m_drive->m_lock);
        if (!ready())
            return -ENOMEDIUM;
        m_drive->stopPlayer();
        return 0;
    }

private:
    /// The disc when one lies in a closed drive. Drive lock held.
    const TDiscImage* ready() const {
        // Null when the tray is open, even with a disc inserted.
        return m_drive->m_trayOpen || !m_drive->m_disc ? nullptr : m_drive->m_disc.get();
    }

    std::shared_ptr<TImageDrive> m_drive;
};

// ---------------------------------------------------------------------------

TImageDrive::TImageDrive(std::string Node, TImageDriveModel Model)
    : m_node(std::move(Node)), m_model(std::move(Model)) {}

TImageDrive::~TImageDrive() = default;

// Also closes the tray and clears the seek history used by readFrames, so the first read of a new
// disc is never treated as a seek backwards. The door lock is left as it was.
void TImageDrive::InsertDisc(std::shared_ptr<const TDiscImage> Disc) {
    std::lock_guard lock(m_lock);
    stopPlayer();
    m_player = {};
    m_disc = std::move(Disc);
    m_loadError.clear();
    m_trayOpen = false;
    m_lastEnd = 0;
    m_shift = 0;
}

// The image is opened without holding the lock. On failure the error is recorded and any disc
// already inserted stays in place.
bool TImageDrive::InsertDisc(const std::filesystem::path& Sheet, std::string& Error) {
    std::shared_ptr<const TDiscImage> disc = TDiscImage::Open(Sheet, Error);
    if (!disc) {
        std::lock_guard lock(m_lock);
        m_loadError = Error;
        return false;
    }
    InsertDisc(std::move(disc));
    return true;
}

// Leaves the tray state as it is, so a closed drive then reports NoDisc.
void TImageDrive::RemoveDisc() {
    std::lock_guard lock(m_lock);
    stopPlayer();
    m_player = {};
    m_disc.reset();
    m_loadError.clear();
}

std::string TImageDrive::LoadError() const {
    std::lock_guard lock(m_lock);
    return m_loadError;
}

std::shared_ptr<const TDiscImage> TImageDrive::Disc() const {
    std::lock_guard lock(m_lock);
    return m_disc;
}

void TImageDrive::SetFaults(TImageDriveFaults Faults) {
    std::lock_guard lock(m_lock);
    m_faults = std::move(Faults);
    // A seed of 0 becomes 1, because nextRandom would return only zeros from state 0.
    m_random = m_faults.JitterSeed ? m_faults.JitterSeed : 1;
}

// Bumping the counter wakes only stalls already waiting, since each one compares against the value
// it captured; a stall that starts afterwards waits again. Notification happens after the lock is
// released.
void TImageDrive::ReleaseStalls() {
    {
        std::lock_guard lock(m_lock);
        ++m_stallRelease;
    }
    m_stallWake.notify_all();
}

bool TImageDrive::TrayOpen() const {
    std::lock_guard lock(m_lock);
    return m_trayOpen;
}

bool TImageDrive::DoorLocked() const {
    std::lock_guard lock(m_lock);
    return m_locked;
}

std::vector<TScsiRecord> TImageDrive::TakeCommands() {
    std::lock_guard lock(m_lock);
    // Returns the log and leaves it empty; MalformedCommands keeps counting across calls.
    return std::exchange(m_commands, {});
}

int32_t TImageDrive::MalformedCommands() const {
    std::lock_guard lock(m_lock);
    return m_malformed;
}

std::unique_ptr<platform::CdDevice> TImageDrive::OpenHandle() {
    // shared_from_this requires the drive to be owned by a std::shared_ptr.
    return std::make_unique<Handle>(shared_from_this());
}

int32_t TImageDrive::playerPosition(int64_t NowUs) {
    // 75 sectors per second, rounded down and capped at EndLba. Example: started at LBA 1000, two
    // seconds later this gives 1150.
    const int64_t frames = (NowUs - m_player.StartedUs) * 75 / 1000000;
    return static_cast<int32_t>(std::min<int64_t>(m_player.StartLba + frames, m_player.EndLba));
}

void TImageDrive::updatePlayer() {
    if (m_player.Status != platform::CdAudioStatus::Playing)
        return;
    const int32_t at = playerPosition(platform::currentClock().microseconds());
    // Switches to Completed once the computed position reaches EndLba and pins StoppedAt there.
    if (at >= m_player.EndLba) {
        m_player.Status = platform::CdAudioStatus::Completed;
        m_player.StoppedAt = m_player.EndLba;
    }
}

void TImageDrive::stopPlayer() {
    // StoppedAt is updated only while playing, so a Completed play keeps EndLba as its last
    // position.
    if (m_player.Status == platform::CdAudioStatus::Playing)
        m_player.StoppedAt = playerPosition(platform::currentClock().microseconds());
    m_player.Status = platform::CdAudioStatus::NoStatus;
}

bool TImageDrive::stalled(std::unique_lock<std::mutex>& Lock, int32_t Lba, int TimeoutMs) {
    if (!m_faults.Stall || !m_faults.Stall(Lba))
        return false;
    // wait_for releases m_lock while it waits, so other commands and ReleaseStalls can run; it
    // waits at least 1 ms even when TimeoutMs is zero or negative.
    const uint64_t release = m_stallRelease;
    m_stallWake.wait_for(Lock, std::chrono::milliseconds(std::max(TimeoutMs, 1)),
                         [&] { return m_stallRelease != release; });
    return true;
}

bool TImageDrive::readFrames(int32_t Lba, int32_t Count, uint8_t* Out) {
    const std::size_t bytes = static_cast<std::size_t>(Count) * kSector;
    // Silence and Noise ignore the disc and leave the seek state untouched.
    switch (m_faults.Reads) {
    case TImageDriveFaults::Content::Silence:
        std::memset(Out, 0, bytes);
        return true;
    case TImageDriveFaults::Content::Noise:
        for (std::size_t i = 0; i < bytes; ++i)
            Out[i] = static_cast<uint8_t>(nextRandom(m_random));
        return true;
    case TImageDriveFaults::Content::Disc:
        break;
    }
    // Going back makes the drive find its place again, and a drive that
    // does not position exactly lands a few samples off.
    if (Lba < m_lastEnd) {
        m_shift = 0;
        // A new shift of -JitterSteps..JitterSteps samples, 4 bytes each for 16-bit stereo. With
        // JitterSteps 2, span is 5, so the result is -2..2 samples, or -8..8 bytes.
        if (m_faults.JitterSteps > 0) {
            const int32_t span = 2 * m_faults.JitterSteps + 1;
            m_shift = (static_cast<int32_t>(nextRandom(m_random) % static_cast<uint32_t>(span)) -
                       m_faults.JitterSteps) * 4;
        }
    } else if (Lba > m_lastEnd) {
        m_shift = 0;
    }
    m_lastEnd = Lba + Count;
    if (m_shift == 0)
        return m_disc->ReadSectors(Lba, Count, Out);
    // The shifted window, with silence beyond the disc's ends.
    const int64_t from = int64_t{Lba} * kSector + m_shift;
    const int64_t discBytes = int64_t{m_disc->LeadOut()} * kSector;
    std::memset(Out, 0, bytes);
    const int64_t lo = std::max<int64_t>(from, 0);
    const int64_t hi = std::min<int64_t>(from + static_cast<int64_t>(bytes), discBytes);
    if (lo >= hi)
        return true;
    // The sectors that cover lo..hi are read whole, and the bytes needed are copied out of them.
    const int32_t firstSector = static_cast<int32_t>(lo / kSector);
    const int32_t lastSector = static_cast<int32_t>((hi - 1) / kSector);
    std::vector<uint8_t> sectors(static_cast<std::size_t>(lastSector - firstSector + 1) * kSector);
    if (!m_disc->ReadSectors(firstSector, lastSector - firstSector + 1, sectors.data()))
        return false;
    std::memcpy(Out + (lo - from), sectors.data() + (lo - int64_t{firstSector} * kSector),
                static_cast<std::size_t>(hi - lo));
    return true;
}

platform::ScsiReply TImageDrive::scsi(std::span<const uint8_t> Cdb, ScsiDirection Direction,
                                      std::span<uint8_t> Data, int TimeoutMs) {
    platform::ScsiReply reply;
    // A model without SCSI fails at the transport level, before any locking or logging.
    if (!m_model.AnswersScsi) {
        reply.error = EINVAL;
        reply.transportOk = false;
        return reply;
    }
    std::unique_lock lock(m_lock);
    TScsiRecord rec;
    rec.Cdb.assign(Cdb.begin(), Cdb.end());
    rec.Direction = Direction;
    rec.DataLength = static_cast<uint32_t>(Data.size());
    if (Direction == ScsiDirection::Out)
        rec.DataOut.assign(Data.begin(), Data.end());
    // Every answer passes through here, so every command that gets past the transport check is
    // logged with its status and sense.
    const auto finish = [&]() {
        rec.Status = reply.status;
        rec.SenseKey = reply.sense[2];
        rec.Asc = reply.sense[12];
        m_commands.push_back(std::move(rec));
        return reply;
    };
    // Fixed-format sense data: response code 0x70, key in byte 2, additional length 10 for 18
    // bytes in all, ASC in byte 12, with CHECK CONDITION status.
    const auto check = [&](uint8_t Key, uint8_t Asc) {
        reply.status = 2;
        reply.sense[0] = 0x70;
        reply.sense[2] = Key;
        reply.sense[7] = 10;
        reply.sense[12] = Asc;
        reply.senseLength = 18;
        return finish();
    };
    if (!CheckCommandBlock(Cdb, Direction, Data.size(), m_blockLength)) {
        rec.Malformed = true;
        ++m_malformed;
        return check(kIllegalRequest, commandLength(Cdb.empty() ? 0 : Cdb[0]) ? kAscInvalidField
                                                                            : kAscInvalidOpcode);
    }
    // Null with the tray open, the same rule as Handle::ready.
    const TDiscImage* disc = m_trayOpen || !m_disc ? nullptr : m_disc.get();
    switch (Cdb[0]) {
    case op::kOpInquiry: {
        // INQUIRY is answered whether or not a disc is inserted; vendor and product are cut to 8
        // and 16 bytes and padded with spaces, and the reply is cut to the buffer size.
        std::array<uint8_t, 96> inquiry{};
        inquiry[0] = 0x05; // CD-ROM
        inquiry[1] = 0x80; // removable
        inquiry[2] = 0x05;
        inquiry[3] = 0x02;
        inquiry[4] = static_cast<uint8_t>(inquiry.size() - 5);
        std::memset(inquiry.data() + 8, ' ', 28);
        std::memcpy(inquiry.data() + 8, m_model.Vendor.data(), std::min<std::size_t>(m_model.Vendor.size(), 8));
        std::memcpy(inquiry.data() + 16, m_model.Product.data(), std::min<std::size_t>(m_model.Product.size(), 16));
        std::memcpy(inquiry.data() + 32, "1.00", 4);
        const std::size_t n = std::min(Data.size(), inquiry.size());
        std::memcpy(Data.data(), inquiry.data(), n);
        reply.transferred = static_cast<uint32_t>(n);
        return finish();
    }
    case op::kOpReadToc: {
        if (!disc)
            return check(kNotReady, kAscNoMedium);
        const auto& tracks = disc->Layout().Tracks;
        // A 4-byte header, then one 8-byte descriptor per track plus the lead-out: 3 tracks give
        // 36 bytes with length 34, since the length excludes its own two bytes.
        std::vector<uint8_t> toc(4 + 8 * (tracks.size() + 1));
        const std::size_t length = toc.size() - 2;
        toc[0] = static_cast<uint8_t>(length >> 8);
        toc[1] = static_cast<uint8_t>(length);
        toc[2] = static_cast<uint8_t>(tracks.front().Number);
        toc[3] = static_cast<uint8_t>(tracks.back().Number);
        for (std::size_t i = 0; i <= tracks.size(); ++i) {
            uint8_t* d = toc.data() + 4 + 8 * i;
            const bool leadOut = i == tracks.size();
            const uint8_t control = leadOut ? tracks.back().Control : tracks[i].Control;
            const auto lba = static_cast<uint32_t>(leadOut ? disc->LeadOut() : tracks[i].Start);
            // ADR 1 in the high nibble, control bits in the low one; the LBA is stored big-endian
            // in bytes 4..7.
            d[1] = static_cast<uint8_t>(0x10 | (control & 0x0F));
            d[2] = leadOut ? platform::kCdLeadOutTrack : static_cast<uint8_t>(tracks[i].Number);
            d[4] = static_cast<uint8_t>(lba >> 24);
            d[5] = static_cast<uint8_t>(lba >> 16);
            d[6] = static_cast<uint8_t>(lba >> 8);
            d[7] = static_cast<uint8_t>(lba);
        }
        const std::size_t n = std::min(Data.size(), toc.size());
        std::memcpy(Data.data(), toc.data(), n);
        reply.transferred = static_cast<uint32_t>(n);
        return finish();
    }
    case op::kOpModeSelect6: {
        // The list must be exactly one header plus one block descriptor; bytes 0..2, the block
        // count in 5..7 and every combination other than the two below are refused.
        if (Data.size() != op::kModeSelectListLength)
            return check(kIllegalRequest, kAscInvalidParameter);
        const uint8_t* list = Data.data();
        const uint32_t length = uint32_t{list[9]} << 16 | uint32_t{list[10]} << 8 | list[11];
        // A 2368-byte raw block needs density byte 0x82 and a model with RawBlocks; 2352 needs
        // density 0.
        const bool raw = list[4] == 0x82 && length == kRawBlock && m_model.RawBlocks;
        const bool cooked = list[4] == 0x00 && length == kSector;
        if (list[3] != 8 || (!raw && !cooked) ||
            list[5] != 0 || list[6] != 0 || list[7] != 0 || list[0] != 0 || list[1] != 0 || list[2] != 0)
            return check(kIllegalRequest, kAscInvalidParameter);
        // This length is what READ(10), D4 and D8 return per block, and what CheckCommandBlock
        // expects their buffers to be sized by.
        m_blockLength = static_cast<int32_t>(length);
        reply.transferred = static_cast<uint32_t>(Data.size());
        return finish();
    }
    case op::kOpPreventAllow:
        // The same flag that lockDoor sets and that eject checks.
        m_locked = Cdb[4] == 1;
        return finish();
    case op::kOpStartStop:
        // Without the load/eject bit nothing changes; with it, start 0 ejects (refused while
        // locked) and start 1 closes the tray.
        if ((Cdb[4] & 0x02) == 0)
            return finish();
        if ((Cdb[4] & 0x01) == 0) {
            if (m_locked)
                return check(kIllegalRequest, kAscRemovalPrevented);
            stopPlayer();
            m_trayOpen = true;
        } else {
            m_trayOpen = false;
        }
        return finish();
    default:
        break;
    }
    // The sector reads.
    const uint8_t code = Cdb[0];
    // These opcodes pass CheckCommandBlock, but a model can still refuse them as unknown.
    if ((code == op::kOpReadCd && !m_model.ReadCd) || (code == op::kOpVendorReadD4 && !m_model.VendorD4) ||
        (code == op::kOpVendorReadD8 && !m_model.VendorD8))
        return check(kIllegalRequest, kAscInvalidOpcode);
    if (!disc)
        return check(kNotReady, kAscNoMedium);
    // A start above INT32_MAX becomes negative here and so falls into the out-of-range answer.
    const auto lba = static_cast<int32_t>(be32(Cdb.data() + 2));
    const int32_t count = code == op::kOpVendorReadD8 ? Cdb[9] : Cdb[8];
    // READ CD always returns 2352-byte sectors; the other reads use the length set by MODE SELECT.
    const int32_t block = code == op::kOpReadCd ? kSector : m_blockLength;
    if (block != kSector && block != kRawBlock)
        return check(kIllegalRequest, kAscIllegalMode);
    if (lba < 0 || lba > disc->LeadOut() - count)
        return check(kIllegalRequest, kAscLbaOutOfRange);
    // Only READ CD is limited to audio; the other reads return data sectors as well.
    for (int32_t i = 0; i < count; ++i)
        if (!disc->IsAudio(lba + i) && code == op::kOpReadCd)
            return check(kIllegalRequest, kAscIllegalMode);
    // A stall answers as a transport timeout without sense data.
    if (stalled(lock, lba, TimeoutMs)) {
        reply.timedOut = true;
        reply.transportOk = false;
        return finish();
    }
    if (m_faults.FailRead && m_faults.FailRead(lba, count))
        return check(kMediumError, kAscUnrecoveredRead);
    std::vector<uint8_t> frames(static_cast<std::size_t>(count) * kSector);
    if (!readFrames(lba, count, frames.data()))
        return check(kMediumError, kAscUnrecoveredRead);
    // Models with BigEndianAudio swap each 16-bit sample in every read except READ CD.
    const bool swap = m_model.BigEndianAudio && code != op::kOpReadCd;
    for (int32_t i = 0; i < count; ++i) {
        uint8_t* to = Data.data() + static_cast<std::size_t>(i) * static_cast<std::size_t>(block);
        std::memcpy(to, frames.data() + static_cast<std::size_t>(i) * kSector, kSector);
        if (swap)
            for (int32_t b = 0; b + 1 < kSector; b += 2)
                std::swap(to[b], to[b + 1]);
        if (block == kRawBlock)
            std::memset(to + kSector, kFillByte, kRawBlock - kSector);
    }
    // CheckCommandBlock has already made Data exactly count times block bytes.
    reply.transferred = static_cast<uint32_t>(Data.size());
    return finish();
}

} // namespace cdcopy::image
