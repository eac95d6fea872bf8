// The mixer under a trigger's pump thread while the main thread mutes and
// unmutes lanes and samples and changes lane volumes: the run ends, every
// buffer arrives, and (under ThreadSanitizer) nothing is shared unguarded.
#include "arranger/tests/mixer_fixtures.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {
using namespace mixtest;
using arranger::TMixer;

/// A sink that counts what reaches it.
class CountingSink : public engine::TMMDSPComponent {
public:
    bool PublishesInput() const override { return true; }
    void BufferReady(engine::PWaveHdr lpWaveHdr) override {
        bytes.fetch_add(lpWaveHdr->dwBytesRecorded);
        buffers.fetch_add(1);
    }
    std::atomic<int64_t> bytes{0};
    std::atomic<int32_t> buffers{0};
};

TEST(MixerThreads, LaneMuteAndVolumeChangeWhileTheTriggerPulls) {
    Lanes lanes;
    for (int lane = 0; lane < 4; ++lane)
        for (int i = 0; i < 3; ++i)
            addSample(lanes[lane], noiseWave(frameOf(900), 6000, unsigned(90 + lane)),
                      i * 1000 + lane * 50, 100, 100);
    TMixer mixer;
    lanes.listIn(mixer);
    mixer.SetDetectPeaks(true);
    mixer.SetStartTime(0);
    mixer.SetEndTime(3000);
    CountingSink sink;
    engine::TMMTrigger trigger;
    trigger.SetInput(&mixer);
    trigger.SetOutput(&sink);
    trigger.SetBufferSize(4000);
    bool stopped = false;
    trigger.OnStop = [&](engine::TObject*) {
        stopped = true;
        trigger.Close();
    };
    trigger.Start();
    int32_t peaks[8];
    // The stop callback, run among the posted tasks the loop waits for,
    // sets the flag.
    int i = 0;
    while (!stopped) {
        auto& lane = lanes[i % 4];
        lane.SetMuted(i % 3 == 0);
        lane.SetVolume(8192 + (i % 5) * 4096);
        lane.SetPanning((i % 7) * 8000 - 24000);
        lane.SetSampleMuted(i % lane.GetCount(), i % 2 == 0);
        mixer.GetPeaks(i * 10 % 3000, peaks);
        (void)mixer.Overload();
        platform::waitForPostedTasks(1);
        ++i;
    }
    EXPECT_EQ(sink.bytes.load(), frameOf(3000) * 4);
    EXPECT_FALSE(mixer.IsOpen());
    for (int lane = 0; lane < 4; ++lane)
        EXPECT_FALSE(lanes[lane].HeldByMixer());
}

} // namespace
