// The slide commands of the tray window and the light table on the real
// slide store with pictures on disk: drags between the grids, inserting
// and removing with a full tray, deleting selected slides with and without
// their cues, picture import at the end of a tray and over a saved
// picture, packing, and the questions before rearranging the trays.
#include "slides/slide_commands.h"

#include "slides/tests/slide_fixtures.h"
#include "slides/tests/slide_window_host_fake.h"

#include "arranger/arranger_drag_drop.h"
#include "show/av_picture.h"
#include "show/language_texts.h"
#include "show/picture_ids.h"
#include "show/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using namespace slides;
using show::Dias;
using show::LightTableTray;
using show::TDiaRef;
using slides::testing::TFakeSlideHost;
using slides::testing::TSlideEnvironment;

// The fixture works on the shared slide store `Dias` and the global picture ID lists. The
// constructor and destructor empty them and drop saved picture copies, so each test starts and
// ends with no slides and no pending picture changes.
class SlideCommands : public ::testing::Test {
protected:
    // Loaded once for the whole suite, because several expectations compare host messages with
    // `LLStr` texts, which must resolve to the same strings the commands use.
    static void SetUpTestSuite() { ASSERT_TRUE(show::LoadLanguageLibrary(KL4STR_LIBRARY_FILE)); }
    SlideCommands() {
        Dias.Clear();
        show::NewPictureIDs.clear();
        show::DeletedPictureIDs.clear();
        show::DropReplacedPictures();
    }
    ~SlideCommands() override {
        Dias.Clear();
        show::DropReplacedPictures();
    }

    /// A slide with a picture of the colour at the place.
    TDiaRef put(int32_t Tray, int32_t Slot, uint32_t ID, show::TColorTriple Colour = {10, 20, 30}) {
        Env.WritePicture(ID, Colour);
        auto Dia = std::make_shared<show::TDia>(ID);
        Dia->Title = "T" + std::to_string(ID);
        Dias.SetDia(Tray, Slot, Dia);
        return Dia;
    }
    // An empty place reads as ID 0, which is what the tests compare against to check a place is
    // free.
    static uint32_t id(int32_t Tray, int32_t Slot) { return Dias.GetID(Tray, Slot); }
    // Fills the arranger's global drag state, which `DragOver` and `DragDrop` read as the drag's
    // start place and mode. It must be called before each of those calls.
    static void dragFrom(int32_t Tray, int32_t Slot, bool Duplicate) {
        arranger::GridDragTray = Tray;
        arranger::GridDragSlot = Slot;
        arranger::GridDragDuplicate = Duplicate;
    }

    // Declaration order matters here: `Host` is built before the two command objects that take it
    // by reference, and it outlives them when the fixture is destroyed.
    TSlideEnvironment Env;
    TFakeSlideHost Host;
    // The boolean picks the grid each object serves: `Trays` acts for the tray window and `Table`
    // for the light table.
    TSlideCommands Trays{Host, false};
    TSlideCommands Table{Host, true};
};

