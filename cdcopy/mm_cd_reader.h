#pragma once
// TMMCDReader: a source of the DSP chain that delivers a range of a CD's
// digital audio, 16-bit stereo at 44100 Hz, to whatever pulls buffers from
// it (the copy window pulls it through a trigger into a wave file). Around
// that it offers the drive list, the table of contents, a disc identifier
// and the player calls of the copy window's buttons. It owns one context
// of the access layer for its life.
//
// Threads: everything but BufferLoad belongs to the main thread; BufferLoad
// runs in the thread that drives the chain. NextLBA may be read from any
// thread (the copy dialog's gauge). The read-ahead thread of a burst copy
// works for the reader, so the class is final and its destructor ends that
// thread first (engine/threads_end_first.h).

#include "cdcopy/cd_access.h"
#include "cdcopy/cd_types.h"

#include "engine/mm_dsp_component.h"
#include "engine/threads_end_first.h"

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace cdcopy {

enum TMMCDCopyMode : int32_t { cmNormal, cmBurst, cmSync };
inline constexpr int32_t kCDCopyModeCount = 3;
/// A stored ordinal as a mode; anything outside the list is Default.
TMMCDCopyMode CDCopyModeFromOrdinal(int32_t Ordinal, TMMCDCopyMode Default);

/// The reader's errors: the access layer's text, and its code.
class EMMCDDAError : public std::runtime_error {
public:
    EMMCDDAError(const std::string& Text, int32_t Code = 0) : std::runtime_error(Text), m_code(Code) {}
    /// The access layer's code, 0 for the reader's own errors.
    int32_t Code() const { return m_code; }

private:
    int32_t m_code;
};

/// One drive of the reader's list.
struct TMMCDDevice {
    std::string Name;
    std::string Letter;
    TCDDeviceType Type = dtAUTO;
    int32_t LayerIndex = 0; ///< the drive's index in the access layer
};

/// The switch that selects the kernel's controls: "/G" or "-G" as a whole
/// argument, in either case.
bool UseGenericCDAccess(const std::vector<std::string>& Arguments);

class TMMCDReader final : public engine::TMMDSPComponent, private engine::ThreadsEndFirst {
public:
    /// Opens the access layer's context (the kernel's controls when the
    /// program was started with "/G") and lists the drives whose name and
    /// letter can be read. Raises EMMCDDAError when no context can be made.
    explicit TMMCDReader(engine::TMMComponent* Owner = nullptr);
    /// Ends reading, the read-ahead joined, and closes the context.
    ~TMMCDReader() override;

    engine::TNotifyEvent OnDataRead, OnDataReadEnd;

    bool PublishesOutput() const override { return true; }

    /// Sectors read per access, 1..50 (default 10). Raises engine text 60
    /// while reading.
    int32_t BlockCount() const { return m_blockCount; }
    void SetBlockCount(int32_t Value);
    TMMCDCopyMode CopyMode() const { return m_copyMode; }
    void SetCopyMode(TMMCDCopyMode Value);
    /// Index into Devices(), -1 for none.
    int32_t DeviceID() const { return m_deviceId; }
    void SetDeviceID(int32_t Index);
    /// The current drive's name and letter; engine text 61 for no drive.
    std::string DeviceName() const;
    std::string DriveLetter() const;
    /// The current drive's command set (dtAUTO for no drive).
    TCDDeviceType DeviceType() const;
    void SetDeviceType(TCDDeviceType Type);
    /// Whether the kernel's controls reach the drives.
    bool Generic() const { return m_generic; }

    const std::vector<TMMCDDevice>& Devices() const { return m_devices; }
    /// Records Type for a drive of the list without selecting it (the
    /// stored setting of a drive that is not the current one).
    void SetListedDeviceType(int32_t Index, TCDDeviceType Type);

    /// Sets the range to read: Start and Length as MSF.
    void SetRange(uint32_t Start, uint32_t Length);
    int32_t FirstLBA() const { return m_firstLba; }
    int32_t EndLBA() const { return m_endLba; }
    /// The next sector to read. Any thread.
    int32_t NextLBA() const { return m_nextLba.load(); }
    bool Reading() const { return m_reading.load(); }

    // The player, on the current drive.
    void OpenMCI();
    void CloseMCI();
    bool MediaPresent();
    /// Stopped 1, playing 2, seeking 3, paused 4, open 5, else 0.
    int32_t GetMode();
    void LockDoor(bool Lock);
    void LoadEject(bool Load);
    /// MSF; 0 on error.
    uint32_t GetPosition();
    /// 1 on error.
    int32_t GetCurrentTrack();
    void Play(uint32_t Start, uint32_t Length);
    /// Stops playing (the chain's Stop is another operation).
    void StopPlaying();

    /// Reads the table of contents; false without a disc or on failure.
    bool ReadTOC();
    bool TOCValid() const { return m_tocValid; }
    const TCDTOC& Tracks() const { return m_toc; }
    int32_t GetDiscID() const;

    /// Only 16-bit stereo PCM at 44100 Hz; anything else raises "It's not
    /// allowed to change the WaveFormat".
    void SetPWaveFormat(engine::PWaveFormat Format) override;
    void Open() override;
    void Close() override;
    void Start() override;
    void Stop() override;
    /// Fills the buffer from the range; MoreBuffers while sectors are left.
    void BufferLoad(engine::PWaveHdr lpWaveHdr, bool& MoreBuffers) override;

private:
    /// Ends reading; the read-ahead is joined.
    void endThreads() noexcept override;
    /// Raises EMMCDDAError with the text of Code when it is an error.
    static void check(int32_t Code);
    void refuseWhileReading() const;
    bool validDevice() const { return m_deviceId >= 0 && m_deviceId < static_cast<int32_t>(m_devices.size()); }
    /// Reads up to Bytes of the range into Dest; the bytes delivered.
    uint32_t read(uint8_t* Dest, uint32_t Bytes);
    /// Count sectors from the next address into Dest, by the copy mode.
    void readSectors(uint8_t* Dest, int32_t Count);

    PCDContext m_context = nullptr;
    bool m_generic = false;
    std::vector<TMMCDDevice> m_devices;
    int32_t m_deviceId = -1;
    int32_t m_blockCount = 10;
    TMMCDCopyMode m_copyMode = cmNormal;
    TCDTOC m_toc;
    bool m_tocValid = false;
    bool m_mciOpen = false;
    std::atomic<bool> m_reading{false};
    std::atomic<bool> m_streaming{false};
    int32_t m_firstLba = 0;
    int32_t m_endLba = 0;
    std::atomic<int32_t> m_nextLba{0};
    std::vector<uint8_t> m_block; ///< sectors read and not yet taken
    uint32_t m_blockHeld = 0;
    uint32_t m_blockTaken = 0;
};

} // namespace cdcopy
