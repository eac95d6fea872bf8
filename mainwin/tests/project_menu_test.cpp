// The main window's project commands on the offscreen platform, through its
// menu items and the dialog hooks: a project opened, edited, saved under a
// new name and opened again is the same show with the same settings file;
// leaving a modified project asks first; standard projects of 3 and 800
// slides over 2 and 4 projectors (the trays' limit and its message); a
// version-4 project is saved as a ".kl5" beside it; a block saved and
// loaded at the locator lands there; an old show file is imported into a
// new project; a project opened without its waves keeps its samples
// through a save, a damaged one is reported and not saved over unasked; the
// memory dialog opens when the controller answers and one message says why
// when it does not.

#include "mainwin/ui/main_form.h"
#include "mainwin/ui/project_menu.h"
#include "mainwin/ui/window_layouts.h"

#include "mainwin/tests/main_form_fixture.h"

#include "arranger/arranger_model.h"
#include "arranger/arranger_show_document.h"
#include "arranger/controller_show.h"
#include "arranger/ui/arranger_editors.h"
#include "arranger/ui/arranger_form.h"
#include "arranger/ui/find_marker_form.h"
#include "arranger/ui/standard_project_form.h"
#include "control/hardware.h"
#include "control/mem_form.h"
#include "control/show_file_lines.h"
#include "control/testing/controller_simulator.h"
#include "control/testing/memory_entry.h"
#include "control/testing/pseudo_terminal.h"
#include "engine/ui/mm_speed_button.h"
#include "platform/testing/run_program.h"
#include "platform/user_message.h"
#include "show/cue.h"
#include "show/dias.h"
#include "show/language_texts.h"
#include "show/picture_ids.h"
#include "show/sample.h"
#include "show/settings.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

using namespace mainwin;
namespace fs = std::filesystem;

std::string fileBytes(const fs::path& File) {
    std::ifstream In(File, std::ios::binary);
    return {std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>()};
}

/// A project file's plain lines in order of their bytes, without the lines
/// that name the saving or the lanes' time range.
std::vector<std::string> sortedRecords(const fs::path& File) {
    std::vector<std::string> Lines = control::DecipherShowFile(fileBytes(File));
    std::erase_if(Lines, [](const std::string& Line) {
        return Line.starts_with("KaleonID") || Line.starts_with("MIMA");
    });
    std::sort(Lines.begin(), Lines.end());
    return Lines;
}

class ProjectMenuTest : public mainwin::testing::MainFormFixture {
protected:
    ProjectMenuTest() { CreateInSetUp = false; }

    TMainModel& model() { return Form->Model(); }
    void trigger(const char* Item) { Form->MenuItem(Item).trigger(); }

    /// The standard project dialog as the user fills it and presses OK.
    void standardProject(int32_t Slides, int32_t Projectors) {
        trigger("NeuesStandardProjekt");
        arranger::TStProForm* Dialog = nullptr;
        for (auto* Found : Form->ArrangerForm()->findChildren<arranger::TStProForm*>())
            if (Found->isVisible())
                Dialog = Found;
        ASSERT_NE(Dialog, nullptr);
        Dialog->findChild<QLineEdit*>("EditDia")->setText(QString::number(Slides));
        Dialog->findChild<QPushButton*>(QString("Btn%1").arg(Projectors))->click();
        Dialog->findChild<QPushButton*>("BtnStart")->click();
        QCoreApplication::sendPostedEvents(); // the answer comes from the event loop
    }
    int32_t slideCues() {
        int32_t Count = 0;
        for (int32_t n = 0; n < arranger::SlideLaneCount; ++n)
            Count += arranger().SlideLane(n).GetCount();
        return Count;
    }
    /// What a save would write, but the line naming the saving.
    std::vector<std::string> showLines() {
        arranger::TArrangerShowDocument Doc(arranger());
        std::vector<std::string> Lines = control::ShowFilePlainLines(Doc, true);
        std::erase_if(Lines, [](const std::string& Line) { return Line.starts_with("KaleonID"); });
        return Lines;
    }
    void saveAs(const fs::path& Name) {
        Names = {Name};
        trigger("FileSaveAsItem");
    }
    void open(const fs::path& Name) {
        Names = {Name};
        trigger("FileOpenItem");
    }

