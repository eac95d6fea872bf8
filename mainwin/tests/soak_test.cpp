// A minute of live playback of eight full audio lanes on the virtual sound
// device paced by the real clock, with the default pre-roll, the displays
// and the locator following: the card never runs dry and the ring buffer
// never runs empty. Its own ctest label: the release build runs it, the
// sanitizer builds do not.

#include "mainwin/tests/live_show.h"

#include "engine/peak_displays.h"
#include "engine/frequency_displays.h"

#include <chrono>

namespace {

using namespace mainwin;
using namespace mainwin::testing;

TEST_F(LiveWindow, SoakEightLanesForAMinuteWithoutAnUnderrun) {
    constexpr int32_t PlayMs = 60000;
    ASSERT_TRUE(create());
    EXPECT_EQ(show::Settings.PreRollSize, show::TSettings{}.PreRollSize);
    engine::TMMLevelDisplay Left, Right;
    engine::TMMSpectrumDisplay Spectrum;
    Spectrum.SetFFTLength(64);
    Model->SetDisplays(&Left, &Right, &Spectrum);
    // Eight lanes, each a chain of 10-second samples with short gaps.
    for (int32_t Lane = 0; Lane < 8; ++Lane) {
        const std::filesystem::path Wave = noiseWave(Home / "waves", 10000, uint32_t(Lane + 1));
        for (int32_t Start = Lane * 50; Start < PlayMs + 10000; Start += 10100)
            addSample(Lane, Wave, Start);
    }
    show::Settings.IgnoreStop = true;
    Model->ApplyOptions();
    const int64_t Gaps = device().underruns();
    Model->BtnStartClick();
    ASSERT_TRUE(Model->Playing());
    const auto Start = std::chrono::steady_clock::now();
    while (Model->Playing() && std::chrono::steady_clock::now() - Start < std::chrono::milliseconds(PlayMs))
        platform::waitForPostedTasks(20);
    ASSERT_TRUE(Model->Playing()) << (View.Messages.empty() ? "stopped" : View.Messages.front());
    Model->BtnStopClick();
    ASSERT_TRUE(pumpUntil([&] { return !Model->MMWaveOut1.IsOpen(); }));
    EXPECT_TRUE(View.Messages.empty()) << View.Messages.front();
    EXPECT_EQ(device().underruns() - Gaps, 0) << "the card ran dry";
    // The displays and the locator followed the whole time.
    EXPECT_GT(Model->DisplayUpdates(), PlayMs / 50 / 2);
    EXPECT_GT(Model->LocatorUpdates(), PlayMs / 100 / 2);
    EXPECT_GT(Model->PlayPosition, PlayMs / 2);
}

} // namespace
