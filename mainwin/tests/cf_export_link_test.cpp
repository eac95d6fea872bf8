// The main window behind the CompactFlash export, without windows, on the
// real arranger: the cue files are the menu exports' bytes, the whole-show
// render goes into the export's file without a dialog, and how it ends
// (whole, cut short by a full disk, stopped by the stop button, cancelled)
// reaches the export once, or not at all after a cancel.

#include "mainwin/cf_export_link.h"
#include "mainwin/tests/live_show.h"
#include "mainwin/tolp_export.h"

#include "arranger/controller_show.h"
#include "control/av_quinta.h"
#include "control/old_show_file.h"
#include "control/qno_track.h"

#include "platform/temp_file.h"
#include "platform/testing/file_contents.h"
#include "platform/testing/run_program.h"
#include "platform/volume.h"

#include <fstream>

namespace {

using namespace mainwin;
using namespace mainwin::testing;
namespace fs = std::filesystem;

using platform::testsupport::readFile;

class LiveWindowExport : public LiveWindow {
protected:
    void SetUp() override {
        LiveWindow::SetUp();
        ASSERT_TRUE(create());
        Link = std::make_unique<TMainExportLink>(*Model, View);
        addSample(0, noiseWave(Home / "waves", 1500, 3), 200);
        addCue(0, 1, 0, 2500);
        addCue(1, 2, 1000, 3000).WaitUp = true;
        arranger().BuildAllLists();
        show::Settings.CueSignalMode = 2;
        Model->ApplyOptions();
    }
    void TearDown() override {
        platform::setVolumeHooks({});
        if (Model)
            Model->Shutdown();
        Link.reset();
        LiveWindow::TearDown();
    }
    /// The export's placeholder for the render beside Home/temp.wav.
    fs::path placeholder() {
        const fs::path File = platform::createFileBeside(Home / "temp.wav", ".part");
        EXPECT_FALSE(File.empty());
        return File;
    }
    /// A show whose last cue ends after 20 minutes: its render runs long
    /// enough to be stopped.
    void makeLong() {
        show::Settings.MaxArrangerTime = 1800000;
        Model->ApplyOptions();
        addCue(5, 4, 1190000, 1200000);
        arranger().BuildAllLists();
    }
    bool unwound() {
        return pumpUntil([this] { return !Model->Rendering() && !Model->MMTrigger1.IsOpen(); }, 60000);
    }

    struct Ended {
        int Count = 0;
        TShowRender::Outcome Result{};
        std::string Message;
    };
    TShowRender::Done recorder(Ended& E) {
        return [&E](TShowRender::Outcome Result, const std::string& Message) {
            ++E.Count;
            E.Result = Result;
            E.Message = Message;
        };
    }