    /// A controller of model 1 with three memory places on COM1.
    void answeringController() {
        Pty = std::make_unique<control::testing::PseudoTerminal>();
        Sim = std::make_unique<control::testing::ControllerSimulator>(*Pty);
        Sim->setIdentity(1, 12);
        Sim->setDirectory({control::testing::MemoryEntry('1', "OLD", 0x1000),
                           control::testing::MemoryEntry('2', "", 0x3000),
                           control::testing::MemoryEntry('3', "", 0x5000)});
        control::testing::useSerialDevice(1, Pty->slavePath());
    }

    /// What the file and link code tell the user (message boxes in the
    /// program) goes among Messages from here to the end of the test.
    void recordUserMessages() {
        Previous = platform::setUserMessageHandler([this](std::string_view Text) { Messages.emplace_back(Text); });
        Recording = true;
    }
    void TearDown() override {
        if (Recording)
            platform::setUserMessageHandler(Previous);
        MainFormFixture::TearDown();
    }

    std::unique_ptr<control::testing::PseudoTerminal> Pty;
    std::unique_ptr<control::testing::ControllerSimulator> Sim;
    platform::UserMessageHandler Previous;
    bool Recording = false;
};

TEST_F(ProjectMenuTest, OpenEditSaveAsAndReopenGiveTheSameShowAndSettings) {
    create();
    standardProject(9, 3);
    engine::TMMMarker Marker;
    Marker.ID = arranger().ShowMarkers.NewID();
    Marker.Offset = 12345;
    Marker.Name = "Intro";
    arranger().ShowMarkers.AddMarker(Marker);
    show::Settings.ProjectTitle = "Gala";
    saveAs(Home / "a.kl5");
    ASSERT_TRUE(fs::exists(Home / "a.kl5"));
    EXPECT_FALSE(model().ProjectModified);

    trigger("FileNewItem");
    EXPECT_EQ(slideCues(), 0);
    open(Home / "a.kl5");
    EXPECT_EQ(model().ProjectFileName, Home / "a.kl5");
    EXPECT_EQ(slideCues(), 9);
    EXPECT_EQ(show::Settings.ProjectTitle, "Gala");

    // An edit of the show and of the options.
    arranger().SlideLane(0).DeleteCue(4);
    show::Settings.SecMode = !show::Settings.SecMode;
    show::Settings.ProjectTitle = "Gala II";
    model().SetProjectModified();
    const std::vector<std::string> Edited = showLines();
    const show::TSettings EditedSettings = show::Settings;
    saveAs(Home / "b.kl5");
    EXPECT_EQ(model().ProjectFileName, Home / "b.kl5");
    EXPECT_FALSE(model().ProjectModified);
    EXPECT_TRUE(Questions.empty()) << "nothing asked while the project was saved";

    trigger("FileNewItem");
    open(Home / "b.kl5");
    EXPECT_EQ(showLines(), Edited);
    EXPECT_TRUE(show::Settings == EditedSettings);
    EXPECT_FALSE(model().ProjectModified);
    // Saved again as it was read, the settings file is the same.
    saveAs(Home / "c.kl5");
    EXPECT_EQ(fileBytes(Home / "c.cfg"), fileBytes(Home / "b.cfg"));
    // The first file is as it was.
    trigger("FileNewItem");
    open(Home / "a.kl5");
    EXPECT_EQ(slideCues(), 9);
    EXPECT_TRUE(Messages.empty()) << Messages.front();
}