TEST_F(SlideCommands, GridDragsAcceptAndDropPerSourceAndTarget) {
    put(0, 3, 0x103);
    put(0, 4, 0x104);
    put(LightTableTray, 9, 0x909);

    // One row per drag: where it starts, whether it copies, which grid receives it, the target
    // place and whether `DragOver` should accept it.
    struct Case {
        const char* Name;
        TGridSource Source;
        int32_t FromTray, FromSlot;
        bool Duplicate;
        bool OnLightTable; // the target grid
        int32_t ToTray, ToSlot;
        bool Accepted;
    };
    // Tray 0 holds slides at places 3 and 4, and the light table holds one at 9. All other places
    // are empty, so the empty-start rows start from a free place.
    const Case Cases[] = {
        {"own place", TGridSource::TrayGrid, 0, 3, false, false, 0, 3, false},
        {"tray onto occupied", TGridSource::TrayGrid, 0, 3, false, false, 0, 4, true},
        {"tray onto empty", TGridSource::TrayGrid, 0, 3, false, false, 1, 0, true},
        {"empty start", TGridSource::TrayGrid, 0, 5, false, false, 0, 6, false},
        {"duplicate onto occupied", TGridSource::TrayGrid, 0, 3, true, false, 0, 4, false},
        {"duplicate onto empty", TGridSource::TrayGrid, 0, 3, true, false, 0, 9, true},
        {"light table into tray", TGridSource::LightTableGrid, LightTableTray, 9, false, false, 0, 4, true},
        {"empty light table place", TGridSource::LightTableGrid, LightTableTray, 8, false, false, 0, 4, false},
        {"tray onto light table", TGridSource::TrayGrid, 0, 3, false, true, LightTableTray, 9, true},
        {"light table own place", TGridSource::LightTableGrid, LightTableTray, 9, false, true, LightTableTray, 9, false},
        {"duplicate onto occupied table", TGridSource::LightTableGrid, LightTableTray, 9, true, true, LightTableTray, 9, false},
        {"another control", TGridSource::Other, 0, 3, false, false, 0, 4, false},
    };
    // The drag globals are overwritten for every row, so rows do not depend on each other's order.
    for (const Case& C : Cases) {
        dragFrom(C.FromTray, C.FromSlot, C.Duplicate);
        // The receiving grid decides which command object judges the drop, since each object is
        // tied to one grid.
        const TSlideCommands& Target = C.OnLightTable ? Table : Trays;
        EXPECT_EQ(Target.DragOver(C.Source, C.ToTray, C.ToSlot), C.Accepted) << C.Name;
    }
}

TEST_F(SlideCommands, DropsSwapMoveAndDuplicateSlides) {
    const TDiaRef A = put(0, 3, 0x103);
    const TDiaRef B = put(0, 4, 0x104);
    const TDiaRef L = put(LightTableTray, 9, 0x909);

    dragFrom(0, 3, false);
    // Swapping two tray slides updates each slide's own `Slot` as well as the store. It rebuilds
    // the cue views once and repaints the cues of both swapped IDs.
    Trays.DragDrop(TGridSource::TrayGrid, 0, 4); // swap within the trays
    EXPECT_EQ(Dias.GetDia(0, 4), A);
    EXPECT_EQ(Dias.GetDia(0, 3), B);
    EXPECT_EQ(A->Slot, 4);
    EXPECT_EQ(Host.Rebuilds, 1);
    EXPECT_EQ(Host.RepaintedCues, (std::vector<uint32_t>{0x103, 0x104}));

    dragFrom(LightTableTray, 9, false);
    // Slide A now sits at place 4 after the first swap. Exchanging it with the light table slide
    // changes its `Tray` to `LightTableTray`.
    Trays.DragDrop(TGridSource::LightTableGrid, 0, 4); // swap tray and light table
    EXPECT_EQ(Dias.GetDia(0, 4), L);
    EXPECT_EQ(Dias.GetDia(LightTableTray, 9), A);
    EXPECT_EQ(A->Tray, LightTableTray);

    dragFrom(0, 3, false);
    Table.DragDrop(TGridSource::TrayGrid, LightTableTray, 20); // move onto an empty place
    EXPECT_TRUE(Dias.IsFree(0, 3));
    EXPECT_EQ(Dias.GetDia(LightTableTray, 20), B);
    // Three drops so far each involved a tray slide, giving three rebuilds.
    EXPECT_EQ(Host.Rebuilds, 3);

    // A duplicating drag onto a free light table place creates a new slide with a fresh ID, the
    // same title and its own picture file. The new ID is recorded in `NewPictureIDs`.
    dragFrom(LightTableTray, 20, true);
    Table.DragDrop(TGridSource::LightTableGrid, LightTableTray, 21);
    const TDiaRef Copy = Dias.GetDia(LightTableTray, 21);
    ASSERT_TRUE(Copy);
    EXPECT_NE(Copy->ID, B->ID);
    EXPECT_EQ(Copy->Title, B->Title);
    EXPECT_FALSE(Copy->GetPictureFileName().empty()) << "the picture is copied";
    EXPECT_EQ(show::NewPictureIDs, std::vector<uint32_t>{Copy->ID});
    EXPECT_EQ(Host.Rebuilds, 3) << "the light table's slides are in no cue list";
    // At least one modification is reported for each of the four drops.
    EXPECT_GE(Host.Modified, 4);
}

