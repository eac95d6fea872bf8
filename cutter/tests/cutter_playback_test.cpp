// Playback on the virtual device, paced by a ManualClock: what plays is
// what an export of the same range writes, cuts and fades applied; an
// all-cut wave does not start; a locator inside a cut starts after it; a
// loop skips every cut and starts again; a scrub restarts after 75 ms of
// rest.
#include "cutter/cutter_playback.h"

#include "cutter/cutter_document.h"
#include "cutter/tests/cutter_fixtures.h"

#include "engine/peak_displays.h"

#include "platform/clock.h"
#include "platform/main_thread.h"
#include "platform/testing/test_home.h"
#include "platform/user_message.h"
#include "platform/virtual_wave_device.h"
#include "platform/wave_device_list.h"
#include "platform/testing/wait_cap.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>

namespace {

using namespace engine;
using namespace cutter;
using namespace cuttertest;
namespace fs = std::filesystem;

// Test view that counts PlayStopped calls and records every locator it is told about, so a test
// can wait for the end of playing and check each place the locator has been.
class RecordingPlaybackView : public TCutterPlaybackView {
public:
    void PlayStopped() override { ++stops; }
    void LocatorMoved(int32_t Locator) override { locators.push_back(Locator); }
    int stops = 0;
    std::vector<int32_t> locators;
};

class CutterPlaybackTest : public ::testing::Test {
protected:
    // Each test gets a fresh home and marks this thread as the main one, then drains tasks that
    // are still posted. It routes user messages into messages, keeping the earlier handler for
    // TearDown, and opens a 30000-frame ramp in a document that shares the envelope with the
    // playback.
    void SetUp() override {
        platform::testsupport::useFreshHome();
        platform::setMainThread();
        platform::processPostedTasks();
        previous = platform::setUserMessageHandler([this](std::string_view t) { messages.emplace_back(t); });
        dir = wavetest::scratchDir("playback");
        document = std::make_unique<TCutterDocument>(envelope);
        document->OpenFile(writeRamp(dir / "ramp.wav", Frames).string());
        playback = std::make_unique<TCutterPlayback>(envelope);
        playback->SetView(&view);
    }
    void TearDown() override {
        // Teardown runs in reverse order of construction: playback first, then the document. The
        // tasks posted while they go away run before the earlier message handler is put back.
        playback.reset();
        document.reset();
        platform::processPostedTasks();
        platform::setUserMessageHandler(previous);
    }

    // The device chosen by the devices member; the bytes it has played are what the tests compare.
    platform::VirtualWaveDevice& device() { return *devices.virtualDevice(); }

    /// Moves the clock StepMs at a time, letting the device and the main
    /// thread catch up and the locator follow, until Done holds.
    bool playUntil(const std::function<bool()>& Done, int64_t StepMs = 20) {
        // A wall-clock cap, not the manual clock, bounds the loop. If Done never holds, playUntil
        // returns false and the assertion fails instead of hanging.
        const auto guard = std::chrono::steady_clock::now() + platform::testsupport::WaitCap;
        while (!Done()) {
            if (std::chrono::steady_clock::now() > guard)
                return false;
            // The manual clock counts microseconds, as the scrub test's 50'000 for 50 ms shows, so
            // the default step of 20 advances 20000.
            clock.advance(StepMs * 1000);
            // The device first consumes the audio due at the new time, then posted tasks run, and
            // only then is the locator updated, so the locator follows what was just played.
            device().settle();
            platform::waitForPostedTasks(1);
            playback->UpdateLocator();
        }
        return true;
    }
    // The wave is given the cut list again after each added cut, so the wave sees the new cut
    // before playing.
    void addCut(int32_t Start, int32_t Length) {
        document->Cuts().AddCut(cut(Start, Length));
        document->Wave().SetCutList(&document->Cuts());
    }

