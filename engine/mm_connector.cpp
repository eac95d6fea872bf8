/*
 * Copies each buffer that passes through this DSP-chain connector into a private block, converting
 * it to PCM when needed, and hands successive slices of that block to the attached displays on the
 * main thread. Buffers arrive through BufferReady or BufferLoad. These fill m_data under m_lock
 * and mark every display kind that has a display as holding new data. Refresh then walks all kinds
 * and advances a per-kind offset through the block. In real-time mode, one shared RefreshLoop
 * ticker posts refreshes while any connector is counted in; otherwise each arriving buffer
 * triggers its own refresh. Start must run before anything is shown: it picks the data format,
 * sizes the buffers and activates the connector, and Stop undoes all of it.
 */
#include "engine/mm_connector.h"

#include "engine/mm_strings.h"
#include "engine/mm_time.h"
#include "engine/oscope_display.h"
#include "engine/pcm_scan.h"
#include "engine/peak_displays.h"
#include "engine/threads_end_first.h"
#include "engine/frequency_displays.h"

#include "platform/worker_thread.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>

namespace engine {

namespace {

// String resource number of the error SetRealTime raises while the connector is started.
constexpr int32_t TextChangeWhileOpen = 60;
// Slots per display kind, indexed by TMMDisplayKind; setDisplay and Display bound their indexes by
// it.
constexpr int32_t SlotCount[DisplayKindCount] = {2, 2, 2, 2, 4, 2};

// ---------------------------------------------------------------------------
// The default tick source: a thread that sleeps one period and hands a tick
// to the main thread unless the last one is still waiting there, so ticks
// never pile up behind a busy main thread.

class ThreadTickRun final : public TimerTickRun, private ThreadsEndFirst {
public:
    ThreadTickRun(int32_t PeriodMs, std::function<void()> OnTick)
        : m_state(std::make_shared<State>()), m_onTick(std::move(OnTick)) {
        // The thread stays in run until endThreads sets stop and joins it.
        m_thread.start([this, PeriodMs] { run(PeriodMs); });
        threadStarted();
    }
    ~ThreadTickRun() override { endThreadsFirst(this); }

private:
    void endThreads() noexcept override {
        m_token.revoke();
        {
            // Setting stop under the mutex means run sees it either before it waits or in the wait
            // predicate, so the wake-up cannot be lost and join returns.
            std::lock_guard lock(m_state->mutex);
            m_state->stop = true;
        }
        m_state->wake.notify_all();
        try {
            m_thread.join();
        } catch (...) {
            // The loop reports nothing; nothing escapes it to go anywhere.
        }
    }

    // Shared with every posted tick: each lambda keeps its own reference, so the pending flag it
    // clears stays valid even after this run object is gone.
    struct State {
        std::mutex mutex;
        std::condition_variable wake;
        bool stop = false;
        // True from the moment a tick is posted until the main thread starts handling it.
        std::atomic<bool> pending{false};
    };

    void run(int32_t PeriodMs) {
        // The mutex is held throughout, except while wait_for sleeps, which releases it.
        std::unique_lock lock(m_state->mutex);
        for (;;) {
            m_state->wake.wait_for(lock, std::chrono::milliseconds(PeriodMs), [this] { return m_state->stop; });
            if (m_state->stop)
                return;
            // While a tick is still queued on the main thread, this period posts nothing, so a
            // busy main thread has at most one tick waiting.
            if (m_state->pending.exchange(true))
                continue;
            platform::postToMainThread(m_token, [state = m_state, onTick = m_onTick] {
                // Cleared before onTick runs, so a tick that falls due during a long refresh can
                // already be queued.
                state->pending.store(false);
                onTick();
            });
        }
    }

