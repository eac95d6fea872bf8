// The audio lane's model: samples kept in start order without overlap,
// refused placements that change nothing, the lane's volume, pan and mute
// reaching the samples and the mixer, and the mixer's hold on the list.
#include "arranger/audio_panel_model.h"

#include "arranger/tests/lane_fixtures.h"
#include "show/language_texts.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace arranger {
namespace {

using lanetest::placeSample;

// Each test starts from a lane tagged 2, 1201 by 50 pixels, holding samples at 1000..2000 and
// 3000..4000. The recorder is attached only after those two adds, so the spans and count changes
// it holds come from the test's own steps.
class AudioLaneTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The language texts are loaded first because the lane's reset title is built from them,
        // as the Clear test checks with LLStr(266).
        ASSERT_TRUE(show::LoadLanguageLibrary(KL4STR_STUB_FILE));
        lane.Tag = 2;
        lane.SetSize(1201, 50);
        add(1000, 1000);
        add(3000, 1000);
        recorder.attach(lane);
    }
    // Returns whether the lane took the sample, so tests can check a refused placement.
    bool add(int32_t start, int32_t length) {
        show::TSample s;
        placeSample(s, start, length);
        return lane.AddSample(s);
    }
    // The starts in index order; comparing them with a sorted vector checks that the lane keeps
    // start order.
    std::vector<int32_t> starts() const {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < lane.GetCount(); ++i)
            out.push_back(lane.SampleStart(i));
        return out;
    }

    TAudioPanelModel lane;
    lanetest::SpanRecorder recorder;
};

TEST_F(AudioLaneTest, SamplesGoInStartOrderAndOnlyWhereTheyFit) {
    struct Case {
        int32_t start, length;
        bool fits;
    };
    // The lane holds 1000..2000 and 3000..4000.
    const Case cases[] = {
        {0, 1000, true},     // ends where the first starts
        {2000, 1000, true},  // fills the gap exactly
        {4000, 500, true},   // after the last
        {500, 600, false},   // its end reaches into the first
        {1999, 500, false},  // starts inside the first
        {2500, 600, false},  // reaches into the second
        {2500, 2000, false}, // spans the second
        {3200, 100, false},  // inside the second
    };
    // A fresh probe per case keeps a sample that fitted in one case from blocking the next.
    // Touching edges fit: {2000, 1000} ends at 3000, exactly where the second sample starts. One
    // millisecond of overlap does not: {1999, 500} starts 1 ms before the first one's end.
    for (const Case& c : cases) {
        TAudioPanelModel probe;
        for (int32_t s : {1000, 3000}) {
            show::TSample t;
            placeSample(t, s, 1000);
            ASSERT_TRUE(probe.AddSample(t));
        }
        show::TSample s;
        placeSample(s, c.start, c.length);
        // CanPlaceSample must give the same answer as the AddSample that follows it.
        EXPECT_EQ(probe.CanPlaceSample(s), c.fits) << c.start;
        EXPECT_EQ(probe.AddSample(s), c.fits) << c.start;
        EXPECT_EQ(probe.GetCount(), c.fits ? 3 : 2) << c.start;
        // The lane's invariant: each sample ends at or before the start of the next.
        for (int32_t i = 1; i < probe.GetCount(); ++i)
            EXPECT_LE(probe.SampleEnd(i - 1), probe.SampleStart(i)) << c.start;
    }
}

