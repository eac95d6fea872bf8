// Aux cues and the aux list: the relays and dimmer levels the show gives at
// any time, the builder's per-channel arrays, and the snapshot copy that the
// players read.
#include "show/aux_list.h"
#include "show/show_snapshot.h"

#include <gtest/gtest.h>

#include <climits>
#include <deque>
#include <random>
#include <stdexcept>

namespace show {
namespace {

/// Owns the cues of a test and the list over them, built as the arranger
/// builds it.
class AuxShow {
public:
    TAuxCue& add(int32_t Time) {
        TAuxCue& cue = m_cues.emplace_back();
        cue.Time = Time;
        return cue;
    }
    TAuxCue& relays(int32_t Time, bool On, int32_t Mask) {
        TAuxCue& cue = add(Time);
        cue.RelayOn = On;
        cue.RelayMask = Mask;
        return cue;
    }
    TAuxCue& dimmer(int32_t Time, int32_t Mask, int16_t Level, int32_t Rate) {
        TAuxCue& cue = add(Time);
        cue.DimmerMask = Mask;
        cue.Level = Level;
        cue.Rate = Rate;
        return cue;
    }
    /// Gathers, sorts and fills, as after an edit.
    TAuxList& build() {
        m_list.Clear();
        for (TAuxCue& cue : m_cues)
            m_list.Add(&cue);
        m_list.SortByTime();
        m_list.FillChannelArrays();
        return m_list;
    }

private:
    std::deque<TAuxCue> m_cues;
    TAuxList m_list;
};

TEST(AuxList, NoCueBeforeTGivesNoRelaysAndDarkChannels) {
    TAuxList empty;
    EXPECT_EQ(empty.IndexOfTime(100), -1);
    EXPECT_EQ(empty.RelayMaskAt(100), 0);
    EXPECT_EQ(empty.DimmerLevelAt(100, 0), 0);
    EXPECT_EQ(empty.AuxStateAt(100), TAuxState{});

    AuxShow show;
    show.relays(1000, true, 0xF).DimmerMask = 1;
    TAuxList& list = show.build();
    EXPECT_EQ(list.RelayMaskAt(500), 0);
    EXPECT_EQ(list.DimmerLevelAt(500, 0), 0);
}

TEST(AuxList, ACueActsOnlyAfterItsTime) {
    AuxShow show;
    show.relays(1000, true, 0x3);
    show.dimmer(1000, 0x1, 700, 0);
    TAuxList& list = show.build();
    EXPECT_EQ(list.IndexOfTime(1000), 0);
    EXPECT_EQ(list.RelayMaskAt(1000), 0);
    EXPECT_EQ(list.DimmerLevelAt(1000, 0), 0);
    EXPECT_EQ(list.IndexOfTime(1001), 2);
    EXPECT_EQ(list.RelayMaskAt(1001), 0x3);
    EXPECT_EQ(list.DimmerLevelAt(1001, 0), 700);
}

TEST(AuxList, LaterRelayCommandsSwitchOnlyTheirRelays) {
    AuxShow show;
    show.relays(100, true, 0b11);   // relays 0 and 1 on
    show.relays(200, false, 0b10);  // relay 1 off
    show.relays(300, true, 0b1000); // relay 3 on
    TAuxList& list = show.build();
    EXPECT_EQ(list.RelayMaskAt(150), 0b11);
    EXPECT_EQ(list.RelayMaskAt(250), 0b1);
    EXPECT_EQ(list.RelayMaskAt(301), 0b1001);
    // Switching off relays that are off changes nothing; all 32 relays count.
    show.relays(400, false, 0b100);
    show.relays(500, true, INT32_MIN);
    TAuxList& more = show.build();
    EXPECT_EQ(more.RelayMaskAt(450), 0b1001);
    EXPECT_EQ(more.RelayMaskAt(501), int32_t(0x80000009u));
}

struct FadeCase {
    const char* Name;
    int16_t From;    // level of an earlier cue that has reached it
    int16_t To;      // level of the fading cue
    int32_t Rate;    // ms per step
    int32_t Elapsed; // ms after the fading cue
    int32_t Expected;
};

// The fading cue starts at 10000 from the level an earlier cue (at 0, no
// fade) left on channel 4.
TEST(AuxList, DimmerFadesFollowTheStraightLineAtTheirRate) {
    const FadeCase cases[] = {
        {"halfway up", 0, 100, 20, 1000, 50},
        {"end of the fade", 0, 100, 20, 2000, 100},
        {"after the fade", 0, 100, 20, 5000, 100},
        {"first ms", 0, 100, 20, 1, 0},
        {"down a quarter", 100, 0, 10, 250, 75},
        {"truncates up", 0, 3, 2, 5, 2},
        {"truncates down", 3, 0, 2, 1, 2},
        {"rate 0 jumps at once", 0, 800, 0, 1, 800},
        {"same level", 500, 500, 40, 1, 500},
        {"full range at the largest rate", 0, 1000, 65535, 32767500, 500},
        // Only the low 16 bits of the rate count, read unsigned.
        {"rate above 16 bits", 0, 100, 0x10014, 1000, 50},
        {"rate beyond int16", 0, 1000, 40000, 20000000, 500},
    };
    for (const FadeCase& c : cases) {
        AuxShow show;
        show.dimmer(0, 1 << 4, c.From, 0);
        show.dimmer(10000, 1 << 4, c.To, c.Rate);
        TAuxList& list = show.build();
        EXPECT_EQ(list.DimmerLevelAt(10000 + c.Elapsed, 4), c.Expected) << c.Name;
        EXPECT_EQ(list.DimmerLevelAt(10000 + c.Elapsed, 5), 0) << c.Name << ": another channel";
    }
}

// A long fade late in the show runs past the largest 32-bit time: the fade
// length and its end are 64-bit, so the level still follows the line.
TEST(AuxList, ALongFadeLateInTheShowDoesNotWrapAround) {
    AuxShow show;
    show.dimmer(2140000000, 1, 1000, 65535); // 65,535,000 ms from 0 to 1000
    TAuxList& list = show.build();
    // 7,483,647 ms into the fade: 7483647 * 1000 / 65535000 = 114.19...
    EXPECT_EQ(list.DimmerLevelAt(INT32_MAX, 0), 114);
    EXPECT_EQ(list.DimmerLevelAt(2140000001, 0), 0);
}

TEST(AuxList, LevelsOutsideTheRangeAreClampedWhereUsed) {
    const struct {
        int16_t Stored;
        int32_t Expected;
    } cases[] = {{5000, 1000}, {1001, 1000},   {1000, 1000},
                 {-1, 0},      {INT16_MIN, 0}, {INT16_MAX, 1000}};
    for (const auto& c : cases) {
        AuxShow show;
        show.dimmer(0, 1, c.Stored, 0);
        EXPECT_EQ(show.build().DimmerLevelAt(1, 0), c.Expected) << c.Stored;
    }
    // A fade towards a level beyond 1000 ends at 1000 after 1000 steps.
    AuxShow fade;
    fade.dimmer(0, 1, 30000, 2);
    TAuxList& list = fade.build();
    EXPECT_EQ(list.DimmerLevelAt(1000, 0), 500);
    EXPECT_EQ(list.DimmerLevelAt(2000, 0), 1000);
}

TEST(AuxList, AChannelOutsideTheSixteenIsDark) {
    AuxShow show;
    show.dimmer(0, 0xFFFF, 600, 0);
    TAuxList& list = show.build();
    EXPECT_EQ(list.DimmerLevelAt(10, 15), 600);
    EXPECT_EQ(list.DimmerLevelAt(10, 16), 0);
    EXPECT_EQ(list.DimmerLevelAt(10, -1), 0);
}

TEST(AuxList, TheBuilderStartsEachCueFromThePreviousCuesLevel) {
    AuxShow show;
    TAuxCue& first = show.dimmer(0, 0b011, 100, 20);   // channels 0 and 1 up to 100 over 2 s
    TAuxCue& second = show.dimmer(1000, 0b001, 0, 10); // channel 0 back down from halfway
    show.build();

    for (int32_t ch = 0; ch < AuxChannelCount; ++ch)
        EXPECT_EQ(first.GetStartLevel(ch), 0) << ch;
    EXPECT_EQ(first.GetLevel(0), 100);
    EXPECT_EQ(first.GetFadeRate(1), 20);
    EXPECT_EQ(first.GetLevel(2), 0);
    EXPECT_EQ(first.GetFadeRate(2), 0);

    EXPECT_EQ(second.GetStartLevel(0), 50);
    EXPECT_EQ(second.GetLevel(0), 0);
    EXPECT_EQ(second.GetFadeRate(0), 10);
    // Channel 1 is not the second cue's: it keeps fading as before.
    EXPECT_EQ(second.GetStartLevel(1), 50);
    EXPECT_EQ(second.GetLevel(1), 100);
    EXPECT_EQ(second.GetFadeRate(1), 20);

    TAuxList& list = show.build();
    EXPECT_EQ(list.DimmerLevelAt(1250, 0), 25);
    EXPECT_EQ(list.DimmerLevelAt(1500, 0), 0);
    EXPECT_EQ(list.DimmerLevelAt(1500, 1), 75);
    EXPECT_EQ(list.DimmerLevelAt(2001, 1), 100);
}

TEST(AuxList, CuesAtTheSameTimeActInListOrder) {
    AuxShow show;
    show.relays(100, true, 0b1);
    show.relays(100, false, 0b1);
    show.dimmer(100, 1, 400, 0);
    show.dimmer(100, 1, 900, 5); // starts from 400, the level the cue before it jumps to
    TAuxList& list = show.build();
    EXPECT_EQ(list.RelayMaskAt(101), 0);
    EXPECT_EQ(list.GetCue(3)->GetStartLevel(0), 400);
    EXPECT_EQ(list.DimmerLevelAt(101 + 1249, 0), 650);
}

TEST(AuxList, SortByTimeUsesTheShowProgramsShellSort) {
    AuxShow show;
    const int32_t times[] = {100, 300, 300, 100, 200, 300, 200, 300, 300, 100};
    for (int32_t i = 0; i < int32_t(std::size(times)); ++i)
        show.add(times[i]).Group = int16_t(i);
    TAuxList& list = show.build();
    // Gaps 4 and 1: equal times come out in the order the sort gives, not
    // in their original order, and that order decides which cue is the
    // previous one.
    const int16_t expected[] = {0, 9, 3, 6, 4, 1, 2, 7, 8, 5};
    ASSERT_EQ(list.Count(), 10);
    for (int32_t i = 0; i < list.Count(); ++i)
        EXPECT_EQ(list.GetCue(i)->Group, expected[i]) << i;
    EXPECT_THROW(list.GetCue(10), std::out_of_range);
    EXPECT_THROW(list.GetCue(-1), std::out_of_range);
}

// The players' copy answers exactly as the list over many generated shows,
// and keeps answering so after the lanes' cues change.
TEST(AuxListSnapshot, AnswersAsTheListItWasMadeFrom) {
    std::mt19937 random(2024);
    for (int round = 0; round < 20; ++round) {
        AuxShow show;
        const int count = std::uniform_int_distribution<int>(0, 40)(random);
        for (int i = 0; i < count; ++i) {
            TAuxCue& cue =
                show.add(std::uniform_int_distribution<int32_t>(0, 60000)(random) / 100 * 100);
            cue.RelayOn = random() % 2 == 0;
            cue.RelayMask = int32_t(random() & 0xFFFF);
            cue.DimmerMask = int32_t(random() & 0xFFFF);
            cue.Level = int16_t(std::uniform_int_distribution<int>(-50, 1100)(random));
            cue.Rate = std::uniform_int_distribution<int32_t>(0, 30)(random);
        }
        TAuxList& list = show.build();
        const TAuxListSnapshot copy(list);
        for (int32_t t = -100; t <= 100000; t += 37) {
            const TAuxState state = list.AuxStateAt(t);
            ASSERT_EQ(copy.AuxStateAt(t), state) << "round " << round << " t " << t;
            ASSERT_EQ(copy.RelayMaskAt(t), state.RelayMask);
            ASSERT_EQ(copy.DimmerLevelAt(t, 7), state.Levels[7]);
            for (int32_t level : state.Levels) {
                ASSERT_GE(level, 0);
                ASSERT_LE(level, MaxAuxLevel);
            }
        }
        if (list.Count() > 0) {
            const TAuxState before = copy.AuxStateAt(100000);
            list.GetCue(list.Count() - 1)->Levels.fill(0);
            list.GetCue(list.Count() - 1)->RelayMask = 0;
            EXPECT_EQ(copy.AuxStateAt(100000), before);
        }
    }
    EXPECT_EQ(TAuxListSnapshot().AuxStateAt(5), TAuxState{});
}

// The players read the aux channels from the same published show as the
// projectors: an edit after publishing changes nothing they see until the
// next publish.
TEST(AuxListSnapshot, ThePublishedShowCarriesTheAuxListOfItsBuild) {
    AuxShow show;
    show.relays(100, true, 0b101);
    TAuxCue& fade = show.dimmer(200, 0b10, 800, 1);
    TAuxList& list = show.build();
    const std::array<const TCueList*, ProjectorCount> noLists{};
    const auto snapshot = MakeShowSnapshot(noLists, list, ResetCurveTable());

    fade.Level = 0;
    show.build();
    EXPECT_EQ(snapshot->Aux.RelayMaskAt(101), 0b101);
    EXPECT_EQ(snapshot->Aux.DimmerLevelAt(600, 1), 400);
    EXPECT_EQ(list.DimmerLevelAt(600, 1), 0);
    EXPECT_EQ(MakeShowSnapshot(noLists, ResetCurveTable())->Aux.Count(), 0);
}

class TestLane : public TAuxLane {
public:
    int32_t MsPerColumn = 20;
    int32_t XToTime(int32_t X) const override { return 1000 + X * MsPerColumn; }
};

TEST(AuxCue, StartsWithTheDefaultsAndResetsToThem) {
    TAuxCue cue;
    EXPECT_EQ(cue.Time, 0);
    EXPECT_TRUE(cue.Active);
    EXPECT_TRUE(cue.RelayOn);
    EXPECT_FALSE(cue.Selected);
    EXPECT_FALSE(cue.Freezed);
    EXPECT_EQ(cue.Lane, nullptr);
    TestLane lane;
    cue.Lane = &lane;
    cue.Title = "Lights";
    cue.Level = 300;
    cue.RelayOn = false;
    cue.SetLevel(3, 9);
    cue.Reset();
    EXPECT_EQ(cue.Lane, nullptr);
    EXPECT_EQ(cue.Title, "");
    EXPECT_EQ(cue.Level, 0);
    EXPECT_TRUE(cue.RelayOn);
    EXPECT_EQ(cue.GetLevel(3), 0);
}

TEST(AuxCue, AssignCopiesTheEditedFieldsButNotTheLaneOrChannels) {
    TestLane lane;
    TAuxCue source;
    source.Lane = &lane;
    source.Time = 4200;
    source.Title = "Curtain";
    source.Active = false;
    source.Selected = true;
    source.Freezed = true;
    source.Group = 7;
    source.RelayOn = false;
    source.RelayMask = 0x21;
    source.DimmerMask = 0x300;
    source.Level = 650;
    source.Rate = 12;
    source.SetStartLevel(0, 11);
    source.SetLevel(0, 22);
    source.SetFadeRate(0, 33);

    TAuxCue target;
    target.Assign(&source);
    EXPECT_EQ(target.Time, 4200);
    EXPECT_EQ(target.Title, "Curtain");
    EXPECT_FALSE(target.Active);
    EXPECT_TRUE(target.Selected);
    EXPECT_TRUE(target.Freezed);
    EXPECT_EQ(target.Group, 7);
    EXPECT_FALSE(target.RelayOn);
    EXPECT_EQ(target.RelayMask, 0x21);
    EXPECT_EQ(target.DimmerMask, 0x300);
    EXPECT_EQ(target.Level, 650);
    EXPECT_EQ(target.Rate, 12);
    EXPECT_EQ(target.Lane, nullptr);
    EXPECT_EQ(target.GetStartLevel(0), 0);
    EXPECT_EQ(target.GetLevel(0), 0);
    EXPECT_EQ(target.GetFadeRate(0), 0);

    // Anything but an aux cue is ignored.
    engine::TPersistent other;
    target.Assign(&other);
    target.Assign(nullptr);
    EXPECT_EQ(target.Title, "Curtain");
}

TEST(AuxCue, TimesNeverTurnNegative) {
    TAuxCue cue;
    cue.StoreTime(300);
    EXPECT_EQ(cue.Time, 300);
    cue.StoreTime(-5);
    EXPECT_EQ(cue.Time, 300);
    cue.MoveBy(-301);
    EXPECT_EQ(cue.Time, 300);
    cue.MoveBy(-300);
    EXPECT_EQ(cue.Time, 0);
    cue.MoveBy(INT32_MAX);
    EXPECT_EQ(cue.Time, INT32_MAX);
    cue.MoveBy(1); // past 32 bits: kept
    EXPECT_EQ(cue.Time, INT32_MAX);
    cue.SetTime(17);
    EXPECT_EQ(cue.Time, 17);
}

TEST(AuxCue, TheBoxCoversFiftyColumnsOfItsLane) {
    TAuxCue cue;
    cue.Time = 5000;
    EXPECT_EQ(cue.GetEndTime(), 5050);
    TestLane lane;
    cue.Lane = &lane;
    EXPECT_EQ(cue.GetEndTime(), 6000);
    lane.MsPerColumn = 1000000;
    cue.Time = INT32_MAX - 10;
    EXPECT_EQ(cue.GetEndTime(), INT32_MAX);
}

TEST(AuxCue, ChannelAccessOutsideTheSixteenIsRefused) {
    TAuxCue cue;
    cue.SetFadeRate(15, -1);
    EXPECT_EQ(cue.GetFadeRate(15), -1);
    EXPECT_THROW(cue.GetLevel(16), std::out_of_range);
    EXPECT_THROW(cue.SetStartLevel(-1, 0), std::out_of_range);
}

} // namespace
} // namespace show
