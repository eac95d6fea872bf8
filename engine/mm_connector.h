#pragma once
// TMMConnector: a plain chain element that passes every buffer through
// unchanged and keeps a copy of the latest one for up to 14 displays (two
// level bars, two meters, two oscilloscopes, two lights, four spectrum
// analysers, two spectrograms). It hands the copy to the displays in slices
// timed to the audible position, in the main thread: on the shared refresh
// loop (AutoTrigger) or when its owner calls Trigger.
//
// The refresh loop is a main-thread tick of about 1 ms that runs only while
// connectors are active with AutoTrigger; the main loop handles its other
// events between ticks, so nothing here processes messages or keeps the
// program busy while idle.
//
// Threads: properties, displays and the life cycle belong to the main
// thread. BufferReady and BufferLoad run in the driving sound component's
// thread; they copy under a short lock and never touch a display. Trigger
// may be called from any thread.

#include "engine/acm_converter.h"
#include "engine/mm_dsp_component.h"
#include "engine/mm_display.h"
#include "engine/timer_service.h"

#include "platform/main_thread.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

namespace engine {

class TMMLevelDisplay;
class TMMMeterDisplay;
class TMMOscopeDisplay;
class TMMLightDisplay;
class TMMSpectrumDisplay;
class TMMSpectrogramDisplay;

class EMMConnectorError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The oscilloscope trigger.
enum TMMTriggerMode : int32_t { tmNone, tmUpFlank, tmDownFlank };

class TMMConnector : public TMMDSPComponent, private TMMDisplayHolder {
public:
    explicit TMMConnector(TMMComponent* Owner = nullptr);
    /// Stops, leaves the refresh loop and every display's holder list.
    ~TMMConnector() override;

    bool PublishesInput() const override { return true; }
    bool PublishesOutput() const override { return true; }

    /// Fired at the start of each refresh. Main thread.
    TNotifyEvent OnTrigger;

    bool Enabled() const { return m_enabled.load(); }
    void SetEnabled(bool Value);
    bool AutoConvert() const { return m_autoConvert; }
    void SetAutoConvert(bool Value) { m_autoConvert = Value; }
    bool AutoTrigger() const { return m_autoTrigger.load(); }
    void SetAutoTrigger(bool Value);
    /// Slices are released in step with real time, and a buffer coming back
    /// from the wave output is replaced by the one now playing.
    bool Synchronize() const { return m_synchronize.load(); }
    void SetSynchronize(bool Value) { m_synchronize.store(Value); }
    /// 1..5000: lower values of the fastest connector lengthen the loop's
    /// pause (1 ms at 5000, up to 5 ms at 1).
    int32_t Speed() const { return m_speed; }
    void SetSpeed(int32_t Value);
    TMMTriggerMode TriggerMode() const { return m_triggerMode; }
    void SetTriggerMode(TMMTriggerMode Value) { m_triggerMode = Value; }
    /// Oscilloscope trigger level, in percent of full scale.
    int32_t TriggerLevel() const { return m_triggerLevel; }
    void SetTriggerLevel(int32_t Value) { m_triggerLevel = Value; }
    bool RefreshOnStop() const { return m_refreshOnStop; }
    void SetRefreshOnStop(bool Value) { m_refreshOnStop = Value; }
    bool RealTime() const { return m_realTime.load(); }
    /// Raises EMMConnectorError (engine text 60) while started.
    void SetRealTime(bool Value);
    /// Kept for the windows that set it; the loop never keeps the program busy.
    static bool EnterIdle();
    static void SetEnterIdle(bool Value);

    // Display slots. Setting a display that the other slot of its kind holds
    // is ignored; a display that goes away leaves its slot.
    void SetLevel1(TMMLevelDisplay* Display);
    void SetLevel2(TMMLevelDisplay* Display);
    void SetMeter1(TMMMeterDisplay* Display);
    void SetMeter2(TMMMeterDisplay* Display);
    void SetOscope1(TMMOscopeDisplay* Display);
    void SetOscope2(TMMOscopeDisplay* Display);
    void SetLight1(TMMLightDisplay* Display);
    void SetLight2(TMMLightDisplay* Display);
    /// Index 1..4; others are ignored.
    void SetSpectrum(int32_t Index, TMMSpectrumDisplay* Display);
    void SetSpectrogram1(TMMSpectrogramDisplay* Display);
    void SetSpectrogram2(TMMSpectrogramDisplay* Display);
    /// The display in a slot (Index from 0), nullptr when empty.
    TMMDisplay* Display(TMMDisplayKind Kind, int32_t Index) const;