    std::shared_ptr<State> m_state;
    std::function<void()> m_onTick;
    platform::MainThreadToken m_token;
    platform::WorkerThread m_thread;
};

class ThreadTickSource : public TimerTickSource {
public:
    // Used when no source was set with SetConnectorTickSource.
    std::unique_ptr<TimerTickRun> start(int32_t periodMs, std::function<void()> onTick) override {
        return std::make_unique<ThreadTickRun>(periodMs, std::move(onTick));
    }
};

// ---------------------------------------------------------------------------
// The loop shared by all connectors; main thread only.

struct RefreshLoop {
    // Every live connector; the constructor adds itself and the destructor removes itself.
    std::vector<TMMConnector*> connectors;
    // Number of connectors counted in by countIn; the ticker exists only while this is positive.
    int32_t activeAuto = 0;
    // Largest m_speed among the connectors, recounted on every speed change and on destruction.
    int32_t highestSpeed = 0;
    bool enterIdle = false;
    TimerTickSource* source = nullptr;
    std::unique_ptr<TimerTickRun> run;
    // The period the current run was started with, or 0 when no run exists.
    int32_t runPeriod = 0;

    static RefreshLoop& get() {
        static RefreshLoop loop;
        return loop;
    }

    // Milliseconds between ticks, from 1 to 4. Speed 5000 gives 1 + 0/1250 = 1, and speed 2500
    // gives 1 + 2500/1250 = 3. Speed 1, or 0 with no connectors (clamped up to 1), gives 1 +
    // 4999/1250 = 4.
    int32_t period() const { return 1 + (5000 - std::clamp(highestSpeed, 1, 5000)) / 1250; }

    void updateRun() {
        if (activeAuto <= 0) {
            run.reset();
            runPeriod = 0;
            return;
        }
        // A run with the right period is kept, so repeated calls do not restart the ticker.
        if (run && runPeriod == period())
            return;
        // Releasing the old run before starting the new one keeps at most one run object alive.
        run.reset();
        static ThreadTickSource threadSource;
        // A source set by SetConnectorTickSource is picked up only here, so it takes effect the
        // next time the run is restarted.
        TimerTickSource& from = source ? *source : threadSource;
        runPeriod = period();
        run = from.start(runPeriod, [] { get().pass(); });
    }