// The lane stores its own copy, bound to the lane, keeping title and selection. Its fade-in end is
// 6000 + 100 = 6100, and exactly one redraw span, 6000..6500, and one count change are reported.
TEST_F(AudioLaneTest, AnAddedSampleIsACopyOnThisLaneWithItsEnvelope) {
    show::TSample t;
    placeSample(t, 6000, 500, 100, 100);
    t.SetSelected(true);
    t.Title = "SONG";
    ASSERT_TRUE(lane.AddSample(t));
    EXPECT_EQ(starts(), (std::vector<int32_t>{1000, 3000, 6000}));
    show::TSample* added = lane.GetSample(2);
    ASSERT_NE(added, &t);
    EXPECT_EQ(added->Lane(), static_cast<show::TSampleLane*>(&lane));
    EXPECT_EQ(added->Title, "SONG");
    EXPECT_EQ(added->FadeInEnd(), 6100);
    EXPECT_GT(added->Envelope().Count(), 2) << "the envelope is built for the lane";
    EXPECT_EQ(lane.GetSelectedCount(), 1);
    EXPECT_EQ(recorder.spans, (std::vector<std::pair<int32_t, int32_t>>{{6000, 6500}}));
    EXPECT_EQ(recorder.countChanges, 1);
}

// 1500..1600 lies inside the first sample: no sample, no selection, no redraw and no count change
// may result.
TEST_F(AudioLaneTest, ARefusedPlacementChangesNothing) {
    show::TSample t;
    placeSample(t, 1500, 100);
    t.SetSelected(true);
    EXPECT_FALSE(lane.AddSample(t));
    EXPECT_EQ(starts(), (std::vector<int32_t>{1000, 3000}));
    EXPECT_EQ(lane.GetSelectedCount(), 0);
    EXPECT_TRUE(recorder.spans.empty());
    EXPECT_EQ(recorder.countChanges, 0);
}

// 3400..3600 touches only the second sample, 3000..4000.
TEST_F(AudioLaneTest, ATimeRangeInsideOneSampleSelectsThatSampleOnly) {
    lane.SelectTimeRange(3400, 3600);
    EXPECT_FALSE(lane.GetSelected(0));
    EXPECT_TRUE(lane.GetSelected(1));
    EXPECT_EQ(lane.GetSelectedCount(), 1);
}

// Clear reports one count change. A second Clear on the already empty lane still restores the
// title.
TEST_F(AudioLaneTest, ClearEmptiesTheLaneAndResetsTheTitle) {
    lane.SetSelected(0, true);
    lane.SetTitle("Voice");
    recorder.clear();
    lane.Clear();
    EXPECT_EQ(lane.GetCount(), 0);
    EXPECT_EQ(lane.GetSelectedCount(), 0);
    EXPECT_EQ(lane.Title(), show::LLStr(266) + " C");
    EXPECT_EQ(recorder.countChanges, 1);

    // On an empty lane only the title changes back.
    lane.SetTitle("Voice");
    lane.Clear();
    EXPECT_EQ(lane.GetCount(), 0);
    EXPECT_EQ(lane.Title(), show::LLStr(266) + " C");
}

// The deleted sample's old span 3000..4000 is redrawn and its selection goes with it. Index 5 is
// past the end and is ignored.
TEST_F(AudioLaneTest, DeletingASampleRedrawsItsOldSpanAndCountsAgain) {
    lane.SetSelected(1, true);
    recorder.clear();
    lane.DeleteElement(1);
    EXPECT_EQ(starts(), (std::vector<int32_t>{1000}));
    EXPECT_EQ(lane.GetSelectedCount(), 0);
    EXPECT_EQ(recorder.spans.back(), (std::pair<int32_t, int32_t>{3000, 4000}));
    EXPECT_EQ(recorder.countChanges, 1);
    lane.DeleteElement(5); // out of range: nothing
    EXPECT_EQ(lane.GetCount(), 1);
}

// Limits start at MoveLimitMin/MoveLimitMax and are narrowed by the selection. The first sample
// can go back 1000 ms to time 0, or forward 1000 ms until it touches the sample at 3000.
TEST_F(AudioLaneTest, SelectedSamplesMoveWithinTheirNeighbours) {
    lane.SetSelected(0, true);
    int32_t count = 0, min = MoveLimitMin, max = MoveLimitMax;
    lane.GetMoveLimits(count, min, max);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(min, -1000);
    EXPECT_EQ(max, 1000);
    lane.MoveSelected(max, true);
    lane.MoveSelected(0, false);
    EXPECT_EQ(starts(), (std::vector<int32_t>{2000, 3000}));
    // After the 1000 ms move the sample spans 2000..3000 and has no fade-out, so its fade-out
    // start is its end, 3000.
    EXPECT_EQ(lane.GetSample(0)->FadeOutStart(), 3000) << "the fades travel along";
}

