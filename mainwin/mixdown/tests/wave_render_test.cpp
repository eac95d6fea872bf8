// Wave renders read back by independent peers: sox mixes the same layout,
// soxi counts the frames, libltc reads the time code. The cue signal is
// checked against an encoder of its own run over sox's mix buffer by
// buffer, so every bit of the render is accounted for.
#include "mainwin/mixdown/tests/mixdown_fixture.h"

#include <gtest/gtest.h>

#include "control/testing/fixed_local_clock.h"
#include "mainwin/mixdown/testing/time_code_reader.h"
#include "platform/clock.h"

namespace {
using namespace mixdowntest;
using mixtest::Samples;

/// Two lanes of noise: one sample from 300 ms, one from 1250 ms.
std::vector<mixtest::SoxInput> layTwoSamples(TRenderHostStandIn& Host) {
    const fs::path a = mixtest::noiseWave(3 * 44100 + 17, 6000, 11);
    const fs::path b = mixtest::noiseWave(2 * 44100 + 5, 6000, 12);
    mixtest::addSample(Host.Lanes[0], a, 300);
    mixtest::addSample(Host.Lanes[3], b, 1250);
    return {{a, mixtest::frameOf(300)}, {b, mixtest::frameOf(1250)}};
}

/// What the render must hold: sox's mix of the range, each full buffer
/// carrying the signal a fresh encoder writes from position 0 with the
/// render's writer choice.
Samples expectedRender(const std::vector<mixtest::SoxInput>& Inputs, int64_t Frames, int32_t Mode, bool TimeCode,
                       bool WithCue, show::TShowSnapshotStore& Show, const control::TLocalClock& Clock) {
    Samples mix = mixtest::framesOf(mixtest::soxMix(Inputs).samples, 0, Frames);
    control::TCueSignalEncoder encoder;
    control::TCueSignalSources sources;
    sources.Show = &Show;
    sources.LocalClock = &Clock;
    encoder.StartCueSignal(0, control::CueSignalSlots(mixdown::RenderBufferBytes), sources);
    const int64_t bufferFrames = mixdown::RenderBufferBytes / 4;
    for (int64_t at = 0; at + bufferFrames <= Frames; at += bufferFrames) {
        std::span<uint8_t> buffer(reinterpret_cast<uint8_t*>(mix.data() + 2 * at), mixdown::RenderBufferBytes);
        if (TimeCode)
            encoder.EncodeLtcFrames(buffer);
        if (WithCue && Mode == 1)
            encoder.EncodeCueWords(buffer);
        if (WithCue && Mode == 2)
            encoder.EncodeStatePackets(buffer);
    }
    return mix;
}

struct SignalCase {
    const char* Name;
    int32_t Mode;
    bool TimeCode;
};

class WholeShowRender : public RenderTest, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(WholeShowRender, HoldsSoxsMixWithTheModesSignalAndEndsAtTheShowsEnd) {
    const SignalCase c = GetParam();
    // The header packets carry the date, time and tick count of the start.
    platform::ManualClock ticks;
    ticks.set(int64_t{987654321} * 1000);
    platform::ScopedClock scoped(ticks);
    control::testing::TFixedLocalClock local(int64_t{45000} * 86400000 + 12345678);
    host->LocalClock = &local;
    show::Settings.CueSignalMode = uint8_t(c.Mode);
    show::Settings.TcBit16 = c.TimeCode;
    const std::vector<mixtest::SoxInput> inputs = layTwoSamples(*host);
    host->ShowEndMs = 1000; // the samples end before 1000 + 5000
    const fs::path out = dir() / "show.wav";
    host->SaveAnswers.push_back(out);
    host->Mixdowns->MergeAllClick();
    host->WaitForRenders();

    ASSERT_TRUE(host->Errors.empty()) << host->Errors.front();
    EXPECT_EQ(soxiFrames(out), 6000 * 441 / 10);
    const Samples render = mixtest::toSamples(wavetest::samplesOf(out));
    const Samples expected =
        expectedRender(inputs, 6000 * 441 / 10, c.Mode, c.TimeCode, c.Mode != 0, host->Show, local);
    EXPECT_EQ(mixtest::firstDifference(render, expected), -1);
    EXPECT_EQ(host->Locator, 6000);
    EXPECT_EQ(host->Beeps, c.Mode != 0 ? 1 : 0);
    EXPECT_EQ(host->Done, std::vector<bool>{true});
    if (c.TimeCode) {
        const std::vector<int32_t> frames = TimeCodeFrames(mixtest::bytesOf(render));
        ASSERT_GE(frames.size(), 148u); // 6 s at 25 frames a second
        for (size_t i = 0; i < frames.size(); ++i)
            EXPECT_EQ(frames[i], int32_t(i)) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, WholeShowRender,
                         ::testing::Values(SignalCase{"Mode0WithTimeCode", 0, true},
                                           SignalCase{"CueWords", 1, false}, SignalCase{"StatePackets", 2, false},
                                           SignalCase{"TrackFramesAreNotWritten", 3, true}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

using WaveRenders = RenderTest;

TEST_F(WaveRenders, ALastSlideCueEndingAt61000RendersSixtySixSeconds) {
    host->ShowEndMs = 61000;
    host->SaveAnswers.push_back(dir() / "show.wav");
    host->Mixdowns->MergeAllClick();
    host->WaitForRenders();
    EXPECT_EQ(soxiFrames(dir() / "show.wav"), 66000 * 441 / 10);
    EXPECT_EQ(host->Locator, 66000);
}

TEST_F(WaveRenders, TheSelectionRendersItsSpanUnroundedWithoutCueSignalOrTimeCode) {
    // Mode 3 and time code would both write into a render with the signal.
    show::Settings.CueSignalMode = 3;
    show::Settings.TcBit16 = true;
    const std::vector<mixtest::SoxInput> inputs = layTwoSamples(*host);
    show::TSample& selected = *host->Lanes[3].GetSample(0);
    selected.SetSelected(true);
    host->SaveAnswers.push_back(dir() / "selection.wav");
    host->Mixdowns->MergeSelectNoCueClick();
    host->WaitForRenders();

    const int64_t first = mixtest::frameOf(selected.Start());
    const int64_t frames = mixtest::frameOf(selected.GetEndTime()) - first;
    EXPECT_EQ(soxiFrames(dir() / "selection.wav"), frames);
    const Samples render = mixtest::toSamples(wavetest::samplesOf(dir() / "selection.wav"));
    const Samples alone = mixtest::framesOf(mixtest::soxMix({{inputs[1].file, 0}}).samples, 0, frames);
    EXPECT_EQ(mixtest::firstDifference(render, alone), -1); // both channels as mixed
    EXPECT_EQ(host->Locator, selected.GetEndTime());
    EXPECT_EQ(host->Beeps, 0);
    EXPECT_EQ(host->Done, std::vector<bool>{true});
    EXPECT_FALSE(host->Mixer.SelectedOnly()); // a later render mixes everything again
}

} // namespace
