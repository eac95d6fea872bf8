// The slide commands over the real arranger (lanes without windows): a
// slide a cue shows is deleted with its cue after the question the editor
// dialog service asks, a slide dragged into another tray moves its cue
// into that projector's cue list, and a picture chosen in the title editor
// shows at once in the tray window and the light table.
#include "slides/ui/arranger_slide_host.h"

#include "slides/slide_commands.h"
#include "slides/tests/slide_fixtures.h"
#include "slides/ui/dia_pult_form.h"
#include "slides/ui/tray_form.h"
#include "slides/ui/tray_title_form.h"

#include "arranger/arranger_links.h"
#include "arranger/arranger_model.h"
#include "arranger/arranger_parts.h"
#include "arranger/arranger_drag_drop.h"
#include "arranger/ui/editor_dialogs.h"
#include "show/language_texts.h"
#include "show/picture_ids.h"
#include "show/settings.h"
#include "show/show_snapshot.h"
#include "show/ui/dia_cache.h"

#include <QApplication>
#include <QPointer>
#include <QTableView>
#include <QToolButton>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>

namespace {

using namespace slides;
using show::Dias;

/// Answers questions from a queue (Cancel when it is empty) and the picture
/// dialog with Pictures, keeping where it was to open.
class AnsweringDialogs : public arranger::TEditorDialogs {
public:
    // Consumed front first, one per question; when it is empty, questions get Cancel.
    std::deque<TAnswer> Answers;
    std::vector<std::string> Questions;
    // The files every picture dialog returns; PictureChoices records each Choice it was opened
    // with.
    std::vector<std::string> Pictures;
    std::vector<arranger::TPictureChoice> PictureChoices;
    void OpenPictures(QWidget*, const std::string&, const std::string&,
                      std::function<void(std::vector<std::string>)> Done,
                      const arranger::TPictureChoice& Choice) override {
        PictureChoices.push_back(Choice);
        // Answers before returning, so the command goes on inside the click.
        Done(Pictures);
    }
    std::vector<std::string> Messages;
    void Inform(QWidget*, const std::string& Text, bool) override { Messages.push_back(Text); }
    // Records the text and calls Done at once, so a command's continuation runs within the call
    // that asked.
    void Ask(QWidget*, const std::string& Text, arranger::TButtons, std::function<void(TAnswer)> Done) override {
        Questions.push_back(Text);
        const TAnswer Answer = Answers.empty() ? TAnswer::Cancel : Answers.front();
        if (!Answers.empty())
            Answers.pop_front();
        Done(Answer);
    }
};

class ArrangerSlideHost : public ::testing::Test {
protected:
    // LLStr and LLFormat in the tests read the language library, loaded once for the suite.
    static void SetUpTestSuite() { ASSERT_TRUE(show::LoadLanguageLibrary(KL4STR_LIBRARY_FILE)); }
    // Resets the global settings, slide store and deleted picture IDs, so no test sees another's
    // state. The recording dialogs are installed only after every member is built.
    ArrangerSlideHost() {
        show::Settings = show::TSettings{};
        Dias.Clear();
        show::DeletedPictureIDs.clear();
        arranger::SetEditorDialogs(&Dialogs);
        Model.ArrangerPanelResize(1000, 500);
    }
    ~ArrangerSlideHost() override {
        // The dialogs are uninstalled first. Clearing lane 0 and rebuilding empties the projector
        // cue lists before the slide store is cleared.
        arranger::SetEditorDialogs(nullptr);
        Model.SlideLane(0).Clear();
        Model.BuildAllCueLists();
        Dias.Clear();
    }
    /// A cue on slide lane 0 showing the slide.
    void cueFor(const show::TDiaRef& Dia, int32_t Start) {
        show::TCue Cue;
        // AddCue must accept the cue; the rebuild is what puts it into the projector cue lists the
        // tests check.
        Cue.SetTimes(Start, Start + 1000, Start + 4000, Start + 3000);
        Cue.Dia = Dia;
        ASSERT_TRUE(Model.SlideLane(0).AddCue(Cue));
        Model.BuildAllCueLists();
    }

