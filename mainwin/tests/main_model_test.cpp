// The main window's rules without its window: the start with its checks and
// the first project, the end with the save question, live playback with its
// stops (the stop button, Space, the end of the data, an underrun), the
// play keys, the automatic save, and saving and leaving projects.

#include "mainwin/recorder_command.h"
#include "mainwin/tests/live_show.h"
#include "mainwin/tests/main_fixture.h"
#include "mainwin/tests/recorder_fixtures.h"

#include "engine/frequency_displays.h"
#include "engine/mm_marker_list.h"
#include "engine/peak_displays.h"
#include "engine/reg_value.h"
#include "engine/tests/wave_fixtures.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "show/av_picture.h"
#include "show/dias.h"
#include "show/picture_ids.h"
#include "show/sample.h"
#include "show/settings.h"
#include "show/slide_pictures.h"

#include <QImage>

#include <array>
#include <atomic>
#include <fstream>
#include <functional>
#include <thread>

namespace {

using namespace mainwin;
using namespace mainwin::testing;
namespace fs = std::filesystem;

std::string lastFile() {
    return engine::RegReadValue(platform::HKEY_CURRENT_USER, EnvironmentKey, "LastFile",
                                engine::RegVariant::fromString("<none>"))
        .text;
}

void setLastFile(const std::string& Name) {
    engine::RegWriteValue(platform::HKEY_CURRENT_USER, EnvironmentKey, "LastFile",
                          engine::RegVariant::fromString(Name));
}

/// A file the fake project files take for a project.
fs::path projectFile(const fs::path& Name) {
    fs::create_directories(Name.parent_path());
    std::ofstream(Name) << "KALEON Data-File\n";
    return Name;
}

// --- The start ---------------------------------------------------------------

struct StartCase {
    const char* Name;
    bool WithLastFile;
    std::vector<std::string> Arguments;
    const char* Expected; // "last", "argument" or "" (new project)
};

class MainWindowStart : public MainWindow, public ::testing::WithParamInterface<StartCase> {};

TEST_P(MainWindowStart, OpensTheArgumentElseTheLastFile) {
    const StartCase& C = GetParam();
    const fs::path Last = projectFile(Home / "last" / "last.kl5");
    if (C.WithLastFile)
        setLastFile(Last.string());
    const fs::path Cwd = fs::current_path();
    fs::current_path(Home);
    ASSERT_TRUE(create(C.Arguments));
    fs::current_path(Cwd);
    const std::string Expected = std::string(C.Expected) == "last"       ? Last.string()
                                 : std::string(C.Expected) == "argument" ? (Home / "given.kl5").string()
                                                                         : std::string();
    EXPECT_EQ(Model->ProjectFileName.string(), Expected);
    EXPECT_FALSE(Model->ProjectModified);
    // Every start shows the arranger and the main window with the lists built.
    EXPECT_TRUE(Arranger.Visible);
    EXPECT_EQ(View.MainShown, 1);
    EXPECT_GE(Arranger.ListBuilds, 1);
    EXPECT_TRUE(Model->Timer100.Enabled());
    EXPECT_TRUE(Model->SlowTimer.Enabled());
    EXPECT_EQ(View.Caption, ApplicationTitle);
    EXPECT_EQ(Arranger.TrayLimit, 16);
    EXPECT_TRUE(View.Messages.empty()) << View.Messages.front();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MainWindowStart,
    ::testing::Values(StartCase{"ArgumentWinsOverLastFile", true, {"-G", "given.kl5"}, "argument"},
                      StartCase{"LastFileWithoutArgument", true, {}, "last"},
                      StartCase{"TheCdSwitchIsNoProject", true, {"/G"}, "last"},
                      StartCase{"NothingStartsANewProject", false, {}, ""}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(MainWindow, AutoLoadDecidesWhatTheNextStartOpens) {
    const fs::path Project = projectFile(Home / "show.kl5");
    ASSERT_TRUE(create({Project.string()}));
    show::Settings.AutoLoad = true;
    ASSERT_TRUE(Model->FormCloseQuery());
    Model->FormClose();
    EXPECT_EQ(lastFile(), Project.string());
    EXPECT_EQ(View.ToolWindowsClosed, 1);
    EXPECT_FALSE(Model->Timer100.Enabled());

    ASSERT_TRUE(create({Project.string()}));
    show::Settings.AutoLoad = false;
    Model->FormClose();
    EXPECT_EQ(lastFile(), "");
    ASSERT_TRUE(create());
    EXPECT_TRUE(Model->ProjectFileName.empty());
}

TEST_F(MainWindow, ADisplayOfFewerThan15BitsIsReportedAndTheStartGoesOn) {
    for (const int32_t Depth : {8, 24}) {
        View.Depth = Depth;
        View.Messages.clear();
        ASSERT_TRUE(create());
        EXPECT_EQ(Model->TrueColourDisplay, Depth >= 15);
        EXPECT_EQ(View.DiaCacheEnabled, Depth >= 15);
        if (Depth < 15) {
            ASSERT_EQ(View.Messages.size(), 1u);
            EXPECT_EQ(View.Messages[0], show::LLStr(109) + "\r" + show::LLStr(110));
            EXPECT_EQ(View.Kinds[0], TMessageKind::Information);
        } else {
            EXPECT_TRUE(View.Messages.empty());
        }
        Model.reset();
    }
}

TEST_F(MainWindow, WithoutASoundCardNothingStarts) {
    useDevices(""); // no device at all, not even the virtual one
    setLastFile(projectFile(Home / "show.kl5").string());
    EXPECT_FALSE(create());
    ASSERT_EQ(View.Messages.size(), 1u);
    EXPECT_EQ(View.Messages[0], "Kaleon doesnt run without a soundcard");
    EXPECT_FALSE(Model->SoundCardPresent);
    EXPECT_TRUE(Files.Reads.empty()) << "a project was opened";
    EXPECT_EQ(Arranger.Clears, 0);
    EXPECT_FALSE(Model->Timer100.Enabled());
    EXPECT_FALSE(Model->SlowTimer.Enabled());
}

TEST_F(MainWindow, AnUnreadableRegistryIsReportedAndTheDefaultsStay) {
    platform::RegistryKey Key;
    ASSERT_TRUE(Key.openKey(std::string(show::OptionsRegKey) + "General", true));
    Key.writeInteger("ProjectTitle", 7); // a number where a text belongs
    Key.closeKey();
    ASSERT_TRUE(create());
    ASSERT_FALSE(View.Messages.empty());
    EXPECT_EQ(show::Settings.ProjectTitle, show::TSettings{}.ProjectTitle);
    EXPECT_EQ(show::Settings.CueSignalMode, show::TSettings{}.CueSignalMode);
    EXPECT_TRUE(Model->Timer100.Enabled());
}

TEST_F(MainWindow, AProjectTheReaderRefusesLeavesANewUnnamedOne) {
    const fs::path NotAProject = Home / "notes.kl5";
    std::ofstream(NotAProject) << "shopping list\n";
    ASSERT_TRUE(create({NotAProject.string()}));
    EXPECT_TRUE(Model->ProjectFileName.empty());
    Model->SetProjectModified();
    View.Answers = {TAnswer::Yes};
    View.SaveNames = {std::nullopt};
    EXPECT_FALSE(Model->AskSaveProject());
    // The save asked for a name: it would not have gone over the file.
    EXPECT_EQ(View.SaveDialogs.size(), 1u);
    std::ifstream In(NotAProject);
    std::string Line;
    std::getline(In, Line);
    EXPECT_EQ(Line, "shopping list");
}

// A project read from a damaged file holds less than the file: saving asks
// for the name (the dialog starts at the file's own), for every way a save
// comes, until the project has been saved.
TEST_F(MainWindow, ADamagedProjectIsNotSavedOverItsFileWithoutAsking) {
    const fs::path Project = Home / "shows" / "damaged.kl5";
    fs::create_directories(Project.parent_path());
    std::ofstream(Project) << "KALEON Data-File\ndamaged\n";
    ASSERT_TRUE(create({Project.string()}));
    ASSERT_EQ(Model->ProjectFileName, Project);

    View.SaveNames = {std::nullopt, std::nullopt, std::nullopt};
    EXPECT_FALSE(Model->SaveProject(Model->ProjectFileName)) << "Save";
    EXPECT_FALSE(Model->SaveProjectFile()) << "the tray window's save";
    Model->SetProjectModified();
    View.Answers = {TAnswer::Yes};
    EXPECT_FALSE(Model->AskSaveProject()) << "the question before leaving";
    EXPECT_TRUE(Files.Writes.empty());
    ASSERT_EQ(View.SaveDialogs.size(), 3u);
    EXPECT_EQ(View.SaveDialogs[0].InitialName, Project);

    // The user chooses the file itself: that was asking.
    View.SaveNames = {Project};
    EXPECT_TRUE(Model->SaveProject(Model->ProjectFileName));
    EXPECT_EQ(Files.Writes, std::vector<std::string>{Project.string()});
    EXPECT_TRUE(Model->SaveProject(Model->ProjectFileName)) << "saved: the next save asks nothing";
    EXPECT_EQ(View.SaveDialogs.size(), 4u);

    // Another project read whole saves without asking.
    const fs::path Whole = projectFile(Home / "shows" / "whole.kl5");
    Model->LoadProject(Whole);
    EXPECT_TRUE(Model->SaveProject(Model->ProjectFileName));
    EXPECT_EQ(View.SaveDialogs.size(), 4u);
    EXPECT_EQ(Files.NewProjects, 2) << "every opening forgets what the last read kept";
}

// --- Playback and its stops ------------------------------------------------------

TEST_F(MainWindow, ClosingWhilePlayingStopsPlaybackFirst) {
    ASSERT_TRUE(create());
    Model->BtnStartClick();
    ASSERT_TRUE(Model->Playing());
    EXPECT_TRUE(View.Locked);
    EXPECT_FALSE(View.LockedForRender);
    EXPECT_TRUE(Model->MMWaveOut1.IsStarted());
    EXPECT_FALSE(Model->SlowTimer.Enabled());
    ASSERT_TRUE(pumpUntil([&] { return Model->DisplayTimer.Enabled(); }));
    ASSERT_TRUE(Model->FormCloseQuery());
    Model->FormClose();
    EXPECT_FALSE(Model->Playing());
    EXPECT_FALSE(Model->MMWaveOut1.IsStarted());
    EXPECT_FALSE(Model->DisplayTimer.Enabled());
    EXPECT_FALSE(View.Locked);
    EXPECT_EQ(View.ToolWindowsClosed, 1);
}

TEST_F(MainWindow, ClosingWhileRenderingStopsTheRenderBeforeTheLanesGo) {
    ASSERT_TRUE(create());
    const fs::path Out = Home / "mixdown.wav";
    Model->MMTrigger1.SetInterval(50); // a render that is still going when the window closes
    ASSERT_TRUE(Model->MergeToWave(0, 600000, Out, false));
    EXPECT_TRUE(Model->Rendering());
    EXPECT_TRUE(View.LockedForRender);
    EXPECT_FALSE(Model->StartEnabled());
    Model->FormClose();
    EXPECT_FALSE(Model->Rendering());
    EXPECT_FALSE(Model->MMTrigger1.IsStarted());
    EXPECT_FALSE(View.Locked);
    // The render stopped where the stop came, and moved the locator there.
    EXPECT_EQ(Arranger.Locator(), 600000);
}

// The save question is modal: over a running show it would hold Stop while
// the show goes on. The close stops the show first; cancelled at the
// question, the show stays stopped and the program runs on.
TEST_F(MainWindow, ClosingStopsTheShowBeforeTheSaveQuestionAndACancelKeepsItStopped) {
    ASSERT_TRUE(create());
    Model->BtnStartClick();
    ASSERT_TRUE(Model->Playing());
    Model->SetProjectModified();
    bool PlayingAtTheQuestion = true;
    View.OnAsk = [&] { PlayingAtTheQuestion = Model->Playing(); };
    View.Answers = {TAnswer::Cancel};
    EXPECT_FALSE(Model->FormCloseQuery());
    EXPECT_EQ(View.Questions.back(), show::LLStr(111));
    EXPECT_FALSE(PlayingAtTheQuestion);
    EXPECT_FALSE(Model->Playing());
    EXPECT_FALSE(Model->Closed());
    EXPECT_TRUE(Model->ProjectModified);
    Model->BtnStartClick();
    EXPECT_TRUE(Model->Playing());
    Model->BtnStopClick();
}

TEST_F(MainWindow, PlaybackStopsAtTheFirstStopCueAfterTheLocatorAndTwoHundredMs) {
    platform::ManualClock Clock;
    platform::ScopedClock Scoped(Clock);
    TTinyShow Show;
    Show.add(0, 1, 0, 4000).WaitUp = true;     // before the locator
    Show.add(1, 1, 2150, 6000).WaitUp = true;  // within 200 ms of it: ignored
    Show.add(2, 1, 1000, 2300).WaitDown = true; // fades out at 1800, before the locator
    Show.add(3, 1, 2000, 9000).WaitDown = true; // fades out at 8500
    Show.add(4, 1, 3000, 9000).WaitUp = true;   // the first stop: 3000
    Show.rebuild();
    Arranger.SetShow(Show.pointers(), &Show.Aux);
    ASSERT_TRUE(create());
    Arranger.SetLocator(2000);
    EXPECT_EQ(Model->FindAutoStop(2200), 3000);
    EXPECT_EQ(Model->FindAutoStop(3000), 8500);
    device().clearPlayed();
    Model->BtnStartClick();
    ASSERT_TRUE(Model->Playing());
    EXPECT_EQ(Arranger.PlayStart(), 2000);
    ASSERT_TRUE(advanceUntil(Clock, device(), [&] { return !Model->Playing(); }));
    ASSERT_TRUE(pumpUntil([&] { return !Model->MMWaveOut1.IsOpen(); }));
    // One second of silence played, then the output stopped by itself
    // without a word to the user.
    EXPECT_EQ(device().played().size(), size_t(44100 * 4));
    EXPECT_TRUE(View.Messages.empty());
    EXPECT_TRUE(View.Beeps.empty());
    EXPECT_FALSE(View.Locked);
    EXPECT_TRUE(Model->SlowTimer.Enabled());
    EXPECT_EQ(Model->StandPosition(), Arranger.Locator());
}

// The marker list plays a region: the mixer ends at its other end for that
// start only, and a stop cue before it still stops the show there.
TEST_F(MainWindow, TheMarkerListPlaysARegionToItsOtherEnd) {
    platform::ManualClock Clock;
    platform::ScopedClock Scoped(Clock);
    TTinyShow Show;
    Show.add(0, 1, 3000, 9000).WaitUp = true; // the first stop: 3000
    Show.rebuild();
    Arranger.SetShow(Show.pointers(), &Show.Aux);
    ASSERT_TRUE(create());
    const auto playFrom1000 = [&](std::optional<int32_t> End) {
        Arranger.SetLocator(1000);
        device().clearPlayed();
        if (End)
            Model->SetMixerEndTime(*End);
        Model->StartPlayback();
        EXPECT_TRUE(Model->Playing());
        EXPECT_TRUE(advanceUntil(Clock, device(), [&] { return !Model->Playing(); }));
        EXPECT_TRUE(pumpUntil([&] { return !Model->MMWaveOut1.IsOpen(); }));
        return device().played().size();
    };
    const size_t Second = 44100 * 4;
    EXPECT_EQ(playFrom1000(1500), Second / 2);
    EXPECT_EQ(playFrom1000(std::nullopt), 2 * Second) << "the region's end outlived its start";
    EXPECT_EQ(playFrom1000(9000), 2 * Second) << "the region played over the stop cue";
    EXPECT_TRUE(View.Messages.empty());
}

TEST_F(MainWindow, AStalledMixerGivesTheUnderrunBoxABeepAndIdle) {
    platform::ManualClock Clock;
    platform::ScopedClock Scoped(Clock);
    ASSERT_TRUE(create());
    // The ring buffer's worker stalls at its second fill until the queue has
    // run empty; it is let go then, so the stop can join it.
    std::atomic<int> Fills{0};
    std::atomic<bool> RanEmpty{false};
    Model->MMRingBuffer1.OnFillQueue = [&](engine::TObject*) {
        if (Fills++ < 1)
            return;
        while (!RanEmpty.load())
            std::this_thread::yield();
    };
    const engine::TNotifyEvent Empty = Model->MMRingBuffer1.OnEmpty;
    Model->MMRingBuffer1.OnEmpty = [&](engine::TObject* Sender) {
        RanEmpty = true;
        Empty(Sender);
    };
    Model->BtnStartClick();
    ASSERT_TRUE(Model->Playing());
    ASSERT_TRUE(advanceUntil(Clock, device(), [&] { return !View.Messages.empty(); }));
    EXPECT_FALSE(Model->Playing());
    ASSERT_EQ(View.Messages.size(), 1u);
    EXPECT_EQ(View.Messages[0], show::LLStr(113) + "\n\r" + show::LLStr(114));
    EXPECT_EQ(View.Beeps, std::vector<uint32_t>{BeepExclamation});
    EXPECT_FALSE(View.Locked);
    ASSERT_TRUE(pumpUntil([&] { return !Model->MMWaveOut1.IsStarted(); }));
    // One report only, however often the queue ran empty before the stop.
    for (int i = 0; i < 20; ++i)
        platform::waitForPostedTasks(2);
    EXPECT_EQ(View.Messages.size(), 1u);
}

// --- Keys ------------------------------------------------------------------------------

TEST_F(MainWindow, SpacePlaysAndStopsAndStopsARender) {
    ASSERT_TRUE(create());
    uint16_t Key = KeySpace;
    Model->HandlePlayKeys(Key);
    EXPECT_EQ(Key, 0);
    EXPECT_TRUE(Model->Playing());
    Key = KeySpace;
    Model->HandlePlayKeys(Key);
    EXPECT_FALSE(Model->Playing());
    ASSERT_TRUE(pumpUntil([&] { return !Model->MMWaveOut1.IsOpen(); }));

    Model->MMTrigger1.SetInterval(50);
    ASSERT_TRUE(Model->MergeToWave(0, 600000, Home / "mix.wav", false));
    Key = KeySpace;
    Model->HandlePlayKeys(Key);
    EXPECT_EQ(Key, 0);
    EXPECT_FALSE(Model->Playing()) << "Space in a render started playback";
    // The pump may be inside a buffer: the render ends once it is out.
    EXPECT_TRUE(pumpUntil([&] { return !Model->Rendering() && !Model->MMTrigger1.IsStarted(); }));
    EXPECT_FALSE(Model->Playing()) << "Space in a render started playback";
    EXPECT_FALSE(Model->MMWaveOut1.IsStarted());
}

TEST_F(MainWindow, EnterSetsOneMarkerAtTheLocatorAndPassesOnAtAMarker) {
    ASSERT_TRUE(create());
    Arranger.SetLocator(12340);
    uint16_t Key = KeyEnter;
    Model->HandlePlayKeys(Key);
    EXPECT_EQ(Key, 0);
    engine::TMMMarkerList& Markers = Arranger.ShowMarkers();
    ASSERT_EQ(Markers.Count(), 1);
    const engine::TMMMarker& M = Markers.Markers(0);
    EXPECT_EQ(M.Offset, 12340);
    EXPECT_EQ(M.Name.str(), show::LLStr(108));
    EXPECT_EQ(M.Color, 255u);
    EXPECT_GT(M.ID, 0);
    EXPECT_EQ(M.NextID, 0);
    EXPECT_FALSE(M.Fixed);
    EXPECT_TRUE(M.Comment.str().empty());
    EXPECT_TRUE(Model->ProjectModified);
    Key = KeyEnter;
    Model->HandlePlayKeys(Key);
    EXPECT_EQ(Key, KeyEnter) << "the key did not pass on";
    EXPECT_EQ(Markers.Count(), 1);
    Key = 'A';
    Model->HandlePlayKeys(Key);
    EXPECT_EQ(Key, 'A');
}

// --- The automatic save -----------------------------------------------------------------

TEST_F(MainWindow, AutoSaveEveryTenSecondsForSevenKeepsTheProjectAsItIs) {
    const fs::path Project = projectFile(Home / "shows" / "show.kl5");
    ASSERT_TRUE(create({Project.string()}));
    EXPECT_EQ(Model->SlowTimer.Interval(), 5000);
    show::Settings.AutoSaveMode = true;
    show::Settings.AutoSaveTime = 7;
    Model->SetProjectModified();
    // A slide deleted since the last save: its picture must survive a copy.
    const fs::path Picture = show::TDia::PicFolder() / "0000abcd.klc";
    fs::create_directories(Picture.parent_path());
    std::ofstream(Picture) << "picture";
    show::NotePictureID(show::DeletedPictureIDs, 0xabcd);
    show::NotePictureID(show::NewPictureIDs, 0xabce);

    Model->SlowTimerTimer(); // 5 s
    EXPECT_TRUE(Files.Writes.empty());
    Model->SlowTimerTimer(); // 10 s
    ASSERT_EQ(Files.Writes.size(), 1u);
    EXPECT_EQ(Files.Writes[0], (Home / "shows" / "autosave.kl5").string());
    EXPECT_TRUE(fs::exists(Home / "shows" / "autosave.cfg"));
    EXPECT_EQ(View.LayoutsTo.back(), (Home / "shows" / "autosave.kl5").string());
    EXPECT_EQ(Model->ProjectFileName, Project);
    EXPECT_TRUE(Model->ProjectModified);
    EXPECT_TRUE(fs::exists(Picture));
    EXPECT_EQ(show::DeletedPictureIDs.size(), 1u);
    EXPECT_EQ(show::NewPictureIDs.size(), 1u);
    Model->SlowTimerTimer();
    Model->SlowTimerTimer(); // 20 s
    EXPECT_EQ(Files.Writes.size(), 2u);

    // Without the mode nothing counts.
    show::Settings.AutoSaveMode = false;
    for (int i = 0; i < 4; ++i)
        Model->SlowTimerTimer();
    EXPECT_EQ(Files.Writes.size(), 2u);
}

TEST_F(MainWindow, AutoSaveSkipsAnAutosaveProjectAndPutsAnUnnamedOneInTheUserFolder) {
    const fs::path AutoSaved = projectFile(Home / "autosave.kl5");
    ASSERT_TRUE(create({AutoSaved.string()}));
    const auto autoSaveEveryFiveSeconds = [] {
        show::Settings.AutoSaveMode = true;
        show::Settings.AutoSaveTime = 5;
    };
    autoSaveEveryFiveSeconds();
    Model->SlowTimerTimer();
    EXPECT_TRUE(Files.Writes.empty());
    // Saving it by hand is allowed.
    EXPECT_TRUE(Model->SaveProject(Model->ProjectFileName));
    EXPECT_EQ(Files.Writes.size(), 1u);

    Model->FileNew(); // the options come from the registry again
    ASSERT_TRUE(Model->ProjectFileName.empty());
    autoSaveEveryFiveSeconds();
    Model->SlowTimerTimer();
    ASSERT_EQ(Files.Writes.size(), 2u);
    EXPECT_EQ(Files.Writes[1], (platform::userDataDir() / "autosave.kl5").string());
    EXPECT_TRUE(Model->ProjectFileName.empty());
}

// The timers go on while a message box is up: the automatic save waits
// for a project being read, and one that fails says so once.
TEST_F(MainWindow, TheAutomaticSaveWaitsForAReadAndForItsOwnMessage) {
    const fs::path Project = projectFile(Home / "show.kl5");
    ASSERT_TRUE(create({Project.string()}));
    const auto autoSaveEveryFiveSeconds = [] {
        show::Settings.AutoSaveMode = true;
        show::Settings.AutoSaveTime = 5;
    };
    Files.OnRead = [&] {
        autoSaveEveryFiveSeconds(); // the options were read before the project
        Model->SlowTimerTimer();
        EXPECT_EQ(View.ProjectsLoaded, 1) << "the slide windows were refreshed before the read";
    };
    Model->LoadProject(Project);
    EXPECT_EQ(View.ProjectsLoaded, 2) << "the slide windows did not show the project read";
    EXPECT_TRUE(Files.Writes.empty()) << "a half-read project was saved";
    Files.OnRead = nullptr;

    autoSaveEveryFiveSeconds();
    Files.FailWrites = true;
    View.OnMessage = [&] { Model->SlowTimerTimer(); };
    Model->SlowTimerTimer();
    EXPECT_EQ(View.Messages.size(), 1u);
    View.OnMessage = nullptr;
    Files.FailWrites = false;
    Model->SlowTimerTimer();
    EXPECT_EQ(Files.Writes.size(), 1u);
}

// --- What the arranger's editing asks of the main window ------------------------------------

TEST_F(MainWindow, TheWaveDialogsOfferWhatTheLanesTakeAndTheSyncOutputMakesRoom) {
    ASSERT_TRUE(create());
    const fs::path Stereo = Home / "stereo.wav";
    const fs::path Mono = Home / "mono.wav";
    ASSERT_EQ(wavetest::writeWave(Stereo, 16, 2, 48000, wavetest::Bytes(4800, 0)), engine::WaveIOOk);
    ASSERT_EQ(wavetest::writeWave(Mono, 16, 1, 44100, wavetest::Bytes(4410, 0)), engine::WaveIOOk);
    std::vector<std::string> Chosen;
    const auto keep = [&](const std::string& File) { Chosen.push_back(File); };
    // A refused wave is reported and the dialog stays open at it.
    View.OpenNames = {Stereo, Mono, Home / "missing.wav", Stereo, Mono, std::nullopt};
    Model->OpenWaveDialog(keep);
    Model->OpenWaveDialog(keep);
    Model->OpenWaveDialog(keep);
    EXPECT_EQ(Chosen, (std::vector<std::string>{Stereo.string(), Stereo.string(), ""}));
    EXPECT_EQ(View.Messages, (std::vector<std::string>{WaveDialogRefusal(Mono), WaveDialogRefusal(Home / "missing.wav"),
                                                        WaveDialogRefusal(Mono)}))
        << "a refused wave was not reported";
    ASSERT_EQ(View.OpenDialogs.size(), 6u);
    EXPECT_EQ(View.OpenDialogs[0].Title, show::LLStr(88));
    EXPECT_EQ(View.OpenDialogs[2].InitialName, Mono);

    Chosen.clear();
    View.SaveNames = {Home / "converted.wav", std::nullopt};
    Model->SaveWaveDialog(Stereo.string(), keep);
    Model->SaveWaveDialog(Stereo.string(), keep);
    EXPECT_EQ(Chosen, (std::vector<std::string>{(Home / "converted.wav").string(), ""}));
    EXPECT_EQ(View.SaveDialogs.back().Title, show::LLStr(116));

    // SYNC output makes room for the cutter and comes back after it.
    show::Settings.CueSignalMode = 2;
    Model->ApplyOptions();
    Model->BtnSyncClick();
    ASSERT_TRUE(Model->SyncOutput());
    Model->SuspendSyncOutput();
    EXPECT_FALSE(Model->SyncOutput());
    EXPECT_TRUE(Model->SyncMode());
    Model->ResumeSyncOutput();
    EXPECT_TRUE(Model->SyncOutput());
    Model->BtnSyncClick();
    Model->SuspendSyncOutput();
    Model->ResumeSyncOutput();
    EXPECT_FALSE(Model->SyncOutput()) << "SYNC output came back without the user's choice";
}

// The dialog refuses what a lane would not take: a 96 kHz wave (the
// converter makes the show's rate only from the other show rate) and waves
// not 16-bit stereo; 16-bit stereo in an extensible record is taken. The
// refusal names the file and says what it holds and what is taken; a wave
// of no sample, a file that is no wave (an MP3 file named ".wav") and six
// channels are refused by name too.
TEST_F(MainWindow, TheWaveDialogTakesWhatTheShowCanPlaceInEveryRecordForm) {
    ASSERT_TRUE(create());
    EXPECT_NE(show::LLStr(115).find("16-bit stereo wave of 44100 or 48000 Hz"), std::string::npos)
        << show::LLStr(115);
    const wavetest::Bytes Silence(4800, 0);
    const struct {
        const char* Name;
        std::function<void(const fs::path&)> Write;
        const char* Refusal; // a part of it after the file's name; none: taken
    } Cases[] = {
        {"96k.wav", [&](const fs::path& P) { wavetest::writeWave(P, 16, 2, 96000, Silence); },
         " (2 channels of 16 bits at 96000 Hz): This wave cannot be used"},
        {"22k.wav", [&](const fs::path& P) { wavetest::writeWave(P, 16, 2, 22050, Silence); },
         " (2 channels of 16 bits at 22050 Hz): This wave cannot be used"},
        {"24bit.wav", [&](const fs::path& P) { wavetest::writeWave(P, 24, 2, 44100, wavetest::Bytes(4806, 0)); },
         " (2 channels of 24 bits at 44100 Hz)"},
        {"extensible44.wav", [&](const fs::path& P) { wavetest::writeExtensibleWave(P, 2, 44100, Silence); }, nullptr},
        {"extensible48.wav", [&](const fs::path& P) { wavetest::writeExtensibleWave(P, 2, 48000, Silence); }, nullptr},
        {"extensible96.wav", [&](const fs::path& P) { wavetest::writeExtensibleWave(P, 2, 96000, Silence); },
         " (2 channels of 16 bits at 96000 Hz)"},
        {"extensible mono.wav", [&](const fs::path& P) { wavetest::writeExtensibleWave(P, 1, 44100, Silence); },
         " (1 channel of 16 bits at 44100 Hz)"},
        {"six channels.wav", [&](const fs::path& P) { wavetest::writeWave(P, 16, 6, 44100, wavetest::Bytes(4800, 0)); },
         " (6 channels of 16 bits at 44100 Hz)"},
        {"song.wav", [&](const fs::path& P) { std::ofstream(P) << "ID3\x03\0\0\0\0\0\0\xFF\xFB\x90\x64 frames"; },
         " is no wave file the program reads."},
        {"empty.wav", [&](const fs::path& P) { wavetest::writeWave(P, 16, 2, 44100, {}); },
         " holds no sample"},
        {"plain48.wav", [&](const fs::path& P) { wavetest::writeWave(P, 16, 2, 48000, Silence); }, nullptr},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        const fs::path File = Home / C.Name;
        C.Write(File);
        View.Messages.clear();
        View.OpenNames = {File, std::nullopt};
        std::string Chosen = "none";
        Model->OpenWaveDialog([&](const std::string& Name) { Chosen = Name; });
        EXPECT_EQ(Chosen, C.Refusal ? std::string() : File.string());
        if (!C.Refusal) {
            EXPECT_TRUE(View.Messages.empty()) << View.Messages.front();
            continue;
        }
        ASSERT_EQ(View.Messages.size(), 1u);
        EXPECT_NE(View.Messages[0].find("\"" + File.string() + "\"" + C.Refusal), std::string::npos)
            << View.Messages[0];
    }
}

TEST_F(MainWindow, TheArrangerSavesTheProjectThroughTheMainWindow) {
    const fs::path Project = projectFile(Home / "show.kl5");
    ASSERT_TRUE(create({Project.string()}));
    Model->SetProjectModified();
    EXPECT_TRUE(Model->SaveProjectFile());
    EXPECT_EQ(Files.Writes, std::vector<std::string>{Project.string()});
    Files.FailWrites = true;
    EXPECT_FALSE(Model->SaveProjectFile());
}

// --- Saving and leaving a project --------------------------------------------------------

TEST_F(MainWindow, AFailedSaveIsShownAndNothingIsLeft) {
    const fs::path Project = projectFile(Home / "show.kl5");
    ASSERT_TRUE(create({Project.string()}));
    Model->SetProjectModified();
    Files.FailWrites = true;
    View.Answers = {TAnswer::Yes, TAnswer::Yes};
    EXPECT_FALSE(Model->FormCloseQuery());
    ASSERT_EQ(View.Messages.size(), 1u);
    EXPECT_NE(View.Messages[0].find("disk full"), std::string::npos);
    EXPECT_TRUE(Model->ProjectModified);
    Model->FileNew();
    EXPECT_EQ(Model->ProjectFileName, Project) << "New went on after a failed save";
}

TEST_F(MainWindow, SavingDeletesThePicturesOfDeletedSlidesAndKeepsTheSettingsBeside) {
    const fs::path Project = projectFile(Home / "show.kl5");
    ASSERT_TRUE(create({Project.string()}));
    const fs::path Deleted = show::TDia::PicFolder() / "00001111.klc";
    fs::create_directories(Deleted.parent_path());
    std::ofstream(Deleted) << "x";
    show::NotePictureID(show::DeletedPictureIDs, 0x1111);
    Arranger.SetLocator(4321);
    ASSERT_TRUE(Model->SaveProject(Project));
    EXPECT_FALSE(fs::exists(Deleted));
    EXPECT_TRUE(show::DeletedPictureIDs.empty());
    platform::IniFile Cfg(show::CfgFileName(Project));
    EXPECT_EQ(Cfg.readInteger("Arranger", "Locator", -1), 4321);
    EXPECT_TRUE(Cfg.valueExists("Validate", "Magic"));
}

// A new project opens at the arranger's defaults, as one without a
// settings file does, not at the view of the project open before it.
TEST_F(LiveWindow, NewOpensAtTheArrangersDefaultViewNotWhereTheProjectBeforeStood) {
    ASSERT_TRUE(create());
    arranger::TArrangerModel& Arranger = arranger();
    Arranger.ArrangerPanelResize(1600, 10 * 50); // ten lanes in sight, the view can scroll down
    using TView = std::array<int32_t, 4>;        // slider min and max, locator, first lane
    const auto view = [&Arranger] {
        const arranger::TArrangerParts& Parts = Arranger.Parts();
        return TView{Parts.HorScrollPanel->SliderMin(), Parts.HorScrollPanel->SliderMax(),
                     Arranger.Locator(), Parts.VertScrollPanel->SliderMin()};
    };
    const fs::path Project = Home / "show" / "show.kl5";
    fs::create_directories(Project.parent_path());
    ASSERT_TRUE(Model->SaveProject(Project));
    {
        platform::IniFile Settings(show::CfgFileName(Project));
        Settings.writeInteger("Arranger", "SliderMin", 200000);
        Settings.writeInteger("Arranger", "SliderMax", 260000);
        Settings.writeInteger("Arranger", "Locator", 230000);
        Settings.writeInteger("Arranger", "VertShift", 5);
    }
    Model->LoadProject(Project);
    ASSERT_EQ(view(), (TView{200000, 260000, 230000, 5}));
    Model->FileNew();
    ASSERT_TRUE(Model->ProjectFileName.empty());
    EXPECT_EQ(view(), (TView{0, 60000, 0, 0}));
}

TEST_F(MainWindow, NoAtTheQuestionDeletesNewPicturesAndGivesSavedSlidesTheirOwnBack) {
    const fs::path Project = projectFile(Home / "show.kl5");
    ASSERT_TRUE(create({Project.string()}));
    // A slide the saved project holds, and one made since.
    auto Saved = std::make_shared<show::TDia>(uint32_t(0x2222));
    Saved->Tray = 0;
    Saved->Slot = 3;
    show::Dias.SetDia(0, 3, Saved);
    ASSERT_TRUE(Model->SaveProject(Project));
    auto Fresh = std::make_shared<show::TDia>(uint32_t(0x3333));
    Fresh->Tray = 0;
    Fresh->Slot = 4;
    show::Dias.SetDia(0, 4, Fresh);
    fs::create_directories(show::TDia::PicFolder());
    const fs::path SavedPicture = show::TDia::PicFolder() / "00002222.klc";
    std::ofstream(SavedPicture) << "saved picture";
    for (const uint32_t ID : {0x2222u, 0x3333u}) {
        char Name[16];
        std::snprintf(Name, sizeof Name, "%08x.klc", ID);
        // 2222's picture is imported again: the one the save shows is kept aside.
        ASSERT_TRUE(show::KeepReplacedPicture(ID, show::TDia::PicFolder() / Name));
        std::ofstream(show::TDia::PicFolder() / Name) << "picture";
        show::NotePictureID(show::NewPictureIDs, ID);
    }
    Model->SetProjectModified();
    View.Answers = {TAnswer::No};
    EXPECT_TRUE(Model->AskSaveProject());
    std::string Content;
    std::getline(std::ifstream(SavedPicture), Content);
    EXPECT_EQ(Content, "saved picture");
    EXPECT_FALSE(fs::exists(show::TDia::PicFolder() / "00003333.klc"));
    EXPECT_TRUE(show::NewPictureIDs.empty());
    EXPECT_EQ(show::ReplacedPictureCount(), 0u);

    ASSERT_TRUE(show::KeepReplacedPicture(0x2222, SavedPicture));
    std::ofstream(SavedPicture) << "imported";
    ASSERT_TRUE(Model->SaveProject(Project));
    EXPECT_EQ(show::ReplacedPictureCount(), 0u) << "a save drops the kept copy";
    show::RestoreReplacedPictures();
    std::getline(std::ifstream(SavedPicture), Content);
    EXPECT_EQ(Content, "imported");
    show::Dias.Clear();
}

TEST_F(MainWindow, OpeningNamesTheSlidesWhosePicturesWentMissingOrCannotBeReadInOneMessage) {
    const fs::path Project = projectFile(Home / "show.kl5");
    ASSERT_TRUE(create({Project.string()}));
    QImage Scan(192, 128, QImage::Format_RGB32);
    Scan.fill(qRgb(30, 140, 220));
    const fs::path Bitmap = Home / "scan.bmp";
    ASSERT_TRUE(Scan.save(QString::fromStdString(Bitmap.string()), "BMP"));
    // Three slides with pictures and one of a title only.
    std::vector<show::TDiaRef> Slides;
    for (const char* Title : {"ONE", "TWO", "THREE", "FOUR"}) {
        auto Dia = std::make_shared<show::TDia>(uint32_t(0x5001 + Slides.size()));
        Dia->Title = Title;
        if (Slides.size() < 3) {
            ASSERT_TRUE(Dia->ImportPicture(Bitmap));
        }
        show::Dias.SetDia(0, int32_t(Slides.size()) + 1, Dia);
        Slides.push_back(Dia);
    }
    ASSERT_TRUE(Model->SaveProject(Project));
    const auto reopen = [&] {
        // The reader puts the project's slides back into the emptied store.
        Files.OnRead = [&] {
            for (std::size_t I = 0; I < Slides.size(); ++I)
                show::Dias.SetDia(0, int32_t(I) + 1, Slides[I]);
        };
        show::PicturedSlideIDs.clear(); // a new run knows only what the project says
        View.Messages.clear();
        Model->LoadProject(Project);
        Files.OnRead = nullptr;
    };
    reopen();
    EXPECT_TRUE(View.Messages.empty()) << "every picture reads: " << View.Messages.front();

    // Between sessions the first picture is made garbage and the second is gone.
    std::ofstream(Slides[0]->GetPictureFileName(), std::ios::binary | std::ios::trunc)
        << std::string(size_t(show::SlidePictureFileSize), '\x5A');
    const fs::path Gone = Slides[1]->GetPictureFileName();
    fs::remove(Gone);
    reopen();
    ASSERT_EQ(View.Messages.size(), 1u);
    const std::string& Said = View.Messages.front();
    EXPECT_NE(Said.find("A  1  ONE: the picture cannot be read (" +
                        Slides[0]->GetPictureFileName().string() + ": not a slide picture file)"),
              std::string::npos)
        << Said;
    EXPECT_NE(Said.find("A  2  TWO: the picture is missing (" + Gone.string() + ")"),
              std::string::npos)
        << Said;
    EXPECT_EQ(Said.find("THREE"), std::string::npos) << Said;
    EXPECT_EQ(Said.find("FOUR"), std::string::npos)
        << "a slide that never had a picture misses none";
    show::Dias.Clear();
    show::PicturedSlideIDs.clear();
}

TEST_F(MainWindow, ChangedWaveFoldersReadOnlyTheMissingSamplesAgain) {
    const fs::path Project = projectFile(Home / "show.kl5");
    ASSERT_TRUE(create({Project.string()}));
    Model->ApplyOptions();
    EXPECT_TRUE(Files.AudioReads.empty());
    show::Settings.WavPath = (Home / "waves").string();
    Model->ApplyOptions();
    ASSERT_EQ(Files.AudioReads.size(), 1u);
    EXPECT_EQ(Files.AudioReads[0], Project.string());
    Model->ApplyOptions();
    EXPECT_EQ(Files.AudioReads.size(), 1u);
}

TEST_F(MainWindow, ARecordedFileGoesToTheFirstAudioLaneWithRoomAtTheLocator) {
    ASSERT_TRUE(create());
    const fs::path Take = Home / "take.wav";
    ASSERT_EQ(wavetest::writeWave(Take, 16, 2, 44100, wavetest::Bytes(44100 * 4, 0)), engine::WaveIOOk);
    show::TSample Existing;
    Existing.SetFileName(Take.string());
    Existing.SetTimes(1500, 1500, show::UnsetFadeOutStart);
    ASSERT_TRUE(Arranger.AudioLane(0).AddSample(Existing));
    Arranger.SetLocator(2000);
    Model->InsertWaveFile(Take.string());
    EXPECT_TRUE(View.Messages.empty()) << View.Messages.front();
    ASSERT_EQ(Arranger.AudioLane(1).GetCount(), 1);
    EXPECT_EQ(Arranger.AudioLane(1).GetSample(0)->Start(), 2000);
    EXPECT_TRUE(Model->ProjectModified);
    Model->InsertWaveFile((Home / "missing.wav").string());
    EXPECT_EQ(View.Messages.size(), 1u);
}

// Recording over a wave the show places replaces what its samples play:
// the question before it names the lanes and samples; a wave the show
// does not place gets the plain question.
TEST_F(MainWindow, RecordingOverAWaveTheShowPlacesAsksNamingItsSamples) {
    ASSERT_TRUE(create());
    const fs::path Placed = Home / "c_st.wav";
    const fs::path Other = Home / "other.wav";
    for (const fs::path& Wave : {Placed, Other})
        ASSERT_EQ(wavetest::writeWave(Wave, 16, 2, 44100, wavetest::Bytes(44100 * 4, 3)),
                  engine::WaveIOOk);
    for (const int32_t Start : {0, 5000}) {
        show::TSample Sample;
        Sample.SetFileName(Placed.string());
        Sample.SetTimes(Start, Start, show::UnsetFadeOutStart);
        ASSERT_TRUE(Arranger.AudioLane(2).AddSample(Sample));
    }
    show::TSample OnA;
    OnA.SetFileName((Home / "." / "c_st.wav").string()); // another spelling of the same file
    OnA.SetTimes(0, 0, show::UnsetFadeOutStart);
    ASSERT_TRUE(Arranger.AudioLane(0).AddSample(OnA));
    recordertest::FakeDialogs Dialogs;
    Dialogs.names = {Placed.string(), Other.string()};
    Dialogs.answers = {false, false};
    TRecordCommand Command(*Model, Dialogs);
    EXPECT_EQ(Command.Begin(), std::nullopt);
    ASSERT_EQ(Dialogs.questions.size(), 2u);
    EXPECT_EQ(Dialogs.questions[0],
              "c_st.wav already exists. The show plays it on audio lanes A (1 sample) and "
              "C (2 samples): recording replaces it there too.\nDo you want to replace it?");
    EXPECT_EQ(Dialogs.questions[1], "other.wav already exists.\nDo you want to replace it?");
    EXPECT_TRUE(fs::exists(Placed)) << "No keeps the wave";
}

TEST_F(MainWindow, TheOverLampFollowsTheMixerAndItsClick) {
    ASSERT_TRUE(create());
    engine::TMMLevelDisplay Left, Right;
    engine::TMMSpectrumDisplay Spectrum;
    Model->SetDisplays(&Left, &Right, &Spectrum);
    Model->BtnStartClick();
    View.OverLamp = true;
    Model->BtnStopClick();
    ASSERT_TRUE(pumpUntil([&] { return !Model->MMWaveOut1.IsOpen(); }));
    Model->BtnStartClick();
    EXPECT_FALSE(View.OverLamp) << "the start did not reset the lamp";
    Model->BtnStopClick();
    View.OverLamp = true;
    Model->PeakButtonClick();
    EXPECT_FALSE(View.OverLamp);
    EXPECT_FALSE(Model->WaveMixer.Overload());
}

} // namespace