// A project saved, opened and saved under a new name shows the lane titles
// it was saved with ("Slides 1" came back as "Slides 0"), and New starts
// with every lane's own title and sounding (the lanes kept the last
// project's titles and mutes while their headers showed the defaults).
TEST_F(ProjectMenuTest, LaneTitlesComeBackAsSavedAndNewStartsWithTheLanesOwn) {
    create();
    arranger::TArrangerModel& A = arranger();
    const arranger::TArrangerParts& Parts = A.Parts();
    const std::string Slides1 = show::LLStr(267) + " 1";
    ASSERT_EQ(Parts.SlideHeaders[0]->Title(), Slides1);
    Parts.SlideHeaders[2]->Rename("Intro");
    Parts.AudioHeaders[1]->SetMuted(true);
    Parts.AudioHeaders[1]->OnChange(*Parts.AudioHeaders[1]);
    ASSERT_TRUE(A.AudioLane(1).Muted());
    saveAs(Home / "a.kl5");
    saveAs(Home / "b.kl5");
    trigger("FileNewItem");
    open(Home / "b.kl5");
    for (int32_t n : {0, 2, 15}) {
        const std::string Title = n == 2 ? "Intro" : show::LLStr(267) + " " + std::to_string(n + 1);
        EXPECT_EQ(Parts.SlideHeaders[size_t(n)]->Title(), Title) << n;
        EXPECT_EQ(A.SlideLane(n).Title(), Title) << n;
    }
    EXPECT_TRUE(A.AudioLane(1).Muted());

    trigger("FileNewItem");
    EXPECT_EQ(A.SlideLane(2).Title(), show::LLStr(267) + " 3");
    EXPECT_EQ(Parts.SlideHeaders[2]->Title(), A.SlideLane(2).Title());
    EXPECT_FALSE(A.AudioLane(1).Muted()) << "the header shows it sounding";
    EXPECT_FALSE(Parts.AudioHeaders[1]->Muted());
    saveAs(Home / "new.kl5");
    trigger("FileNewItem");
    open(Home / "new.kl5");
    EXPECT_EQ(A.SlideLane(2).Title(), show::LLStr(267) + " 3");
    EXPECT_TRUE(Messages.empty()) << Messages.front();
}

// The marker list that opened with a project's layout stayed empty until it
// was closed and opened again: an open list lists the markers of the
// project shown, after Open and after New.
TEST_F(ProjectMenuTest, TheOpenMarkerListListsTheMarkersOfTheProjectShown) {
    create();
    // Every project opens with the list open.
    Form->WindowLayouts().ShowMarkerList();
    Form->WindowLayouts().SaveLayoutClick();
    for (int32_t Offset : {3000, 7000}) {
        engine::TMMMarker Marker;
        Marker.ID = arranger().ShowMarkers.NewID();
        Marker.Offset = Offset;
        arranger().ShowMarkers.AddMarker(Marker);
        saveAs(Home / (std::to_string(arranger().ShowMarkers.Count()) + ".kl5"));
    }
    const auto rows = [this] {
        const arranger::TFindMarkerForm* Open = Form->ArrangerForm()->Editing().Editors().MarkerList();
        return Open && Open->isVisible() ? Open->List().count() : -1;
    };
    trigger("FileNewItem");
    EXPECT_EQ(rows(), 0);
    open(Home / "1.kl5");
    EXPECT_EQ(rows(), 1);
    open(Home / "2.kl5");
    EXPECT_EQ(rows(), 2);
    trigger("FileNewItem");
    EXPECT_EQ(rows(), 0);
}

/// A command that leaves the project, and whether it asks for a file first.
struct Leaving {
    const char* Item;
    bool AsksFile;
};

TEST_F(ProjectMenuTest, LeavingAModifiedProjectAsksFirstAndCancelKeepsIt) {
    create();
    standardProject(4, 2);
    ASSERT_TRUE(model().ProjectModified);
    for (const Leaving& Command : {Leaving{"FileNewItem", false}, Leaving{"NeuesStandardProjekt", false},
                                   Leaving{"FileOpenItem", true}, Leaving{"MenuOpen427", true},
                                   Leaving{"ImportItem", true}}) {
        SCOPED_TRACE(Command.Item);
        Questions.clear();
        FileDialogs.clear();
        Answers = {TAnswer::Cancel};
        trigger(Command.Item);
        EXPECT_EQ(Questions, std::vector<std::string>{show::LLStr(111)});
        EXPECT_TRUE(FileDialogs.empty());
        EXPECT_EQ(slideCues(), 4);
        EXPECT_TRUE(model().ProjectModified);
    }
    // No: the project is left without saving; the file dialog comes next.
    Answers = {TAnswer::No};
    trigger("FileOpenItem");
    EXPECT_EQ(FileDialogs.size(), 1u);
    EXPECT_EQ(slideCues(), 4) << "the open dialog was cancelled";
}