    void pass() {
        // Ticks still queued after the last connector left, or during shutdown, do nothing.
        if (activeAuto <= 0 || platform::applicationTerminating())
            return;
        // A refresh's handler may stop, free or create connectors.
        const std::vector<TMMConnector*> snapshot = connectors;
        // A snapshot entry is refreshed only if it is still registered, so a connector freed by an
        // earlier handler in this pass is not touched.
        for (TMMConnector* c : snapshot)
            if (std::find(connectors.begin(), connectors.end(), c) != connectors.end() && c->AutoTrigger() &&
                c->Enabled() && c->Active())
                c->Refresh();
    }
};

} // namespace

void SetConnectorTickSource(TimerTickSource* Source) {
    // Later runs come from Source; null selects the built-in ticker thread. A running ticker is
    // not replaced until updateRun restarts it.
    RefreshLoop::get().source = Source;
}

int32_t TMMConnector::ActiveAutoTriggerCount() {
    return RefreshLoop::get().activeAuto;
}

int32_t TMMConnector::LoopPeriodMs() {
    return RefreshLoop::get().period();
}

bool TMMConnector::EnterIdle() {
    return RefreshLoop::get().enterIdle;
}

void TMMConnector::SetEnterIdle(bool Value) {
    RefreshLoop::get().enterIdle = Value;
}

// ---------------------------------------------------------------------------

TMMConnector::TMMConnector(TMMComponent* Owner) : TMMDSPComponent(Owner) {
    RefreshLoop& loop = RefreshLoop::get();
    loop.connectors.push_back(this);
    // A running ticker is not restarted here, so a faster new connector shortens the period only
    // the next time updateRun restarts the run.
    loop.highestSpeed = std::max(loop.highestSpeed, m_speed);
}

TMMConnector::~TMMConnector() {
    // BeginDestroy comes first; Stop and SetPWaveFormat check Destroying before they reset
    // displays or send formats.
    BeginDestroy();
    try {
        // Exceptions from stopping are swallowed so that the destructor still unregisters the
        // connector.
        Stop();
    } catch (...) {
    }
    leaveLoop();
    RefreshLoop& loop = RefreshLoop::get();
    std::erase(loop.connectors, this);
    // The maximum is rebuilt from the remaining connectors; then updateRun stops the ticker or
    // restarts it at the new period.
    loop.highestSpeed = 0;
    for (TMMConnector* c : loop.connectors)
        loop.highestSpeed = std::max(loop.highestSpeed, c->m_speed);
    loop.updateRun();
    m_token.revoke();
    // Each held display is told to forget this connector.
    for (KindState& k : m_kinds)
        for (TMMDisplay*& d : k.Slots)
            if (d) {
                d->RemoveHolder(this);
                d = nullptr;
            }
}

// ---------------------------------------------------------------------------
// Properties

void TMMConnector::SetEnabled(bool Value) {
    if (Value == m_enabled.load())
        return;
    m_enabled.store(Value);
    // Disabling leaves the loop and clears the displays. Enabling reactivates only a started
    // real-time connector, and does so asynchronously through activate.
    if (!Value) {
        leaveLoop();
        resetDisplays();
    } else if (m_started.load() && m_realTime.load()) {
        activate();
    }
}

void TMMConnector::SetAutoTrigger(bool Value) {
    if (Value == m_autoTrigger.load())
        return;
    m_autoTrigger.store(Value);
    // An active connector stays active without the loop, so its owner's
    // Trigger calls reach the displays.
    if (!Value)
        countOut();
    else if (m_started.load() && m_enabled.load() && m_realTime.load())
        m_active.load() ? countIn() : activate();
}

void TMMConnector::SetSpeed(int32_t Value) {
    // Speeds clamp to 1..5000. Lowering this connector's speed can lower the shared maximum, which
    // is why all connectors are recounted.
    m_speed = std::clamp(Value, 1, 5000);
    RefreshLoop& loop = RefreshLoop::get();
    loop.highestSpeed = 0;
    for (TMMConnector* c : loop.connectors)
        loop.highestSpeed = std::max(loop.highestSpeed, c->m_speed);
    // Only a ticker that is already running is restarted; a stopped loop stays stopped until
    // countIn.
    if (loop.run)
        loop.updateRun();
}

void TMMConnector::SetRealTime(bool Value) {
    // The mode may change only while stopped, because Start, activate and copyBuffer all read it.
    if (m_started.load())
        throw EMMConnectorError(LoadMMString(TextChangeWhileOpen));
    m_realTime.store(Value);
}

// ---------------------------------------------------------------------------
// Display slots

void TMMConnector::SetLevel1(TMMLevelDisplay* Display) {
    setDisplay(dkLevel, 0, Display);
}
void TMMConnector::SetLevel2(TMMLevelDisplay* Display) {
    setDisplay(dkLevel, 1, Display);
}
void TMMConnector::SetMeter1(TMMMeterDisplay* Display) {
    setDisplay(dkMeter, 0, Display);
}
void TMMConnector::SetMeter2(TMMMeterDisplay* Display) {
    setDisplay(dkMeter, 1, Display);
}
void TMMConnector::SetOscope1(TMMOscopeDisplay* Display) {
    setDisplay(dkOscope, 0, Display);
}
void TMMConnector::SetOscope2(TMMOscopeDisplay* Display) {
    setDisplay(dkOscope, 1, Display);
}
void TMMConnector::SetLight1(TMMLightDisplay* Display) {
    setDisplay(dkLight, 0, Display);
}
void TMMConnector::SetLight2(TMMLightDisplay* Display) {
    setDisplay(dkLight, 1, Display);
}
void TMMConnector::SetSpectrum(int32_t Index, TMMSpectrumDisplay* Display) {
    // Spectrum slots are numbered 1 to 4 here; other indexes are ignored.
    if (Index >= 1 && Index <= 4)
        setDisplay(dkSpectrum, Index - 1, Display);
}
void TMMConnector::SetSpectrogram1(TMMSpectrogramDisplay* Display) {
    setDisplay(dkSpectrogram, 0, Display);
}
void TMMConnector::SetSpectrogram2(TMMSpectrogramDisplay* Display) {
    setDisplay(dkSpectrogram, 1, Display);
}

TMMDisplay* TMMConnector::Display(TMMDisplayKind Kind, int32_t Index) const {
    // Out-of-range indexes return nullptr rather than throwing.
    if (Index < 0 || Index >= SlotCount[Kind])
        return nullptr;
    std::lock_guard lock(m_lock);
    return m_kinds[Kind].Slots[size_t(Index)];
}

int32_t TMMConnector::RefreshCount(TMMDisplayKind Kind) const {
    std::lock_guard lock(m_lock);
    return m_kinds[Kind].RefreshCount;
}

void TMMConnector::setDisplay(TMMDisplayKind Kind, int32_t Index, TMMDisplay* Display) {
    assertMainThread();
    TMMDisplay* old = nullptr;
    {
        std::lock_guard lock(m_lock);
        KindState& k = m_kinds[Kind];
        // A display already in another slot of the same kind leaves everything unchanged.
        for (int32_t i = 0; i < SlotCount[Kind]; ++i)
            if (Display && i != Index && k.Slots[size_t(i)] == Display)
                return;
        old = k.Slots[size_t(Index)];
        k.Slots[size_t(Index)] = Display;
        // Data marked new for the old display is dropped, so the new display waits for the next
        // buffer.
        k.NewData = false;
    }
    // The old display is released only when no slot of any kind still points to it.
    if (old && old != Display) {
        bool stillHeld = false;
        for (int32_t kind = 0; kind < DisplayKindCount; ++kind)
            for (TMMDisplay* d : m_kinds[size_t(kind)].Slots)
                stillHeld = stillHeld || d == old;
        if (!stillHeld)
            old->RemoveHolder(this);
    }
    if (Display) {
        Display->AddHolder(this);
        // Sends the current format, if there is one, to every attached display, the new one
        // included.
        sendDisplayFormat();
    }
}

// Only clears the pointers: the display is going away, so RemoveHolder is not called on it.
void TMMConnector::DisplayDestroyed(TMMDisplay* Display) {
    std::lock_guard lock(m_lock);
    for (KindState& k : m_kinds)
        for (TMMDisplay*& d : k.Slots)
            if (d == Display)
                d = nullptr;
}

void TMMConnector::computeDisplayFormat() {
    m_displayFormat.reset();
    // While started, displays get the format the data actually has. Before that, they get a
    // preview of what Start would choose: the own PCM format, or a suggested PCM format that
    // CanConvert reports as reachable.
    if (m_started.load()) {
        m_displayFormat = m_dataFormat;
    } else if (const PWaveFormat own = GetPWaveFormat()) {
        if (own->Format.wFormatTag == WAVE_FORMAT_PCM) {
            m_displayFormat = own->Format;
            m_displayFormat->cbSize = 0;
        } else if (m_autoConvert) {
            TWaveFormatEx suggested;
            SuggestPCMFormat(own, suggested);
            const WaveFormatBlock dest{suggested, {}};
            if (suggested.wFormatTag == WAVE_FORMAT_PCM && CanConvert(own, &dest, true))
                m_displayFormat = suggested;
        }
    }
}

void TMMConnector::sendDisplayFormat() {
    computeDisplayFormat();
    // With no usable format, the displays keep whatever format they were last sent.
    if (!m_displayFormat)
        return;
    std::vector<TMMDisplay*> displays;
    {
        // The display list is copied under m_lock and the displays are called after it is
        // released, so a display that calls back into the connector does not run under the lock.
        std::lock_guard lock(m_lock);
        for (const KindState& k : m_kinds)
            for (TMMDisplay* d : k.Slots)
                if (d)
                    displays.push_back(d);
    }
    for (TMMDisplay* d : displays)
        d->SetPCMWaveFormat(&*m_displayFormat);
}

void TMMConnector::resetDisplays() {
    std::vector<TMMDisplay*> displays;
    {
        std::lock_guard lock(m_lock);
        for (const KindState& k : m_kinds)
            for (TMMDisplay* d : k.Slots)
                if (d)
                    displays.push_back(d);
    }
    for (TMMDisplay* d : displays)
        d->ResetData();
}

// ---------------------------------------------------------------------------
// The refresh loop

void TMMConnector::activate() {
    // Activation is posted to the main thread. onActivate rechecks every condition because Stop or
    // SetEnabled may run before it does.
    platform::postToMainThread(m_token, [this] { onActivate(); });
}

void TMMConnector::onActivate() {
    // Needs an input, a started stream and no earlier activation, so a duplicate post does
    // nothing.
    if (!GetInput() || !m_started.load() || m_active.load())
        return;
    m_pendingTriggers.store(0);
    m_active.store(true);
    if (m_autoTrigger.load())
        countIn();
}

void TMMConnector::countIn() {
    // m_countedAuto makes countIn and countOut idempotent, so each connector adds at most one to
    // activeAuto.
    if (m_countedAuto)
        return;
    m_countedAuto = true;
    RefreshLoop& loop = RefreshLoop::get();
    ++loop.activeAuto;
    loop.updateRun();
}

void TMMConnector::countOut() {
    if (!m_countedAuto)
        return;
    m_countedAuto = false;
    RefreshLoop& loop = RefreshLoop::get();
    --loop.activeAuto;
    loop.updateRun();
}

void TMMConnector::leaveLoop() {
    m_active.store(false);
    countOut();
}

// ---------------------------------------------------------------------------
// The chain

void TMMConnector::SetPWaveFormat(PWaveFormat Format) {
    TMMDSPComponent::SetPWaveFormat(Format);
    if (!Destroying())
        sendDisplayFormat();
}

void TMMConnector::Start() {
    TMMDSPComponent::Start();
    const PWaveFormat own = GetPWaveFormat();
    // The base Start runs in every case. The connector itself starts only outside the designer,
    // with an input and a format, and only once.
    if (Designing() || !GetInput() || !own || m_started.load())
        return;
    const int32_t size = GetBufferSize();
    {
        std::lock_guard lock(m_lock);
        m_data.clear();
        m_converter.reset();
        m_converting = false;
        // PCM is copied as it arrives into a buffer of GetBufferSize bytes. Other formats need
        // autoConvert and a converter to a suggested PCM format; the buffer is then sized to the
        // converter's output.
        if (own->Format.wFormatTag == WAVE_FORMAT_PCM) {
            m_dataFormat = own->Format;
            m_dataFormat.cbSize = 0;
            m_data.assign(size_t(size), 0);
        } else if (m_autoConvert) {
            TWaveFormatEx suggested;
            SuggestPCMFormat(own, suggested);
            const WaveFormatBlock dest{suggested, {}};
            if (suggested.wFormatTag == WAVE_FORMAT_PCM) {
                m_converter = CreateAcmConverter(own, &dest, nullptr, true, size);
                if (m_converter) {
                    m_dataFormat = suggested;
                    m_converting = true;
                    m_data.assign(size_t(std::max(m_converter->OutputSize, 0)), 0);
                }
            }
        }
        // With no usable format, the connector stays unstarted and shows nothing.
        if (m_data.empty()) {
            m_converter.reset();
            return;
        }
        // 8-bit PCM is unsigned, so its silence is the midpoint 128; wider samples are signed and
        // silent at 0.
        m_silence = m_dataFormat.wBitsPerSample == 8 ? 128 : 0;
        std::fill(m_data.begin(), m_data.end(), m_silence);
        m_slice.assign(m_data.size(), 0);
        m_dataBytes = 0;
        m_stamp = GetTimeMicroseconds();
        // One buffer's duration in microseconds, used to pace silence while paused. Example: 4410
        // bytes at 176400 bytes per second give 25000.
        m_pausePeriodUs = m_dataFormat.nAvgBytesPerSec > 0
                              ? int64_t{size} * 1000000 / int64_t{m_dataFormat.nAvgBytesPerSec}
                              : 0;
        for (KindState& k : m_kinds) {
            k.NewData = false;
            k.Offset.fill(0);
            k.RefreshCount = 0;
        }
        m_paused.store(false);
        m_started.store(true);
    }
    m_pendingTriggers.store(0);
    // Recounts the shared maximum speed and restarts a running ticker if the period changed.
    SetSpeed(m_speed);
    // Now that m_started is set, the displays receive the real data format.
    sendDisplayFormat();
    if (m_enabled.load() && m_realTime.load())
        activate();
}

void TMMConnector::Pause() {
    if (!Designing() && GetInput() && m_started.load() && !m_paused.load()) {
        std::lock_guard lock(m_lock);
        m_paused.store(true);
        std::fill(m_data.begin(), m_data.end(), m_silence);
        // If nothing has been received yet, a full block of silence is offered, so refreshes
        // during the pause have data to show.
        if (m_dataBytes == 0)
            m_dataBytes = m_converting ? int32_t(m_data.size()) : std::min(GetBufferSize(), int32_t(m_data.size()));
        m_stamp = GetTimeMicroseconds();
    }
    TMMDSPComponent::Pause();
}

void TMMConnector::Restart() {
    // Cleared before the base restarts, so copyBuffer does not drop the first buffers afterwards.
    m_paused.store(false);
    TMMDSPComponent::Restart();
}

void TMMConnector::Reset() {
    if (m_started.load()) {
        std::lock_guard lock(m_lock);
        std::fill(m_data.begin(), m_data.end(), m_silence);
    }
    TMMDSPComponent::Reset();
}

void TMMConnector::Stop() {
    if (!Designing() && m_started.load()) {
        {
            std::lock_guard lock(m_lock);
            m_started.store(false);
            m_paused.store(false);
            m_converter.reset();
            m_converting = false;
            m_data.clear();
            // shrink_to_fit returns the block's memory while the connector is stopped.
            m_data.shrink_to_fit();
            m_slice.clear();
            m_dataBytes = 0;
        }
        leaveLoop();
        m_displayFormat.reset();
        if (m_refreshOnStop && !Destroying())
            resetDisplays();
    }
    TMMDSPComponent::Stop();
}

void TMMConnector::BufferReady(PWaveHdr lpWaveHdr) {
    PWaveHdr shown = lpWaveHdr;
    // With synchronize on, the header's PlayingBuffer, when set, is shown instead of the header
    // itself.
    if (m_synchronize.load() && lpWaveHdr->PlayingBuffer)
        shown = lpWaveHdr->PlayingBuffer;
    copyBuffer(shown);
    TMMDSPComponent::BufferReady(lpWaveHdr);
}

void TMMConnector::BufferLoad(PWaveHdr lpWaveHdr, bool& MoreBuffers) {
    TMMDSPComponent::BufferLoad(lpWaveHdr, MoreBuffers);
    // Copies after the base call, so the header holds whatever the base call loaded.
    copyBuffer(lpWaveHdr);
}

void TMMConnector::markNewData() {
    // Called with m_lock held. Only kinds that have a display are marked, and their offsets
    // restart at the start of the block.
    for (KindState& k : m_kinds)
        if (std::any_of(k.Slots.begin(), k.Slots.end(), [](TMMDisplay* d) { return d != nullptr; })) {
            k.NewData = true;
            k.Offset.fill(0);
        }
}

void TMMConnector::copyBuffer(PWaveHdr Header) {
    // Checked once without the lock to skip work cheaply, then again under it, since Stop or Pause
    // may run in between.
    if (!m_enabled.load() || m_paused.load() || !Header)
        return;
    {
        std::lock_guard lock(m_lock);
        if (!m_started.load() || m_data.empty() || m_paused.load())
            return;
        m_stamp = GetTimeMicroseconds();
        // At most one buffer's worth. The converter path further caps the input at its InputSize
        // and the output at the size of the data block.
        int32_t n = std::min<int32_t>(int32_t(Header->dwBytesRecorded), GetBufferSize());
        if (n <= 0 || !Header->lpData)
            return;
        if (m_converting) {
            n = std::min(n, m_converter->InputSize);
            std::memcpy(m_converter->Input, Header->lpData, size_t(n));
            n = ConvertChain(m_converter.get(), n);
            if (n <= 0)
                return;
            n = std::min(n, int32_t(m_data.size()));
            std::memcpy(m_data.data(), m_converter->Output, size_t(n));
            // Marks the whole output as taken.
            m_converter->Consumed = m_converter->Produced;
        } else {
            n = std::min(n, int32_t(m_data.size()));
            std::memcpy(m_data.data(), Header->lpData, size_t(n));
        }
        // m_dataBytes bounds every slice offset until the next buffer replaces the block.
        m_dataBytes = n;
        markNewData();
    }
    // Without real time there is no ticker, so each arriving buffer refreshes directly.
    if (!m_realTime.load() && m_autoTrigger.load()) {
        // The displays belong to the main thread: from the device's or a
        // worker's thread the refresh is queued there, once.
        if (platform::isMainThread())
            Refresh();
        else
            postRefresh();
    }
}

void TMMConnector::Trigger() {
    // Manual triggers are ignored while auto-trigger drives refreshes or while a refresh is
    // already queued.
    if (!m_enabled.load() || m_autoTrigger.load() || m_pendingTriggers.load() > 0)
        return;
    // A real-time connector must be active; any other connector only needs to be started.
    if (!m_active.load() && !(!m_realTime.load() && m_started.load()))
        return;
    if (platform::isMainThread())
        Refresh();
    else
        postRefresh();
}

void TMMConnector::postRefresh() {
    int32_t idle = 0;
    // Only the caller that moves the count from 0 to 1 posts, so at most one refresh waits on the
    // main thread.
    if (!m_pendingTriggers.compare_exchange_strong(idle, 1))
        return;
    platform::postToMainThread(m_token, [this] {
        // Reset before Refresh, so a trigger during the refresh can queue the next one.
        m_pendingTriggers.store(0);
        Refresh();
    });
}

void TMMConnector::GetPeaks(int16_t& Left, int16_t& Right) const {
    std::lock_guard lock(m_lock);
    // Without data, both channels read the silence value.
    if (m_started.load() && m_dataBytes > 0) {
        FindPCMPeaks(&m_dataFormat, m_data.data(), m_dataBytes, Left, Right);
        return;
    }
    Left = Right = m_silence;
}

bool TMMConnector::refreshAllowed() const {
    // A real-time connector also needs activation; otherwise a started stream suffices.
    return m_enabled.load() && m_started.load() && (m_active.load() || !m_realTime.load());
}

void TMMConnector::feedPauseSilence(int64_t Now) {
    // The displays fall to silence at the pace the device would deliver.
    std::lock_guard lock(m_lock);
    // Example: with a pause period of 25000 µs, a refresh at least 25 ms after the last stamp
    // marks the silent block as new again.
    if (m_pausePeriodUs > 0 && Now - m_stamp >= m_pausePeriodUs) {
        m_stamp = Now;
        markNewData();
    }
}

void TMMConnector::Refresh() {
    assertMainThread();
    if (!refreshAllowed())
        return;
    if (OnTrigger) {
        OnTrigger(this);
        // OnTrigger may stop or disable the connector, so the check is repeated.
        if (!refreshAllowed())
            return;
    }
    const int64_t now = GetTimeMicroseconds();
    if (m_paused.load() && m_realTime.load())
        feedPauseSilence(now);
    // Spectrogram slots keep separate offsets and slice sizes, so they go through their own
    // routine.
    for (int32_t kind = 0; kind < DisplayKindCount; ++kind) {
        if (kind == dkSpectrogram)
            refreshSpectrograms(now);
        else
            refreshKind(TMMDisplayKind(kind), now);
    }
}

void TMMConnector::refreshKind(TMMDisplayKind Kind, int64_t Now) {
    std::array<TMMDisplay*, 4> targets{};
    {
        std::lock_guard lock(m_lock);
        KindState& k = m_kinds[Kind];
        if (!k.NewData || !m_started.load())
            return;
        int32_t slice = 0;
        // Displays of one kind share one offset and receive the same slice, sized by the largest
        // NumBytes among them.
        for (TMMDisplay* d : k.Slots)
            if (d)
                slice = std::max(slice, d->NumBytes());
        if (slice <= 0)
            return;
        int32_t offset = k.Offset[0];
        // With synchronize on, a slice is held back until the time since the data arrived reaches
        // its offset. Example: at 176400 bytes per second, offset 8820 waits until 50000 µs after
        // m_stamp.
        if (m_synchronize.load() &&
            int64_t{offset} * 1000000 / std::max<int64_t>(1, m_dataFormat.nAvgBytesPerSec) > Now - m_stamp)
            return;
        // The level trigger is searched from the offset to the end of the data, and not while
        // paused. Example: a crossing at byte 7 with nBlockAlign 4 moves the offset by 4.
        if (Kind == dkOscope && m_triggerMode != tmNone && !m_paused.load() && offset < m_dataBytes) {
            const int32_t found =
                FindLevelTrigger(&m_dataFormat, m_data.data() + offset, m_dataBytes - offset, m_triggerLevel,
                                 m_triggerMode == tmUpFlank ? TriggerRising : TriggerFalling, 0);
            // The crossing may lie in the second channel of a frame; the
            // slice starts with the frame that holds it.
            if (found >= 0)
                offset += found - found % std::max<int32_t>(1, m_dataFormat.nBlockAlign);
        }
        // The offset advances even when this slice does not fit. Example: with 4096 bytes and
        // slices of 1024, offsets 0, 1024, 2048 and 3072 are shown; then 4096 + 1024 exceeds the
        // data, and the kind waits for new data.
        k.Offset[0] = offset + slice;
        if (int64_t{offset} + slice > m_dataBytes) {
            k.NewData = false;
            return;
        }
        // The displays read the shared m_slice after the lock is released.
        std::memcpy(m_slice.data(), m_data.data() + offset, size_t(slice));
        ++k.RefreshCount;
        targets = k.Slots;
    }
    for (TMMDisplay* d : targets)
        if (d)
            d->RefreshPCMData(m_slice.data());
}

void TMMConnector::refreshSpectrograms(int64_t Now) {
    std::array<TMMDisplay*, 2> targets{};
    std::array<std::vector<uint8_t>, 2> slices;
    {
        std::lock_guard lock(m_lock);
        KindState& k = m_kinds[dkSpectrogram];
        if (!k.NewData || !m_started.load())
            return;
        bool anyLeft = false;
        for (size_t i = 0; i < 2; ++i) {
            TMMDisplay* d = k.Slots[i];
            // Each spectrogram slot has its own offset and slice size, so each gets its own copy.
            const int32_t slice = d ? d->NumBytes() : 0;
            if (slice <= 0)
                continue;
            const int32_t offset = k.Offset[i];
            if (int64_t{offset} + slice > m_dataBytes)
                continue;
            // A slot whose next slice fits keeps the kind alive, even while synchronize holds that
            // slice back.
            anyLeft = true;
            if (m_synchronize.load() &&
                int64_t{offset} * 1000000 / std::max<int64_t>(1, m_dataFormat.nAvgBytesPerSec) > Now - m_stamp)
                continue;
            const int32_t block = std::max<int32_t>(1, m_dataFormat.nBlockAlign);
            // Overlapped displays advance by a quarter slice, rounded down to whole frames and at
            // least one frame. Example: a slice of 2048 with nBlockAlign 4 steps 512, and a slice
            // of 6 steps 4.
            const int32_t step = d->Overlapped() ? std::max(block, slice / 4 / block * block) : slice;
            k.Offset[i] = offset + step;
            slices[i].assign(m_data.begin() + offset, m_data.begin() + offset + slice);
            targets[i] = d;
        }
        // NewData is cleared only when no slot has a whole slice left.
        if (!anyLeft) {
            k.NewData = false;
            return;
        }
        // Counted once per pass that feeds either slot.
        if (targets[0] || targets[1])
            ++k.RefreshCount;
    }
    for (size_t i = 0; i < 2; ++i)
        if (targets[i])
            targets[i]->RefreshPCMData(slices[i].data());
}

} // namespace engine
