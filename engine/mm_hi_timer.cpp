#include "engine/mm_hi_timer.h"

#include "engine/mm_wave_device.h"

#include "platform/user_message.h"
#include "platform/worker_thread.h"

#include <condition_variable>
#include <utility>

namespace engine {

namespace {

constexpr int32_t TextCreateThread = 88;

std::atomic<TimerTickSource*> g_tickSource{nullptr};

} // namespace

void setHiTimerTickSource(TimerTickSource* Source) {
    g_tickSource.store(Source);
}

// ---------------------------------------------------------------------------
// The thread of cmThread mode: it waits for the tick (ticks that come while
// one is handled collapse into one) and fires.

class TMMHiTimer::TMMTimerThread {
public:
    explicit TMMTimerThread(TMMHiTimer* Timer) : m_timer(Timer) {}

    void start() {
        m_thread.start([this] { run(); });
    }
    /// From the tick source's thread.
    void post() {
        {
            std::lock_guard lock(m_mutex);
            m_tick = true;
        }
        m_wake.notify_one();
    }
    void stop() {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
    }
    bool stopped() {
        std::lock_guard lock(m_mutex);
        return m_stop;
    }
    bool isCurrent() const { return m_thread.isCurrent(); }
    /// Joins; false after TimeoutMs (negative: no limit). Hand-overs to the
    /// main thread run meanwhile.
    bool join(int TimeoutMs) {
        try {
            return m_thread.join(TimeoutMs);
        } catch (...) {
            return true; // the thread's error was shown when it happened
        }
    }

    /// The timer thread the caller runs in, nullptr elsewhere.
    static TMMTimerThread* current() { return t_current; }

private:
    void run() {
        t_current = this;
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_stop || m_tick; });
            if (m_stop)
                return;
            m_tick = false;
            lock.unlock();
            fire();
            lock.lock();
        }
    }
    void fire() {
        try {
            if (m_timer->m_synchronize.load())
                m_timer->CallSynchronized([this] {
                    if (!stopped())
                        m_timer->DoTimer();
                });
            else
                m_timer->DoTimer();
        } catch (const std::exception& e) {
            const std::string text = e.what();
            platform::postToMainThread(m_timer->m_token,
                                       [text] { platform::showUserMessage(text); });
        }
    }

    static thread_local TMMTimerThread* t_current;
    TMMHiTimer* m_timer;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_tick = false;
    bool m_stop = false;
    platform::WorkerThread m_thread;
};

thread_local TMMHiTimer::TMMTimerThread* TMMHiTimer::TMMTimerThread::t_current = nullptr;

// ---------------------------------------------------------------------------

TMMHiTimer::TMMHiTimer(TMMComponent* Owner) : TMMNonVisualComponent(Owner) {}

TMMHiTimer::~TMMHiTimer() {
    endThreadsFirst(this);
}

void TMMHiTimer::endThreads() noexcept {
    {
        std::lock_guard lock(m_eventLock);
        m_onTimer = nullptr;
    }
    m_enabled.store(false);
    m_token.revoke();
    std::lock_guard guard(m_updateLock);
    stopTimer();
    joinRetired(true);
}

void TMMHiTimer::SetCallBackMode(TMMCBMode Mode) {
    if (Mode == m_callBackMode.load() || !AcceptCallBackMode(Mode))
        return;
    m_callBackMode.store(Mode);
    UpdateTimer();
}

void TMMHiTimer::SetEnabled(bool Value) {
    if (Value == m_enabled.load())
        return;
    m_enabled.store(Value);
    UpdateTimer();
}

void TMMHiTimer::SetInterval(int32_t Value) {
    if (Value == m_interval.load())
        return;
    m_interval.store(Value);
    UpdateTimer();
}

TNotifyEvent TMMHiTimer::OnTimer() const {
    std::lock_guard lock(m_eventLock);
    return m_onTimer;
}

void TMMHiTimer::SetOnTimer(TNotifyEvent Event) {
    {
        std::lock_guard lock(m_eventLock);
        m_onTimer = std::move(Event);
    }
    UpdateTimer();
}

void TMMHiTimer::SetDesigning(bool Value) {
    TMMNonVisualComponent::SetDesigning(Value);
    UpdateTimer();
}

bool TMMHiTimer::Running() const {
    return m_timerId.load() != 0;
}