    /// The owner's refresh call (AutoTrigger off). From the main thread it
    /// refreshes at once; from another thread it queues one refresh for the
    /// main thread (never more than one at a time). Any thread.
    virtual void Trigger();
    /// The peaks of the two channels of the last copy (signed 16-bit; raw
    /// bytes for 8-bit data); the silence value without data. Any thread.
    void GetPeaks(int16_t& Left, int16_t& Right) const;
    /// The format the displays get; null when there is none. Main thread.
    const TWaveFormatEx* DisplayFormat() const { return m_displayFormat ? &*m_displayFormat : nullptr; }
    /// Updates handed to the displays of a kind since the start.
    int32_t RefreshCount(TMMDisplayKind Kind) const;
    /// Active on the refresh loop.
    bool Active() const { return m_active.load(); }
    bool Paused() const { return m_paused.load(); }

    void SetPWaveFormat(PWaveFormat Format) override;
    void Start() override;
    void Pause() override;
    void Restart() override;
    void Stop() override;
    void Reset() override;
    void BufferReady(PWaveHdr lpWaveHdr) override;
    void BufferLoad(PWaveHdr lpWaveHdr, bool& MoreBuffers) override;

    /// Feeds the displays the slices whose time has come. Main thread; the
    /// refresh loop, Trigger and the posted refresh call it.
    void Refresh();

    // The shared refresh loop.

    /// Active connectors with AutoTrigger.
    static int32_t ActiveAutoTriggerCount();
    /// The loop's pause between passes, in ms.
    static int32_t LoopPeriodMs();

private:
    struct KindState {
        std::array<TMMDisplay*, 4> Slots{};
        bool NewData = false;
        std::array<int32_t, 4> Offset{}; // per slot for spectrograms, else [0]
        int32_t RefreshCount = 0;
    };

    void setDisplay(TMMDisplayKind Kind, int32_t Index, TMMDisplay* Display);
    void DisplayDestroyed(TMMDisplay* Display) override;
    void sendDisplayFormat();
    void computeDisplayFormat();
    void resetDisplays();
    void activate();
    void onActivate();
    void countIn();
    void countOut();
    void leaveLoop();
    void copyBuffer(PWaveHdr Header);
    /// One kind's share of a refresh: the slices under the lock, the
    /// displays after it.
    void refreshKind(TMMDisplayKind Kind, int64_t Now);
    void refreshSpectrograms(int64_t Now);
    bool refreshAllowed() const;
    void postRefresh();
    void feedPauseSilence(int64_t Now);
    void markNewData();

    std::atomic<bool> m_enabled{true};
    bool m_autoConvert = true;
    std::atomic<bool> m_autoTrigger{true};
    std::atomic<bool> m_synchronize{true};
    int32_t m_speed = 5000;
    TMMTriggerMode m_triggerMode = tmNone;
    int32_t m_triggerLevel = 0;
    bool m_refreshOnStop = true;
    std::atomic<bool> m_realTime{true};

    // Main thread.
    std::atomic<bool> m_active{false};
    bool m_countedAuto = false; // counted among the loop's active connectors
    std::optional<TWaveFormatEx> m_displayFormat;
    platform::MainThreadToken m_token;

    // Shared with the copying thread.
    mutable std::mutex m_lock;
    std::atomic<bool> m_started{false};
    std::atomic<bool> m_paused{false};
    std::atomic<int32_t> m_pendingTriggers{0};
    std::array<KindState, DisplayKindCount> m_kinds; // slots and counters under m_lock
    std::vector<uint8_t> m_data;                     // the copy (PCM data)
    int32_t m_dataBytes = 0;
    int64_t m_stamp = 0; // microseconds of the last copy
    uint8_t m_silence = 0;
    TWaveFormatEx m_dataFormat{};
    bool m_converting = false;
    PAcmConverter m_converter;
    std::vector<uint8_t> m_slice; // a slice handed to displays outside the lock
    int64_t m_pausePeriodUs = 0;
};

// ---------------------------------------------------------------------------
// Where the refresh loop's ticks come from: by default a thread that hands
// one tick at a time to the main thread; tests deliver ticks by hand. The
// ticks must arrive in the main thread.

/// Installs the tick source for the next start of the loop (nullptr restores
/// the default). Only while no connector is active; tests only.
void SetConnectorTickSource(TimerTickSource* Source);

} // namespace engine
