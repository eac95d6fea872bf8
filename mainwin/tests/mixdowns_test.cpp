// The renders through the main window's own chain on the real arranger:
// the whole-show mixdown holds what the card plays over the same range,
// byte for byte with its cue signal; a selection render with SYNC down in
// mode 3 carries no signal, also when SYNC output's thread is handling a
// buffer as the render starts; a stop of the wave output during a render
// leaves the render alone; a section render ends with the controls free
// and SYNC output back; the stop button stops a render.

#include "mainwin/tests/live_show.h"

#include "control/cue_signal.h"
#include "control/testing/fixed_local_clock.h"
#include "engine/mm_strings.h"
#include "engine/mm_wave_device.h"
#include "mainwin/mixdown/testing/time_code_reader.h"

#include "platform/main_thread.h"
#include "platform/testing/run_program.h"
#include "platform/testing/wait_cap.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using namespace mainwin;
using namespace mainwin::testing;
namespace fs = std::filesystem;

struct RenderCase {
    const char* Name;
    int32_t Mode;
    bool TimeCode;
};

/// Keeps the first audio thread that passes in the handling it runs, so the
/// main thread acts while that handling is under way. The thread goes on at
/// release(), or, given a condition, once that holds and the main thread
/// then runs hand-overs (as it does while it waits for a device).
class THeldHandling {
public:
    THeldHandling() = default;
    explicit THeldHandling(std::function<bool()> When) : m_when(std::move(When)) {}

    /// The audio thread's side.
    void pass() {
        {
            std::lock_guard Lock(m_mutex);
            if (m_held)
                return;
            m_held = true;
        }
        m_changed.notify_all();
        if (m_when) {
            platform::testsupport::untilDone([this] { return m_when() || released(); },
                                             [] { std::this_thread::yield(); });
            platform::invokeOnMainThread([] {});
            return;
        }
        std::unique_lock Lock(m_mutex);
        m_changed.wait(Lock, [this] { return m_released; });
    }
    /// The main thread's side; it runs nothing posted or handed over meanwhile.
    bool waitHeld() {
        std::unique_lock Lock(m_mutex);
        return m_changed.wait_for(Lock, platform::testsupport::WaitCap, [this] { return m_held; });
    }
    void release() {
        {
            std::lock_guard Lock(m_mutex);
            m_released = true;
        }
        m_changed.notify_all();
    }

private:
    bool released() {
        std::lock_guard Lock(m_mutex);
        return m_released;
    }

    const std::function<bool()> m_when;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_released = false;
};

class MainRenders : public LiveWindow {
protected:
    void TearDown() override {
        // A test that failed while a handling was held lets it go, so the
        // chain can close.
        for (const std::shared_ptr<THeldHandling>& Held : m_held)
            Held->release();
        LiveWindow::TearDown();
        // Renders are large: they go as the test ends, not with the home when
        // the process ends.
        std::error_code Ignored;
        for (const fs::directory_entry& E : fs::directory_iterator(Home, Ignored))
            if (E.path().extension() == ".wav" || E.path().extension() == ".WAV")
                fs::remove(E.path(), Ignored);
    }

    /// Two lanes of noise, slide cues with a stop at 3600 ms (the end of
    /// the 18th buffer), relays and a trigger marker: every writer has
    /// something to say.
    void buildShow() {
        struct Sample {
            int32_t Lane, Ms;
            uint32_t Seed;
            int32_t Start;
        };
        for (const Sample& S : {Sample{0, 3000, 5, 200}, Sample{3, 1500, 6, 1700}})
            addSample(S.Lane, noiseWave(Home / "waves", S.Ms, S.Seed), S.Start);
        struct Cue {
            int32_t Projector, Slot, Start, End;
        };
        for (const Cue& C : {Cue{0, 1, 0, 2500}, Cue{0, 2, 2500, 6000}})
            addCue(C.Projector, C.Slot, C.Start, C.End);
        addCue(2, 3, 3600, 8000).WaitUp = true;
        addRelays(1500, 0x0005, true);
        arranger().ShowMarkers.AddMarker(marker(2000, engine::MarkerHasRemoteCode | control::MarkerTriggers,
                                                1u << 24 | 7));
        arranger().BuildAllLists();
    }

    static engine::TMMMarker marker(int32_t Offset, uint32_t Flags, uint32_t RemoteCode = 0) {
        engine::TMMMarker M;
        M.ID = Offset + 1;
        M.Offset = Offset;
        M.Flags = Flags;
        M.RemoteCode = RemoteCode;
        return M;
    }

    bool renderDone() {
        return pumpUntil([this] { return !Model->Rendering() && !Model->MMTrigger1.IsOpen() && !Model->SectionRender; },
                         60000);
    }