// No to the save question lets go of nothing while the next step may still
// be cancelled: a slide's picture imported since the save stays with the
// open project when the file dialog (or the standard project dialog) is
// cancelled, and goes once the user has chosen the project that follows.
TEST_F(ProjectMenuTest, NoThenCancelKeepsTheOpenProjectWithItsNewPictures) {
    create();
    saveAs(Home / "show.kl5");
    // A picture imported into a tray slot, as the tray window imports it.
    const show::TDiaRef Dia = plainSlide(2, 7, qRgb(20, 200, 40));
    show::NotePictureID(show::NewPictureIDs, Dia->ID);
    model().SetProjectModified();
    const fs::path Picture = show::PictureFileNameOf(Dia->ID);
    ASSERT_FALSE(Picture.empty());
    for (const char* Item : {"FileOpenItem", "MenuOpen427", "ImportItem", "NeuesStandardProjekt"}) {
        SCOPED_TRACE(Item);
        Answers = {TAnswer::No};
        Names.clear();
        trigger(Item);
        for (auto* Dialog : Form->ArrangerForm()->findChildren<arranger::TStProForm*>())
            if (Dialog->isVisible())
                Dialog->reject();
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(fs::exists(Picture)) << "the picture went with the cancel";
        EXPECT_EQ(show::Dias.GetDia(2, 7), Dia);
        EXPECT_TRUE(model().ProjectModified);
        EXPECT_EQ(model().ProjectFileName, Home / "show.kl5");
        EXPECT_EQ(show::NewPictureIDs, std::vector<uint32_t>{Dia->ID});
    }
    // Open, No, and a project chosen: the unsaved picture goes.
    Answers = {TAnswer::No};
    open(Home / "show.kl5");
    EXPECT_FALSE(fs::exists(Picture));
    EXPECT_FALSE(show::Dias.GetDia(2, 7));
    EXPECT_FALSE(model().ProjectModified);
}

// Another copy of the program (another user's, another machine's on a
// shared folder) saved the project meanwhile: Save asks before it replaces
// that work. Cancel saves nothing, No saves the show under another name,
// Yes replaces it; the program's own saves ask nothing. A project file
// made read-only is refused with a message and left as it was.
TEST_F(ProjectMenuTest, SaveAsksBeforeReplacingAProjectChangedOnDiskAndRefusesAReadOnlyOne) {
    create();
    standardProject(6, 2);
    saveAs(Home / "theirs.kl5");
    const std::string Theirs = fileBytes(Home / "theirs.kl5");
    // As a save of the other copy lands: a whole new file renamed in.
    const auto secondCopySaves = [&](const fs::path& File) {
        std::ofstream(Home / "landing.tmp", std::ios::binary) << Theirs;
        fs::rename(Home / "landing.tmp", File);
    };
    standardProject(4, 2);
    saveAs(Home / "show.kl5");
    open(Home / "show.kl5");
    ASSERT_EQ(slideCues(), 4);

    // Save of a changed show, the question (if any) answered with Answer.
    const auto save = [&](TAnswer Answer) {
        model().SetProjectModified();
        Questions.clear();
        Messages.clear();
        Answers = {Answer};
        trigger("FileSaveItem");
    };
    secondCopySaves(Home / "show.kl5");
    save(TAnswer::Cancel);
    EXPECT_EQ(Questions, std::vector<std::string>{ChangedProjectFileText(Home / "show.kl5")});
    EXPECT_EQ(fileBytes(Home / "show.kl5"), Theirs);
    EXPECT_TRUE(model().ProjectModified);

    Names = {Home / "mine.kl5"};
    save(TAnswer::No);
    EXPECT_EQ(Questions.size(), 1u);
    EXPECT_EQ(fileBytes(Home / "show.kl5"), Theirs);
    EXPECT_EQ(model().ProjectFileName, Home / "mine.kl5");
    EXPECT_FALSE(model().ProjectModified);

    secondCopySaves(Home / "mine.kl5");
    save(TAnswer::Yes);
    EXPECT_EQ(Questions, std::vector<std::string>{ChangedProjectFileText(Home / "mine.kl5")});
    EXPECT_NE(fileBytes(Home / "mine.kl5"), Theirs);
    EXPECT_FALSE(model().ProjectModified);
    save(TAnswer::Cancel);
    EXPECT_TRUE(Questions.empty()) << "the program's own save is no change of someone else's";
    EXPECT_FALSE(model().ProjectModified);

    ASSERT_EQ(::chmod((Home / "mine.kl5").c_str(), 0444), 0);
    const std::string Mine = fileBytes(Home / "mine.kl5");
    save(TAnswer::Yes);
    EXPECT_EQ(Messages, std::vector<std::string>{"Cannot save " + (Home / "mine.kl5").string() +
                                                 ": the file is read-only"});
    EXPECT_EQ(fileBytes(Home / "mine.kl5"), Mine);
    EXPECT_TRUE(model().ProjectModified);
}