    std::unique_ptr<TMainExportLink> Link;
};

TEST_F(LiveWindowExport, TheCueFilesAreTheMenuExportsBytes) {
    const fs::path Qno = Home / "card" / "temp.qno";
    const fs::path Klx = Home / "card" / "temp.klx";
    fs::create_directories(Qno.parent_path());
    Link->WriteCueFile(Qno, 0);
    Link->WriteCueFile(Klx, 1);
    control::TAVQuintA Composer;
    const std::vector<uint8_t> Track =
        control::ComposeQnoTrack(arranger().Lists.ListPointers(), arranger().Lists.AuxList, Composer);
    EXPECT_EQ(readFile(Qno), std::string(Track.begin(), Track.end()));
    const std::vector<uint8_t> Events = control::OldShowFileBytes(arranger::CompileControllerEvents(arranger()));
    EXPECT_EQ(readFile(Klx), std::string(Events.begin(), Events.end()));
    EXPECT_EQ(Link->ShowLengthMs(), Model->Mixdowns().ShowRenderEnd());
    EXPECT_EQ(Link->ShowLengthMs(), 8000) << "the last cue's end, 3000 ms, and 5000 ms more";
}

TEST_F(LiveWindowExport, TheWholeShowRendersIntoTheExportsFileWithoutADialog) {
    const fs::path File = placeholder();
    Ended End;
    Link->Start(File, true, recorder(End));
    EXPECT_TRUE(Model->Rendering());
    ASSERT_TRUE(unwound());
    ASSERT_EQ(End.Count, 1);
    EXPECT_EQ(End.Result, TShowRender::Outcome::Complete);
    EXPECT_TRUE(View.SaveNames.empty());
    EXPECT_TRUE(View.Messages.empty());
    EXPECT_FALSE(Model->ExportPending);
    const auto Soxi = platform::testsupport::runProgram({"soxi", "-s", File.string()});
    ASSERT_EQ(Soxi.exitCode, 0);
    EXPECT_EQ(std::stoll(Soxi.out), 8000 * 441 / 10);
}

// A stop from elsewhere and a full disk are no complete render: the export
// hears which, once, and the render shows no message of its own.
TEST_F(LiveWindowExport, AStoppedOrCutShortRenderReachesTheExportOnce) {
    makeLong();
    struct Case {
        const char* what;
        bool fullDisk;
        TShowRender::Outcome result;
    };
    for (const Case& C : {Case{"the stop button", false, TShowRender::Outcome::Cancelled},
                          Case{"a full disk", true, TShowRender::Outcome::Failed}}) {
        SCOPED_TRACE(C.what);
        int Buffers = 0;
        if (C.fullDisk)
            platform::setVolumeHooks({[&Buffers](const fs::path&) {
                                          return std::optional<platform::DiskSpace>(
                                              {++Buffers <= 3 ? uint64_t{1} << 30 : 0, uint64_t{1} << 30});
                                      },
                                      {}});
        const fs::path File = placeholder();
        Ended End;
        Link->Start(File, true, recorder(End));
        if (!C.fullDisk)
            Model->BtnStopClick();
        ASSERT_TRUE(unwound());
        platform::setVolumeHooks({});
        ASSERT_EQ(End.Count, 1);
        EXPECT_EQ(End.Result, C.result);
        if (C.fullDisk)
            EXPECT_NE(End.Message.find("the volume is full"), std::string::npos) << End.Message;
        else
            EXPECT_EQ(End.Message, "");
        EXPECT_TRUE(View.Messages.empty()) << "the export says it";
        EXPECT_FALSE(Model->ExportPending);
        fs::remove(File);
    }
}

// After Cancel nothing reaches the export; the run's file is gone once the
// run has unwound, and the next export starts as usual.
TEST_F(LiveWindowExport, CancelEndsTheRenderAndItsFile) {
    makeLong();
    const fs::path File = placeholder();
    Ended End;
    Link->Start(File, true, recorder(End));
    ASSERT_TRUE(Model->Rendering());
    Link->Cancel();
    ASSERT_TRUE(unwound());
    EXPECT_EQ(End.Count, 0);
    EXPECT_FALSE(fs::exists(File));
    EXPECT_TRUE(View.Messages.empty());

    Ended Next;
    const fs::path Again = placeholder();
    Link->Start(Again, true, recorder(Next));
    Model->BtnStopClick();
    ASSERT_TRUE(unwound());
    EXPECT_EQ(Next.Count, 1);
    EXPECT_TRUE(fs::exists(Again)) << "only a cancelled run's file goes";
}

TEST_F(LiveWindowExport, NoRenderStartsWhileTheShowPlays) {
    Model->BtnStartClick();
    ASSERT_TRUE(Model->Playing());
    Ended End;
    EXPECT_THROW(Link->Start(placeholder(), true, recorder(End)), std::exception);
    EXPECT_FALSE(Model->ExportPending);
    Model->BtnStopClick();
    EXPECT_EQ(End.Count, 0);
}

// The export's temporary wave is never one the show plays: the render would
// take its place once whole, and the lane's wave would be the mix. Start
// names where the show plays it and leaves the dialog open, nothing
// written; with another name the export runs.
TEST_F(LiveWindowExport, TheTemporaryWaveIsNeverAWaveTheShowPlays) {
    struct View : TTOLPView {
        void ShowError(const std::string& Text) override { Errors.push_back(Text); }
        void EnableStart(bool Enabled) override { StartEnabled = Enabled; }
        void StartTimer(int32_t) override { TimerArmed = true; }
        void StopTimer() override { TimerArmed = false; }
        void CloseDialog() override { Closed = true; }
        std::vector<std::string> Errors;
        bool StartEnabled = true, TimerArmed = false, Closed = false;
    } Dialog;
    const fs::path Wave = noiseWave(Home / "waves", 2000, 7);
    addSample(2, Wave, 4000);
    const std::string Bytes = readFile(Wave);
    const fs::path Card = Home / "card";
    fs::create_directories(Card);
    const fs::path Tool = Home / "tool.sh";
    std::ofstream(Tool) << "#!/bin/sh\nexit 0\n";
    fs::permissions(Tool, fs::perms::owner_all);
    show::Settings.SonpressFileName = Tool.string();
    show::Settings.MP3OutPath = Card.string();
    show::Settings.TempWavName = Wave.string();
    {
        TTOLPModel Export(Dialog, *Link, *Link);
        EXPECT_FALSE(Export.Start());
        ASSERT_EQ(Dialog.Errors.size(), 1u);
        EXPECT_EQ(Dialog.Errors[0],
                  "The show plays " + Wave.filename().string() +
                      " on audio lane C (1 sample). The temporary wave needs a file of its own. "
                      "Choose another name.");
        EXPECT_EQ(Export.GetState(), TTOLPModel::State::Idle);
        EXPECT_FALSE(Dialog.Closed) << "the dialog stays open for another name";
        EXPECT_TRUE(Dialog.StartEnabled);
        EXPECT_FALSE(Model->Rendering());
        EXPECT_TRUE(fs::is_empty(Card)) << "nothing goes on the card";

        Export.Fields().TempWavFile = (Home / "temp.wav").string();
        ASSERT_TRUE(Export.Start());
        ASSERT_TRUE(unwound());
        ASSERT_TRUE(pumpUntil([&] { return Dialog.TimerArmed; }));
        Export.TOLPTimerTimer();
        EXPECT_TRUE(Dialog.Closed);
        EXPECT_EQ(Dialog.Errors.size(), 1u);
    }
    EXPECT_EQ(readFile(Wave), Bytes) << "the lane's wave is as it was";
    const auto Soxi =
        platform::testsupport::runProgram({"soxi", "-s", (Home / "temp.wav").string()});
    ASSERT_EQ(Soxi.exitCode, 0);
    EXPECT_EQ(std::stoll(Soxi.out), Model->Mixdowns().ShowRenderEnd() * 441LL / 10);
}

} // namespace
