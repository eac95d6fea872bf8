// The live audio path: the ring buffer's worker must fill 200 ms (one 35280
// byte buffer) far faster than 200 ms; the wave output's handling of a
// returned buffer (hand on, refill through the ring buffer, write) must cost
// a small part of a buffer's time; the high-resolution timer's ticks at 1,
// 50 and 100 ms must keep their period (jitter in µs); and a paced device
// must give a buffer back soon after its last sample has played (latency on
// the system clock, beyond the buffer's own length).
#include "engine/mm_hi_timer.h"
#include "engine/mm_ring_buffer.h"
#include "engine/mm_wave_out.h"

#include "platform/clock.h"
#include "platform/main_thread.h"
#include "platform/wave_device.h"
#include "platform/wave_device_list.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

using namespace engine;

constexpr int32_t ShowBuffer = 35280; // 200 ms of 16-bit stereo at 44100 Hz

WaveFormatBlock cdFormat() {
    WaveFormatBlock block{};
    InitPCMFormat(block.Format, 16, 2, 44100);
    return block;
}

/// A source of noise-like bytes, as much as asked for, ending after Limit
/// bytes (0: never).
class NoiseSource : public TMMDSPComponent {
public:
    explicit NoiseSource(int64_t Limit = 0) : m_limit(Limit) {}
    bool PublishesOutput() const override { return true; }
    void BufferLoad(PWaveHdr h, bool& more) override {
        int64_t n = h->dwBufferLength;
        if (m_limit > 0)
            n = std::min<int64_t>(n, m_limit - m_done);
        for (int64_t i = 0; i < n; ++i)
            h->lpData[i] = static_cast<uint8_t>((m_done + i) * 2654435761u >> 24);
        m_done += n;
        h->dwBytesRecorded = static_cast<uint32_t>(n);
        more = m_limit == 0 || m_done < m_limit;
    }
    void rewind() { m_done = 0; }

private:
    int64_t m_limit;
    int64_t m_done = 0;
};

/// Each iteration empties the queue and reads once: the read waits for the
/// worker to fill all 20 entries of 200 ms.
void BM_RingBufferFill200ms(benchmark::State& state) {
    platform::setMainThread();
    NoiseSource source;
    TMMRingBuffer ring;
    ring.SetInput(&source);
    const WaveFormatBlock format = cdFormat();
    source.SetPWaveFormat(&format);
    ring.SetQueueMode(qmRead);
    ring.SetBufferSize(ShowBuffer);
    ring.SetNumBuffers(20);
    ring.Open();
    PWaveHdr h = AllocWaveHdr(ShowBuffer);
    for (auto _ : state) {
        ring.Stop();
        ring.Start();
        h->dwBufferLength = ShowBuffer;
        bool more = false;
        ring.BufferLoad(h, more);
        benchmark::DoNotOptimize(h->lpData[0]);
    }
    state.SetItemsProcessed(state.iterations() * 20);
    state.SetBytesProcessed(state.iterations() * 20 * int64_t{ShowBuffer});
    FreeWaveHdr(h);
    ring.Close();
}
BENCHMARK(BM_RingBufferFill200ms)->Unit(benchmark::kMicrosecond)->UseRealTime();

/// Each iteration plays 100 buffers of 200 ms through ring buffer and wave
/// output (thread callbacks) on the unpaced virtual device, start to stop;
/// the time per item is the cost of one buffer.
void BM_WaveOutBufferUnpaced(benchmark::State& state) {
    platform::setMainThread();
    platform::ScopedWaveDevices devices("virtual:unpaced,capture=/dev/null");
    NoiseSource source(int64_t{ShowBuffer} * 100);
    TMMRingBuffer ring;
    TMMWaveOut out;
    ring.SetInput(&source);
    out.SetInput(&ring);
    const WaveFormatBlock format = cdFormat();
    source.SetPWaveFormat(&format);
    ring.SetQueueMode(qmRead);
    ring.SetNumBuffers(20);
    out.SetBufferSize(ShowBuffer);
    out.SetNumBuffers(10);
    out.SetCallBackMode(cmThread);
    bool stopped = false;
    out.OnStop = [&](TObject*) { stopped = true; };
    for (auto _ : state) {
        source.rewind();
        stopped = false;
        out.StartDevice();
        while (!stopped)
            platform::waitForPostedTasks(1);
    }
    out.CloseDevice();
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_WaveOutBufferUnpaced)->Unit(benchmark::kMillisecond)->UseRealTime();