    /// Held holds the first buffer handling of Device that passes
    /// OnBufferReady after this call; the model's own handler runs first.
    std::shared_ptr<THeldHandling> holdHandling(engine::TMMSoundDevice& Device,
                                                std::shared_ptr<THeldHandling> Held) {
        Device.OnBufferReady = [Ready = Device.OnBufferReady, Held](engine::TObject* Sender,
                                                                    engine::PWaveHdr Header) {
            if (Ready)
                Ready(Sender, Header);
            Held->pass();
        };
        m_held.push_back(Held);
        return Held;
    }

    /// The render of the selected sample of lane 3 ends with the file
    /// holding the sample's own bytes, left and right untouched, from its
    /// start to its end (1700 to 3200 ms, not raised to 200 ms steps), the
    /// controls free and SYNC output back.
    void expectSelectionRendered() {
        ASSERT_TRUE(renderDone());
        EXPECT_TRUE(View.Messages.empty()) << View.Messages.front();
        const std::vector<uint8_t> Source = wavetest::samplesOf(noiseWave(Home / "waves", 1500, 6));
        EXPECT_EQ(wavetest::samplesOf(Home / "selection.wav"), Source);
        EXPECT_EQ(arranger().Locator(), 3200);
        EXPECT_FALSE(View.Locked);
        EXPECT_TRUE(
            pumpUntil([&] { return Model->SyncOutput() && Model->MMWaveOut1.IsStarted(); }));
    }

    /// Selects the sample of lane 3 and renders the selection.
    void startSelectionRender() {
        arranger().AudioLane(3).GetSample(0)->SetSelected(true);
        View.SaveNames.push_back(Home / "selection.wav");
        Model->Mixdowns().MergeSelectNoCueClick();
    }

    static int64_t soxiFrames(const fs::path& P) {
        const auto R = platform::testsupport::runProgram({"soxi", "-s", P.string()});
        return R.exitCode == 0 ? std::stoll(R.out) : -1;
    }

private:
    std::vector<std::shared_ptr<THeldHandling>> m_held;
};

class WholeShowMixdown : public MainRenders, public ::testing::WithParamInterface<RenderCase> {};

TEST_P(WholeShowMixdown, HoldsWhatTheCardPlaysOverTheSameRangeByteForByte) {
    const RenderCase C = GetParam();
    platform::ManualClock Clock;
    platform::ScopedClock Scoped(Clock);
    control::testing::TFixedLocalClock Local;
    ASSERT_TRUE(create());
    Model->SetLocalClock(&Local);
    buildShow();
    show::Settings.CueSignalMode = uint8_t(C.Mode);
    show::Settings.TcBit16 = C.TimeCode;
    Model->ApplyOptions();
    if (C.Mode != 0)
        Model->BtnSyncClick(); // the cue signal goes out while playing

    // Live from 0 to the stop cue at 3600.
    arranger().SetLocator(0);
    const int64_t StartUs = Clock.microseconds();
    device().clearPlayed();
    Model->BtnStartClick();
    ASSERT_TRUE(Model->Playing());
    ASSERT_TRUE(advanceUntil(Clock, device(), [&] { return !Model->Playing(); }));
    ASSERT_TRUE(pumpUntil([&] { return !Model->MMWaveOut1.IsStarted() || Model->SyncOutput(); }));
    const std::vector<uint8_t> Played = device().played();
    ASSERT_EQ(Played.size(), size_t(3600) * 441 / 10 * 4);

    // The mixdown starts at the same clock reading (the header packets
    // carry the start's tick count).
    Clock.set(StartUs);
    const fs::path Out = Home / "mixdown.wav";
    View.SaveNames.push_back(Out);
    View.Beeps.clear();
    Model->Mixdowns().MergeAllClick();
    EXPECT_TRUE(View.Locked && View.LockedForRender);
    ASSERT_TRUE(renderDone());
    EXPECT_TRUE(View.Messages.empty()) << View.Messages.front();
    ASSERT_EQ(View.SaveDialogs.size(), 1u);
    EXPECT_EQ(View.SaveDialogs[0].Filter, "Wave files (*.wav)|*.wav");
    EXPECT_EQ(View.SaveDialogs[0].Title, show::LLStr(116));

    // The show ends 5000 ms after the last slide cue (8000).
    EXPECT_EQ(soxiFrames(Out), 13000 * 441 / 10);
    const std::vector<uint8_t> Rendered = wavetest::samplesOf(Out);
    ASSERT_GE(Rendered.size(), Played.size());
    const auto Mismatch = std::mismatch(Played.begin(), Played.end(), Rendered.begin());
    EXPECT_TRUE(Mismatch.first == Played.end()) << "first difference at byte " << (Mismatch.first - Played.begin());
    EXPECT_EQ(arranger().Locator(), 13000);
    EXPECT_FALSE(View.Locked);
    EXPECT_EQ(View.Beeps, C.Mode != 0 ? std::vector<uint32_t>{BeepDefault} : std::vector<uint32_t>{});
    EXPECT_FALSE(Model->RenderWithCue());
    if (C.TimeCode) {
        const std::vector<int32_t> Frames = mixdowntest::TimeCodeFrames(Rendered);
        ASSERT_GE(Frames.size(), 320u); // 13 s at 25 frames a second
        for (size_t i = 0; i < Frames.size(); ++i)
            ASSERT_EQ(Frames[i], int32_t(i)) << i;
    }
    if (Model->SyncOutput())
        Model->BtnSyncClick();
}

