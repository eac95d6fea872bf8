// Automatic tray assignment: which light-table slides go where, what stays,
// what is counted, the slots a tray cannot use, the conflicts of slides
// shown at the same time, and the cue lists rebuilt at the end.
#include "arranger/tray_assignment.h"

#include "arranger/tests/cue_list_builder.h"
#include "arranger/tests/lane_fixtures.h"

#include <gtest/gtest.h>

namespace arranger {
namespace {

using lanetest::cueAt;

class TrayAssignmentTest : public ::testing::Test {
protected:
    TrayAssignmentTest() {
        settings.DefProjector.fill(false);
        settings.DefProjector[0] = settings.DefProjector[1] = true;
    }

    /// A slide on the light table at Place.
    show::TDiaRef lightTableSlide(int32_t Place, int32_t Screen = 0) {
        auto dia = std::make_shared<show::TDia>(0x1000 + uint32_t(Place));
        dia->Screen = Screen;
        dias.SetDia(show::LightTableTray, Place, dia);
        return dia;
    }
    show::TDiaRef traySlide(int32_t Tray, int32_t Slot) {
        auto dia = std::make_shared<show::TDia>(0x2000 + uint32_t(Tray * 251 + Slot));
        dias.SetDia(Tray, Slot, dia);
        return dia;
    }
    /// A cue from Start to End on lane Lane showing Dia.
    void cue(int32_t Lane, int32_t Start, int32_t End, const show::TDiaRef& Dia) {
        show::TCue c = cueAt(Start, Start + 500, End - 500, End);
        c.Dia = Dia;
        ASSERT_TRUE(lanes[Lane].AddCue(c));
    }
    int32_t assign() {
        builder = std::make_unique<testing::TCueListBuilder>(settings);
        TTrayAssignment assignment({lanes.Lanes, &builder->Lists,
                                    [this] { builder->Build(lanes.Lanes); },
                                    [this](bool busy) { busyCalls.push_back(busy); }},
                                   dias, settings);
        return assignment.AssignSlidesToTrays();
    }
    static std::pair<int32_t, int32_t> placeOf(const show::TDiaRef& Dia) {
        return {Dia->Tray, Dia->Slot};
    }