void TMMHiTimer::DoTimer() {
    TNotifyEvent handler;
    {
        std::lock_guard lock(m_eventLock);
        handler = m_onTimer;
    }
    if (handler && m_enabled.load())
        handler(this);
}

void TMMHiTimer::CallSynchronized(const std::function<void()>& Method) {
    if (m_callBackMode.load() != cmThread || !Running())
        return;
    if (platform::isMainThread()) {
        Method();
        return;
    }
    // While the main thread runs the call, a stop there must not wait for
    // this thread, which waits for the main thread.
    TMMTimerThread* caller = TMMTimerThread::current();
    m_syncCaller.store(caller);
    try {
        platform::invokeOnMainThread(m_token, Method);
    } catch (...) {
        m_syncCaller.store(nullptr);
        throw;
    }
    m_syncCaller.store(nullptr);
}

// ---------------------------------------------------------------------------
// Starting and stopping

void TMMHiTimer::UpdateTimer() {
    if (Designing())
        return;
    std::lock_guard guard(m_updateLock);
    stopTimer();
    if (m_interval.load() <= 0 || !m_enabled.load() || !OnTimer())
        return;
    startTimer();
}

void TMMHiTimer::stopTimer() {
    if (std::shared_ptr<TMMTimerThread> thread = std::exchange(m_thread, nullptr)) {
        thread->stop();
        // A thread stopped from inside its own tick (or from the main thread
        // while its synchronised tick runs there) cannot be waited for now:
        // it is joined at the next start or when the timer goes.
        const bool fromInside = thread->isCurrent() || m_syncCaller.load() == thread.get();
        if (!(m_waitForTerminate.load() && !fromInside && thread->join(5000)))
            m_retired.push_back(std::move(thread));
    }
    m_timerId.store(0);
    // Destroying the run stops the ticks; from inside a tick it does not
    // wait for the tick's own thread.
    m_run.reset();
    m_pending.store(0);
}

void TMMHiTimer::joinRetired(bool All) {
    std::vector<std::shared_ptr<TMMTimerThread>> keep;
    for (std::shared_ptr<TMMTimerThread>& thread : m_retired) {
        // A thread cannot join itself, nor one that waits for this very
        // call; a start gives a busy one a while, the end all it needs.
        const bool blocked = thread->isCurrent() || m_syncCaller.load() == thread.get();
        if (blocked || !thread->join(All ? -1 : DeviceWaitMs()))
            keep.push_back(std::move(thread));
    }
    m_retired = std::move(keep);
}

void TMMHiTimer::startTimer() {
    joinRetired(false);
    const TMMCBMode mode = m_callBackMode.load();
    std::shared_ptr<TMMTimerThread> thread;
    if (mode == cmThread) {
        try {
            thread = std::make_shared<TMMTimerThread>(this);
            thread->start();
        } catch (const std::exception&) {
            throw EMMHiTimerError(PrefixedText("HiTimer:", TextCreateThread));
        }
        m_thread = thread;
    }
    const uint64_t id = ++m_lastId;
    m_timerId.store(id);
    TimerTickSource* installed = g_tickSource.load();
    TimerTickSource& source = installed ? *installed : threadTimerTickSource();
    threadStarted();
    m_run = source.start(m_interval.load(), [this, id, thread] {
        if (m_timerId.load() != id)
            return;
        if (thread)
            thread->post();
        else
            tick(id);
    });
    if (!m_run) {
        stopTimer();
        throw EOutOfResources("Nicht genügend Timer verfügbar");
    }
}

void TMMHiTimer::tick(uint64_t TimerId) {
    if (m_callBackMode.load() == cmCallback) {
        try {
            DoTimer();
        } catch (const std::exception& e) {
            const std::string text = e.what();
            platform::postToMainThread(m_token, [text] { platform::showUserMessage(text); });
        }
        return;
    }
    // A main thread that lags behind gets at most ten ticks to catch up.
    if (m_pending.fetch_add(1) >= MaxPendingTicks) {
        m_pending.fetch_sub(1);
        return;
    }
    platform::postToMainThread(m_token, [this, TimerId] { windowTick(TimerId); });
}

void TMMHiTimer::windowTick(uint64_t TimerId) {
    // A tick of an earlier start (another id) does not fire.
    if (TimerId != m_timerId.load())
        return;
    try {
        DoTimer();
    } catch (const std::exception& e) {
        platform::showUserMessage(e.what());
    }
    if (TimerId == m_timerId.load())
        m_pending.fetch_sub(1);
}

} // namespace engine
