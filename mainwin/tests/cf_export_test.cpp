// The main window's cue-file exports and the CompactFlash export on the
// offscreen platform: the program opens generated shows; the File menu's
// Export and ".qno" export write what the player devices read; the
// "TOLP/SURN" dialog, driven through its controls, puts the cue file, the
// rendered show and (through the real encoder tool) the MP3 and its frame
// index on a card folder. A temporary folder is the card, made full through
// the volume hooks; mpg123 and ffprobe read what the tool wrote.

#include "mainwin/tests/card_readers.h"
#include "mainwin/tests/main_form_fixture.h"
#include "mainwin/ui/cue_export_commands.h"
#include "mainwin/ui/main_form.h"
#include "mainwin/ui/tolp_form.h"

#include "arranger/arranger_model.h"
#include "arranger/controller_show.h"
#include "arranger/ui/arranger_form.h"
#include "control/old_show_file.h"
#include "control/qno_track.h"
#include "control/show_file.h"
#include "control/testing/windowless_show_document.h"
#include "show/dias.h"
#include "show/language_texts.h"
#include "show/settings.h"

#include "platform/detached_program.h"
#include "platform/ini_file.h"
#include "platform/main_thread.h"
#include "platform/paths.h"
#include "platform/testing/file_contents.h"
#include "platform/testing/file_size_limit.h"
#include "platform/testing/run_program.h"
#include "platform/testing/test_home.h"
#include "platform/volume.h"
#include "platform/wave_device_list.h"
#include "platform/testing/wait_cap.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace mainwin;
namespace fs = std::filesystem;
using platform::testsupport::runProgram;

using platform::testsupport::readFile;
using platform::testsupport::writeFile;
const auto contentsOf = platform::testsupport::filesBelow;

struct TShowCue {
    int32_t Start, End;
    bool WaitUp = false;
};

/// A project of slide cues on the first projector, written by the project files.
fs::path writeShow(const fs::path& File, const std::vector<TShowCue>& Cues) {
    fs::create_directories(File.parent_path());
    control::testing::TWindowlessShowDocument Document;
    int32_t Slot = 1;
    for (const TShowCue& C : Cues) {
        auto Dia = std::make_shared<show::TDia>();
        Document.SlideStore.SetDia(0, Slot++, Dia);
        show::TCue Cue;
        const int32_t Fade = std::min(500, (C.End - C.Start) / 2);
        Cue.SetTimes(C.Start, C.Start + Fade, C.End, C.End - Fade);
        Cue.WaitUp = C.WaitUp;
        Cue.Dia = Dia;
        EXPECT_TRUE(Document.Arranger.SlideLane(0).AddCue(Cue));
    }
    return control::WriteShowFile(Document, File, true);
}

/// The stop flags of a track file's frame records.
int32_t stopFrames(const std::string& Qno) {
    int32_t Stops = 0;
    for (size_t At = control::QnoHeaderSize; At + 24 <= Qno.size(); At += 24)
        if (uint8_t(Qno[At + 3]) & 0x80)
            ++Stops;
    return Stops;
}