// Place 250 of tray 2 is filled first, so no slide can be shifted toward the end.
TEST_F(SlideCommands, InsertAndGapInsertNeedTheLastSlotFree) {
    put(2, 250, 0x250);
    put(2, 10, 0x210);
    // The refused `Insert` reports one information message. The refused `GapInsert` that follows
    // adds none, and neither changes the store or marks the project modified.
    Trays.Insert(2, 10);
    ASSERT_EQ(Host.Informations.size(), 1u);
    EXPECT_EQ(Host.Informations[0], show::LLStr(11));
    Trays.GapInsert(2, 10);
    EXPECT_EQ(id(2, 10), 0x210u);
    EXPECT_EQ(id(2, 11), 0u);
    EXPECT_EQ(Host.Modified, 0);

    // Freeing the last place lets both commands shift. `Insert` puts a new slide at 10, titled
    // "C-10" here, and moves 0x210 to 11.
    Dias.SetDia(2, 250, nullptr);
    Trays.Insert(2, 10);
    EXPECT_EQ(id(2, 11), 0x210u);
    ASSERT_NE(id(2, 10), 0u);
    EXPECT_EQ(Dias.GetDia(2, 10)->Title, "C-10");
    // `GapInsert` leaves place 10 empty and pushes the slides from 10 on one place further, so
    // 0x210 goes from 11 to 12.
    Trays.GapInsert(2, 10);
    EXPECT_EQ(id(2, 10), 0u);
    EXPECT_EQ(id(2, 12), 0x210u);
    EXPECT_EQ(Host.Rebuilds, 2);
}

TEST_F(SlideCommands, DeleteSelectedAsksAndNoKeepsUsedSlides) {
    const TDiaRef Used = put(0, 1, 0x101);
    put(0, 2, 0x102);
    put(LightTableTray, 5, 0x505);
    // Host use counts mark 0x101 as held by two cues, which makes deleting it a second question.
    Host.Uses[0x101] = 2;
    for (auto [T, S] : {std::pair{0, 1}, {0, 2}, {LightTableTray, 5}})
        Dias.SetSelected(T, S, true);

    // `No` to the first question stops the whole command.
    Host.Answers = {TAnswer::No}; // "Delete the selected slides?"
    Trays.DeleteSelected();
    EXPECT_EQ(id(0, 2), 0x102u);

    // `Yes` then `Cancel` reaches the question about used slides and still deletes nothing. That
    // makes three questions in all so far, and the last one starts with the count of used slides,
    // here 1.
    Host.Answers = {TAnswer::Yes, TAnswer::Cancel};
    Trays.DeleteSelected();
    EXPECT_EQ(id(0, 2), 0x102u);
    ASSERT_EQ(Host.Questions.size(), 3u);
    EXPECT_EQ(Host.Questions[2], "1 " + show::LLStr(300));

    // `No` to the used-slide question deletes only unused selected slides. The tray window ignores
    // the selected light table slide, and only the deleted slide's picture is queued for deletion.
    Host.Answers = {TAnswer::Yes, TAnswer::No};
    Trays.DeleteSelected();
    EXPECT_EQ(id(0, 1), 0x101u) << "No keeps the slide cues show";
    EXPECT_EQ(id(0, 2), 0u);
    EXPECT_EQ(id(LightTableTray, 5), 0x505u) << "the tray window leaves the light table";
    EXPECT_EQ(show::DeletedPictureIDs, std::vector<uint32_t>{0x102});

    // `Yes` also deletes the used slide, asks the host to drop its cues, and appends its picture
    // ID after the earlier one.
    Host.Answers = {TAnswer::Yes, TAnswer::Yes};
    Trays.DeleteSelected();
    EXPECT_EQ(id(0, 1), 0u);
    EXPECT_EQ(Host.DeletedCuesOf, std::vector<uint32_t>{0x101});
    EXPECT_EQ(show::DeletedPictureIDs, (std::vector<uint32_t>{0x102, 0x101}));
    // The slide object is taken out of the store, but its own `Tray` field is not reset.
    EXPECT_EQ(Used->Tray, 0) << "a freed slide still held by a cue is left as it was";
}