struct StandardCase {
    int32_t Slides;
    int32_t Projectors;
    int32_t Made;
};

class StandardProjectMenu : public ProjectMenuTest, public ::testing::WithParamInterface<StandardCase> {};

TEST_P(StandardProjectMenu, BuildsTheShowOnTheFirstLaneUpToTheTraysEnd) {
    const StandardCase Case = GetParam();
    create();
    // A named project goes first (it was not modified: nothing asked).
    saveAs(Home / "before.kl5");
    standardProject(Case.Slides, Case.Projectors);
    EXPECT_TRUE(Questions.empty());
    EXPECT_TRUE(model().ProjectFileName.empty());
    EXPECT_EQ(arranger().SlideLane(0).GetCount(), Case.Made);
    EXPECT_EQ(slideCues(), Case.Made);
    EXPECT_TRUE(model().ProjectModified);
    int32_t Listed = 0;
    for (int32_t p = 0; p < Case.Projectors; ++p) {
        // Slides p, p + P, p + 2P, ... are projector p's.
        EXPECT_EQ(arranger().ProjectorCueLists()[size_t(p)].Count(),
                  (Case.Made - p + Case.Projectors - 1) / Case.Projectors);
        Listed += arranger().ProjectorCueLists()[size_t(p)].Count();
    }
    EXPECT_EQ(Listed, Case.Made) << "the lists were rebuilt";
    const int32_t LastSlot = (Case.Made - 1) / Case.Projectors + 1;
    EXPECT_TRUE(show::Dias.GetDia((Case.Made - 1) % Case.Projectors, LastSlot));
    EXPECT_LE(LastSlot, 250);
    if (Case.Made < Case.Slides)
        EXPECT_EQ(Messages, std::vector<std::string>{SlidesLeftOutText(Case.Slides - Case.Made)});
    else
        EXPECT_TRUE(Messages.empty());
}

INSTANTIATE_TEST_SUITE_P(SlidesOverProjectors, StandardProjectMenu,
                         ::testing::Values(StandardCase{3, 2, 3}, StandardCase{3, 4, 3}, StandardCase{800, 2, 500},
                                           StandardCase{800, 4, 800}));

TEST_F(ProjectMenuTest, AVersionFourProjectIsSavedAsAVersionFiveOneBesideIt) {
    create();
    standardProject(6, 2);
    saveAs(Home / "old.kl5");
    fs::rename(Home / "old.kl5", Home / "old.kl4");
    const std::string Original = fileBytes(Home / "old.kl4");
    trigger("FileNewItem");

    Names = {Home / "old.kl4"};
    trigger("MenuOpen427");
    ASSERT_EQ(FileDialogs.size(), 2u);
    EXPECT_EQ(FileDialogs.back().Filter, "Kaleon 4 projects (*.kl4)|*.kl4");
    EXPECT_EQ(FileDialogs.back().Title, "Open Kaleon 4 project");
    EXPECT_EQ(FileDialogs.back().DefaultExt, "kl4");
    EXPECT_EQ(model().ProjectFileName, Home / "old.kl4");
    EXPECT_EQ(slideCues(), 6);

    arranger().SlideLane(0).DeleteCue(0);
    trigger("FileSaveItem");
    EXPECT_EQ(model().ProjectFileName, Home / "old.kl5");
    EXPECT_EQ(Form->ArrangerForm()->StatusPanel(arranger::spProject).text().toStdString(),
              (Home / "old.kl5").string());
    EXPECT_EQ(fileBytes(Home / "old.kl4"), Original);
    trigger("FileSaveItem");
    EXPECT_EQ(fileBytes(Home / "old.kl4"), Original);
    EXPECT_TRUE(fs::exists(Home / "old.bak"));

    // The next open dialog of version-4 projects starts empty.
    Names = {};
    trigger("MenuOpen427");
    EXPECT_EQ(FileDialogs.back().InitialName, fs::path());
    trigger("FileNewItem");
    open(Home / "old.kl5");
    EXPECT_EQ(slideCues(), 5);
}