class CFExport : public mainwin::testing::MainFormFixture {
public:
    CFExport() { Answer = TAnswer::No; }
    // The failure table's cases reach these from outside the fixture.
    using MainFormFixture::Form;
    using MainFormFixture::Home;
    using MainFormFixture::Messages;
    void SetUp() override {
        ExportSignalMode = 0;
        MainFormFixture::SetUp();
        Card = Home / "card with blanks";
        WaveFolder = Home / "wave folder";
        Tool = Home / "tool folder" / "sonpress tool";
        for (const fs::path& Folder : {Card, WaveFolder, Tool.parent_path()})
            fs::create_directories(Folder);
    }
    void TearDown() override {
        MainFormFixture::TearDown();
        platform::setVolumeHooks({});
        platform::setMountPointsHook({});
        ExportSignalMode = 0;
    }
    std::optional<fs::path> fileName(const TFileDialog&) override { return FileAnswer; }
    // The closed dialog frees itself once control is back in the loop.
    bool pumpUntil(const std::function<bool()>& Done, int TimeoutMs = platform::testsupport::WaitCapMs) {
        return pumpUntilDone(Done, TimeoutMs);
    }
    void open(const std::vector<TShowCue>& Cues, const std::string& Name = "show.kl5") {
        Project = writeShow(Home / "shows with blanks" / Name, Cues);
        Form->Model().LoadProject(Project);
        ASSERT_EQ(Form->Model().ProjectFileName, Project);
    }
    /// The menu export ItemName into File; its bytes.
    std::string menuExport(const char* ItemName, const fs::path& File) {
        FileAnswer = File;
        Form->MenuItem(ItemName).trigger();
        FileAnswer.reset();
        return readFile(File);
    }
    TTOLPDlg* openDialog() {
        Form->MenuItem("TOLPSURN1").trigger();
        return Form->CueExportCommands().TOLPDlg();
    }
    /// The dialog's fields as a producer fills them.
    void fill(TTOLPDlg& Dlg, int32_t Mode) {
        Dlg.EditTempWavFile().setText(QString::fromStdString(wave().string()));
        Dlg.EditSonpressFileName().setText(QString::fromStdString(Tool.string()));
        Dlg.EditCardFolder().setText(QString::fromStdString(Card.string()));
        Dlg.SignalMode(Mode).click();
    }
    /// A tool that records what it was started with, on the card it is given.
    void recordingTool() {
        fs::remove(Tool);
        writeFile(Tool, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$2/args.txt\"\n");
        fs::permissions(Tool, fs::perms::owner_all);
    }
    fs::path wave() const { return WaveFolder / "temp.wav"; }

    fs::path Card, WaveFolder, Tool, Project;
    /// The name every file dialog gives; none: the user cancels.
    std::optional<fs::path> FileAnswer;
};

// The exchange file is the compiled show as the controller takes it; the
// track file carries stop flags only for stop cues, and a show shorter than
// one 40 ms frame gives the header alone.
TEST_F(CFExport, TheMenuExportsWriteTheExchangeAndTrackFilesOfTheOpenShow) {
    struct Case {
        const char* what;
        std::vector<TShowCue> cues;
        int32_t stops;
        std::optional<size_t> qnoSize;
    };
    const Case Cases[] = {
        {"a stop cue", {{1000, 3000}, {4000, 6000, true}}, 1, std::nullopt},
        {"no stop cue", {{1000, 3000}, {4000, 6000}}, 0, std::nullopt},
        {"shorter than a frame", {{0, 30}}, 0, control::QnoHeaderSize},
    };
    int N = 0;
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.what);
        const std::string Name = "show" + std::to_string(++N);
        open(C.cues, Name + ".kl5");
        FileDialogs.clear();

        const std::string Klx = menuExport("ExportItem", Home / (Name + ".klx"));
        ASSERT_EQ(FileDialogs.size(), 1u);
        EXPECT_EQ(FileDialogs[0].Filter, show::LLStr(81) + " (*.klx)|*.klx");
        EXPECT_EQ(FileDialogs[0].Title, show::LLStr(87));
        const std::vector<uint8_t> Expected =
            control::OldShowFileBytes(arranger::CompileControllerEvents(Form->ArrangerForm()->Model()));
        EXPECT_EQ(Klx, std::string(Expected.begin(), Expected.end()));
        EXPECT_GT(Klx.size(), 256u) << "the cues' events follow the 8 head records";

        const std::string Qno = menuExport("ExportQNO", Home / (Name + ".qno"));
        ASSERT_EQ(FileDialogs.size(), 2u);
        EXPECT_EQ(FileDialogs[1].Filter, "Quintalo Dateien|*.qno");
        EXPECT_EQ(FileDialogs[1].InitialName, fs::path(Project).replace_extension(".qno"));
        EXPECT_EQ(Qno.substr(0, 16), std::string(control::QnoSignature));
        EXPECT_EQ(stopFrames(Qno), C.stops);
        if (C.qnoSize)
            EXPECT_EQ(Qno.size(), *C.qnoSize);
        else
            EXPECT_GT(Qno.size(), control::QnoHeaderSize);
        EXPECT_TRUE(Messages.empty()) << Messages[0];
    }
}

