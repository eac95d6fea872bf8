// The CompactFlash export's rules: a temporary folder is the card (made full
// or removable through the volume hooks), a script records what the tool
// was started with, and a fake render stands for the whole-show render.
#include "mainwin/tolp_export.h"
#include "mainwin/tests/card_readers.h"

#include "show/settings.h"

#include "platform/detached_program.h"
#include "platform/paths.h"
#include "platform/temp_file.h"
#include "platform/testing/file_contents.h"
#include "platform/testing/run_program.h"
#include "platform/testing/test_home.h"
#include "platform/volume.h"

#include <gtest/gtest.h>

#include <functional>

namespace mainwin {
namespace {

namespace fs = std::filesystem;

using platform::testsupport::readFile;
using platform::testsupport::writeFile;
// Takes a listing of a folder, so a case can compare the card or the wave folder before and after
// an export attempt.
const auto contentsOf = platform::testsupport::filesBelow;

// Keeps the last state each dialog call set, and counts every call in calls so a test can prove
// that nothing reached the dialog after some point.
struct RecordingView : TTOLPView {
    void ShowError(const std::string& Text) override {
        errors.push_back(Text);
        ++calls;
    }
    void EnableStart(bool Enabled) override {
        startEnabled = Enabled;
        ++calls;
    }
    void StartTimer(int32_t Ms) override {
        timerMs = Ms;
        ++calls;
    }
    void StopTimer() override {
        timerMs = 0;
        ++calls;
    }
    void CloseDialog() override {
        closed = true;
        ++calls;
    }
    std::vector<std::string> errors;
    bool startEnabled = true, closed = false;
    int32_t timerMs = 0;
    int calls = 0;
};

// Writes a cue file whose text names the signal mode it was given, so a test can tell which mode
// reached the card. A non-empty cueError makes the write throw instead. The show is always 60000
// ms long, the length CardBytesNeeded is given in the free-space test.
struct FakeHost : TTOLPHost {
    void WriteCueFile(const fs::path& File, int32_t SignalMode) override {
        if (!cueError.empty())
            throw std::runtime_error(cueError);
        writeFile(File, "cue file of mode " + std::to_string(SignalMode));
    }
    int64_t ShowLengthMs() const override { return 60000; }
    std::string ShowUseOfWave(const fs::path&) const override { return {}; }
    std::string cueError;
};

// Stands in for the whole-show render: Start only stores the target file and the completion
// callback, and the test ends the render later through end.
struct FakeRender : TShowRender {
    void Start(const fs::path& File, bool WithCueSignal, Done OnDone) override {
        file = File;
        cueSignal = WithCueSignal;
        done = std::move(OnDone);
        EXPECT_TRUE(fs::exists(File)) << "created for the render";
        EXPECT_EQ(fs::file_size(File), 0u);
    }
    void Cancel() override {
        cancelled = true;
        // Dropping the callback makes running() false, and it makes any later end fail its ASSERT,
        // so a cancelled render cannot be finished.
        done = nullptr;
    }
    bool running() const { return bool(done); }
    // The render writes Bytes and ends with Result.
    void end(Outcome Result, const std::string& Bytes, const std::string& Message = {}) {
        ASSERT_TRUE(done);
        writeFile(file, Bytes);
        Done finished = std::move(done);
        done = nullptr;
        finished(Result, Message);
    }
    fs::path file;
    bool cueSignal = false, cancelled = false;
    Done done;
};

class TOLPExportTest : public ::testing::Test {
public:
    void SetUp() override {
        home = platform::testsupport::useFreshHome();
        // The blank in the card name checks that the card path reaches the tool as one argument.
        card = home / "card with blanks";
        waveFolder = home / "wave folder";
        fs::create_directories(card);
        fs::create_directories(waveFolder);
        fs::create_directories(home / "tool folder");
        tool = home / "tool folder" / "sonpress tool";
        // Records its arguments, one a line, on the card it was given.
        writeFile(tool, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$2/args.txt\"\n");
        // Makes the script executable; a tool that cannot be run is one of the failure cases.
        fs::permissions(tool, fs::perms::owner_all);
        // The test edits the global settings; TearDown puts this copy back.
        saved = show::Settings;
        show::Settings.SonpressFileName = tool.string();
        show::Settings.TempWavName = (waveFolder / "Show Mix.WAV").string();
        show::Settings.MP3OutPath = card.string();
        // Mode 2 makes every export in these tests render the cue signal.
        show::Settings.CueSignalMode = 2;
        ExportSignalMode = 0;
    }
    void TearDown() override {
        show::Settings = saved;
        ExportSignalMode = 0;
        // Clears the volume and mount hooks so a full or removable card faked by one test does not
        // reach the next.
        platform::setVolumeHooks({});
        platform::setMountPointsHook({});
    }

