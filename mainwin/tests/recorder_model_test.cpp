// The recorder's rules: thresholds and texts, the buttons in each state,
// the remembered values, an input that does not start, the rate group, the
// deletion of an empty file at the close, the save dialog's question and the
// record button's command. Recording itself: recorder_recording_test.cpp.
#include "mainwin/recorder_command.h"
#include "mainwin/recorder_model.h"
#include "mainwin/tests/recorder_fixtures.h"
#include "mainwin/testing/recorder_host_stub.h"

#include "show/language_texts.h"

#include "platform/paths.h"

#include <gtest/gtest.h>

namespace {
using namespace mainwin;
using namespace recordertest;
using mainwin::testing::TRecorderHostStub;

// Positions are slider dB from -90 to -24; the threshold grows with the position, from 1 at -90 to
// 2067 at -24, and the text puts a space between the minus and the number.
TEST(RecorderModel, ThresholdsAndLevelTexts) {
    const struct {
        int32_t position;
        int32_t threshold;
        const char* level;
    } cases[] = {
        {-90, 1, "- 90 dB"}, {-72, 8, "- 72 dB"}, {-60, 33, "- 60 dB"}, {-24, 2067, "- 24 dB"}, {-48, 130, "- 48 dB"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TRecorderModel::ThresholdOf(c.position), c.threshold) << c.position;
        EXPECT_EQ(TRecorderModel::LevelText(c.position), c.level);
    }
}

// TimeText truncates to whole seconds (999 ms is 0:00), pads minutes to two places with a space
// and widens past 99; FreeText rounds bytes down to MB, so one byte short of 3 MB reads 2 MB;
// LostText is empty when nothing was lost and counts overruns in singular or plural.
TEST(RecorderModel, PanelTexts) {
    const struct {
        int64_t ms;
        const char* text;
    } times[] = {{0, " 0:00"}, {999, " 0:00"}, {65000, " 1:05"}, {599999, " 9:59"}, {600000, "10:00"},
                 {6000000, "100:00"}};
    for (const auto& t : times)
        EXPECT_EQ(TRecorderModel::TimeText(t.ms), t.text) << t.ms;
    EXPECT_EQ(TRecorderModel::FreeText("/media/card", 3 * 1048576 - 1), "/media/card  2 MB");
    EXPECT_EQ(TRecorderModel::FreeText("/", 0), "/  0 MB");
    EXPECT_EQ(TRecorderModel::LostText(0, 0), "");
    EXPECT_EQ(TRecorderModel::LostText(93, 0), "Lost: 93 ms");
    EXPECT_EQ(TRecorderModel::LostText(0, 1), "Lost: 1 overrun");
    EXPECT_EQ(TRecorderModel::LostText(46, 2), "Lost: 46 ms, 2 overruns");
}

// Read across the rows: Exit and File go off only while recording; Start needs a running input
// that neither records nor has ended; the rate group needs 48 kHz offered, no recording and no
// audio yet; Insert needs audio, no recording and more than 100 ms, as the rows with 100 and 101
// ms show.
TEST(RecorderModel, ButtonsInEachState) {
    // Running, recording, ended, 48 kHz offered, ms in the file, any audio.
    const struct {
        TRecorderState state;
        TRecorderButtons buttons; // Start, StartDown, Stop, Exit, File, Insert, Rec, SampleRate
    } cases[] = {
        {{false, false, false, false, 0, false}, {false, false, false, true, true, false, false, false}},
        {{false, false, false, true, 0, false}, {false, false, false, true, true, false, false, true}},
        {{true, false, false, true, 0, false}, {true, false, false, true, true, false, false, true}},
        {{true, true, false, true, 0, false}, {false, true, true, false, false, false, true, false}},
        {{true, true, false, true, 5000, true}, {false, true, true, false, false, false, true, false}},
        {{true, false, false, true, 100, true}, {true, false, false, true, true, false, false, false}},
        {{true, false, false, true, 101, true}, {true, false, false, true, true, true, false, false}},
        {{true, false, true, true, 5000, true}, {false, false, false, true, true, true, false, false}},
        {{true, false, true, true, 0, false}, {false, false, false, true, true, false, false, true}},
    };
    for (const auto& c : cases) {
        const TRecorderButtons b = RecorderButtons(c.state);
        EXPECT_EQ(b, c.buttons) << "running " << c.state.InputRunning << " recording " << c.state.Recording
                                << " ended " << c.state.Ended << " ms " << c.state.DataSizeMs;
    }
}

TEST(RecorderModel, CaptionsAreLanguageTexts) {
    ASSERT_TRUE(show::LoadLanguageLibrary());
    const TRecorderCaptions c = TRecorderModel::Captions();
    EXPECT_EQ(c.Window, " KALEON Recorder");
    EXPECT_EQ(c.AutoStart, "Start recording above the level");
    EXPECT_EQ(c.SampleRate, " Sample rate ");
    EXPECT_EQ(c.Insert, "Insert into the arranger");
    EXPECT_EQ(c.File, "File...");
    EXPECT_EQ(c.Stop, "Stop");
    EXPECT_EQ(c.Start, "Start");
    EXPECT_EQ(c.Exit, "Close");
    EXPECT_EQ(c.Rate44, "44.1 kHz");
    EXPECT_EQ(c.Rate48, "48 kHz");

    // Without the library only the window's own words and the rates remain.
    show::FreeLanguageLibrary();
    const TRecorderCaptions bare = TRecorderModel::Captions();
    EXPECT_EQ(bare.Window, " KALEON ");
    for (const std::string* text : {&bare.AutoStart, &bare.Insert, &bare.File, &bare.Stop, &bare.Start, &bare.Exit})
        EXPECT_EQ(*text, "");
    // The rate group's title keeps the spaces that surround " Sample rate " around its now empty
    // text.
    EXPECT_EQ(bare.SampleRate, "  ");
    EXPECT_EQ(bare.Rate44, "44.1 kHz");
    EXPECT_EQ(bare.Rate48, "48 kHz");
}

TEST(RecorderModel, TheFirstOpeningShowsMinus24AndOffLaterOnesTheLastClose) {
    RecorderBench bench("virtual");
    EXPECT_EQ(RecorderMemory().RecTriggerLevel, 0) << "the program starts at 0";
    EXPECT_FALSE(RecorderMemory().RecAutoStart);
    TRecorderModel& first = bench.open();
    // With the memory still at 0 the slider opens at its top, -24, the first opening's value.
    EXPECT_EQ(first.SliderPosition(), -24);
    EXPECT_EQ(first.RecordThreshold(), 2067);
    EXPECT_EQ(first.LblLevel(), "- 24 dB");
    EXPECT_FALSE(first.AutoStartChecked());
    EXPECT_EQ(first.RecordRate(), 44100);
    EXPECT_FALSE(first.InputRunning());
    EXPECT_TRUE(first.TimerEnabled());

    first.AutoSliderChange(-100);
    EXPECT_EQ(first.SliderPosition(), -90) << "the slider holds its range";
    // -61 gives threshold 29, between 8 at -72 and 33 at -60.
    first.AutoSliderChange(-61);
    EXPECT_EQ(first.RecordThreshold(), 29);
    first.CBAutoStartClick(true);
    // FormClose stops the timer and writes slider position and box into the memory the bench
    // passed to the model, which the next opening reads.
    first.FormClose();
    EXPECT_FALSE(first.TimerEnabled());
    EXPECT_EQ(bench.memory.RecTriggerLevel, -61);
    EXPECT_TRUE(bench.memory.RecAutoStart);

    // open replaces the bench's model, so the first one is destroyed here and the new one shows
    // the remembered -61 and auto start.
    TRecorderModel& later = bench.open();
    EXPECT_EQ(later.SliderPosition(), -61);
    EXPECT_EQ(later.LblLevel(), "- 61 dB");
    EXPECT_TRUE(later.AutoStartChecked());
}

TEST(RecorderModel, AnInputThatFailsToStartLeavesOnlyFileAndExit) {
    const fs::path dir = wavetest::scratchDir("recorder-fail");
    // A loud source: nothing may start from it.
    wavetest::writeWave(dir / "loud.wav", 16, 2, 44100, wavetest::randomBytes(4 * 44100, 3));
    // A failure at the device's Open step and at its Start step must end alike.
    for (const platform::WaveStep step : {platform::WaveStep::Open, platform::WaveStep::Start}) {
        RecorderBench bench("virtual:source=" + (dir / "loud.wav").string());
        bench.device().setStep(step, platform::WaveStepAction::fail());
        // Level -90 with auto start on would start recording at threshold 1 from any audio, so the
        // loud source shows that a failed input starts nothing.
        bench.memory = {-90, true};
        TRecorderModel& model = bench.open();
        bench.target(dir / "take.wav");
        ASSERT_EQ(bench.dialogs.warnings, std::vector<std::string>{"Die Soundkarte sendet keine Daten !"});
        EXPECT_FALSE(model.InputRunning());
        EXPECT_TRUE(model.AutoTriggered()) << "a failed start never triggers";
        EXPECT_EQ(model.PanelFileName(), "");
        // Only Exit, File and the rate group stay on, as in the second row of ButtonsInEachState.
        EXPECT_EQ(model.Buttons(), (TRecorderButtons{false, false, false, true, true, false, false, true}));
        // A second of clock and a timer tick give auto start its chance; recording must still not
        // begin.
        bench.clock.advance(1000000);
        model.Timer1Timer();
        EXPECT_FALSE(model.Recording());
        model.FormClose();
        EXPECT_FALSE(fs::exists(dir / "take.wav")) << "no file is left behind";
    }
}

TEST(RecorderModel, WithoutAnInputDeviceTheStartFailsToo) {
    RecorderBench bench("virtual");
    // A second scope with an empty selection leaves the model no input device: one warning, no
    // running input and no 48 kHz offer.
    platform::ScopedWaveDevices none("");
    TRecorderModel& model = bench.open();
    model.SetTargetFile((wavetest::scratchDir("recorder-none") / "take.wav").string());
    EXPECT_EQ(bench.dialogs.warnings.size(), 1u);
    EXPECT_FALSE(model.InputRunning());
    EXPECT_FALSE(model.Rate48Offered());
    model.FormClose();
}

TEST(RecorderModel, TheRateGroupIsOfferedOnlyWhenTheInputRecords48kHz) {
    RecorderBench all("virtual");
    EXPECT_TRUE(all.open().Rate48Offered());
    EXPECT_TRUE(all.model->Buttons().SampleRate);
    all.model.reset();

    RecorderBench narrow("virtual");
    // Capping the virtual device at 44100 Hz takes 48 kHz off the offer; a click on the group's
    // second entry is then ignored.
    narrow.device().setHighestRate(44100);
    TRecorderModel& model = narrow.open();
    EXPECT_FALSE(model.Rate48Offered());
    EXPECT_FALSE(model.Buttons().SampleRate);
    model.SampleRateGroupClick(1);
    EXPECT_EQ(model.RecordRate(), 44100) << "a group that is not offered changes nothing";
}

TEST(RecorderModel, TargetAndCloseWithoutRecordingDeletesTheFile) {
    const fs::path dir = wavetest::scratchDir("recorder-empty");
    RecorderBench bench("virtual");
    TRecorderModel& model = bench.open();
    bench.target(dir / "take.wav");
    EXPECT_TRUE(model.InputRunning());
    // PanelFileName shows the full path in capitals, built here character by character with
    // toupper.
    std::string upper = (dir / "take.wav").string();
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(model.PanelFileName(), upper);
    EXPECT_FALSE(fs::exists(dir / "take.wav")) << "a take without audio took the name";
    EXPECT_EQ(model.Buttons(), (TRecorderButtons{true, false, false, true, true, false, false, true}));
    // Half a second runs with no Start, so the time panel still reads 0:00 while the free-space
    // panel is filled.
    bench.run(500);
    model.Timer1Timer();
    EXPECT_EQ(model.PanelTime(), " 0:00");
    EXPECT_FALSE(model.PanelFree().empty());
    // Exit without insert names no file to insert, and after FormClose no take is on disk.
    model.BtnExitClick(false);
    EXPECT_FALSE(model.InsertFileName());
    model.FormClose();
    EXPECT_FALSE(fs::exists(dir / "take.wav"));
    EXPECT_TRUE(bench.dialogs.warnings.empty());
}

TEST(RecorderModel, TheSaveDialogAsksBeforeAFileIsReplaced) {
    const fs::path dir = wavetest::scratchDir("recorder-ask");
    wavetest::writeBytes(dir / "old.wav", {1, 2, 3});
    FakeDialogs dialogs;
    // Three names and two answers: old.wav is refused once (No), offered again and accepted (Yes);
    // new.wav does not exist and passes without a question; then the names run out and the dialog
    // cancels.
    dialogs.names = {(dir / "old.wav").string(), (dir / "old.wav").string(), (dir / "new.wav").string()};
    dialogs.answers = {false, true};
    EXPECT_EQ(AskRecordFileName(dialogs), (dir / "old.wav").string()) << "No asks again, Yes takes it";
    EXPECT_EQ(dialogs.questions.size(), 2u);
    EXPECT_NE(dialogs.questions[0].find("old.wav"), std::string::npos);
    EXPECT_EQ(AskRecordFileName(dialogs), (dir / "new.wav").string());
    EXPECT_EQ(dialogs.questions.size(), 2u) << "a new name asks nothing";
    EXPECT_EQ(AskRecordFileName(dialogs), std::nullopt) << "cancel";
    // Each dialog opens in the Audio folder under the user data folder, which is created for it.
    EXPECT_EQ(dialogs.folders.back(), platform::userDataDir() / "Audio");
    EXPECT_TRUE(fs::is_directory(platform::userDataDir() / "Audio"));
}

TEST(RecordCommand, SyncOutputIsOffWhileTheRecorderRunsAndTheFileGoesToTheArranger) {
    const fs::path dir = wavetest::scratchDir("recorder-command");
    wavetest::writeBytes(dir / "take.wav", {1, 2, 3});
    FakeDialogs dialogs;
    TRecorderHostStub host;
    // SYNC mode and output both on: Begin switches output off before pressing the button, and
    // Finish restores it after the insert.
    host.syncOutput = host.syncMode = true;
    dialogs.names = {(dir / "take.wav").string()};
    TRecordCommand command(host, dialogs);
    EXPECT_EQ(command.Begin(), (dir / "take.wav").string());
    EXPECT_TRUE(fs::exists(dir / "take.wav")) << "the old file stays until a take replaces it";
    EXPECT_EQ(host.calls, (std::vector<std::string>{"sync off", "button down"}));
    command.Finish((dir / "take.wav").string());
    EXPECT_EQ(host.calls, (std::vector<std::string>{"sync off", "button down", "insert " + (dir / "take.wav").string(),
                                                    "button up", "sync on"}));
    // Finish leaves the host's output as it found it, on.
    EXPECT_TRUE(host.syncOutput);
}

TEST(RecordCommand, CancelledOrWithoutSyncModeAndWithAFailingSync) {
    FakeDialogs dialogs;
    TRecorderHostStub host;
    TRecordCommand command(host, dialogs);
    EXPECT_EQ(command.Begin(), std::nullopt) << "no file chosen";
    EXPECT_EQ(host.calls, (std::vector<std::string>{"button down", "button up"})) << "SYNC was off and stays off";

    host.calls.clear();
    host.syncMode = true;
    // With SYNC mode on but its output off nothing is switched off; after the cancel, SYNC is
    // switched on and the host's error text goes to the warnings unchanged.
    host.syncError = "WaveOutOpen:\n\rno device";
    EXPECT_EQ(command.Begin(), std::nullopt);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"button down", "button up", "sync on"}));
    EXPECT_EQ(dialogs.warnings, std::vector<std::string>{"WaveOutOpen:\n\rno device"}) << "the error is shown";
}

} // namespace