    arranger::TWindowlessParts Parts;
    arranger::TMainWindowStub Main;
    arranger::TNoController Controller;
    show::TShowSnapshotStore Store;
    // Members are built in declaration order: Model needs the parts, Main, Controller and Store
    // above it, Host needs Model and Main, and Trays needs Host.
    arranger::TArrangerModel Model{Parts.Parts(), Main, Controller, Store};
    AnsweringDialogs Dialogs;
    TArrangerSlideHost Host{Model, Main};
    TSlideCommands Trays{Host, false};
};

TEST_F(ArrangerSlideHost, AUsedSlideGoesWithItsCuesAfterTheQuestion) {
    auto Dia = std::make_shared<show::TDia>(0x4711u);
    Dias.SetDia(0, 3, Dia);
    cueFor(Dia, 1000);
    ASSERT_EQ(Model.ProjectorCueLists()[0].Count(), 1);
    // The status bar's third text reports the single cue that uses the slide.
    EXPECT_EQ(Trays.StatusTexts(0, 3)[2], show::LLFormat(398, {1}));

    // Cancel to the one question keeps the slide.
    Dialogs.Answers = {TAnswer::Cancel};
    Trays.CreateDestroy(0, 3);
    EXPECT_EQ(Dias.GetDia(0, 3), Dia);
    ASSERT_EQ(Dialogs.Questions.size(), 1u);
    EXPECT_EQ(Dialogs.Questions[0], show::LLStr(291));

    Dialogs.Answers = {TAnswer::Ok};
    Trays.CreateDestroy(0, 3);
    EXPECT_TRUE(Dias.IsFree(0, 3));
    EXPECT_EQ(Model.SlideLane(0).GetCount(), 0);
    EXPECT_EQ(Model.ProjectorCueLists()[0].Count(), 0);
    EXPECT_TRUE(Main.ProjectModified);
    // The freed slide's picture ID is noted for deletion at the next save.
    EXPECT_EQ(show::DeletedPictureIDs, std::vector<uint32_t>{0x4711});
}

TEST_F(ArrangerSlideHost, ThePictureTheTitleEditorChoosesShowsInTheTrayWindowAndTheLightTableAtOnce) {
    slides::testing::TSlideEnvironment Env;
    // Installed globally for the grids' thumbnails and removed again at the test's end.
    show::TDiaCache Cache{true};
    show::DiaCache = &Cache;
    show::NewPictureIDs.clear();
    // A tray slide and a light-table slide, both red; the bitmaps chosen
    // for them are green and blue.
    const auto Tray = std::make_shared<show::TDia>(0x4713u);
    Tray->SourceFile = "/pictures/alps/summit.bmp";
    const auto Table = std::make_shared<show::TDia>(0x4714u);
    for (const auto& Dia : {Tray, Table})
        Env.WritePicture(Dia->ID, {0, 0, 200});
    Dias.SetDia(0, 3, Tray);
    Dias.SetDia(show::LightTableTray, 2, Table);
    const std::filesystem::path Green = Env.Folder / "meadow.bmp";
    const std::filesystem::path Blue = Env.Folder / "lake.bmp";
    ASSERT_TRUE(Env.WriteBitmap(Green, 192, 128, "0x00C800", "0x00C800"));
    ASSERT_TRUE(Env.WriteBitmap(Blue, 192, 128, "0x0000C8", "0x0000C8"));

    QPointer<TTrayForm> Trays = new TTrayForm(Host);
    QPointer<TDiaPultForm> Pult = new TDiaPultForm(Host);
    Trays->show();
    Pult->show();
    QApplication::processEvents();
    // Reads one pixel inside the thumbnail of cell (0, Column) from a grab of the grid.
    const auto thumbnail = [](TDiaGrid& Grid, int Column) {
        return Grid.grab().toImage().pixelColor(Grid.CellRect(0, Column).topLeft() + QPoint(25, 17));
    };
    ASSERT_EQ(thumbnail(*Trays->TrayGrid(), 3), QColor(200, 0, 0));
    ASSERT_EQ(thumbnail(*Pult->PultGrid(), 2), QColor(200, 0, 0));

    // The "..." button of the slide's row, opening in its bitmap's folder.
    const auto choose = [&](int32_t Tab, int32_t Place, const std::filesystem::path& File) {
        TitleEditorTab = Tab;
        QPointer<TTrayTitleForm> Titles = new TTrayTitleForm(Host);
        Titles->show();
        QApplication::processEvents();
        QTableView& Grid = *Titles->TitleGrid();
        Grid.setCurrentIndex(Grid.model()->index(Place, 3));
        ASSERT_TRUE(Titles->BtnXBitmap()->isVisible());
        Dialogs.Pictures = {File.string()};
        Titles->BtnXBitmap()->click();
        delete Titles.data();
    };
    choose(0, 3, Green);
    ASSERT_EQ(Dialogs.PictureChoices.size(), 1u);
    // The dialog opens in the folder of the slide's SourceFile and asks for one file.
    EXPECT_EQ(Dialogs.PictureChoices[0].Folder, "/pictures/alps");
    EXPECT_TRUE(Dialogs.PictureChoices[0].Single);
    QApplication::processEvents();
    EXPECT_EQ(thumbnail(*Trays->TrayGrid(), 3), QColor(0, 200, 0)) << "the tray window shows the new picture";
    EXPECT_EQ(Tray->SourceFile, Green.string());
    EXPECT_TRUE(Main.ProjectModified);
    // The new picture's ID is recorded so that declining the save can take it back.
    EXPECT_EQ(show::NewPictureIDs, std::vector<uint32_t>{Tray->ID}) << "No at the save question takes it back";

    choose(show::LightTableTray, 2, Blue);
    QApplication::processEvents();
    EXPECT_EQ(thumbnail(*Pult->PultGrid(), 2), QColor(0, 0, 200)) << "the light table shows the new picture";
    // Changing the light-table slide leaves the tray thumbnail as it was.
    EXPECT_EQ(thumbnail(*Trays->TrayGrid(), 3), QColor(0, 200, 0));

    // A bitmap that cannot be read is told and changes nothing.
    choose(0, 3, Env.Folder / "missing.bmp");
    QApplication::processEvents();
    EXPECT_EQ(thumbnail(*Trays->TrayGrid(), 3), QColor(0, 200, 0));
    EXPECT_EQ(Tray->SourceFile, Green.string());
    // Exactly one message is shown for the unreadable file.
    EXPECT_EQ(Dialogs.Messages.size(), 1u);

    // The forms go before DiaCache is cleared, while they can still reach it.
    delete Trays.data();
    delete Pult.data();
    show::DiaCache = nullptr;
}

TEST_F(ArrangerSlideHost, ASlideDraggedIntoAnotherTrayTakesItsCueAlong) {
    auto Dia = std::make_shared<show::TDia>(0x4712u);
    Dias.SetDia(0, 3, Dia);
    cueFor(Dia, 2000);
    // The drag start is taken from these arranger globals; with GridDragDuplicate false the drop
    // is not a copy.
    arranger::GridDragTray = 0;
    arranger::GridDragSlot = 3;
    arranger::GridDragDuplicate = false;
    Trays.DragDrop(TGridSource::TrayGrid, 5, 9);
    EXPECT_EQ(Dias.GetDia(5, 9), Dia);
    // The cue now belongs to projector 5's list.
    EXPECT_EQ(Model.ProjectorCueLists()[0].Count(), 0);
    EXPECT_EQ(Model.ProjectorCueLists()[5].Count(), 1) << "the lists were rebuilt";
}

} // namespace