/// Ticks of a thread timer (no hand-over) for two seconds; the counters are
/// the mean and the largest distance of a tick's interval from the period.
void BM_HiTimerJitter(benchmark::State& state) {
    const auto interval = static_cast<int32_t>(state.range(0));
    const int ticks = std::max(2000 / interval, 10);
    double meanUs = 0;
    double maxUs = 0;
    for (auto _ : state) {
        std::mutex mutex;
        std::condition_variable done;
        std::vector<int64_t> times;
        times.reserve(static_cast<size_t>(ticks) + 1);
        {
            TMMHiTimer timer;
            timer.SetCallBackMode(cmThread);
            timer.SetSynchronize(false);
            timer.SetInterval(interval);
            timer.SetOnTimer([&](TObject*) {
                std::lock_guard lock(mutex);
                if (static_cast<int>(times.size()) <= ticks)
                    times.push_back(platform::currentClock().microseconds());
                done.notify_all();
            });
            std::unique_lock lock(mutex);
            done.wait(lock, [&] { return static_cast<int>(times.size()) > ticks; });
        }
        double sum = 0;
        for (size_t i = 1; i < times.size(); ++i) {
            const double off =
                std::abs(static_cast<double>(times[i] - times[i - 1]) - interval * 1000.0);
            sum += off;
            maxUs = std::max(maxUs, off);
        }
        meanUs = sum / static_cast<double>(times.size() - 1);
    }
    state.counters["jitter_mean_us"] = meanUs;
    state.counters["jitter_max_us"] = maxUs;
}
BENCHMARK(BM_HiTimerJitter)
    ->Arg(1)
    ->Arg(50)
    ->Arg(100)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

/// A 10 ms buffer written to the idle paced virtual device on the system
/// clock: the time until it comes back, less its 10 ms.
void BM_PacedDoneLatency(benchmark::State& state) {
    platform::ScopedWaveDevices devices("virtual:capture=/dev/null");
    std::mutex mutex;
    std::condition_variable back;
    bool done = false;
    int64_t doneAt = 0;
    std::unique_ptr<platform::WaveDevice> out;
    const WaveFormatBlock format = cdFormat();
    platform::waveOutOpen(
        &out, 0, format.Format,
        [&](platform::WaveMessage message, platform::WaveHdr*) {
            if (message != platform::WaveMessage::Done)
                return;
            std::lock_guard lock(mutex);
            doneAt = platform::currentClock().microseconds();
            done = true;
            back.notify_all();
        },
        0);
    std::vector<uint8_t> data(441 * 4);
    platform::WaveHdr header;
    header.lpData = data.data();
    header.dwBufferLength = static_cast<uint32_t>(data.size());
    out->prepareHeader(&header);
    double sumUs = 0;
    double maxUs = 0;
    for (auto _ : state) {
        done = false;
        const int64_t writtenAt = platform::currentClock().microseconds();
        out->write(&header);
        std::unique_lock lock(mutex);
        back.wait(lock, [&] { return done; });
        const double latency = static_cast<double>(doneAt - writtenAt - 10000);
        sumUs += latency;
        maxUs = std::max(maxUs, latency);
    }
    state.counters["latency_mean_us"] = sumUs / static_cast<double>(state.iterations());
    state.counters["latency_max_us"] = maxUs;
    out->close();
}
BENCHMARK(BM_PacedDoneLatency)->Iterations(100)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
