// The project commands' rules without windows: the standard project built
// on the arranger's first slide lane (the trays' last slot is 250, so a
// show of more slides than 250 per projector is cut and the rest reported),
// and the version-4 and block dialogs' filters and titles.

#include "mainwin/project_commands.h"

#include "control/testing/windowless_show_document.h"
#include "show/cue.h"
#include "show/dias.h"
#include "show/language_texts.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace {

using namespace mainwin;
namespace fs = std::filesystem;

// Slides and Projectors go into the project; Made is how many slides the lane should end up with.
struct StandardCase {
    int32_t Slides;
    int32_t Projectors;
    int32_t Made;
};

class StandardProject : public ::testing::TestWithParam<StandardCase> {};

TEST_P(StandardProject, PutsEachSlideInItsTrayAndDissolvesTheCuesIntoEachOther) {
    const StandardCase Case = GetParam();
    control::testing::TWindowlessShowDocument Doc;
    TStandardProject Project;
    Project.StartTime = 10000;
    Project.StandTime = 5000;
    Project.DissolveTime = 2000;
    Project.Slides = Case.Slides;
    Project.Projectors = Case.Projectors;
    const int32_t S = Project.StartTime, T = Project.StandTime, D = Project.DissolveTime;

    // The result is the number of slides left out; for {800, 2, 500}, two trays of 250 slots hold
    // 500 slides and 300 are left out, and for {751, 3, 750} one is left out.
    EXPECT_EQ(BuildStandardProject(Doc.Arranger, Doc.SlideStore, Project), Case.Slides - Case.Made);

    const arranger::TDiaPanelModel& Lane = Doc.Arranger.SlideLane(0);
    ASSERT_EQ(Lane.GetCount(), Case.Made);
    EXPECT_EQ(Doc.ElementCount(), Case.Made) << "everything is on the first slide lane";
    for (int32_t i = 0; i < Case.Made; ++i) {
        const show::TCue& Cue = *Lane.GetCue(i);
        SCOPED_TRACE(i);
        ASSERT_TRUE(Cue.Dia);
        // Slides go round the trays and fill slots from 1; with 3 projectors, slide 4 lands in
        // tray 1, slot 2.
        EXPECT_EQ(Cue.Dia->Tray, i % Case.Projectors);
        EXPECT_EQ(Cue.Dia->Slot, i / Case.Projectors + 1);
        EXPECT_EQ(Doc.SlideStore.GetDia(Cue.Dia->Tray, Cue.Dia->Slot), Cue.Dia);
        char Title[16];
        // The title is the tray letter and the slot padded to two places: tray 1, slot 2 gives "B-
        // 2".
        std::snprintf(Title, sizeof Title, "%c-%2d", char('A' + Cue.Dia->Tray), Cue.Dia->Slot);
        EXPECT_EQ(Cue.Dia->Title, Title);
        // Each stands at the same place of its T + D period.
        EXPECT_EQ(Cue.FadeInEnd, S + D + 1 + i * (T + D));
        EXPECT_EQ(Cue.FadeOutStart, S + D + T + i * (T + D));
        if (i == 0) {
            // The first cue starts at 10001, so its fade-in lasts D like every dissolve after it.
            EXPECT_EQ(Cue.Start, S + 1);
            EXPECT_FALSE(Cue.Connect);
        } else {
            // Joined to its predecessor by a dissolve.
            const show::TCue& Before = *Lane.GetCue(i - 1);
            EXPECT_TRUE(Cue.Connect);
            // Cue 1 starts at 17000, when cue 0 begins to fade out, and cue 0 ends at 19001, when
            // cue 1 is fully in.
            EXPECT_EQ(Cue.Start, Before.FadeOutStart);
            EXPECT_EQ(Before.End, Cue.FadeInEnd);
        }
    }
    // For Made = 3 the last cue ends at 17000 + 2 * 7000 + 2000 = 33000.
    EXPECT_EQ(Lane.GetCue(Case.Made - 1)->End, S + D + T + (Case.Made - 1) * (T + D) + D)
        << "the last cue fades out over D";

    // The lists were rebuilt: every cue plays on its slide's projector.
    int32_t Listed = 0;
    // The cues of all 16 projector lists together must equal the cues on the lane.
    for (int32_t p = 0; p < 16; ++p)
        Listed += Doc.Arranger.ProjectorCueLists()[size_t(p)].Count();
    EXPECT_EQ(Listed, Case.Made);
    // The last projector gets every Projectors-th slide: {3, 2, 3} puts only slide 1 there, and
    // {3, 4, 3} leaves projector 3 empty (3 / 4 = 0).
    EXPECT_EQ(Doc.Arranger.ProjectorCueLists()[size_t(Case.Projectors - 1)].Count(), Case.Made / Case.Projectors);
    EXPECT_LE(Lane.GetCue(Case.Made - 1)->Dia->Slot, LastTraySlot);
    // Slots are numbered from 1, so slot 0 of the first tray is never used.
    EXPECT_TRUE(Doc.SlideStore.IsFree(0, 0)) << "slot 0 stays free";
}