TEST_F(ProjectMenuTest, ABlockSavedAndLoadedAtTheLocatorLandsThere) {
    create();
    arranger::TDiaPanelModel& Lane = arranger().SlideLane(3);
    for (const auto& [Slot, Start] : {std::pair{7, 5000}, std::pair{8, 20000}, std::pair{9, 40000}}) {
        auto Dia = std::make_shared<show::TDia>();
        show::Dias.SetDia(3, Slot, Dia);
        show::TCue Cue;
        Cue.SetTimes(Start, Start + 1000, Start + 6000, Start + 5000);
        Cue.Dia = Dia;
        ASSERT_TRUE(Lane.AddCue(Cue));
    }
    // The second and third cue make the block.
    Lane.SelectElement(1, true);
    Lane.SelectElement(2, true);
    Names = {Home / "part"};
    trigger("SaveBlockMenu");
    ASSERT_FALSE(FileDialogs.empty());
    EXPECT_EQ(FileDialogs.back().Title, show::LLStr(381));
    ASSERT_TRUE(fs::exists(Home / "part.kb5"));
    EXPECT_TRUE(fs::exists(Home / "part.cfg"));

    Answers = {TAnswer::No}; // leave the show unsaved
    trigger("FileNewItem");
    arranger().LocateTo(60000);
    // No at the block question loads nothing.
    Answers = {TAnswer::No};
    trigger("LoadBlockat");
    EXPECT_EQ(Questions.back(), show::LLStr(386) + "\n" + show::LLStr(387));
    EXPECT_EQ(slideCues(), 0);

    Answers = {TAnswer::Yes};
    Names = {Home / "part.kb5"};
    trigger("LoadBlockat");
    EXPECT_EQ(FileDialogs.back().Title, show::LLStr(388));
    ASSERT_EQ(Lane.GetCount(), 2);
    EXPECT_EQ(Lane.GetCue(0)->Start, 60000);
    EXPECT_EQ(Lane.GetCue(0)->End, 66000);
    EXPECT_EQ(Lane.GetCue(1)->Start, 80000);
    EXPECT_EQ(Lane.GetCue(0)->Dia->Slot, 8);
    EXPECT_TRUE(Lane.GetCue(0)->Selected && Lane.GetCue(1)->Selected);
    EXPECT_TRUE(model().ProjectModified);
    EXPECT_EQ(arranger().ProjectorCueLists()[3].Count(), 2);

    // Again where they were: the loaded ones are deselected first.
    Answers = {TAnswer::Yes};
    Names = {Home / "part.kb5"};
    trigger("LoadBlock1");
    ASSERT_EQ(Lane.GetCount(), 4);
    EXPECT_EQ(Lane.GetCue(0)->Start, 20000);
    EXPECT_TRUE(Lane.GetCue(0)->Selected);
    EXPECT_FALSE(Lane.GetCue(2)->Selected);
    EXPECT_EQ(Lane.GetCue(2)->Start, 60000);
}

TEST_F(ProjectMenuTest, AnOldShowFileIsImportedIntoANewProject) {
    create();
    standardProject(6, 2);
    const fs::path Old = Home / "old.klx";
    arranger::ExportOldShowFile(Old, arranger());
    saveAs(Home / "show.kl5");

    Names = {Old};
    trigger("ImportItem");
    EXPECT_TRUE(Questions.empty()) << "the saved project was left without a question";
    EXPECT_EQ(FileDialogs.back().Title, show::LLStr(86));
    EXPECT_EQ(FileDialogs.back().Filter, show::LLStr(81) + " (*.klx)|*.klx");
    EXPECT_TRUE(model().ProjectFileName.empty());
    EXPECT_TRUE(model().ProjectModified);
    EXPECT_GT(arranger().SlideLane(0).GetCount(), 0);
    EXPECT_GT(arranger().SlideLane(1).GetCount(), 0);
    for (int32_t n = 2; n < arranger::SlideLaneCount; ++n)
        EXPECT_EQ(arranger().SlideLane(n).GetCount(), 0);
    EXPECT_GT(arranger().ProjectorCueLists()[1].Count(), 0) << "the lists were rebuilt";
    EXPECT_TRUE(show::Dias.GetDia(1, 3)) << "the slides of the positions were made";

    // A file of another kind imports nothing and says so.
    std::ofstream(Home / "notes.klx") << "shopping list";
    Answers = {TAnswer::No};
    Names = {Home / "notes.klx"};
    trigger("ImportItem");
    EXPECT_EQ(slideCues(), 0);
    EXPECT_EQ(Messages, std::vector<std::string>{"No KALEON file."});
}

