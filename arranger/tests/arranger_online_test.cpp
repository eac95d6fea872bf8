// The arranger drives a controller: with the controller link online to the
// simulated controller on a pseudo-terminal, moving the locator leaves the
// controller's projector positions, lamp steps and snap shutters as the
// show has them there.

#include "arranger/arranger_model.h"
#include "arranger/hardware_link.h"
#include "arranger/tests/lane_fixtures.h"
#include "control/testing/controller_on_line.h"

namespace {

using namespace arranger;

class ArrangerHardwareOnLine : public control::testing::ControllerOnLine {
protected:
    void SetUp() override {
        ControllerOnLine::SetUp();
        show::Settings = show::TSettings();
        model = std::make_unique<TArrangerModel>(parts.Parts(), main, link, store);
        model->ArrangerPanelResize(1000, 500);
    }
    void TearDown() override {
        ControllerOnLine::TearDown();
        model.reset();
    }

    /// A cue on slide lane Lane showing a slide in Tray at Slot.
    void cue(int32_t Lane, int32_t Tray, int32_t Slot, int32_t Start, int32_t FadeInEnd,
             int32_t FadeOutStart, int32_t End, int16_t Brightness, bool SnapIn = false,
             bool SnapOut = false) {
        show::TCue c = lanetest::cueAt(Start, FadeInEnd, FadeOutStart, End);
        auto dia = std::make_shared<show::TDia>(uint32_t(dias.size() + 1));
        dia->Tray = Tray;
        dia->Slot = Slot;
        dias.push_back(dia);
        c.Dia = dia;
        c.Brightness = Brightness;
        c.SetSnapIn(SnapIn);
        c.SetSnapOut(SnapOut);
        ASSERT_TRUE(model->SlideLane(Lane).AddCue(c));
    }

    TWindowlessParts parts;
    TMainWindowStub main;
    THardwareLink link{hw};
    show::TShowSnapshotStore store;
    std::unique_ptr<TArrangerModel> model;
    std::vector<show::TDiaRef> dias;
};

TEST_F(ArrangerHardwareOnLine, LocatingLeavesTheControllerInTheShowsState) {
    // Projector 0 steps through a tray and into its second section; 1 fades
    // and snaps out into a gap that projector 1's next cue snaps in from; 5
    // lives on lane 9 (the slide's tray decides); 15 stays dark.
    cue(0, 0, 3, 1000, 2000, 6000, 7000, 1000);
    cue(0, 0, 4, 9000, 9500, 11000, 12000, 450);
    cue(0, 0, 90, 16000, 16500, 18000, 19000, 1000);
    cue(1, 1, 10, 500, 1500, 7000, 8000, 730, false, true);
    cue(1, 1, 11, 13000, 14000, 17000, 18000, 880, true, false);
    cue(9, 5, 200, 3000, 3000, 20000, 20000, 100);
    model->BuildAllCueLists();

    hw.SetOnline(true);
    ASSERT_TRUE(hw.Online()) << (messages.texts.empty() ? "" : messages.texts[0]);

    for (const int32_t t : {0, 1500, 4000, 7500, 9800, 12500, 17000, 25000}) {
        model->LocateTo(t);
        std::array<int, 16> positions{};
        std::array<int, 16> steps{};
        uint16_t snaps = 0;
        for (int32_t n = 0; n < show::ProjectorCount; ++n) {
            const show::TProjectorState s =
                model->ProjectorCueLists()[std::size_t(n)].ProjectorStateAt(t);
            positions[std::size_t(n)] = s.Slot % show::TraySectionSize;
            steps[std::size_t(n)] = (s.Brightness + 99) / 100;
            snaps = uint16_t(snaps | (s.Snap ? 1u << n : 0u));
        }
        EXPECT_TRUE(sim.waitForState(
            [&](const control::testing::SimulatedControllerState& s) {
                return s.positions == positions && s.levelSteps == steps && s.snapMask == snaps;
            },
            5000))
            << "at " << t;
        EXPECT_EQ(hw.GetClock(), t);
    }
    EXPECT_EQ(sim.state().rejectedCommands, 0);
    EXPECT_TRUE(messages.texts.empty());
}

} // namespace