// Gains scale with the volume: 8192 halves the left gain of the plain level. Out-of-range values
// are clamped to 0..LaneVolumeMax and ±LanePanLimit, and a pan fully left keeps the left gain at
// the plain level.
TEST_F(AudioLaneTest, VolumeAndPanAreClampedAndReachTheSamplesGains) {
    show::TSample* s = lane.GetSample(0);
    const auto gainAt = [&](int32_t i) { return s->Envelope().Points(i); };
    const int32_t plain = gainAt(1).Level;
    ASSERT_GT(plain, 0);
    lane.SetVolume(8192);
    EXPECT_EQ(gainAt(1).LeftGain, plain / 2);
    lane.SetVolume(40000);
    EXPECT_EQ(lane.Volume(), LaneVolumeMax);
    lane.SetVolume(-3);
    EXPECT_EQ(lane.Volume(), 0);
    EXPECT_EQ(gainAt(1).LeftGain, 0);

    lane.SetVolume(LaneVolumeUnity);
    lane.SetPanning(-40000);
    EXPECT_EQ(lane.Panning(), -LanePanLimit);
    EXPECT_EQ(gainAt(1).LeftGain, plain);
    EXPECT_EQ(gainAt(1).RightGain, 0) << "a pan to the left silences the right side";
    lane.SetPanning(40000);
    EXPECT_EQ(lane.Panning(), LanePanLimit);
}

// Member pointers let volume and pan share one loop. The "same" steps depend on running right
// after the step that set that value, so their order matters.
TEST_F(AudioLaneTest, AChangedVolumeOrPanRedrawsTheShownRange) {
    // The waveforms are drawn at the samples' gains: a change that leaves
    // the old picture up shows the old gain.
    const std::pair<int32_t, int32_t> shown{lane.DispMin(), lane.DispMax()};
    struct Step {
        const char* what;
        void (TAudioPanelModel::*set)(int32_t);
        int32_t value;
        bool redraws;
    };
    for (const Step& step : {Step{"volume", &TAudioPanelModel::SetVolume, 8192, true},
                             Step{"same volume", &TAudioPanelModel::SetVolume, 8192, false},
                             Step{"pan", &TAudioPanelModel::SetPanning, -2000, true},
                             Step{"same pan", &TAudioPanelModel::SetPanning, -2000, false}}) {
        recorder.clear();
        (lane.*step.set)(step.value);
        if (step.redraws) {
            ASSERT_EQ(recorder.spans.size(), 1u) << step.what;
            EXPECT_EQ(recorder.spans.back(), shown) << step.what;
        } else {
            EXPECT_TRUE(recorder.spans.empty()) << step.what;
        }
    }
}

// Only a real change redraws. A sample mute redraws that sample's span, an index past the end
// reads as not muted, and the track number follows the lane's Tag.
TEST_F(AudioLaneTest, MuteFlagsRedrawAndReachTheMixer) {
    lane.SetMuted(true);
    EXPECT_TRUE(lane.Muted());
    EXPECT_EQ(recorder.spans.size(), 1u);
    lane.SetMuted(true);
    EXPECT_EQ(recorder.spans.size(), 1u) << "no change, no redraw";
    lane.SetSampleMuted(1, true);
    EXPECT_TRUE(lane.GetSample(1)->Muted());
    EXPECT_EQ(recorder.spans.back(), (std::pair<int32_t, int32_t>{3000, 4000}));
    EXPECT_FALSE(lane.GetSampleMuted(7));
    EXPECT_EQ(lane.TrackNumber(), 2);
}