INSTANTIATE_TEST_SUITE_P(Modes, WholeShowMixdown,
                         ::testing::Values(RenderCase{"SerialModeWithTimeCode", 0, true},
                                           RenderCase{"CueWords", 1, false}, RenderCase{"StatePackets", 2, false}),
                         [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(MainRenders, ASelectionRenderWithSyncDownInMode3CarriesNoSignal) {
    ASSERT_TRUE(create());
    buildShow();
    show::Settings.CueSignalMode = 3;
    show::Settings.TcBit16 = true;
    Model->ApplyOptions();
    Model->BtnSyncClick();
    ASSERT_TRUE(Model->SyncMode());
    startSelectionRender();
    expectSelectionRendered();
    EXPECT_TRUE(View.Beeps.empty());
    Model->BtnSyncClick();
}

// SYNC output's thread is in a buffer's handling as a render starts: the
// switch-off waits for that handling, so SYNC output's stop is taken as its
// own and the render gets the mixer with the selection's track list.
TEST_F(MainRenders, ARenderStartedWhileSyncOutputHandlesABufferWaitsForThatHandling) {
    ASSERT_TRUE(create());
    buildShow();
    show::Settings.CueSignalMode = 2;
    Model->ApplyOptions();
    // The handling goes on once the render has begun (the file name asked,
    // window messages processed) and the main thread then waits.
    const std::shared_ptr<THeldHandling> Held = holdHandling(
        Model->MMWaveOut1, std::make_shared<THeldHandling>([this] { return Model->Rendering(); }));
    Model->BtnSyncClick();
    ASSERT_TRUE(Held->waitHeld());
    startSelectionRender();
    EXPECT_FALSE(Model->MMWaveOut1.IsOpen());
    expectSelectionRendered();
    Model->BtnSyncClick();
}

// SYNC output's handling does not end in time: the render does not start,
// says why and leaves the controls free, and SYNC output's stop, when it
// comes, starts nothing.
TEST_F(MainRenders, ARenderWhoseSyncOutputDoesNotStopInTimeDoesNotStart) {
    ASSERT_TRUE(create());
    buildShow();
    show::Settings.CueSignalMode = 2;
    Model->ApplyOptions();
    const std::shared_ptr<THeldHandling> Held =
        holdHandling(Model->MMWaveOut1, std::make_shared<THeldHandling>());
    Model->BtnSyncClick();
    ASSERT_TRUE(Held->waitHeld());
    const int Wait = engine::DeviceWaitMs();
    engine::SetDeviceWaitMs(50);
    startSelectionRender();
    engine::SetDeviceWaitMs(Wait);
    EXPECT_FALSE(Model->Rendering());
    EXPECT_FALSE(View.Locked);
    EXPECT_EQ(View.Messages, std::vector<std::string>{"The SYNC output did not stop in time."});
    Held->release();
    EXPECT_TRUE(pumpUntil([&] { return !Model->MMWaveOut1.IsOpen(); }));
    EXPECT_FALSE(Model->MMTrigger1.IsOpen());
    EXPECT_FALSE(Model->Rendering());
    EXPECT_FALSE(fs::exists(Home / "selection.wav"));
}

// A stop of the wave output that comes while a render runs (a late one, or
// one told twice) is not the render's: the render keeps its mixer and runs
// to its end, and SYNC output comes back after it as usual.
TEST_F(MainRenders, AStopOfTheWaveOutputDuringARenderLeavesTheRenderAlone) {
    ASSERT_TRUE(create());
    buildShow();
    show::Settings.CueSignalMode = 2;
    Model->ApplyOptions();
    Model->BtnSyncClick();
    const std::shared_ptr<THeldHandling> Held =
        holdHandling(Model->MMTrigger1, std::make_shared<THeldHandling>());
    startSelectionRender();
    ASSERT_TRUE(Held->waitHeld());
    Model->MMWaveOut1.OnStop(&Model->MMWaveOut1);
    EXPECT_TRUE(Model->Rendering());
    EXPECT_TRUE(Model->MMTrigger1.IsStarted());
    EXPECT_FALSE(Model->SyncOutput());
    Held->release();
    expectSelectionRendered();
    Model->BtnSyncClick();
}

TEST_F(MainRenders, ASectionRenderEndsWithTheControlsFreeAndSyncOutputBack) {
    ASSERT_TRUE(create());
    buildShow();
    show::Settings.CueSignalMode = 2;
    Model->ApplyOptions();
    Model->BtnSyncClick();
    // Start 0, end 1000, start 1500, end 2500: two sections.
    for (const auto& [Offset, Flags] :
         std::vector<std::pair<int32_t, uint32_t>>{{0, 1}, {1000, 2}, {1500, 1}, {2500, 2}})
        arranger().ShowMarkers.AddMarker(marker(Offset, Flags));
    View.SaveNames.push_back(Home / "sections.wav");
    Model->Mixdowns().MergeMarkersItemClick();
    ASSERT_TRUE(renderDone());
    EXPECT_TRUE(View.Messages.empty()) << View.Messages.front();
    EXPECT_EQ(soxiFrames(Home / "sections01.WAV"), 1000 * 441 / 10);
    EXPECT_EQ(soxiFrames(Home / "sections02.WAV"), 1000 * 441 / 10);
    EXPECT_FALSE(fs::exists(Home / "sections03.WAV"));
    EXPECT_FALSE(View.Locked);
    EXPECT_FALSE(Model->SectionRender);
    EXPECT_EQ(arranger().Locator(), 2500);
    EXPECT_TRUE(pumpUntil([&] { return Model->SyncOutput(); }));
    Model->BtnSyncClick();
}

struct CloseCase {
    const char* Name;
    bool SyncMode;   ///< the run's end would bring SYNC output back
    bool HeldBuffer; ///< the render's thread handles a buffer as the window closes
};

// The window closes during a render: the render stops at once (a buffer
// being handled is waited for, not a stop posted to a loop that runs no
// more), SYNC output does not come back, and nothing is said.
class ClosingDuringARender : public MainRenders, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(ClosingDuringARender, StopsTheRenderAtOnceWithoutAWord) {
    const CloseCase C = GetParam();
    ASSERT_TRUE(create());
    buildShow();
    if (C.SyncMode) {
        show::Settings.CueSignalMode = 2;
        Model->ApplyOptions();
        Model->BtnSyncClick();
    }
    std::atomic<bool> Closing{false};
    const std::shared_ptr<THeldHandling> Held =
        C.HeldBuffer ? holdHandling(Model->MMTrigger1,
                                    std::make_shared<THeldHandling>([&Closing] { return Closing.load(); }))
                     : nullptr;
    View.SaveNames.push_back(Home / "closed.wav");
    Model->Mixdowns().MergeAllClick();
    ASSERT_TRUE(Model->Rendering());
    if (Held) {
        ASSERT_TRUE(Held->waitHeld());
    }
    Closing = true;
    Model->FormClose();
    EXPECT_TRUE(View.Messages.empty()) << View.Messages.front();
    EXPECT_FALSE(Model->Rendering());
    EXPECT_FALSE(Model->MMTrigger1.IsStarted());
    EXPECT_FALSE(Model->SyncOutput());
    EXPECT_FALSE(Model->MMWaveOut1.IsOpen());
    EXPECT_FALSE(View.Locked);
    EXPECT_GT(soxiFrames(Home / "closed.wav"), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ClosingDuringARender,
                         ::testing::Values(CloseCase{"HeldBuffer", false, true}, CloseCase{"SyncMode", true, false},
                                           CloseCase{"SyncModeHeldBuffer", true, true}),
                         [](const ::testing::TestParamInfo<CloseCase>& I) { return std::string(I.param.Name); });

TEST_F(MainRenders, TheStopButtonStopsARenderWithoutTheSuccessBeep) {
    ASSERT_TRUE(create());
    buildShow();
    show::Settings.CueSignalMode = 2;
    show::Settings.MaxArrangerTime = 1800000;
    Model->ApplyOptions();
    // A long show: the last slide cue ends at 20 minutes.
    addCue(5, 4, 1190000, 1200000);
    arranger().BuildAllLists();
    const fs::path Out = Home / "stopped.wav";
    View.SaveNames.push_back(Out);
    bool Complete = true;
    Model->Mixdowns().OnRenderDone = [&](bool Whole) { Complete = Whole; };
    Model->Mixdowns().MergeAllClick();
    ASSERT_TRUE(Model->Rendering());
    Model->BtnStopClick();
    ASSERT_TRUE(renderDone());
    EXPECT_FALSE(Complete);
    EXPECT_TRUE(View.Beeps.empty());
    EXPECT_FALSE(View.Locked);
    const int64_t Frames = soxiFrames(Out);
    EXPECT_GT(Frames, 0);
    EXPECT_LT(Frames, int64_t(1205000) * 441 / 10);
}

} // namespace