// A project from another machine opens without its waves: a save keeps the
// samples' records, and the project shows them once the waves are back.
TEST_F(ProjectMenuTest, AProjectOpenedWithoutItsWavesKeepsItsSamplesThroughASave) {
    create();
    recordUserMessages();
    fs::create_directories(Home / "sound");
    const fs::path Wave = Home / "sound" / "take.wav";
    ASSERT_EQ(platform::testsupport::runProgram({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16",
                                                 Wave.string(), "synth", "1", "sine", "440"})
                  .exitCode,
              0);
    for (const int32_t Start : {1000, 5000}) {
        show::TSample Sample;
        Sample.SetFileName(Wave.string());
        Sample.SetTimes(Start, Start, show::UnsetFadeOutStart);
        ASSERT_TRUE(arranger().AudioLane(2).AddSample(Sample));
    }
    saveAs(Home / "a.kl5");
    const std::vector<std::string> Saved = sortedRecords(Home / "a.kl5");

    fs::rename(Home / "sound", Home / "moved");
    open(Home / "a.kl5");
    EXPECT_EQ(Messages, std::vector<std::string>{"2 " + show::LLStr(268) + "\n" + (Home / "sound" / "take.wav").string() +
                                                 ": not found (2 samples)"});
    EXPECT_EQ(arranger().AudioLane(2).GetCount(), 0);
    trigger("FileSaveItem");
    EXPECT_EQ(sortedRecords(Home / "a.kl5"), Saved) << "a sample record was lost";

    fs::rename(Home / "moved", Home / "sound");
    open(Home / "a.kl5");
    ASSERT_EQ(arranger().AudioLane(2).GetCount(), 2);
    EXPECT_EQ(arranger().AudioLane(2).GetSample(1)->Start(), 5000);
}

// A project file cut short, or with one flipped bit, is read as far as it
// goes and reported; Save then asks for the name rather than write the
// shorter show over it.
TEST_F(ProjectMenuTest, ADamagedProjectIsReportedAndSaveDoesNotGoOverItUnasked) {
    create();
    recordUserMessages();
    standardProject(9, 3);
    saveAs(Home / "a.kl5");
    const std::string Whole = fileBytes(Home / "a.kl5");
    std::string Flipped = Whole;
    {
        // The first slide cue's record: its first hexadecimal digit changed.
        const std::vector<std::string> Plain = control::DecipherShowFile(Whole);
        const auto Cue = std::find_if(Plain.begin(), Plain.end(),
                                      [](const std::string& Line) { return Line.starts_with("\xDA\xDA\xDA\xDA"); });
        ASSERT_NE(Cue, Plain.end());
        std::size_t At = 0;
        for (auto Line = Plain.begin(); Line != Cue + 1; ++Line)
            At = Whole.find("\r\n", At) + 2; // line 1 is the register
        Flipped[At] = Flipped[At] == '0' ? '1' : '0';
    }
    const struct {
        const char* What;
        std::string Bytes;
        const char* Said;
    } Cases[] = {
        {"cut short", Whole.substr(0, Whole.size() / 2), "the file ends early"},
        {"a flipped bit", Flipped, "1 of 9 slide cues is missing and 1 line could not be read."},
    };
    for (const auto& Case : Cases) {
        std::ofstream(Home / "b.kl5", std::ios::binary) << Case.Bytes;
        fs::copy_file(Home / "a.cfg", Home / "b.cfg", fs::copy_options::overwrite_existing);
        Messages.clear();
        open(Home / "b.kl5");
        ASSERT_EQ(Messages.size(), 1u) << Case.What;
        EXPECT_TRUE(Messages[0].starts_with("The file \"b.kl5\" is damaged: ")) << Messages[0];
        EXPECT_NE(Messages[0].find(Case.Said), std::string::npos) << Case.What << ": " << Messages[0];
        EXPECT_LT(slideCues(), 9) << Case.What;

        const std::size_t Dialogs = FileDialogs.size();
        trigger("FileSaveItem"); // the dialog is cancelled
        ASSERT_EQ(FileDialogs.size(), Dialogs + 1) << Case.What << ": Save did not ask";
        EXPECT_EQ(FileDialogs.back().InitialName, Home / "b.kl5");
        EXPECT_EQ(fileBytes(Home / "b.kl5"), Case.Bytes) << Case.What << ": saved over";
        EXPECT_EQ(model().ProjectFileName, Home / "b.kl5");
    }
}