    show::TSettings settings;
    show::TDias dias;
    testing::TSlideLanes lanes;
    std::unique_ptr<testing::TCueListBuilder> builder;
    std::vector<bool> busyCalls;
};

TEST_F(TrayAssignmentTest, WithoutLightTableSlidesInUseNothingMoves) {
    const show::TDiaRef inTray = traySlide(0, 5);
    const show::TDiaRef unused = lightTableSlide(3);
    cue(0, 10000, 15000, inTray);
    EXPECT_EQ(assign(), 0);
    EXPECT_EQ(placeOf(inTray), std::make_pair(0, 5));
    EXPECT_EQ(placeOf(unused), std::make_pair(-1, 3));
    EXPECT_EQ(busyCalls, (std::vector<bool>{true, false}));
}

TEST_F(TrayAssignmentTest, TiesGoToTheLowerProjectorAndSlotAndThePlaceIsEmptied) {
    const show::TDiaRef dia = lightTableSlide(7);
    cue(4, 20000, 25000, dia);
    EXPECT_EQ(assign(), 0);
    // Slots 1 and 80 are one step from slot 0 on a circular tray; both
    // projectors are empty.
    EXPECT_EQ(placeOf(dia), std::make_pair(0, 1));
    EXPECT_EQ(dias.GetDia(0, 1), dia);
    EXPECT_EQ(dias.GetDia(show::LightTableTray, 7), nullptr);
}

TEST_F(TrayAssignmentTest, SectionStartsAreNeverChosen) {
    settings.DefProjector[1] = false;
    // Everything of tray 0 is taken but the section starts and slot 200.
    for (int32_t slot = 0; slot < show::TDias::TraySlots; ++slot)
        if (slot % 81 != 0 && slot != 200)
            traySlide(0, slot);
    const show::TDiaRef dia = lightTableSlide(0);
    cue(0, 60000, 65000, dia);
    EXPECT_EQ(assign(), 0);
    EXPECT_EQ(placeOf(dia), std::make_pair(0, 200));
}

TEST_F(TrayAssignmentTest, ASmallTrayTakesNoSlideBeyondItsSize) {
    settings.DefProjector[1] = false;
    // Slots 1..50 are taken. On a circular tray of 50 the transports to the
    // positions beyond 50 come out as nothing or less and look best; the
    // tray has no such slots. A tray of 80 reaches slot 80 in one step
    // backwards.
    struct Case {
        int32_t diaMax, slot;
    };
    for (const Case& c : {Case{50, 82}, Case{80, 80}}) {
        SCOPED_TRACE(c.diaMax);
        dias.Clear();
        lanes[0].Clear();
        settings.ProjectorSettings[0].DiaMax = c.diaMax;
        for (int32_t slot = 1; slot <= 50; ++slot)
            traySlide(0, slot);
        const show::TDiaRef dia = lightTableSlide(0);
        cue(0, 60000, 65000, dia);
        EXPECT_EQ(assign(), 0);
        EXPECT_EQ(placeOf(dia), std::make_pair(0, c.slot));
    }
}

TEST_F(TrayAssignmentTest, SlidesWithoutAProjectorStayAndCountOnceFixedOnesDoNotCount) {
    const show::TDiaRef otherScreen = lightTableSlide(0, 3);
    const show::TDiaRef fixed = lightTableSlide(1);
    fixed->Fixed = true;
    cue(0, 1000, 5000, otherScreen);
    cue(0, 8000, 12000, otherScreen);
    cue(1, 1000, 5000, fixed);
    EXPECT_EQ(assign(), 1);
    EXPECT_EQ(placeOf(otherScreen), std::make_pair(-1, 0));
    EXPECT_EQ(placeOf(fixed), std::make_pair(-1, 1));
}

TEST_F(TrayAssignmentTest, ASlideShownBesideAPlacedSlideAvoidsItsProjector) {
    settings.DefProjector.fill(false);
    settings.DefProjector[2] = true;
    const show::TDiaRef shared = lightTableSlide(0);
    const show::TDiaRef beside = lightTableSlide(1);
    cue(0, 0, 5000, shared);
    cue(0, 20000, 25000, shared);
    cue(1, 3000, 8000, beside);
    EXPECT_EQ(assign(), 1);
    EXPECT_EQ(shared->Tray, 2);
    EXPECT_EQ(placeOf(beside), std::make_pair(-1, 1));
    EXPECT_EQ(beside->ExcludeMask, 1u << 2);
}

TEST_F(TrayAssignmentTest, SimultaneousCuesSpreadOverProjectorsAndEndTimed) {
    const show::TDiaRef a = lightTableSlide(0);
    const show::TDiaRef b = lightTableSlide(1);
    cue(0, 30000, 40000, a);
    cue(1, 30000, 40000, b);
    EXPECT_EQ(assign(), 0);
    EXPECT_EQ(placeOf(a), std::make_pair(0, 1));
    EXPECT_EQ(placeOf(b), std::make_pair(1, 1)) << "projector 0 is busy with a";
    EXPECT_EQ(builder->Builds, 2) << "rebuilt before and after";
    ASSERT_EQ(builder->Lists[1].Count(), 1);
    const show::TCue& placed = *builder->Lists[1].GetCue(0);
    EXPECT_EQ(placed.ReadyTime, placed.TransportStart + builder->Lists[1].TransportTime(0, 1))
        << "the placed cue has its timing";
}

TEST_F(TrayAssignmentTest, MarginsFollowTheNeighbouringCuesOfTheProjector) {
    const show::TDiaRef before = traySlide(0, 10);
    const show::TDiaRef after = traySlide(0, 20);
    cue(0, 10000, 20000, before);
    cue(0, 50000, 60000, after);
    builder = std::make_unique<testing::TCueListBuilder>(settings);
    TTrayAssignment assignment(
        {lanes.Lanes, &builder->Lists, [this] { builder->Build(lanes.Lanes); }, {}}, dias,
        settings);
    assignment.CollectLightTableCues();
    const show::TCue c = cueAt(30000, 30500, 34500, 35000);
    const show::TCueList& list = builder->Lists[0];
    // Between two cues: the smaller of the gaps less the transports.
    EXPECT_EQ(assignment.TrayMarginAt(c, 0, 15),
              std::min<int64_t>(30000 - 20000 - list.TransportTime(10, 15),
                                50000 - 35000 - list.TransportTime(15, 20)));
    // After the last cue: the time line's end counts.
    const show::TCue late = cueAt(1790000, 1790500, 1794500, 1795000);
    EXPECT_EQ(assignment.TrayMarginAt(late, 0, 15), 1800000 - 1795000);
    // An empty projector: from slot 0 at the show's start.
    EXPECT_EQ(assignment.TrayMarginAt(c, 5, 3), 30000 - builder->Lists[5].TransportTime(0, 3));
    EXPECT_FALSE(assignment.SlotUsable(0, 162));
    EXPECT_TRUE(assignment.SlotUsable(0, 250));
}

} // namespace
} // namespace arranger