// The lane volume is set first so the edit-mode envelope can be seen to ignore it: there the left
// gain equals the level, and the first point is no longer silent.
TEST_F(AudioLaneTest, EditModeRebuildsTheEnvelopesWithPlainGains) {
    lane.SetVolume(8192);
    show::TSample* s = lane.GetSample(0);
    EXPECT_EQ(s->Envelope().Points(0).Level, 0) << "outside edit mode the fade-in starts silent";
    lane.SetEditMode(true);
    ASSERT_TRUE(lane.EditMode());
    const engine::TMMFadePoint& first = s->Envelope().Points(0);
    EXPECT_EQ(first.LeftGain, first.Level) << "no lane volume in edit mode";
    EXPECT_GT(first.Level, 0);
}

// While the mixer holds the lane, adding and deleting abort in debug builds with the given
// message. A release build refuses them instead and leaves the list unchanged.
TEST_F(AudioLaneTest, TheMixersHoldKeepsTheListAsItIs) {
    lane.HoldForMixer();
    show::TSample t;
    placeSample(t, 6000, 500);
    EXPECT_DEBUG_DEATH(lane.AddSample(t), "mixer holds the lane");
    EXPECT_DEBUG_DEATH(lane.DeleteElement(0), "mixer holds the lane");
#ifdef NDEBUG
    EXPECT_EQ(starts(), (std::vector<int32_t>{1000, 3000})) << "a release build refuses";
#endif
    lane.ReleaseFromMixer();
    EXPECT_FALSE(lane.HeldByMixer());
    EXPECT_TRUE(lane.AddSample(t));
}

// 2147483000 + 1000 would overflow int32; the end saturates at 2147483647, so the sample still
// covers 2147483600 and can be selected. A second sample at 2147483500 overlaps it and is refused.
TEST_F(AudioLaneTest, SamplesNearTheEndOfTheTimeLineStillPlaceAndSelect) {
    show::TSample t;
    placeSample(t, 2147483000, 1000); // its end saturates at the largest time
    EXPECT_TRUE(lane.AddSample(t));
    EXPECT_EQ(lane.CoveringIndex(2147483600), 2);
    lane.SelectTimeRange(2147483000, 2147483647);
    EXPECT_TRUE(lane.GetSelected(2));
    placeSample(t, 2147483500, 100);
    EXPECT_FALSE(lane.AddSample(t));
}

// The mixer reads the lane from its own thread while the main thread mutes
// and changes volumes (ThreadSanitizer runs this test).
TEST_F(AudioLaneTest, TheMixersThreadReadsFlagsWhileTheMainThreadChangesThem) {
    // The hold is taken before the thread starts, so the sample list stays fixed while only flags,
    // volume and pan change.
    lane.HoldForMixer();
    std::atomic<bool> stop{false};
    std::atomic<int32_t> reads{0};
    std::thread mixer([&] {
        while (!stop.load()) {
            int32_t sum = 0;
            if (!lane.Muted())
                for (int32_t i = 0; i < lane.GetCount(); ++i)
                    if (const show::TSample* s = lane.GetSample(i); s && !s->Muted())
                        sum += s->Start() + lane.Volume() + lane.Panning() + lane.EditMode();
            // reads only keeps the loop's sums observable; the test asserts nothing about it.
            reads.fetch_add(sum > 0 ? 1 : 0);
        }
    });
    for (int32_t i = 0; i < 200; ++i) {
        lane.SetMuted(i % 2 == 0);
        lane.SetSampleMuted(i % 2, i % 3 == 0);
        lane.SetVolume(8192 + i);
        lane.SetPanning(i - 100);
    }
    stop.store(true);
    mixer.join();
    lane.ReleaseFromMixer();
    // The last pass, i = 199, sets the volume to 8192 + 199.
    EXPECT_EQ(lane.Volume(), 8192 + 199);
}

} // namespace
} // namespace arranger