// A file that cannot be written is reported; nothing is left under its name
// or beside it, and an earlier file in its place stays as it was.
TEST_F(CFExport, AMenuExportThatCannotWriteSaysSoAndLeavesNoPartOfIt) {
    open({{1000, 3000}});
    fs::create_directories(Home / "out" / "taken.qno");
    fs::create_directories(Home / "out" / "taken.klx");
    for (const char* Item : {"ExportItem", "ExportQNO"}) {
        for (const fs::path& Target : {Home / "no such folder" / "show.x", Home / "out" / "taken.qno",
                                       Home / "out" / "taken.klx"}) {
            SCOPED_TRACE(std::string(Item) + " " + Target.string());
            Messages.clear();
            menuExport(Item, Target);
            ASSERT_EQ(Messages.size(), 1u);
            EXPECT_NE(Messages[0].find(Target.filename().string()), std::string::npos) << Messages[0];
        }
    }
    EXPECT_FALSE(fs::exists(Home / "no such folder"));
    EXPECT_TRUE(fs::is_directory(Home / "out" / "taken.qno"));
    EXPECT_EQ(std::distance(fs::directory_iterator(Home / "out"), fs::directory_iterator()), 2)
        << "no temporary file left";
}

TEST_F(CFExport, TheDialogShowsItsCaptionsAndTheSuggestedCards) {
    platform::setMountPointsHook([] { return std::vector<fs::path>{"/", "/media/card", "/media/stick"}; });
    platform::setVolumeHooks({{}, [](const fs::path& P) {
                                  return P.string().starts_with("/media/") ? platform::VolumeKind::Removable
                                                                           : platform::VolumeKind::Fixed;
                              }});
    TTOLPDlg* Dlg = openDialog();
    ASSERT_NE(Dlg, nullptr);
    EXPECT_TRUE(Dlg->isVisible());
    EXPECT_TRUE(Dlg->isModal()) << "window-modal over the main window";
    EXPECT_EQ(Dlg->windowTitle().toStdString(), show::LLStr(422));
    EXPECT_EQ(Dlg->BtnStart().text().toStdString(), show::LLStr(17));
    EXPECT_EQ(Dlg->BtnCancel().text().toStdString(), show::LLStr(19));
    EXPECT_EQ(Dlg->BtnClose().text().toStdString(), show::LLStr(319));
    std::vector<std::string> Labels;
    for (QLabel* L : Dlg->findChildren<QLabel*>())
        Labels.push_back(L->text().toStdString());
    EXPECT_EQ(Labels, (std::vector<std::string>{show::LLStr(419), show::LLStr(420), show::LLStr(421)}));
    EXPECT_EQ(Dlg->SignalMode(0).text(), "QNO");
    EXPECT_EQ(Dlg->SignalMode(1).text(), "Gildane");

    FileDialogs.clear();
    FileAnswer = WaveFolder / "show.wav";
    Dlg->SpeedButton1().click();
    FileAnswer = Tool;
    Dlg->SpeedButton2().click();
    ASSERT_EQ(FileDialogs.size(), 2u);
    EXPECT_EQ(FileDialogs[0].Filter, show::LLStr(83) + " (*.wav)|*.wav");
    EXPECT_EQ(FileDialogs[0].Title, show::LLStr(89));
    EXPECT_EQ(FileDialogs[1].Title, show::LLStr(420));
    EXPECT_EQ(Dlg->EditTempWavFile().text().toStdString(), (WaveFolder / "show.wav").string());
    EXPECT_EQ(Dlg->EditSonpressFileName().text().toStdString(), Tool.string());

    Dlg->SpeedButton3().click();
    const QList<QAction*> Items = Dlg->CardMenu().actions();
    ASSERT_EQ(Items.size(), 4) << "two cards, a separator, the folder dialog";
    EXPECT_EQ(Items[0]->text(), "/media/card");
    EXPECT_EQ(Items[1]->text(), "/media/stick");
    Items[1]->trigger();
    EXPECT_EQ(Dlg->EditCardFolder().text(), "/media/stick");
    Dlg->CardMenu().hide();
}