// The cases cover fewer slides than projectors, an exact fit, and two cuts at the 250-slot limit.
INSTANTIATE_TEST_SUITE_P(SlidesAndProjectors, StandardProject,
                         ::testing::Values(StandardCase{3, 2, 3}, StandardCase{3, 4, 3},
                                           StandardCase{800, 4, 800}, StandardCase{800, 2, 500},
                                           StandardCase{751, 3, 750}));

TEST(StandardProjectSlots, SaysHowManySlidesWereLeftOut) {
    EXPECT_EQ(SlidesLeftOutText(300), "300 slides were left out: the trays have no slots above 250.");
}

// A slide already in tray 1, slot 1 becomes the second cue unchanged, title included, and nothing
// counts as left out.
TEST(StandardProjectSlots, KeepsASlideThatIsAlreadyInItsSlot) {
    control::testing::TWindowlessShowDocument Doc;
    auto Kept = std::make_shared<show::TDia>(0x4242u);
    Kept->Title = "mine";
    Doc.SlideStore.SetDia(1, 1, Kept);
    TStandardProject Project;
    Project.Slides = 4;
    EXPECT_EQ(BuildStandardProject(Doc.Arranger, Doc.SlideStore, Project), 0);
    EXPECT_EQ(Doc.Arranger.SlideLane(0).GetCue(1)->Dia, Kept);
    EXPECT_EQ(Kept->Title, "mine");
}

class ProjectDialogs : public ::testing::Test {
protected:
    // Loads the language texts, so LLStr gives the real strings that the dialog texts are compared
    // against.
    void SetUp() override { show::LoadLanguageLibrary(fs::path(KL4STR_LIBRARY_FILE)); }
};

TEST_F(ProjectDialogs, TheVersionFourDialogSaysFourAndKeepsOnlyAVersionFourName) {
    // The extension check ignores case, so ".KL4" keeps its name, while a ".kl5" name becomes an
    // empty path.
    const TFileDialog Dialog = VersionFourOpenDialog("/shows/old.KL4");
    EXPECT_EQ(Dialog.Filter, "Kaleon 4 projects (*.kl4)|*.kl4");
    EXPECT_EQ(Dialog.Title, "Open Kaleon 4 project");
    EXPECT_EQ(Dialog.DefaultExt, "kl4");
    EXPECT_EQ(Dialog.InitialName, fs::path("/shows/old.KL4"));
    EXPECT_EQ(VersionFourOpenDialog("/shows/new.kl5").InitialName, fs::path());
}

TEST_F(ProjectDialogs, BlockAndImportDialogsCarryTheirTexts) {
    // Each filter is the localised description, the pattern in brackets, then "|" and the bare
    // pattern.
    EXPECT_EQ(BlockSaveDialog().Filter, show::LLStr(380) + " (*.kb5)|*.kb5");
    EXPECT_EQ(BlockSaveDialog().Title, show::LLStr(381));
    EXPECT_EQ(BlockOpenDialog().Title, show::LLStr(388));
    EXPECT_EQ(BlockOpenDialog().DefaultExt, "kb5");
    EXPECT_EQ(ImportOpenDialog().Filter, show::LLStr(81) + " (*.klx)|*.klx");
    EXPECT_EQ(ImportOpenDialog().Title, show::LLStr(86));
}

} // namespace