    // Each frame of the ramp takes 4 bytes, as the tests' 400 bytes for 100 frames show.
    static constexpr int32_t Frames = 30000;
    platform::ManualClock clock;
    // Members are built in declaration order, so clock exists before scopedClock takes it; it then
    // paces the test for the fixture's whole life.
    platform::ScopedClock scopedClock{clock};
    platform::ScopedWaveDevices devices{"virtual"};
    fs::path dir;
    TMMEnvelopeModel envelope;
    std::unique_ptr<TCutterDocument> document;
    std::unique_ptr<TCutterPlayback> playback;
    RecordingPlaybackView view;
    std::vector<std::string> messages;
    platform::UserMessageHandler previous;
};

// With cuts at 5000-7999 and 20000-20999, range 1000-26000 and two envelope points, the export
// written first is the reference. What the device played must match it byte for byte, cuts skipped
// and envelope applied.
TEST_F(CutterPlaybackTest, WhatPlaysIsWhatTheExportOfTheSameRangeWrites) {
    addCut(5000, 3000);
    addCut(20000, 1000);
    document->Wave().SetStartPos(1000);
    document->Wave().SetEndPos(26000);
    envelope.InsertPoint(TMMEnvelopePoint(10000, 4000, false), false);
    envelope.InsertPoint(TMMEnvelopePoint(22000, 30000, false), false);
    ASSERT_TRUE(document->ExportFile((dir / "export.wav").string()));

    TMMLevelDisplay left, right;
    left.SetChannel(chLeft);
    right.SetChannel(chRight);
    // Level displays on both connector slots; a RefreshCount above zero for dkLevel shows that the
    // meters were fed while playing.
    playback->Connector().SetLevel1(&left);
    playback->Connector().SetLevel2(&right);
    ASSERT_TRUE(playback->Play(document->Wave(), 1000, false));
    ASSERT_TRUE(playUntil([&] { return view.stops > 0; }));
    EXPECT_GT(playback->Connector().RefreshCount(dkLevel), 0) << "the level meters followed";
    const wavetest::Bytes played = device().played(), exported = waveData(dir / "export.wav");
    ASSERT_EQ(played.size(), exported.size());
    // std::mismatch gives the first differing pair; the message reports its byte offset.
    const auto diff = std::mismatch(played.begin(), played.end(), exported.begin());
    EXPECT_TRUE(diff.first == played.end()) << "first difference at byte " << (diff.first - played.begin());
    EXPECT_EQ(playback->Locator(), 1000) << "the locator returns to where playing started";
    // No reported locator may fall inside either cut, [5000,8000) or [20000,21000), or beyond the
    // end position 26000.
    for (const int32_t l : view.locators) {
        EXPECT_FALSE(l >= 5000 && l < 8000) << l;
        EXPECT_FALSE(l >= 20000 && l < 21000) << l;
        EXPECT_LE(l, 26000);
    }
    EXPECT_TRUE(messages.empty());
}

// One cut covering all 30000 frames leaves nothing to play. Play returns false, playing never
// starts and the device is never opened.
TEST_F(CutterPlaybackTest, AWaveThatIsAllCutDoesNotStart) {
    addCut(0, Frames);
    EXPECT_FALSE(playback->Play(document->Wave(), 0, false));
    EXPECT_FALSE(playback->Playing());
    EXPECT_EQ(device().opens(), 0);
}

TEST_F(CutterPlaybackTest, ALocatorInsideACutStartsRightAfterIt) {
    // The two cuts touch: 10000-11999 and 12000-12499. A locator at 11000 must skip both and start
    // at 12500, not at 12000 where the second cut begins.
    addCut(10000, 2000);
    addCut(12000, 500);
    ASSERT_TRUE(playback->Play(document->Wave(), 11000, false));
    EXPECT_EQ(playback->PlayStart(), 12500);
    ASSERT_TRUE(playUntil([&] { return device().playedBytes() >= 400; }));
    const wavetest::Bytes played = device().played();
    // The first 400 bytes are 100 frames and must equal the ramp from frame 12500.
    EXPECT_TRUE(std::equal(played.begin(), played.begin() + 400, rampBytes(100, 12500).begin()));
    playback->Stop();
    // The test waits until the view has seen the stop before it ends.
    ASSERT_TRUE(playUntil([&] { return view.stops > 0; }));
}

// With end 15000 and cuts at 3000-4999 and 9000-9999, the play list is 0-2999, 5000-8999 and
// 10000-14999: 3000 + 4000 + 5000 = 12000 frames.
TEST_F(CutterPlaybackTest, ALoopSkipsEveryCutAndStartsAgain) {
    addCut(3000, 2000);
    addCut(9000, 1000);
    document->Wave().SetEndPos(15000);
    ASSERT_TRUE(playback->Play(document->Wave(), 0, true));
    bool restarted = false;
    int32_t highest = 0;
    ASSERT_TRUE(playUntil([&] {
        // Only the locators reported since the last step are checked, then cleared. A restart
        // counts once the highest locator so far has passed 12000 and a later one falls below
        // 3000, back in the first part.
        for (const int32_t l : view.locators) {
            EXPECT_FALSE(l >= 3000 && l < 5000) << l;
            EXPECT_FALSE(l >= 9000 && l < 10000) << l;
            EXPECT_LE(l, 15000);
            restarted = restarted || (highest > 12000 && l < 3000);
            highest = std::max(highest, l);
        }
        view.locators.clear();
        return restarted;
    }));
    // Twice round: the played audio is the play list, twice.
    ASSERT_TRUE(playUntil([&] { return device().playedBytes() >= 2 * 12000 * 4; }));
    const wavetest::Bytes played = device().played();
    // The expected round is built part by part: 48000 bytes. It must appear at offset 0 and again
    // right after it at 48000.
    wavetest::Bytes list = rampBytes(3000, 0);
    for (const auto& part : {rampBytes(4000, 5000), rampBytes(5000, 10000)})
        list.insert(list.end(), part.begin(), part.end());
    EXPECT_TRUE(std::equal(list.begin(), list.end(), played.begin()));
    EXPECT_TRUE(std::equal(list.begin(), list.end(), played.begin() + list.size()));
    playback->Stop();
    ASSERT_TRUE(playUntil([&] { return view.stops > 0; }));
}

TEST_F(CutterPlaybackTest, AScrubRestartsWhereTheMouseRestedFor75Ms) {
    // Playing with loop off, a scrub press still turns looping on and moves the locator to 10000.
    // A move to 20000 pauses the output until the mouse has rested long enough.
    ASSERT_TRUE(playback->Play(document->Wave(), 0, false));
    ASSERT_TRUE(playUntil([&] { return playback->Locator() > 2000; }));
    playback->ScrubPress(10000);
    EXPECT_TRUE(playback->Looping());
    EXPECT_EQ(playback->Locator(), 10000);
    playback->ScrubMove(20000);
    EXPECT_TRUE(playback->WaveOut().IsPaused());
    // 50'000 µs is 50 ms of rest, too little; the 30'000 added later makes 80 ms, past the 75 ms
    // needed for RestartTick to resume.
    clock.advance(50'000);
    playback->RestartTick();
    EXPECT_TRUE(playback->WaveOut().IsPaused()) << "50 ms of rest are not enough";
    clock.advance(30'000);
    playback->RestartTick();
    EXPECT_FALSE(playback->WaveOut().IsPaused());
    // The earlier bytes are cleared so that the next 400 are the restart, which must be the ramp
    // from frame 20000.
    device().clearPlayed();
    ASSERT_TRUE(playUntil([&] { return device().played().size() >= 400; }));
    const wavetest::Bytes played = device().played();
    EXPECT_TRUE(std::equal(played.begin(), played.begin() + 400, rampBytes(100, 20000).begin()));
    playback->ScrubRelease();
    EXPECT_FALSE(playback->Looping());
    playback->Stop();
    ASSERT_TRUE(playUntil([&] { return view.stops > 0; }));
}

} // namespace