#ifdef SONPRESS_PROGRAM
// Nobody chose a tool yet (the program's first start): the dialog proposes
// the build's own, which the build tree keeps in another folder than the
// show program.
TEST_F(CFExport, TheDialogProposesTheEncoderToolWhereItIs) {
    TTOLPDlg* Dlg = openDialog();
    ASSERT_NE(Dlg, nullptr);
    const fs::path Proposed = Dlg->EditSonpressFileName().text().toStdString();
    std::error_code Error;
    EXPECT_TRUE(fs::equivalent(Proposed, SONPRESS_PROGRAM, Error)) << Proposed;
    Dlg->BtnClose().click();
}

// End to end: the card, the wave and the tool have blanks in their paths;
// each signal mode puts the menu export's cue file on the card, then the
// tool writes temp.mp3 and temp.mfi there and the dialog is gone.
TEST_F(CFExport, TheDialogPutsTheShowOnTheCardAsTheMenuExportsIt) {
    fs::create_symlink(SONPRESS_PROGRAM, Tool);
    open({{1000, 2000}, {2500, 3000, true}});
    show::Settings.CueSignalMode = 2; // the render carries the cue signal
    for (const int32_t Mode : {0, 1}) {
        SCOPED_TRACE(Mode);
        for (const fs::path& Folder : {Card, WaveFolder}) {
            fs::remove_all(Folder);
            fs::create_directories(Folder);
        }
        const char* Extension = Mode == 1 ? ".klx" : ".qno";
        const std::string Expected = menuExport(Mode == 1 ? "ExportItem" : "ExportQNO", Home / "menu export");
        ASSERT_FALSE(Expected.empty());

        const int64_t ToolBefore = Form->CueExportCommands().LastToolId();
        TTOLPDlg* Dlg = openDialog();
        ASSERT_NE(Dlg, nullptr);
        fill(*Dlg, Mode);
        Dlg->BtnStart().click();
        ASSERT_TRUE(Messages.empty()) << Messages[0];
        EXPECT_FALSE(Dlg->BtnStart().isEnabled());
        EXPECT_FALSE(Dlg->EditCardFolder().isEnabled()) << "the fields wait with Start";
        ASSERT_TRUE(pumpUntil([&] {
            return Form->CueExportCommands().LastToolId() != ToolBefore && !Form->CueExportCommands().TOLPDlg();
        }));
        ASSERT_TRUE(Messages.empty()) << Messages[0];
        const int64_t ToolId = Form->CueExportCommands().LastToolId();
        ASSERT_TRUE(platform::waitForProcessEnd(ToolId, 120000));

        EXPECT_EQ(readFile(Card / (std::string("temp") + Extension)), Expected) << "as the menu exports it";
        const fs::path Mp3 = Card / "temp.mp3";
        ASSERT_TRUE(fs::exists(Mp3));
        ASSERT_TRUE(fs::exists(Card / "temp.mfi"));
        EXPECT_EQ(contentsOf(Card).size(), 3u) << "no temporary file left on the card";
        EXPECT_EQ(contentsOf(WaveFolder).size(), 1u) << "only the rendered show beside it";

        // The render holds the whole show: 3000 ms + 5000 ms, at 44100 Hz.
        const auto Soxi = runProgram({"soxi", "-s", wave().string()});
        ASSERT_EQ(Soxi.exitCode, 0);
        const size_t Frames = std::stoull(Soxi.out);
        EXPECT_EQ(Frames, 8000u * 441 / 10);
        const size_t Pcm = mainwin::testing::decodedBytes(Mp3);
        EXPECT_GE(Pcm, Frames * 4);
        EXPECT_LE(Pcm, Frames * 4 + 3 * 1152 * 4) << "within the encoder's delay and padding";
        EXPECT_EQ(mainwin::testing::indexedFrames(Card / "temp.mfi"), mainwin::testing::probedFrames(Mp3));
    }
}
#endif

