// Every kind of object that a thread of its own calls into goes only after
// that thread has ended: a handler in the thread that waits for the main
// thread while the object goes has its hand-over run by the teardown and,
// resumed, still finds the whole object, never one whose own class has
// begun to go (a destructor that has run leaves its base's dynamic type
// behind, which is what the handler would see).
#include "engine/mm_hi_timer.h"
#include "engine/mm_ring_buffer.h"
#include "engine/mm_trigger.h"
#include "engine/mm_wave_in.h"
#include "engine/mm_wave_out.h"
#include "engine/tests/dsp_fakes.h"
#include "engine/tests/manual_tick_source.h"

#include "platform/clock.h"
#include "platform/main_thread.h"
#include "platform/virtual_wave_device.h"
#include "platform/wave_device_list.h"
#include "platform/testing/wait_cap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <ostream>
#include <string>
#include <thread>

namespace {
using namespace engine;
using namespace dsptest;

enum class Kind { WaveIn, WaveOut, Trigger, RingBuffer, HiTimer };

const char* nameOf(Kind K) {
    switch (K) {
    case Kind::WaveIn:
        return "WaveIn";
    case Kind::WaveOut:
        return "WaveOut";
    case Kind::Trigger:
        return "Trigger";
    case Kind::RingBuffer:
        return "RingBuffer";
    case Kind::HiTimer:
        return "HiTimer";
    }
    return "Unknown";
}

void PrintTo(Kind K, std::ostream* Out) {
    *Out << nameOf(K);
}

class ThreadsEndFirstTest : public ::testing::TestWithParam<Kind> {
protected:
    ThreadsEndFirstTest() {
        setHiTimerTickSource(&ticks);
        format = pcmBlock(16, 2, 44100);
        devices.virtualDevice()->setSource(std::vector<uint8_t>(4 * 44100 * 3, 0)); // 3 s
    }
    ~ThreadsEndFirstTest() override {
        platform::processPostedTasks();
        setHiTimerTickSource(nullptr);
    }

    /// A running object of the kind whose own thread calls Handler.
    std::unique_ptr<TMMComponent> start(const TNotifyEvent& Handler) {
        const auto buffer = [Handler](TObject* Sender, PWaveHdr) { Handler(Sender); };
        switch (GetParam()) {
        case Kind::WaveIn: {
            auto in = std::make_unique<TMMWaveIn>();
            in->SetPWaveFormat(&format);
            in->SetBufferSize(2048);
            in->SetCallBackMode(cmThread);
            in->OnBufferReady = buffer;
            in->StartDevice();
            return in;
        }
        case Kind::WaveOut: {
            auto out = std::make_unique<TMMWaveOut>();
            out->SetInput(&source);
            source.SetPWaveFormat(&format);
            out->SetBufferSize(2048);
            out->SetCallBackMode(cmThread);
            out->OnBufferReady = buffer;
            out->StartDevice();
            return out;
        }
        case Kind::Trigger: {
            auto trigger = std::make_unique<TMMTrigger>();
            trigger->SetInput(&source);
            source.SetPWaveFormat(&format);
            trigger->OnBufferReady = buffer;
            trigger->Start();
            return trigger;
        }
        case Kind::RingBuffer: {
            auto ring = std::make_unique<TMMRingBuffer>();
            ring->SetPWaveFormat(&format);
            ring->SetQueueMode(qmWrite);
            ring->SetBufferSize(2048);
            ring->SetNumBuffers(8);
            ring->OnBufferReady = buffer; // the worker's flushes
            ring->Open();
            ring->Start();
            m_ring = ring.get();
            return ring;
        }
        case Kind::HiTimer: {
            auto timer = std::make_unique<TMMHiTimer>();
            timer->SetCallBackMode(cmThread);
            timer->SetSynchronize(false);
            timer->SetInterval(10);
            timer->SetOnTimer(Handler);
            return timer;
        }
        }
        return nullptr;
    }

    /// Lets the object's thread come to its next call. Runs nothing of the
    /// main thread.
    void step() {
        switch (GetParam()) {
        case Kind::WaveIn:
        case Kind::WaveOut:
            clock.advance(10000);
            devices.virtualDevice()->settle();
            break;
        case Kind::Trigger:
            std::this_thread::yield();
            break;
        case Kind::RingBuffer: {
            PWaveHdr h = AllocWaveHdr(2048);
            h->dwBytesRecorded = 2048;
            m_ring->BufferReady(h);
            FreeWaveHdr(h);
            break;
        }
        case Kind::HiTimer:
            ticks.tick();
            break;
        }
    }

    /// Whether Sender is still an object of the kind's own class.
    bool whole(TObject* Sender) const {
        switch (GetParam()) {
        case Kind::WaveIn:
            return dynamic_cast<TMMWaveIn*>(Sender) != nullptr;
        case Kind::WaveOut:
            return dynamic_cast<TMMWaveOut*>(Sender) != nullptr;
        case Kind::Trigger:
            return dynamic_cast<TMMTrigger*>(Sender) != nullptr;
        case Kind::RingBuffer:
            return dynamic_cast<TMMRingBuffer*>(Sender) != nullptr;
        case Kind::HiTimer:
            return dynamic_cast<TMMHiTimer*>(Sender) != nullptr;
        }
        return false;
    }

    platform::ManualClock clock;
    platform::ScopedClock scopedClock{clock};
    platform::ScopedWaveDevices devices{"virtual"};
    timertest::ManualTickSource ticks;
    WaveFormatBlock format{};
    CallLog log;
    CountingSource source{log, "Src", int64_t{1} << 30};
    TMMRingBuffer* m_ring = nullptr;
};

TEST_P(ThreadsEndFirstTest, AHandlerThatWaitsForTheMainThreadWhileTheObjectGoesFindsItWhole) {
    std::atomic<bool> waiting{false};
    std::atomic<int> handedOver{0};
    std::atomic<bool> wasWhole{false};
    std::unique_ptr<TMMComponent> object = start([&](TObject* Sender) {
        if (waiting.exchange(true))
            return;
        platform::invokeOnMainThread([&] { ++handedOver; });
        wasWhole = whole(Sender);
    });
    // Nothing here runs hand-overs: the handler's waits for the teardown.
    ASSERT_TRUE(platform::testsupport::untilDone([&] { return waiting.load(); }, [&] { step(); }));
    object.reset();
    EXPECT_EQ(handedOver.load(), 1);
    EXPECT_TRUE(wasWhole.load()) << "the thread ran on an object whose own class had begun to go";
}

INSTANTIATE_TEST_SUITE_P(EveryKind, ThreadsEndFirstTest,
                         ::testing::Values(Kind::WaveIn, Kind::WaveOut, Kind::Trigger,
                                           Kind::RingBuffer, Kind::HiTimer),
                         [](const ::testing::TestParamInfo<Kind>& Info) {
                             return std::string(nameOf(Info.param));
                         });

} // namespace
