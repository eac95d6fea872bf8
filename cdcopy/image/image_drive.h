#pragma once
// A CD drive simulated over a disc image. It answers what a real drive
// answers through SCSI pass-through and the kernel's CD-ROM controls, so the
// access layer runs unchanged above it; the program lists such drives after
// the real ones, and tests drive the whole copy path with them.
//
// Beside the disc it keeps what a drive keeps: the tray and its lock, the
// mode page (block length), and a player whose position follows the
// injectable clock. It checks every SCSI command block it receives (length,
// reserved bytes, direction and transfer size) and keeps them for tests;
// and it can be made to behave badly: reads that fail, seeks that land a
// few samples off (jitter), reads that deliver silence or noise, reads that
// hang until their time-out, the disc taken out or changed.

#include "cdcopy/image/disc_image.h"

#include "platform/cd_device.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace cdcopy::image {

/// What kind of drive the image drive pretends to be.
struct TImageDriveModel {
    std::string Vendor = "KALEON"; ///< INQUIRY vendor (8 characters at most)
    std::string Product = "CD IMAGE"; ///< INQUIRY product (16 at most)
    bool AnswersScsi = true;  ///< false: only the kernel's controls reach it
    bool ReadCd = true;       ///< takes READ CD for CD-DA sectors
    bool VendorD4 = false;    ///< takes the 0xD4 read
    bool VendorD8 = false;    ///< takes the 0xD8 read
    bool RawBlocks = false;   ///< takes density 0x82 with 2368-byte blocks
    bool BigEndianAudio = false; ///< READ(10) and vendor reads deliver samples byte-swapped
};

/// Faults a test (or a demonstration) injects.
struct TImageDriveFaults {
    /// A read command over these sectors fails with a medium error.
    std::function<bool(int32_t Lba, int32_t Count)> FailRead;
    /// A read that goes back (starts before the end of the drive's last
    /// read, as the overlapping reads of sector synchronisation do) lands up
    /// to this many 4-byte steps before or after its address; the reads
    /// that follow on keep that offset.
    int32_t JitterSteps = 0;
    uint32_t JitterSeed = 1;
    enum class Content { Disc, Silence, Noise };
    /// What reads deliver: the disc, digital silence, or noise that never
    /// repeats.
    Content Reads = Content::Disc;
    /// A read command over these sectors hangs until its time-out (or
    /// until ReleaseStalls) and then times out.
    std::function<bool(int32_t Lba)> Stall;
};

/// One SCSI command as the drive received it.
struct TScsiRecord {
    std::vector<uint8_t> Cdb;
    platform::ScsiDirection Direction = platform::ScsiDirection::None;
    uint32_t DataLength = 0;
    std::vector<uint8_t> DataOut; ///< what an Out command carried
    uint8_t Status = 0;
    uint8_t SenseKey = 0;
    uint8_t Asc = 0;
    bool Malformed = false; ///< the block broke a rule of its command
};

class TImageDrive : public std::enable_shared_from_this<TImageDrive> {
public:
    /// An empty drive (tray closed) named Node ("img0").
    explicit TImageDrive(std::string Node, TImageDriveModel Model = {});
    ~TImageDrive();

    const std::string& Node() const { return m_node; }
    const TImageDriveModel& Model() const { return m_model; }

    /// Puts a disc into the drive (the tray closes); the old one goes.
    void InsertDisc(std::shared_ptr<const TDiscImage> Disc);
    /// Opens the image named by Sheet and inserts it. False with a reason,
    /// which LoadError keeps (the drive is left as it was).
    bool InsertDisc(const std::filesystem::path& Sheet, std::string& Error);
    /// Takes the disc out; the player stops.
    void RemoveDisc();
    /// Why the last sheet could not be inserted (the sheet's own error);
    /// empty once a disc went in or out since.
    std::string LoadError() const;
    std::shared_ptr<const TDiscImage> Disc() const;

    void SetFaults(TImageDriveFaults Faults);
    /// Ends every hanging read now (as timed out).
    void ReleaseStalls();

    bool TrayOpen() const;
    bool DoorLocked() const;
    /// The commands received since the last call.
    std::vector<TScsiRecord> TakeCommands();
    /// Commands that broke a rule of their command block, since the start.
    int32_t MalformedCommands() const;

    /// A handle on the drive, as opening its node gives.
    std::unique_ptr<platform::CdDevice> OpenHandle();

private:
    class Handle;
    friend class Handle;

    struct Player {
        platform::CdAudioStatus Status = platform::CdAudioStatus::NoStatus;
        int32_t StartLba = 0;
        int32_t EndLba = 0;
        int64_t StartedUs = 0;
        int32_t StoppedAt = 0;
    };

    platform::ScsiReply scsi(std::span<const uint8_t> Cdb, platform::ScsiDirection Direction,
                             std::span<uint8_t> Data, int TimeoutMs);
    /// Audio frames for a read: the disc's bytes, shifted by the jitter of
    /// a read that goes back, or what the faults make of them. Drive lock
    /// held.
    bool readFrames(int32_t Lba, int32_t Count, uint8_t* Out);
    /// Waits (the drive lock released) while a stalled read hangs.
    bool stalled(std::unique_lock<std::mutex>& Lock, int32_t Lba, int TimeoutMs);
    int32_t playerPosition(int64_t NowUs);
    void updatePlayer();
    void stopPlayer();

    const std::string m_node;
    const TImageDriveModel m_model;

    mutable std::mutex m_lock;
    std::condition_variable m_stallWake;
    uint64_t m_stallRelease = 0;
    std::shared_ptr<const TDiscImage> m_disc;
    std::string m_loadError;
    bool m_trayOpen = false;
    bool m_locked = false;
    int32_t m_blockLength = 2048; ///< the mode page's block length
    TImageDriveFaults m_faults;
    uint32_t m_random = 1;
    int32_t m_lastEnd = 0; ///< where the last read ended: the head's place
    int32_t m_shift = 0;   ///< bytes the reads are off since the last jump back
    Player m_player;
    std::vector<TScsiRecord> m_commands;
    int32_t m_malformed = 0;
};

/// Whether a command block keeps the rules of its command: its length,
/// LUN 0, reserved bytes zero, the fields the access layer must send (READ
/// CD asks for CD-DA sectors, whole), the data direction and a transfer
/// size that matches the block (BlockLength: the mode page's, for the
/// reads that use it).
bool CheckCommandBlock(std::span<const uint8_t> Cdb, platform::ScsiDirection Direction,
                       std::size_t DataLength, int32_t BlockLength);

} // namespace cdcopy::image