// None of these starts the tool; each but Cancel and the closes says why.
// The card keeps its earlier export and no temporary file is left beside
// the wave; where the dialog stays, Start is enabled again.
TEST_F(CFExport, FailedOrEndedExportsLeaveTheCardAndStartNoTool) {
    open({{1000, 3000}});
    show::Settings.CueSignalMode = 2;
    struct Case {
        const char* what;
        std::function<void(CFExport&, TTOLPDlg&)> arrange; // before Start
        std::function<void(CFExport&, TTOLPDlg&)> act;     // right after Start, mid-render
        const char* message;                               // a part of it; empty: none
        bool closes;
    };
    const auto fullCard = [](CFExport&, TTOLPDlg&) {
        platform::setVolumeHooks(
            {[](const fs::path&) { return std::optional<platform::DiskSpace>({200000, 1u << 30}); }, {}});
    };
    const auto fullTemporaryVolume = [](CFExport& T, TTOLPDlg&) {
        auto Calls = std::make_shared<int>(0);
        const fs::path Card = T.Card;
        platform::setVolumeHooks({[Calls, Card](const fs::path& P) {
                                      // Room on the card; room for three buffers beside the wave.
                                      const bool Room = P.string().starts_with(Card.string()) || ++*Calls <= 3;
                                      return std::optional<platform::DiskSpace>(
                                          {Room ? uint64_t{1} << 30 : 0, uint64_t{1} << 30});
                                  },
                                  {}});
    };
    // Each buffer's room check takes a while, so the render is still running
    // when the test acts on it.
    const auto slowRender = [](CFExport&, TTOLPDlg&) {
        platform::setVolumeHooks({[](const fs::path&) {
                                      std::this_thread::sleep_for(std::chrono::milliseconds(10));
                                      return std::optional<platform::DiskSpace>({uint64_t{1} << 30, uint64_t{1} << 30});
                                  },
                                  {}});
    };
    std::optional<platform::testsupport::TFileSizeLimit> fileSizeLimit;
    const auto fileSizeLimited = [&fileSizeLimit](CFExport&, TTOLPDlg&) { fileSizeLimit.emplace(300000); };
    const Case Cases[] = {
        {"no card folder",
         [](CFExport& T, TTOLPDlg& D) { D.EditCardFolder().setText(QString::fromStdString((T.Home / "no card").string())); },
         nullptr, "does not exist or cannot be written", false},
        {"a full card", fullCard, nullptr, "free; the show needs about", false},
        {"a missing tool", [](CFExport& T, TTOLPDlg&) { fs::remove(T.Tool); }, nullptr, "is missing or cannot be run",
         false},
        {"a render cut short by a full temporary volume", fullTemporaryVolume, nullptr, "was not rendered completely",
         false},
        {"a render cut short by a file size limit", fileSizeLimited, nullptr, "temp.wav\": the volume is full", false},
        {"the stop button mid-render", slowRender, [](CFExport& T, TTOLPDlg&) { T.Form->Model().BtnStopClick(); },
         "was stopped", false},
        {"Cancel mid-render", slowRender, [](CFExport&, TTOLPDlg& D) { D.BtnCancel().click(); }, "", true},
        {"Close mid-render", slowRender, [](CFExport&, TTOLPDlg& D) { D.BtnClose().click(); }, "", true},
        {"the title bar mid-render", slowRender, [](CFExport&, TTOLPDlg& D) { D.close(); }, "", true},
        {"Escape mid-render", slowRender, [](CFExport&, TTOLPDlg& D) { QTest::keyClick(&D, Qt::Key_Escape); }, "",
         true},
        // The render's start lets the window events waiting run: the key
        // closes the dialog while its Start is still under way.
        {"Escape as the render starts",
         [](CFExport&, TTOLPDlg& D) {
             QCoreApplication::postEvent(&D, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
         },
         nullptr, "", true},
        {"the main window closing mid-render", slowRender,
         [](CFExport& T, TTOLPDlg&) { T.Form->CueExportCommands().CloseDialog(); }, "", true},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.what);
        for (const fs::path& Folder : {Card, WaveFolder}) {
            fs::remove_all(Folder);
            fs::create_directories(Folder);
        }
        recordingTool();
        writeFile(Card / "temp.qno", "earlier cue file");
        writeFile(Card / "temp.mp3", "earlier mp3");
        writeFile(wave(), "earlier render");
        const auto CardBefore = contentsOf(Card);
        const auto WaveBefore = contentsOf(WaveFolder);
        Messages.clear();

        TTOLPDlg* Dlg = openDialog();
        ASSERT_NE(Dlg, nullptr);
        fill(*Dlg, 0);
        if (C.arrange)
            C.arrange(*this, *Dlg);
        Dlg->BtnStart().click();
        if (C.act) {
            ASSERT_TRUE(Form->Model().Rendering());
            C.act(*this, *Dlg);
        }
        ASSERT_TRUE(pumpUntil([&] {
            return !Form->Model().Rendering() && (C.closes ? !Form->CueExportCommands().TOLPDlg() : !Messages.empty());
        }));
        platform::setVolumeHooks({});
        fileSizeLimit.reset();

        if (std::string(C.message).empty()) {
            EXPECT_TRUE(Messages.empty()) << Messages[0];
        } else {
            ASSERT_EQ(Messages.size(), 1u) << Messages[1];
            EXPECT_NE(Messages[0].find(C.message), std::string::npos) << Messages[0];
        }
        EXPECT_EQ(Form->CueExportCommands().LastToolId(), 0);
        EXPECT_EQ(contentsOf(Card), CardBefore) << "the card is unchanged and the tool never ran";
        EXPECT_EQ(contentsOf(WaveFolder), WaveBefore) << "no temporary file left";
        EXPECT_FALSE(Form->Model().ExportPending);
        EXPECT_EQ(Form->CueExportCommands().TOLPDlg() == nullptr, C.closes);
        if (TTOLPDlg* Open = Form->CueExportCommands().TOLPDlg()) {
            EXPECT_TRUE(Open->BtnStart().isEnabled()) << "Start is enabled again";
            EXPECT_TRUE(Open->EditCardFolder().isEnabled());
            Open->BtnClose().click();
            ASSERT_TRUE(pumpUntil([&] { return !Form->CueExportCommands().TOLPDlg(); }));
        }
    }
}