TEST_F(SlideCommands, DeletingAUsedSlideAsksAndRemoveClosesTheGap) {
    put(0, 7, 0x107);
    Host.Uses[0x107] = 1;
    Host.Answers = {TAnswer::Cancel};
    // A slide used by a cue asks before deletion. `Cancel` keeps it, while `Ok` deletes both the
    // slide and its cues.
    Trays.CreateDestroy(0, 7);
    EXPECT_EQ(id(0, 7), 0x107u);
    EXPECT_EQ(Host.Questions.back(), show::LLStr(291));
    Host.Answers = {TAnswer::Ok};
    Trays.CreateDestroy(0, 7);
    EXPECT_EQ(id(0, 7), 0u);
    EXPECT_EQ(Host.DeletedCuesOf, std::vector<uint32_t>{0x107});
    // On a free place the same command creates a slide instead of deleting.
    Trays.CreateDestroy(0, 7); // an empty place gets a new slide
    EXPECT_EQ(Dias.GetDia(0, 7)->Title, "A- 7");

    put(LightTableTray, 7, 0x707);
    put(LightTableTray, 8, 0x708);
    // `Remove` deletes the slide and moves the following slides up by one place.
    Table.Remove(LightTableTray, 7);
    EXPECT_EQ(id(LightTableTray, 7), 0x708u) << "the slide at 8 moves to 7";
    EXPECT_EQ(id(LightTableTray, 8), 0u);
    // Once the remaining slide is used, `Remove` asks first, and `Cancel` leaves it in place.
    Host.Uses[0x708] = 1;
    Host.Answers = {TAnswer::Cancel};
    Table.Remove(LightTableTray, 7);
    EXPECT_EQ(Host.Questions.back(), "Das Dia wird verwendet. Event(s) werden mitentfernt");
    EXPECT_EQ(id(LightTableTray, 7), 0x708u);
}

// Packing moves slides to the lowest places in their old order. Only the two slides that actually
// moved have their cues repainted, and the project is marked modified once.
TEST_F(SlideCommands, PackKeepsTheOrder) {
    put(LightTableTray, 0, 0xA0);
    put(LightTableTray, 5, 0xA5);
    put(LightTableTray, 9, 0xA9);
    Table.Pack();
    EXPECT_EQ(id(LightTableTray, 0), 0xA0u);
    EXPECT_EQ(id(LightTableTray, 1), 0xA5u);
    EXPECT_EQ(id(LightTableTray, 2), 0xA9u);
    EXPECT_EQ(id(LightTableTray, 5), 0u);
    EXPECT_EQ(id(LightTableTray, 9), 0u);
    EXPECT_EQ(Host.RepaintedCues, (std::vector<uint32_t>{0xA5, 0xA9}));
    EXPECT_EQ(Host.Modified, 1);
}

TEST_F(SlideCommands, ImportFillsTheTrayToItsEndAndReadsNoMore) {
    // Picture files to import, named out of order in different cases.
    Env.WritePicture(0x1, {1, 1, 1});
    // Each import file is a copy of the picture written for ID 1, so all of them are readable
    // pictures.
    std::vector<std::string> Files;
    for (const char* Name : {"b.klc", "A.klc", "c.klc"}) {
        const fs::path File = Env.Folder / "in" / Name;
        fs::create_directories(File.parent_path());
        fs::copy_file(Env.Folder / "00000001.klc", File);
        Files.push_back(File.string());
    }
    // With places 249 and 250 as the only room at the end of the tray, only two files fit.
    // Deleting the third proves it is never opened: reading it would have produced an error
    // message.
    fs::remove(Env.Folder / "in" / "c.klc"); // the third must not be read
    EXPECT_EQ(Trays.ImportPictures(3, 249, Files), 2);
    EXPECT_TRUE(Host.Informations.empty()) << "the file without a place was not read";
    ASSERT_NE(id(3, 249), 0u);
    ASSERT_NE(id(3, 250), 0u);
    // The expected titles show the files placed in name order regardless of case, with "A" at 249
    // before "B" at 250.
    EXPECT_EQ(Dias.GetDia(3, 249)->Title, "A");
    EXPECT_EQ(Dias.GetDia(3, 250)->Title, "B");
    EXPECT_EQ(show::NewPictureIDs.size(), 2u);
    // Both imports count as new pictures and are reported as replaced. One call marks the project
    // modified once.
    EXPECT_EQ(Host.Replaced.size(), 2u);
    EXPECT_EQ(Host.Modified, 1);
}