TEST_F(ProjectMenuTest, WithoutAnAnsweringControllerTheMemoryButtonSaysSoOnce) {
    control::testing::useSerialDevice(1, (Home / "no-such-port").string());
    create();
    recordUserMessages();
    Form->ToolButton("MemButton").Click();
    // The link opens no box of its own: the command says it failed.
    EXPECT_EQ(Messages, std::vector<std::string>{show::LLStr(355)});
    EXPECT_TRUE(Modals.empty());
    EXPECT_EQ(model().Hardware()->LinkState(), control::TLinkState::Offline);
    EXPECT_FALSE(Form->ProjectMenu().Commands().MemoryDialogOpen());
    EXPECT_FALSE(model().Hardware()->Online());
    EXPECT_FALSE(Form->BtnSync().Down());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the hourglass is gone";

    // A controller that answers the link but gives no directory: text 355, once.
    answeringController();
    Sim->setDirectory({control::testing::MemoryEntry('1', "OLD", 0x1000),
                       control::testing::MemoryEntry('2', "", 0x3000)});
    Messages.clear();
    Form->ToolButton("MemButton").Click();
    EXPECT_EQ(Messages, std::vector<std::string>{show::LLStr(355)});
    EXPECT_FALSE(model().Hardware()->Online());
}

TEST_F(ProjectMenuTest, TheMemoryDialogShowsTheControllersPlacesAndTheCompiledShow) {
    answeringController();
    create();
    standardProject(6, 2);
    // A second click while the directory is read (the main loop runs
    // meanwhile) starts nothing more.
    QTimer::singleShot(0, [this] { Form->ToolButton("MemButton").Click(); });
    trigger("MemFuncs");
    ASSERT_EQ(Modals.size(), 1u) << (Messages.empty() ? "" : Messages.front());
    const auto Commands = Sim->commands();
    EXPECT_EQ(std::count_if(Commands.begin(), Commands.end(),
                            [](const auto& Command) { return Command.text == "XFFFE"; }),
              1);
    auto* Dialog = dynamic_cast<control::TMemForm*>(Modals.front());
    ASSERT_NE(Dialog, nullptr);
    EXPECT_EQ(Dialog, Form->ProjectMenu().MemoryDialog());
    EXPECT_TRUE(Dialog->isModal());
    EXPECT_EQ(Dialog->Grid()->rowCount(), 3);
    // The start button counts the show compiled for the dialog (the six
    // slides' lamp, fade and position events).
    const QString Caption = Dialog->StartButton()->text();
    const qsizetype Open = Caption.lastIndexOf('(');
    ASSERT_GE(Open, 0) << Caption.toStdString();
    EXPECT_GE(Caption.mid(Open + 1).section(' ', 0, 0).toInt(), 6) << Caption.toStdString();
    EXPECT_TRUE(model().Hardware()->Online());

    Dialog->reject();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Form->ProjectMenu().MemoryDialog(), nullptr);
    EXPECT_FALSE(Form->ProjectMenu().Commands().MemoryDialogOpen());
    EXPECT_FALSE(model().Hardware()->Online());
    EXPECT_FALSE(Form->BtnSync().Down()) << "SYNC released in cue-signal mode 0";
}

TEST_F(ProjectMenuTest, TheMemoryDialogGoesWithTheMainWindow) {
    answeringController();
    create();
    trigger("MemFuncs");
    ASSERT_EQ(Modals.size(), 1u);
    Form.reset();
    for (QWidget* Window : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<control::TMemForm*>(Window), nullptr);
}

} // namespace