    // The settings name the wave with ".WAV", but the export uses the lower-case extension, so
    // this is where the render ends up.
    fs::path wave() const { return waveFolder / "Show Mix.wav"; }

    // An earlier export on the card and an earlier render beside it.
    void earlierExport() {
        // Names the old cue file and MP3 after the wave's stem, as an export would, so a failed
        // export must leave both untouched.
        writeFile(card / "Show Mix.qno", "old cue file");
        writeFile(card / "Show Mix.mp3", "old mp3");
        writeFile(wave(), "old render");
    }

    fs::path home, card, waveFolder, tool;
    show::TSettings saved;
    RecordingView view;
    FakeHost host;
    FakeRender render;
};

TEST_F(TOLPExportTest, CompleteExportStartsTheToolWithFourArgumentsAndPutsTheCueFileInPlace) {
    // Mode 0 gives a ".qno" cue file and mode 1 a ".klx" one; both run through the whole export.
    for (const int32_t mode : {0, 1}) {
        SCOPED_TRACE(mode);
        view = RecordingView{};
        fs::remove(card / "args.txt");
        TTOLPModel model(view, host, render);
        model.Fields().SignalMode = mode;
        ASSERT_TRUE(model.Start()) << (view.errors.empty() ? "" : view.errors[0]);
        EXPECT_EQ(model.GetState(), TTOLPModel::State::Rendering);
        EXPECT_FALSE(view.startEnabled);
        EXPECT_TRUE(render.cueSignal) << "CueSignalMode 2 renders the cue signal";
        EXPECT_EQ(render.file.parent_path(), waveFolder) << "beside the wave";
        const fs::path cue = card / (mode == 1 ? "Show Mix.klx" : "Show Mix.qno");
        EXPECT_FALSE(fs::exists(cue)) << "under a temporary name until the tool starts";

        // A complete render replaces the wave and removes its temporary file. The model then waits
        // for a 200 ms timer before it starts the tool.
        render.end(TShowRender::Outcome::Complete, "RIFF whole show");
        EXPECT_EQ(readFile(wave()), "RIFF whole show");
        EXPECT_FALSE(fs::exists(render.file));
        EXPECT_EQ(view.timerMs, 200);
        EXPECT_EQ(model.GetState(), TTOLPModel::State::Waiting);

        // The tick starts the tool. ToolId is the started process, and the test waits for it so
        // that the script's args.txt exists.
        model.TOLPTimerTimer();
        ASSERT_TRUE(view.errors.empty()) << view.errors[0];
        ASSERT_GT(model.ToolId(), 0);
        ASSERT_TRUE(platform::waitForProcessEnd(model.ToolId(), 10000));
        // The script printed one argument per line: the wave, the card folder, then X.
        EXPECT_EQ(readFile(card / "args.txt"), wave().string() + "\n" + card.string() + "\nX\n");
        EXPECT_EQ(readFile(cue), "cue file of mode " + std::to_string(mode));
        EXPECT_TRUE(view.closed);
        EXPECT_EQ(model.GetState(), TTOLPModel::State::Closed);
        EXPECT_EQ(ExportSignalMode, mode);
        fs::remove(cue);
        fs::remove(card / "args.txt");
        // Once the two expected files are gone, anything left on the card would be a temporary
        // file from the export.
        EXPECT_TRUE(contentsOf(card).empty()) << "no temporary file left on the card";
        EXPECT_EQ(contentsOf(waveFolder).size(), 1u) << "no temporary file beside the wave";
    }
}

// None of these starts the tool; each but Cancel and Close says why, and the
// card keeps its earlier export.
TEST_F(TOLPExportTest, FailuresLeaveTheCardAsItWasAndStartNoTool) {
    // Where a case fails. Start: Start itself refuses. Render: during or at the end of the render.
    // Timer: after a complete render, before or when the tool starts.
    enum class Step { Start, Render, Timer };
    struct Case {
        const char* what;
        std::function<void(TOLPExportTest&)> arrange;
        Step failsAt;
        TShowRender::Outcome outcome; // how the render ends, when it gets there
        std::function<void(TTOLPModel&, TOLPExportTest&)> act; // during the render
        const char* message;                                   // a part of the message; empty: none
        bool closes;
    };
    const Case cases[] = {
        {"no card folder",
         [](TOLPExportTest& t) { show::Settings.MP3OutPath = (t.home / "no card").string(); },
         Step::Start,
         {},
         nullptr,
         "does not exist or cannot be written",
         false},
        {"a full card",
         [](TOLPExportTest&) {
             platform::setVolumeHooks(
                 {[](const fs::path&) {
                      // Reports a volume too small for a 60-second show, so Start refuses with the
                      // free-space message.
                      return std::optional<platform::DiskSpace>({200000, 1u << 30});
                  },
                  {}});
         },
         Step::Start,
         {},
         nullptr,
         "free; the show needs about",
         false},
        {"a missing tool",
         [](TOLPExportTest& t) { fs::remove(t.tool); },
         Step::Start,
         {},
         nullptr,
         "is missing or cannot be run",
         false},
        {"a cue file that cannot be written",
         [](TOLPExportTest& t) { t.host.cueError = "disk error"; },
         Step::Start,
         {},
         nullptr,
         "Cannot write the cue file",
         false},
        {"a render cut short by a full volume", nullptr, Step::Render, TShowRender::Outcome::Failed,
         nullptr, "was not rendered completely", false},
        {"a render stopped elsewhere", nullptr, Step::Render, TShowRender::Outcome::Cancelled,
         nullptr, "was stopped", false},
        {"Cancel mid-render",
         nullptr,
         Step::Render,
         {},
         [](TTOLPModel& m, TOLPExportTest&) { m.Cancel(); },
         "",
         true},
        {"Close mid-render",
         nullptr,
         Step::Render,
         {},
         [](TTOLPModel& m, TOLPExportTest&) { m.Close(); },
         "",
         true},
        {"Cancel while waiting for the tool", nullptr, Step::Timer, TShowRender::Outcome::Complete,
         [](TTOLPModel& m, TOLPExportTest&) { m.Cancel(); }, "", true},
        {"a tool that is gone when it is started", nullptr, Step::Timer,
         TShowRender::Outcome::Complete,
         [](TTOLPModel& m, TOLPExportTest& t) {
             // The tool vanishes after the render is done, so the timer tick finds nothing to
             // start.
             fs::remove(t.tool);
             m.TOLPTimerTimer();
         },
         "Cannot start", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case rebuilds the folders, the tool and the earlier export, because earlier cases
        // removed the tool or moved the card setting.
        fs::remove_all(card);
        fs::remove_all(waveFolder);
        fs::create_directories(card);
        fs::create_directories(waveFolder);
        writeFile(tool, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$2/args.txt\"\n");
        fs::permissions(tool, fs::perms::owner_all);
        earlierExport();
        const auto cardBefore = contentsOf(card);
        const auto waveBefore = contentsOf(waveFolder);
        view = RecordingView{};
        // Fresh fakes clear the cue error and any render callback left by the case before.
        host = FakeHost{};
        render = FakeRender{};
        // Undoes the "no card folder" case's setting before this case's arrange runs.
        show::Settings.MP3OutPath = card.string();
        if (c.arrange)
            c.arrange(*this);
        {
            TTOLPModel model(view, host, render);
            const bool started = model.Start();
            // Only the Start cases make Start return false.
            EXPECT_EQ(started, c.failsAt != Step::Start);
            // Without an action, the render ends by itself with the case's outcome and a partial
            // wave.
            if (c.failsAt == Step::Render && !c.act)
                render.end(c.outcome, "RIFF part of the show", "No space left on device");
            // Cancel or Close during the render must cancel it, not just hide the dialog.
            if (c.failsAt == Step::Render && c.act) {
                c.act(model, *this);
                EXPECT_TRUE(render.cancelled) << "the render ends with the dialog";
            }
            if (c.failsAt == Step::Timer) {
                render.end(c.outcome, "RIFF whole show");
                c.act(model, *this);
            }
            // No case may leave a started tool behind.
            EXPECT_EQ(model.ToolId(), 0);
            EXPECT_EQ(view.closed, c.closes);
            // A failure that keeps the dialog open puts it back to Idle with Start enabled, so the
            // user can try again.
            if (!c.closes) {
                EXPECT_TRUE(view.startEnabled) << "Start is enabled again";
                EXPECT_EQ(model.GetState(), TTOLPModel::State::Idle);
            }
        }
        // An empty message means the case must show no error at all.
        if (std::string(c.message).empty()) {
            EXPECT_TRUE(view.errors.empty()) << view.errors[0];
        } else {
            ASSERT_EQ(view.errors.size(), 1u);
            EXPECT_NE(view.errors[0].find(c.message), std::string::npos) << view.errors[0];
        }
        EXPECT_EQ(contentsOf(card), cardBefore) << "the card is unchanged";
        // A Timer case's render completed and replaced the wave, so only the other steps must
        // leave the wave folder as it was.
        if (c.failsAt != Step::Timer) {
            EXPECT_EQ(contentsOf(waveFolder), waveBefore) << "no temporary wave left";
        }
        platform::setVolumeHooks({});
    }
}

// What the export replaces on the card counts as room: a re-export onto a
// card that the last export nearly filled is not refused.
TEST_F(TOLPExportTest, FreeSpaceCountsTheFilesTheExportReplaces) {
    earlierExport();
    // An old MP3 as large as the whole show needs, on a volume that reports little free room:
    // Start only succeeds if the MP3 the export replaces counts as free space.
    writeFile(card / "Show Mix.mp3", std::string(CardBytesNeeded(60000), 'm'));
    platform::setVolumeHooks({[](const fs::path&) {
                                  return std::optional<platform::DiskSpace>({1000, 1u << 30});
                              },
                              {}});
    TTOLPModel model(view, host, render);
    EXPECT_TRUE(model.Start()) << (view.errors.empty() ? "" : view.errors[0]);
    // Ends the render that Start began.
    model.Cancel();
}

TEST_F(TOLPExportTest, FieldsComeFromTheSettingsAndGoBackWithALowerCaseWavExtension) {
    // An empty wave name gives the private temp folder's temp.wav; "e:" is read as drive e's root.
    show::Settings.TempWavName = "";
    show::Settings.MP3OutPath = "e:";
    ExportSignalMode = 1;
    {
        TTOLPModel model(view, host, render);
        EXPECT_EQ(model.Fields().TempWavFile, (platform::privateTempDir() / "temp.wav").string());
        EXPECT_EQ(model.Fields().CardFolder, platform::driveRoot('e').string());
        EXPECT_EQ(model.Fields().SignalMode, 1) << "the mode survives reopening the dialog";
        model.Fields().SignalMode = 0;
        // Stores the mode back into ExportSignalMode. It leaves the wave name empty, because the
        // field still holds the default place.
        model.StoreFields();
        EXPECT_EQ(show::Settings.TempWavName, "") << "the default place stays the default";
        EXPECT_EQ(ExportSignalMode, 0);
    }
    {
        // The values are the user's: the next start finds them.
        TTOLPModel model(view, host, render);
        model.Fields().SonpressFileName = tool.string();
        model.Fields().CardFolder = card.string();
        // Closing the dialog stores the fields as well. Resetting the settings and reading the
        // registry proves they were persisted.
        model.Close();
        show::Settings = show::TSettings{};
        show::ReadOptionsFromRegistry();
        EXPECT_EQ(show::Settings.SonpressFileName, tool.string());
        EXPECT_EQ(show::Settings.MP3OutPath, card.string());
    }
    // A ".wav" extension in any case is lower-cased; any other name gets ".wav" appended, so
    // "/x/show.mp3" becomes "/x/show.mp3.wav".
    const struct {
        const char* field;
        const char* stored;
    } names[] = {{"/x/SHOW.WAV", "/x/SHOW.wav"},
                 {"/x/show.Wav", "/x/show.wav"},
                 {"/x/show", "/x/show.wav"},
                 {"/x/show.mp3", "/x/show.mp3.wav"},
                 {"/x/show.wav", "/x/show.wav"}};
    for (const auto& n : names) {
        TTOLPModel model(view, host, render);
        model.Fields().TempWavFile = n.field;
        model.Close();
        EXPECT_EQ(show::Settings.TempWavName, n.stored);
    }
    // The cue file takes the wave's stem, inside the card folder, with the mode's extension.
    EXPECT_EQ(CueFileName("/media/card", "/x/SHOW.wav", 0), fs::path("/media/card/SHOW.qno"));
    EXPECT_EQ(CueFileName("/media/card", "/x/SHOW.wav", 1), fs::path("/media/card/SHOW.klx"));
}

// The dialog freed during a render: the render ends, its file goes, and
// nothing reaches the dialog any more.
TEST_F(TOLPExportTest, ModelFreedMidRenderEndsTheRenderAndTellsTheDialogNothing) {
    auto model = std::make_unique<TTOLPModel>(view, host, render);
    ASSERT_TRUE(model->Start());
    const fs::path file = render.file;
    // The destructor must cancel the render and delete its file without one more call into the
    // dialog.
    const int callsBefore = view.calls;
    model.reset();
    EXPECT_TRUE(render.cancelled);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_EQ(view.calls, callsBefore);
    // This test made no earlier export, so the card must stay empty.
    EXPECT_EQ(contentsOf(card).size(), 0u);
}

TEST_F(TOLPExportTest, SuggestedCardFoldersAreTheRemovableMounts) {
    // Fixed mounts and a duplicate: the result keeps only the removable ones, each once, in the
    // order first seen.
    platform::setMountPointsHook([] {
        return std::vector<fs::path>{"/", "/media/card", "/home", "/media/stick", "/media/card"};
    });
    // Only the volume-kind hook is set; the free-space hook stays empty.
    platform::setVolumeHooks({{}, [](const fs::path& p) {
                                  return p.string().starts_with("/media/")
                                             ? platform::VolumeKind::Removable
                                             : platform::VolumeKind::Fixed;
                              }});
    EXPECT_EQ(SuggestedCardFolders(), (std::vector<fs::path>{"/media/card", "/media/stick"}));
}

#ifdef SONPRESS_PROGRAM
// The real encoder tool, started through a link whose path has blanks, on a
// card and a wave whose paths have blanks: it writes the MP3 and its frame
// index on the card, which mpg123 and ffprobe read.
TEST_F(TOLPExportTest, RealEncoderToolWritesTheMp3AndItsIndexOnTheCard) {
    using platform::testsupport::runProgram;
    fs::remove(tool);
    // The real tool is reached through the link at the path with blanks.
    fs::create_symlink(SONPRESS_PROGRAM, tool);
    const fs::path source = home / "source.wav";
    // Three seconds of a 440 Hz sine, 44100 Hz, stereo, 16 bit.
    ASSERT_EQ(runProgram({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", source.string(),
                          "synth", "3", "sine", "440"})
                  .exitCode,
              0);
    TTOLPModel model(view, host, render);
    ASSERT_TRUE(model.Start()) << (view.errors.empty() ? "" : view.errors[0]);
    // The fake render writes the real wave as the whole show.
    render.end(TShowRender::Outcome::Complete, readFile(source));
    model.TOLPTimerTimer();
    ASSERT_TRUE(view.errors.empty()) << view.errors[0];
    ASSERT_TRUE(platform::waitForProcessEnd(model.ToolId(), 60000));
    const fs::path mp3 = card / "Show Mix.mp3";
    ASSERT_TRUE(fs::exists(mp3));
    EXPECT_TRUE(fs::exists(card / "Show Mix.mfi"));
    EXPECT_TRUE(fs::exists(card / "Show Mix.qno"));
    // Three seconds of stereo, plus the encoder's delay and padding.
    const size_t pcm = testing::decodedBytes(mp3);
    // At 4 bytes per stereo 16-bit frame, three seconds are 3 × 44100 × 4 = 529200 bytes. The
    // decoder may add up to three MP3 frames of 1152 samples each.
    EXPECT_GE(pcm, 3u * 44100 * 4);
    EXPECT_LE(pcm, 3u * 44100 * 4 + 3 * 1152 * 4);
    // The frame index the tool wrote must count exactly the frames ffprobe finds in the MP3.
    EXPECT_EQ(testing::indexedFrames(card / "Show Mix.mfi"), testing::probedFrames(mp3));
}
#endif

} // namespace
} // namespace mainwin
