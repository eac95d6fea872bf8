#pragma once
// The virtual wave device: a sound card that plays into memory or a file and
// records from memory or a file, so the audio chain runs and is tested
// without hardware. It is listed as a device only when selected (see
// platform/wave_device_list.h); tests select it through a
// ScopedWaveDevices and reach it there.
//
// Paced, it plays and records at the format's rate on the clock in force
// (platform/clock.h): it waits for the clock and never moves it, so a test
// that moves a ManualClock sees exactly which headers have come back.
// Unpaced, it plays and records as fast as headers arrive. A gap (nothing to
// play while running) adds no silence to what it keeps; it is counted.
//
// A hook per step makes the step fail with an error code or stay silent
// (report success and do nothing: no notice, no played buffer, no reset).

#include "platform/wave_device.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

/// The steps a hook can touch.
enum class WaveStep {
    Caps,  ///< capabilities (Fail only)
    Query, ///< format query (Fail only)
    Open,  ///< Silent: opens without the Open notice
    Prepare,
    Unprepare,
    Write, ///< Silent: the header is taken and nothing plays from it on (a hung device)
    Pause,
    Restart,
    Start,
    Stop,
    Reset,    ///< Silent: reports success and gives nothing back
    Position, ///< Silent: reports 0
    Close,    ///< Silent: closes without the Close notice
};

class WavePort;
class VirtualWavePort;

struct WaveStepAction {
    enum class Kind { Normal, Fail, Silent };
    Kind kind = Kind::Normal;
    MMRESULT error = MMSYSERR_ERROR; ///< what a failing step answers

    static WaveStepAction normal() { return {}; }
    static WaveStepAction fail(MMRESULT Error = MMSYSERR_ERROR) { return {Kind::Fail, Error}; }
    static WaveStepAction silent() { return {Kind::Silent, MMSYSERR_NOERROR}; }
};

struct VirtualWaveOptions {
    bool paced = true;
    /// Where the output also writes what it plays (created when the device
    /// is made); empty: memory only.
    std::filesystem::path captureFile;
    /// What the input records, read from the start at every open; after its
    /// end the input records silence. Empty: silence (or setSource).
    std::filesystem::path sourceFile;
};

/// One virtual device, both directions; at most one output and one input
/// open at a time. Made as a shared object (its streams hold it). Thread-safe.
class VirtualWaveDevice : public std::enable_shared_from_this<VirtualWaveDevice> {
public:
    explicit VirtualWaveDevice(VirtualWaveOptions Options = {});
    ~VirtualWaveDevice();
    VirtualWaveDevice(const VirtualWaveDevice&) = delete;
    VirtualWaveDevice& operator=(const VirtualWaveDevice&) = delete;

    const VirtualWaveOptions& options() const { return m_options; }
    std::string productName() const;

    /// Capabilities: every band unless setFormats narrowed them.
    WaveCaps caps() const;
    void setFormats(uint32_t Bits);
    /// Whether the device takes Format: PCM of 8 or 16 bits (unsigned 8, or
    /// signed little-endian), 1 or 2 channels, 1..200000 Hz.
    static bool takes(const WaveFormatEx& Format);
    /// Makes the device refuse rates above Hz in queries and opens, as a
    /// card that has no 48 kHz does (0: every rate it takes).
    void setHighestRate(uint32_t Hz);
    /// Whether this device opens Format: takes() within its highest rate.
    bool accepts(const WaveFormatEx& Format) const;

    /// What the output played since the last clearPlayed() (kept in memory
    /// only without a capture file).
    std::vector<uint8_t> played() const;
    void clearPlayed();
    /// Bytes the output has played in all since the device was made.
    int64_t playedBytes() const;
    /// The bytes the input records next (from the start at every open,
    /// silence after them); replaces the source file.
    void setSource(std::vector<uint8_t> Bytes);

    void setStep(WaveStep Step, WaveStepAction Action);
    void clearSteps();
    WaveStepAction step(WaveStep Step) const;

    /// Returns when every open stream of the device has done all there is
    /// to do at the clock's current reading and waits for the clock or for
    /// its owner. Tests call it after moving a ManualClock.
    void settle();

    /// Gaps met while playing, and recordings that found no header to
    /// record into.
    int64_t underruns() const;
    int64_t overruns() const;
    /// Output and input opens in all.
    int32_t opens() const;

    // For the device's own streams.
    std::unique_ptr<WavePort> openPort(bool Output, const WaveFormatEx& Format, MMRESULT& Error);

private:
    friend class VirtualWavePort;
    void portClosed(VirtualWavePort* Port, bool Output);
    void beginWait(VirtualWavePort* Port, int64_t DeadlineUs, const std::atomic<bool>* Interrupt);
    void endWait(VirtualWavePort* Port);
    void countGap(bool Output);
    void keepPlayed(const uint8_t* Data, size_t Bytes);
    /// Copies the next recorded bytes of the source; silence after its end.
    void readSource(uint8_t* Data, size_t Bytes, uint8_t Silence);

    VirtualWaveOptions m_options;
    // Guards everything below and the ports' waiting state; m_settled tells
    // settle() that a port began or ended a wait, or closed.
    mutable std::mutex m_mutex;
    std::condition_variable m_settled;
    uint32_t m_formats = WAVE_FORMAT_ALL_BANDS;
    uint32_t m_highestRate = 0;
    std::vector<uint8_t> m_played;
    int64_t m_playedBytes = 0;
    std::FILE* m_capture = nullptr;
    std::vector<uint8_t> m_source;
    size_t m_sourcePos = 0;
    bool m_sourceSet = false; ///< setSource replaced the source file
    std::vector<std::pair<WaveStep, WaveStepAction>> m_steps;
    VirtualWavePort* m_output = nullptr;
    VirtualWavePort* m_input = nullptr;
    int64_t m_underruns = 0;
    int64_t m_overruns = 0;
    int32_t m_opens = 0;
};

} // namespace platform