TEST_F(SlideCommands, TheImportsRefusalNamesEachFileOnce) {
    const fs::path In = Env.Folder / "refused";
    fs::create_directories(In);
    // The four files each fail differently: a non-picture extension, a too-short `.klc`, a broken
    // `.bmp` whose name has non-ASCII bytes, and a file that does not exist.
    std::ofstream(In / "notes.txt") << "no picture";
    std::ofstream(In / "short.klc") << "KLC";
    std::ofstream(In / "broken caf\xC3\xA9.bmp") << "BM";
    const std::vector<fs::path> Files = {In / "broken caf\xC3\xA9.bmp", In / "gone.bmp", In / "notes.txt",
                                         In / "short.klc"};
    std::vector<std::string> Names;
    for (const fs::path& File : Files)
        Names.push_back(File.string());
    // All failures are gathered into one information message instead of one per file.
    EXPECT_EQ(Trays.ImportPictures(0, 0, Names), 0);
    ASSERT_EQ(Host.Informations.size(), 1u);
    const std::string& Text = Host.Informations[0];
    for (const std::string& Name : Names) {
        size_t Count = 0;
        // The search restarts one character after each hit, so a name repeated anywhere in the
        // text is counted more than once and fails the expectation.
        for (size_t At = Text.find(Name); At != std::string::npos; At = Text.find(Name, At + 1))
            ++Count;
        EXPECT_EQ(Count, 1u) << Name << " in:\n" << Text;
    }
}

TEST_F(SlideCommands, DecliningToSaveGivesBackAnImportedOverPicture) {
    // The slide's picture is written with one colour and later overwritten by a picture of another
    // colour, so the first pixel byte shows which picture is on disk.
    const TDiaRef Saved = put(0, 0, 0x77, {200, 0, 0});
    const fs::path File = Saved->NewPictureFileName();
    Env.WritePicture(0x2, {0, 0, 200});
    const fs::path Other = Env.Folder / "other.klc";
    fs::copy_file(Env.Folder / "00000002.klc", Other);

    auto blue = [&] {
        show::TAVPicture Picture;
        EXPECT_TRUE(Picture.LoadFromFile(File));
        return Picture.Pixels()[0];
    };
    ASSERT_EQ(blue(), 200);
    ASSERT_EQ(Trays.ImportPictures(0, 0, {Other.string()}), 1);
    EXPECT_EQ(blue(), 0);
    // Importing over the same picture again keeps the first saved copy, so there is still exactly
    // one copy to restore.
    ASSERT_EQ(Trays.ImportPictures(0, 0, {Other.string()}), 1); // a second time keeps the first copy
    EXPECT_EQ(show::ReplacedPictureCount(), 1u);

    // Restoring writes the saved copy back over the imported picture and empties the list of
    // copies.
    EXPECT_EQ(show::RestoreReplacedPictures(), 0); // the user declines to save
    EXPECT_EQ(blue(), 200);
    EXPECT_EQ(show::ReplacedPictureCount(), 0u);

    ASSERT_EQ(Trays.ImportPictures(0, 0, {Other.string()}), 1);
    // Dropping the copies when the project is saved means a later restore has nothing to put back.
    show::DropReplacedPictures(); // the project is saved
    show::RestoreReplacedPictures();
    EXPECT_EQ(blue(), 0);
}

