// The ring buffer: read mode (the first read waits for the first fill, at
// most TimeOut on the clock; an empty queue gives silence; the end flag;
// partial reads; the chunks it asks for), write mode (order, flushes,
// overflow, waiting for room), duplex, and the failures it must survive
// (a lying Input, a failing worker, a close while a fill runs).
#include "engine/mm_ring_buffer.h"

#include "engine/tests/dsp_fakes.h"

#include "platform/clock.h"
#include "platform/main_thread.h"
#include "platform/user_message.h"
#include "platform/testing/wait_cap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace {
using namespace engine;
using namespace dsptest;

/// A counting source whose loads can be held at a gate; it keeps the size
/// of every request.
class GatedSource : public CountingSource {
public:
    GatedSource(CallLog& log, int64_t total, bool open = true)
        : CountingSource(log, "Src", total), m_open(open) {}

    void BufferLoad(PWaveHdr h, bool& more) override {
        {
            std::unique_lock lock(m_mutex);
            ++m_entered;
            m_requests.push_back(h->dwBufferLength);
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_open; });
            if (m_throw)
                throw std::runtime_error("the mixer broke");
        }
        CountingSource::BufferLoad(h, more);
        if (m_lie)
            more = true;
    }
    void open() {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    /// Holds the loads that come next at the gate.
    void close() {
        std::lock_guard lock(m_mutex);
        m_open = false;
    }
    bool waitEntered(int n) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, platform::testsupport::WaitCap, [&] { return m_entered >= n; });
    }
    std::vector<uint32_t> requests() {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    void lie() { m_lie = true; }
    void failLoads() {
        std::lock_guard lock(m_mutex);
        m_throw = true;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open;
    bool m_throw = false;
    std::atomic<bool> m_lie{false};
    int m_entered = 0;
    std::vector<uint32_t> m_requests;
};

struct Read {
    std::vector<uint8_t> data;
    bool more = false;
};

class RingBufferTest : public ::testing::Test {
protected:
    void TearDown() override {
        ring.reset();
        platform::processPostedTasks();
    }

    /// source -> ring buffer in read mode, stereo.
    void buildRead(int64_t total, int32_t entry = 4096, int32_t entries = 8, bool open = true,
                   int32_t bits = 16) {
        if (ring)
            ring->Close();
        source = std::make_unique<GatedSource>(log, total, open);
        ring = std::make_unique<TMMRingBuffer>();
        ring->SetInput(source.get());
        const WaveFormatBlock format = pcmBlock(bits, 2, 44100);
        source->SetPWaveFormat(&format);
        ring->SetQueueMode(qmRead);
        ring->SetBufferSize(entry);
        ring->SetNumBuffers(entries);
        ring->OnEmpty = [this](TObject*) { ++empties; };
        ring->Open();
        ring->Start();
    }

    /// One downstream request of Bytes.
    Read read(uint32_t bytes) {
        PWaveHdr h = AllocWaveHdr(static_cast<int32_t>(bytes));
        h->dwBufferLength = bytes;
        h->dwBytesRecorded = 0;
        bool more = false;
        ring->BufferLoad(h, more);
        Read r{std::vector<uint8_t>(h->lpData, h->lpData + h->dwBytesRecorded), more};
        FreeWaveHdr(h);
        return r;
    }
    /// Reads until the end flag; everything read.
    std::vector<uint8_t> readToTheEnd(uint32_t bytes, int limit = 1000) {
        std::vector<uint8_t> all;
        for (int i = 0; i < limit; ++i) {
            waitIdle();
            const Read r = read(bytes);
            all.insert(all.end(), r.data.begin(), r.data.end());
            if (!r.more)
                break;
        }
        return all;
    }
    /// Waits until the worker has no fill running.
    void waitIdle() {
        const auto guard = std::chrono::steady_clock::now() + platform::testsupport::WaitCap;
        while (ring->Busy() && std::chrono::steady_clock::now() < guard)
            std::this_thread::yield();
    }

    platform::ManualClock clock;
    platform::ScopedClock scopedClock{clock};
    CallLog log;
    std::unique_ptr<GatedSource> source;
    std::unique_ptr<TMMRingBuffer> ring;
    std::atomic<int> empties{0};
    RecordedMessages recorded;
    std::vector<std::string>& messages = recorded.texts;
};

// ---------------------------------------------------------------------------
// Read mode

TEST_F(RingBufferTest, TheFirstReadWaitsForTheFirstFill) {
    buildRead(100000, 4096, 8, false);
    auto first = std::async(std::launch::async, [&] { return read(4096); });
    ASSERT_TRUE(source->waitEntered(1));
    EXPECT_EQ(first.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout)
        << "did not wait";
    source->open();
    const Read r = first.get();
    EXPECT_EQ(r.data, countingBytes(4096));
    EXPECT_TRUE(r.more);
    EXPECT_EQ(empties.load(), 0);
}

TEST_F(RingBufferTest, TheFirstReadGivesUpAfterTimeOutOnTheClock) {
    buildRead(100000, 4096, 8, false);
    ring->SetTimeOut(500);
    auto first = std::async(std::launch::async, [&] { return read(4096); });
    ASSERT_TRUE(source->waitEntered(1));
    clock.advance(499'000);
    EXPECT_EQ(first.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    clock.advance(1'000);
    const Read r = first.get();
    EXPECT_TRUE(r.data.empty());
    source->open();
}

// An Input too slow for the reader (held at the gate after the first fill)
// leaves the queue empty: the reader gets silence and goes on.
TEST_F(RingBufferTest, AnEmptyQueueGivesSilenceAndMoreWithOnEmpty) {
    for (const int bits : {16, 8}) {
        buildRead(4096 * 100, 4096, 8, true, bits);
        read(4096);
        waitIdle();
        source->close();
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(read(4096).data.size(), 4096u);
        EXPECT_EQ(empties.load(), 0);
        const Read r = read(1024);
        EXPECT_EQ(r.data, std::vector<uint8_t>(1024, bits == 8 ? 128 : 0)) << bits;
        EXPECT_TRUE(r.more);
        EXPECT_EQ(empties.load(), 1);
        empties = 0;
        source->open();
    }
}

TEST_F(RingBufferTest, TheInputsLastDataCarriesTheEndFlag) {
    buildRead(4096 * 7 / 2);
    EXPECT_EQ(readToTheEnd(4096), countingBytes(4096 * 7 / 2));
    EXPECT_EQ(empties.load(), 0);
}

// A request smaller than an entry takes part of it; the end comes with the
// entry's last part only.
TEST_F(RingBufferTest, PartialReadsTakeTheRestNextTimeAndTheEndComesLast) {
    buildRead(4096 * 2 + 1000);
    const std::vector<uint8_t> all = readToTheEnd(1000);
    EXPECT_EQ(all, countingBytes(4096 * 2 + 1000));
    EXPECT_EQ(empties.load(), 0);
}

TEST_F(RingBufferTest, EntriesOfAShowBufferAreFilledOneInputRequestEach) {
    buildRead(35280 * 30, 35280, 20);
    read(35280);
    waitIdle();
    EXPECT_EQ(ring->Count(), 19);
    EXPECT_EQ(ring->QueuedBytes(), 19 * 35280);
    const std::vector<uint32_t> requests = source->requests();
    ASSERT_EQ(requests.size(), 20u);
    for (const uint32_t r : requests)
        EXPECT_EQ(r, 35280u);
}

TEST_F(RingBufferTest, AnEmptyQueueRepeatsTheLastEntryWithLoopIfEmpty) {
    buildRead(4096 + 100);
    ring->SetLoopIfEmpty(true);
    read(4096);
    waitIdle();
    const Read last = read(4096);
    EXPECT_EQ(last.data.size(), 100u);
    EXPECT_FALSE(last.more);
    const Read again = read(4096);
    EXPECT_EQ(again.data, last.data);
}

TEST_F(RingBufferTest, WhenDisabledAnEmptyQueueLetsRequestsThrough) {
    buildRead(10000);
    ring->SetEnabled(false);
    const Read r = read(3000);
    EXPECT_EQ(r.data, countingBytes(3000));
    EXPECT_EQ(ring->Count(), 0);
    EXPECT_EQ(source->requests(), (std::vector<uint32_t>{3000}));
}

TEST_F(RingBufferTest, StopEmptiesTheQueueAndTheNextReadWaitsAgain) {
    buildRead(4096 * 40);
    read(4096);
    waitIdle();
    ring->Stop();
    EXPECT_EQ(ring->Count(), 0);
    EXPECT_TRUE(ring->Allocated());
    ring->Start();
    const Read r = read(4096);
    EXPECT_EQ(r.data.size(), 4096u) << "the read after the stop did not wait for its fill";
}

TEST_F(RingBufferTest, PropertiesAreFixedWhileTheQueueIsAllocated) {
    TMMRingBuffer r;
    r.SetNumBuffers(1);
    EXPECT_EQ(r.NumBuffers(), 20);
    r.SetBufferSize(10);
    EXPECT_EQ(r.BufferSize(), 32);
    r.Open();
    try {
        r.SetNumBuffers(10);
        FAIL() << "changed while open";
    } catch (const EMMBufferError& e) {
        EXPECT_EQ(std::string(e.what()), "Change to property while device was open");
    }
    EXPECT_THROW(r.SetQueueMode(qmWrite), EMMBufferError);
    EXPECT_THROW(r.SetBufferSize(4096), EMMBufferError);
    r.SetNumBuffers(1); // ignored before anything else
    r.Close();
    r.SetNumBuffers(10);
    EXPECT_EQ(r.NumBuffers(), 10);
}

// ---------------------------------------------------------------------------
// Write and duplex modes

class RingBufferWriteTest : public RingBufferTest {
protected:
    void buildWrite(int32_t entry, int32_t entries, bool waitIfFull = false) {
        ring = std::make_unique<TMMRingBuffer>();
        sink = std::make_unique<CollectingSink>(log, "Sink");
        ring->SetOutput(sink.get());
        const WaveFormatBlock format = pcmBlock(16, 2, 44100);
        ring->SetPWaveFormat(&format);
        ring->SetQueueMode(qmWrite);
        ring->SetBufferSize(entry);
        ring->SetNumBuffers(entries);
        ring->SetWaitIfFull(waitIfFull);
        ring->OnOverlow = [this](TObject*) { ++overflows; };
        ring->Open();
        ring->Start();
    }
    void push(const uint8_t* data, uint32_t bytes) {
        PWaveHdr h = AllocWaveHdr(static_cast<int32_t>(bytes));
        std::memcpy(h->lpData, data, bytes);
        h->dwBytesRecorded = bytes;
        ring->BufferReady(h);
        FreeWaveHdr(h);
    }
    std::unique_ptr<CollectingSink> sink;
    std::atomic<int> overflows{0};
};

TEST_F(RingBufferWriteTest, PushedBuffersReachTheOutputInOrderInLargeChunks) {
    buildWrite(2048, 16);
    const std::vector<uint8_t> data = countingBytes(2048 * 40 + 500);
    for (size_t at = 0; at < data.size(); at += 2048) {
        push(data.data() + at, static_cast<uint32_t>(std::min<size_t>(2048, data.size() - at)));
        waitIdle(); // a recorder pushes in real time, far slower than a flush
    }
    ring->Stop(); // flushes the rest
    EXPECT_EQ(sink->data(), data);
    EXPECT_LT(sink->buffers(), 41) << "the flushes did not gather entries into chunks";
    EXPECT_EQ(ring->DroppedBytes(), 0);
}

TEST_F(RingBufferWriteTest, AFullQueueDropsThePushCountsItAndTellsOnOverlow) {
    buildWrite(1024, 4);
    // The sink holds the worker in its first flush, so the queue fills.
    std::mutex gate;
    std::unique_lock held(gate);
    sink->OnBufferReady = [&](TObject*, PWaveHdr) { std::lock_guard wait(gate); };
    const std::vector<uint8_t> data = countingBytes(1024 * 12);
    for (int i = 0; i < 12; ++i)
        push(data.data() + i * 1024, 1024);
    EXPECT_GT(overflows.load(), 0);
    EXPECT_EQ(ring->DroppedBytes(), overflows.load() * 1024);
    held.unlock();
    ring->Stop();
    EXPECT_EQ(static_cast<int64_t>(sink->data().size()) + ring->DroppedBytes(), 1024 * 12);
}

TEST_F(RingBufferWriteTest, WaitIfFullHoldsThePushUntilAFlushMakesRoom) {
    buildWrite(1024, 4, true);
    const std::vector<uint8_t> data = countingBytes(1024 * 30);
    for (int i = 0; i < 30; ++i)
        push(data.data() + i * 1024, 1024);
    ring->Stop();
    EXPECT_EQ(sink->data(), data);
    EXPECT_EQ(overflows.load(), 0);
}

TEST_F(RingBufferWriteTest, DuplexGivesSilenceUntilPrimedThenThePushesInOrder) {
    ring = std::make_unique<TMMRingBuffer>();
    const WaveFormatBlock format = pcmBlock(16, 2, 44100);
    ring->SetPWaveFormat(&format);
    ring->SetQueueMode(qmDuplex);
    ring->SetBufferSize(1024);
    ring->SetNumBuffers(8);
    ring->Open();
    ring->Start();
    const std::vector<uint8_t> data = countingBytes(1024 * 6);
    push(data.data(), 1024);
    Read r = read(1024);
    EXPECT_EQ(r.data, std::vector<uint8_t>(1024, 0));
    EXPECT_TRUE(r.more);
    for (int i = 1; i < 6; ++i)
        push(data.data() + i * 1024, 1024);
    read(1024); // primes: more than half full
    std::vector<uint8_t> got;
    for (int i = 0; i < 6; ++i) {
        r = read(1024);
        got.insert(got.end(), r.data.begin(), r.data.end());
    }
    EXPECT_EQ(got, data);
}

// A flush that fails while the queue closes (a handler downstream throws)
// still ends the worker and frees the queue, and its error goes to the
// caller; a ring buffer that goes with such a flush goes quietly.
TEST_F(RingBufferWriteTest, AFlushThatFailsWhileClosingStillEndsTheWorkerAndFreesTheQueue) {
    buildWrite(1024, 8);
    const std::vector<uint8_t> data = countingBytes(1024 * 2);
    const auto pushTwo = [&] {
        push(data.data(), 1024); // below half full: the worker waits
        push(data.data() + 1024, 1024);
    };
    pushTwo();
    sink->OnBufferReady = [](TObject*, PWaveHdr) { throw std::runtime_error("the disk broke"); };
    EXPECT_THROW(ring->Close(), std::runtime_error);
    EXPECT_FALSE(ring->Allocated());
    ring->Open();
    ring->Start();
    pushTwo();
    ring.reset(); // the same flush, in the teardown
}

// ---------------------------------------------------------------------------
// Failures

// An Input that promises more and then delivers nothing ends the data: the
// reader sees the end instead of silence until an underrun.
TEST_F(RingBufferTest, AnInputThatPromisesMoreAndDeliversNothingEndsTheData) {
    buildRead(4096 * 3);
    source->lie();
    const std::vector<uint8_t> all = readToTheEnd(4096, 20);
    ASSERT_GE(all.size(), 4096u * 3);
    EXPECT_EQ(std::vector<uint8_t>(all.begin(), all.begin() + 4096 * 3), countingBytes(4096 * 3));
    EXPECT_LE(all.size(), 4096u * 4) << "more than one buffer of silence after the end";
    EXPECT_EQ(empties.load(), 0);
}

// A worker whose Input fails: readers get silence, and the error and the
// close come in the main thread.
TEST_F(RingBufferTest, AFailingWorkerGivesSilenceAndIsClosedInTheMainThread) {
    buildRead(4096 * 100);
    source->failLoads();
    const Read r = read(4096);
    EXPECT_EQ(r.data, std::vector<uint8_t>(4096, 0));
    EXPECT_TRUE(ring->Allocated());
    platform::processPostedTasks();
    EXPECT_EQ(messages, (std::vector<std::string>{"RingBuffer:\n\rthe mixer broke"}));
    EXPECT_FALSE(ring->Allocated());
    EXPECT_TRUE(read(4096).data.empty());
}

// Closing while a fill runs waits for it and joins the worker before the
// queue goes (AddressSanitizer and ThreadSanitizer watch this).
TEST_F(RingBufferTest, CloseDuringAFillWaitsForItBeforeFreeingTheQueue) {
    buildRead(4096 * 100, 4096, 8, false);
    auto reader = std::async(std::launch::async, [&] { return read(4096); });
    ASSERT_TRUE(source->waitEntered(1));
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        source->open();
    });
    ring->Close(); // the fill runs until the source opens
    release.join();
    EXPECT_FALSE(ring->Allocated());
    const Read r = reader.get();
    EXPECT_TRUE(r.data.empty());
}

} // namespace