// The three values are the user's: a project whose settings file names
// another tool, wave and card leaves them; the wave's extension is stored in
// lower case; the signal mode lasts while the program runs but is stored
// nowhere, so the next start begins with "QNO".
TEST_F(CFExport, TheUsersValuesStayAndTheSignalModeLastsOnlyWhileTheProgramRuns) {
    open({{1000, 3000}});
    TTOLPDlg* Dlg = openDialog();
    ASSERT_NE(Dlg, nullptr);
    fill(*Dlg, 1);
    Dlg->EditTempWavFile().setText(QString::fromStdString((WaveFolder / "SHOW.WAV").string()));
    Dlg->BtnClose().click();
    ASSERT_TRUE(pumpUntil([&] { return !Form->CueExportCommands().TOLPDlg(); }));
    EXPECT_EQ(show::Settings.TempWavName, (WaveFolder / "SHOW.wav").string());
    const fs::path Registry = platform::configDir() / "registry" / "HKEY_CURRENT_USER.reg";
    const std::string WithGildane = readFile(Registry);

    // Saved with the user's values, then changed by someone else.
    ASSERT_TRUE(Form->Model().SaveProject(Project));
    {
        platform::IniFile Cfg(show::CfgFileName(Project));
        ASSERT_EQ(Cfg.readString("Sonpress", "MP3OutPath", ""), Card.string());
        Cfg.writeString("Sonpress", "SonpressFileName", "/home/other/tool");
        Cfg.writeString("Sonpress", "TempWavName", "/home/other/.profile");
        Cfg.writeString("Sonpress", "MP3OutPath", "/home/other");
        Cfg.updateFile();
    }
    Form->Model().LoadProject(Project);

    Dlg = openDialog();
    ASSERT_NE(Dlg, nullptr);
    EXPECT_EQ(Dlg->EditTempWavFile().text().toStdString(), (WaveFolder / "SHOW.wav").string());
    EXPECT_EQ(Dlg->EditSonpressFileName().text().toStdString(), Tool.string());
    EXPECT_EQ(Dlg->EditCardFolder().text().toStdString(), Card.string());
    EXPECT_TRUE(Dlg->SignalMode(1).isChecked()) << "the mode survives reopening the dialog";
    Dlg->SignalMode(0).click();
    Dlg->close();
    ASSERT_TRUE(pumpUntil([&] { return !Form->CueExportCommands().TOLPDlg(); }));
    EXPECT_EQ(ExportSignalMode, 0);
    EXPECT_EQ(readFile(Registry), WithGildane) << "the mode is in no store a restart reads";
    EXPECT_TRUE(Messages.empty()) << Messages[0];
}

} // namespace