TEST_F(SlideCommands, RearrangingAsksAndStopsWhenTheSaveFails) {
    put(0, 1, 0x101);
    const TDiaRef Fixed = put(0, 2, 0x102);
    // A fixed slide must stay in its tray when slides are rearranged.
    Fixed->Fixed = true;

    // The first answer decides whether to save a copy first. `Cancel` aborts the move.
    Host.Answers = {TAnswer::Cancel};
    Trays.DiaToPult();
    EXPECT_EQ(id(0, 1), 0x101u);
    Host.Answers = {TAnswer::Yes};
    // Choosing to save while the save fails stops the move, even though the save was attempted.
    Host.SaveResult = false;
    Trays.DiaToPult();
    EXPECT_EQ(id(0, 1), 0x101u) << "nothing moves without the saved copy asked for";
    EXPECT_EQ(Host.Saves, 1);
    // `No` skips saving. Unfixed slides go to the light table from place 0 on, and the fixed slide
    // stays in tray 0.
    Host.Answers = {TAnswer::No};
    Trays.DiaToPult();
    EXPECT_EQ(id(0, 1), 0u);
    EXPECT_EQ(id(LightTableTray, 0), 0x101u);
    EXPECT_EQ(id(0, 2), 0x102u);

    // The host's assignment result is the count reported back, as "3 " plus the text.
    Host.AssignResult = 3;
    Host.Answers = {TAnswer::No};
    Trays.PultToTray();
    EXPECT_EQ(Host.Assignments, 1);
    EXPECT_EQ(Host.Informations.back(), "3 " + show::LLStr(301));
}

TEST_F(SlideCommands, StatusAndMenuFollowThePlace) {
    // Screen 2 gets a name so the status can show a name rather than a number.
    show::ScreenSettings[2].ScrName = "Left";
    const TDiaRef Dia = put(LightTableTray, 4, 0x44);
    Dia->Screen = 2;
    auto Texts = Table.StatusTexts(LightTableTray, 4);
    EXPECT_EQ(Texts[0], "X 004  T68");
    EXPECT_EQ(Texts[1], "Left");
    EXPECT_EQ(Texts[2], "<" + show::LLStr(397) + ">");
    Host.Uses[0x44] = 3;
    EXPECT_EQ(Table.StatusTexts(LightTableTray, 4)[2], show::LLFormat(398, {3}));
    // A free place yields three empty status texts.
    EXPECT_EQ(Table.StatusTexts(LightTableTray, 5), (std::array<std::string, 3>{}));

    // After assigning screen 5, the status shows "6" and the menu reports screen 5.
    Table.AssignScreen(LightTableTray, 4, 5);
    EXPECT_EQ(Table.StatusTexts(LightTableTray, 4)[1], "6");
    const TSlideMenuState Menu = Table.MenuState(LightTableTray, 4);
    EXPECT_TRUE(Menu.HasSlide);
    // Occupied and free places report different text numbers for the create/destroy menu entry.
    EXPECT_EQ(Menu.CreateDestroyText, 281);
    EXPECT_EQ(Menu.Screen, 5);
    EXPECT_FALSE(Menu.AnySelected);
    EXPECT_EQ(Table.MenuState(LightTableTray, 5).CreateDestroyText, 280);
}

TEST_F(SlideCommands, AnAnswerAfterTheWindowWentChangesNothing) {
    put(0, 1, 0x101);
    Host.Uses[0x101] = 1;
    // The fake host keeps question callbacks instead of answering them, so answers can arrive
    // after the command object is gone.
    Host.KeepQuestionsOpen = true;
    {
        // Both questions are opened by an object that is destroyed at the end of this block.
        TSlideCommands Gone(Host, false);
        Gone.CreateDestroy(0, 1);
        Dias.SetSelected(0, 1, true);
        Gone.DeleteSelected();
    }
    ASSERT_EQ(Host.OpenQuestions.size(), 2u);
    // Answering `Ok` after the window has gone must neither delete the slide nor its cues.
    for (auto& Answer : Host.OpenQuestions)
        Answer(TAnswer::Ok);
    EXPECT_EQ(id(0, 1), 0x101u);
    EXPECT_TRUE(Host.DeletedCuesOf.empty());
}

} // namespace
