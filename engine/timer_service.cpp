#include "engine/timer_service.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace engine {

int64_t nextTimerDeadline(int64_t first, int64_t period, int64_t now) {
    if (period <= 0)
        return now;
    if (now < first)
        return first + period;
    return first + ((now - first) / period + 1) * period;
}

namespace {

// The default tick: a thread that sleeps to absolute deadlines on the
// monotonic clock, so the period does not drift with the time the callbacks
// take, and a late wake-up skips the missed ticks instead of firing them in a
// burst. The thread holds its own state and tick, never the run, so the run
// may go while the thread leaves a tick.
class ThreadTickRun final : public TimerTickRun {
public:
    ThreadTickRun(int32_t periodMs, std::function<void()> onTick) : m_state(std::make_shared<State>()) {
        m_thread = std::thread([state = m_state, periodMs, tick = std::move(onTick)] {
            run(*state, periodMs, tick);
        });
    }

    ~ThreadTickRun() override {
        {
            std::lock_guard lock(m_state->mutex);
            m_state->stop = true;
        }
        m_state->wake.notify_all();
        // Stopped from inside a callback: the thread ends by itself once the
        // callback returns; it owns everything it still touches.
        if (m_thread.get_id() == std::this_thread::get_id())
            m_thread.detach();
        else
            m_thread.join();
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable wake;
        bool stop = false;
    };

    static void run(State& state, int32_t periodMs, const std::function<void()>& tick) {
        using clock = std::chrono::steady_clock;
        const auto micros = [](clock::time_point t) {
            return std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
        };
        const int64_t period = int64_t{periodMs} * 1000;
        const int64_t first = micros(clock::now());
        int64_t deadline = first + period;
        for (;;) {
            {
                std::unique_lock lock(state.mutex);
                const clock::time_point until{std::chrono::microseconds(deadline)};
                if (state.wake.wait_until(lock, until, [&] { return state.stop; }))
                    return;
            }
            tick();
            deadline = nextTimerDeadline(first, period, micros(clock::now()));
        }
    }

    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

class ThreadTickSource : public TimerTickSource {
public:
    std::unique_ptr<TimerTickRun> start(int32_t periodMs, std::function<void()> onTick) override {
        try {
            return std::make_unique<ThreadTickRun>(periodMs, std::move(onTick));
        } catch (const std::system_error&) {
            return nullptr;
        }
    }
};

class TimerService {
public:
    TTimerClient* add(int32_t interval, int32_t suspended, TTimerCallback callback, void* data) {
        std::lock_guard lock(m_lock);
        if (m_count == 0) {
            const uint64_t generation = ++m_generation;
            TimerTickSource& source = m_source ? *m_source : threadTimerTickSource();
            m_run = source.start(TimerServicePeriod, [this, generation] { tick(generation); });
            if (!m_run)
                return nullptr;
        }
        ++m_count;
        auto* client = new TTimerClient;
        client->Interval = interval < TimerServicePeriod ? TimerServicePeriod : interval;
        client->Data = data;
        client->Callback = callback;
        client->Suspended = suspended;
        TTimerClient** tail = &m_head;
        while (*tail)
            tail = &(*tail)->Next;
        *tail = client;
        return client;
    }

    void suspend(TTimerClient* client) {
        std::lock_guard lock(m_lock);
        if (isRegistered(client)) {
            ++client->Suspended;
            client->Elapsed = 0;
        }
    }

    void resume(TTimerClient* client) {
        std::lock_guard lock(m_lock);
        if (isRegistered(client) && client->Suspended > 0)
            --client->Suspended;
    }

    void remove(TTimerClient* client) {
        std::unique_ptr<TimerTickRun> stopped;
        {
            std::lock_guard lock(m_lock);
            if (!isRegistered(client))
                return;
            if (m_walkDepth > 0) {
                // The walk may stand on this record; it is unlinked and freed
                // when the walk ends.
                client->m_removed = true;
            } else {
                unlink(client);
                delete client;
            }
            if (--m_count == 0) {
                stopped = std::move(m_run);
                ++m_generation; // a tick already on its way finds nothing to do
            }
        }
        // Stopped outside the lock: the tick thread may be waiting for it.
        stopped.reset();
    }

    int32_t count() {
        std::lock_guard lock(m_lock);
        return m_count;
    }

    void setSource(TimerTickSource* source) {
        std::lock_guard lock(m_lock);
        m_source = source;
    }

    void shutdown() {
        std::unique_ptr<TimerTickRun> stopped;
        {
            std::lock_guard lock(m_lock);
            stopped = std::move(m_run);
            ++m_generation;
        }
    }

private:
    void tick(uint64_t generation) {
        // A tick that arrives while the previous one still runs is dropped.
        if (m_busy.fetch_add(1) != 0) {
            m_busy.fetch_sub(1);
            return;
        }
        {
            std::lock_guard lock(m_lock);
            if (generation == m_generation)
                walk();
        }
        m_busy.fetch_sub(1);
    }

    void walk() {
        ++m_walkDepth;
        try {
            for (TTimerClient* client = m_head; client; client = client->Next) {
                if (client->m_removed || client->Suspended != 0)
                    continue;
                client->Elapsed += TimerServicePeriod;
                if (client->Elapsed >= client->Interval) {
                    if (client->Callback)
                        client->Callback(client, client->Data);
                    client->Elapsed = 0;
                }
            }
        } catch (...) {
            // A failing callback ends this tick's walk; the timer thread goes on.
        }
        if (--m_walkDepth == 0)
            sweepRemoved();
    }

    void sweepRemoved() {
        TTimerClient** link = &m_head;
        while (*link) {
            TTimerClient* client = *link;
            if (client->m_removed) {
                *link = client->Next;
                delete client;
            } else {
                link = &client->Next;
            }
        }
    }

    bool isRegistered(const TTimerClient* client) const {
        if (!client)
            return false;
        for (const TTimerClient* c = m_head; c; c = c->Next)
            if (c == client)
                return !c->m_removed;
        return false;
    }

    void unlink(TTimerClient* client) {
        for (TTimerClient** link = &m_head; *link; link = &(*link)->Next) {
            if (*link == client) {
                *link = client->Next;
                return;
            }
        }
    }

    std::recursive_mutex m_lock; // callbacks run under it and may call back in
    int32_t m_count = 0;
    TTimerClient* m_head = nullptr;
    std::atomic<int32_t> m_busy{0};
    int32_t m_walkDepth = 0;
    uint64_t m_generation = 0;
    std::unique_ptr<TimerTickRun> m_run;
    TimerTickSource* m_source = nullptr;
};

// Never destroyed: a detached tick thread may still be leaving a callback
// when static objects go away. The tick itself is stopped at program end.
TimerService& service() {
    static auto* instance = new TimerService;
    return *instance;
}

struct StopAtExit {
    ~StopAtExit() { service().shutdown(); }
} g_stopAtExit;

} // namespace

TTimerClient* AddTimerClient(int32_t Interval, int32_t Suspended, TTimerCallback Callback, void* Data) {
    return service().add(Interval, Suspended, Callback, Data);
}

void SuspendTimerClient(TTimerClient* Client) { service().suspend(Client); }

void ResumeTimerClient(TTimerClient* Client) { service().resume(Client); }

void RemoveTimerClient(TTimerClient* Client) { service().remove(Client); }

int32_t TimerClientCount() { return service().count(); }

void setTimerTickSource(TimerTickSource* source) { service().setSource(source); }

TimerTickSource& threadTimerTickSource() {
    static ThreadTickSource source;
    return source;
}

} // namespace engine
