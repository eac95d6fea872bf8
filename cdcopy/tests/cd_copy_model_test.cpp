// The copy window's rules over image drives, without a window: the drive
// chosen from the stored settings, the lists and status texts that follow
// the disc, the main window's displays changed and given back, the drive
// settings round trip, and copies that complete, abort or fail.
#include "cdcopy/tests/cd_fixtures.h"
#include "cdcopy/tests/cd_peers.h"
#include "cdcopy/tests/fake_host.h"
#include "cdcopy/tests/read_gate.h"

#include "cdcopy/cd_config_model.h"
#include "cdcopy/cd_copy_displays_host.h"
#include "cdcopy/cd_copy_model.h"
#include "cdcopy/cd_copy_settings.h"
#include "cdcopy/cd_copy_texts.h"

#include "engine/mm_wave_in.h"
#include "engine/tests/wave_fixtures.h"
#include "engine/peak_displays.h"
#include "engine/reg_value.h"
#include "engine/frequency_displays.h"

#include "platform/clock.h"
#include "platform/main_thread.h"
#include "platform/registry.h"
#include "platform/testing/file_contents.h"
#include "platform/testing/part_files.h"
#include "platform/testing/test_home.h"
#include "platform/user_message.h"

#include "show/language_texts.h"
#include "platform/testing/wait_cap.h"

#include <fstream>


namespace {

using namespace cdtest;
namespace fs = std::filesystem;
using show::LLStr;

// CD times count 75 frames a second, so MakeMSF(4, 3, 12) is 243 seconds and 12 frames. Passing
// false drops the frame part. Seventy-five minutes carry into the hour field, which gives
// 1:15:00.01.
TEST(CDCopyTexts, TimesTrackLinesAndDriveLines) {
    EXPECT_EQ(CDTimeText(MakeMSF(4, 3, 12), true), "0:04:03.12");
    EXPECT_EQ(CDTimeText(MakeMSF(4, 3, 12), false), "0:04:03");
    EXPECT_EQ(CDTimeText(MakeMSF(75, 0, 1), true), "1:15:00.01");
    TCDTrack t;
    t.Number = 7;
    t.Start = MakeMSF(0, 2, 0);
    t.Length = MakeMSF(4, 3, 12);
    // The size is the length in sectors times 2352 bytes, in units of 1,048,576 bytes. For 4:03.12
    // that is 243 × 75 + 12 = 18,237 sectors, or 42,893,424 bytes, which shows as 40.91 MB. The
    // fields are joined by tabs, and the number has two digits.
    EXPECT_EQ(CDTrackLine(t), "07\t0:00:02.00\t0:04:03.12\t40.91 MB");
    EXPECT_EQ(CDDriveLine("sr0", "VENDOR PRODUCT"), "<sr0:>  VENDOR PRODUCT");
    // Under the header: the first field right of the 16-pixel picture, the
    // others under their sections.
    EXPECT_EQ(TrackFieldSpans(16, {80, 80, 80, 120}),
              (std::vector<TFieldSpan>{{16, 96}, {80, 160}, {160, 240}, {240, 360}}));
}

/// Image drives in place of the machine's, a fresh registry store, the
/// program's texts, user messages recorded.
class CDCopyModelTest : public ::testing::Test {
protected:
    // The main thread is set before anything posts tasks. The fresh home gives each test an empty
    // registry store, so a stored DeviceID or BlockCount from one test cannot steer the next.
    void SetUp() override {
        platform::setMainThread();
        platform::testsupport::useFreshHome();
        show::LoadLanguageLibrary();
        // User messages go into the vector instead of to a user. The handler that was there before
        // is kept so TearDown can put it back.
        previous = platform::setUserMessageHandler([this](std::string_view Text) { messages.emplace_back(Text); });
        disc = standardDisc(testName());
    }
    void TearDown() override {
        // Tasks that are still posted run before the old handler returns, so any message they
        // raise still lands in this test's vector.
        platform::processPostedTasks();
        platform::setUserMessageHandler(previous);
    }

    // A failed insert is only an EXPECT, so the drive is still returned, empty, and the test goes
    // on.
    std::shared_ptr<image::TImageDrive> addDrive(const fs::path& Sheet) {
        auto d = drives.add();
        std::string error;
        EXPECT_TRUE(d->InsertDisc(Sheet, error)) << error;
        return d;
    }

    static void store(std::string_view Name, int32_t Value) {
        engine::RegWriteValue(platform::HKEY_CURRENT_USER, kDACKey, Name, engine::RegVariant::fromInteger(Value));
    }
    // -999 is what comes back when the name has no stored value.
    static int32_t stored(std::string_view Name) {
        return engine::regReadInteger(platform::HKEY_CURRENT_USER, kDACKey, Name, -999);
    }

    // Between checks of Done it waits on posted tasks, which is where the copy's results arrive.
    // untilDone stops at its own cap, so callers check the outcome again after it returns.
    static void pumpUntil(const std::function<bool()>& Done) {
        platform::testsupport::untilDone(Done, [] { platform::waitForPostedTasks(20); });
    }

    // Members are built in declaration order: drives must exist before scoped takes its nodes. On
    // destruction scoped goes first and drives outlives it.
    DriveSet drives{Reach::Direct};
    ScopedCDDriveNodes scoped{drives.nodes()};
    FakeHost host;
    TTestDisc disc;
    std::vector<std::string> messages;
    platform::UserMessageHandler previous;
};

// Two drives get indices 0 and 1. A stored 5 lies past the list and falls back to 1, the last
// drive. The reader opens that device, and Close writes 1 over the 5.
TEST_F(CDCopyModelTest, AStoredDriveBeyondTheListChoosesTheLastDrive) {
    addDrive(disc.Cue);
    addDrive(disc.Cue);
    store("DeviceID", 5);
    TCDCopyModel model(host);
    EXPECT_EQ(model.DriveLines(), (std::vector<std::string>{"<img0:>  KALEON CD IMAGE", "<img1:>  KALEON CD IMAGE"}));
    EXPECT_EQ(model.DriveIndex(), 1);
    EXPECT_EQ(model.Reader().DeviceID(), 1);
    // The standard disc has two audio tracks and a data track of 225 sectors each. Track 2 starts
    // at 0:00:05 and lasts 225 / 75 = 3 s, which is 529,200 bytes and shows as 0.50 MB.
    ASSERT_EQ(model.TrackLines().size(), 3u);
    EXPECT_EQ(model.TrackLines()[1], "02\t0:00:05.00\t0:00:03.00\t0.50 MB");
    EXPECT_EQ(model.SelectedTrack(), 0);
    EXPECT_TRUE(model.CopyEnabled());
    model.Close();
    EXPECT_EQ(stored("DeviceID"), 1);
}

// With no drive the list is empty and the index is -1. Ending the model by destruction, without
// Close, leaves the stored 3 in place.
TEST_F(CDCopyModelTest, NoDriveIsAnEmptyListAndKeepsTheStoredChoice) {
    store("DeviceID", 3);
    {
        TCDCopyModel model(host);
        EXPECT_TRUE(model.DriveLines().empty());
        EXPECT_EQ(model.DriveIndex(), -1);
        EXPECT_TRUE(model.TrackLines().empty());
        EXPECT_EQ(model.Status()[0], LLStr(316));
        // A tick with no drive raises no user message.
        model.TimerTimer();
        EXPECT_TRUE(messages.empty());
    }
    EXPECT_EQ(stored("DeviceID"), 3);
}

// A disc image whose sheet names a missing file gives an empty drive; its
// line in the drive list says why, in the sheet's own words.
TEST_F(CDCopyModelTest, AnImageThatCannotBeReadSaysWhyBesideItsDrive) {
    // The sheet names gone.bin, which is not there, so InsertDisc fails. The drive stays empty and
    // keeps the error as its LoadError.
    const fs::path sheet = disc.Cue.parent_path() / "missing.cue";
    std::ofstream(sheet) << "FILE \"gone.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
    auto broken = drives.add();
    std::string error;
    ASSERT_FALSE(broken->InsertDisc(sheet, error));
    EXPECT_EQ(broken->LoadError(), error);
    addDrive(disc.Cue);
    TCDCopyModel model(host);
    // Only the failing drive's line gets " - " and the load error appended. The drive with a disc
    // keeps the plain line.
    EXPECT_EQ(model.DriveLines(), (std::vector<std::string>{"<img0:>  KALEON CD IMAGE - " + error,
                                                             "<img1:>  KALEON CD IMAGE"}));
    EXPECT_NE(error.find("gone.bin"), std::string::npos) << error;
    // Choosing the empty drive and ticking shows status text 316, the same as with no drive,
    // without a user message.
    model.DevComboChange(0);
    model.TimerTimer();
    EXPECT_EQ(model.Status()[0], LLStr(316));
    EXPECT_TRUE(messages.empty());

    // A disc that goes in takes the reason away.
    broken->InsertDisc(disc.Cue, error);
    EXPECT_TRUE(broken->LoadError().empty());
}

// The main window's displays follow the line input while the window is
// open, and are given back as they were, however the window ends.
TEST_F(CDCopyModelTest, TheMainWindowsDisplaysAreChangedAndGivenBack) {
    addDrive(disc.Cue);
    // The host holds known values before the model opens, so their restoring can be compared field
    // by field.
    const TLevelDisplaySettings before{1, 5, 1, 6, 7, 30};
    host.displays = before;
    {
        TCDCopyModel model(host);
        // Opening the model renews the host once and swaps the line-input values into the
        // displays.
        EXPECT_EQ(host.renewed, 1);
        EXPECT_EQ(host.displays, (TLevelDisplaySettings{199, 8, 199, 8, 9, 40}));
        // Close gives back the saved values. A second Close must not write them again, which the
        // 3s staying in place show.
        model.Close();
        EXPECT_EQ(host.displays, before);
        host.displays = {3, 3, 3, 3, 3, 3};
        model.Close();
        EXPECT_EQ(host.displays, (TLevelDisplaySettings{3, 3, 3, 3, 3, 3})) << "once only";
    }
    host.displays = before;
    { TCDCopyModel dropped(host); }
    EXPECT_EQ(host.displays, before) << "without Close";
    // Without a sound card the model neither renews nor touches the displays. renewed stays at 2,
    // one for each earlier model, and the empty settings stay empty.
    host.soundCard = false;
    host.displays = {};
    { TCDCopyModel quiet(host); }
    EXPECT_EQ(host.renewed, 2);
    EXPECT_EQ(host.displays, TLevelDisplaySettings{});
}

TEST_F(CDCopyModelTest, TheDriveSettingsRoundTrip) {
    addDrive(disc.Cue);
    addDrive(disc.Cue);
    {
        TCDCopyModel model(host);
        // With nothing stored, the reader starts with 26 blocks in burst mode.
        EXPECT_EQ(model.Reader().BlockCount(), 26);
        EXPECT_EQ(model.Reader().CopyMode(), cmBurst);
        // Drive 1 is chosen before the config model is made, so the settings apply to that drive's
        // reader.
        model.DevComboChange(1);
        TCDConfigModel config(model.Reader());
        EXPECT_EQ(config.DriveLine(), "<img1:>  KALEON CD IMAGE");
        EXPECT_TRUE(config.DeviceTypeEnabled());
        EXPECT_EQ(config.DeviceTypeNames().size(), 24u);
        EXPECT_EQ(config.DeviceTypeNames()[23], "YAMAHA");
        // Apply sets the device type, copy mode and block count on the reader. Close stores them.
        config.Apply({dtTOSHIBA, cmSync, 7});
        model.Close();
    }
    // Device types are stored per drive index: DeviceType0 keeps 0 while DeviceType1 gets
    // dtTOSHIBA. cmSync is stored as 2.
    EXPECT_EQ(stored("DeviceID"), 1);
    EXPECT_EQ(stored("BlockCount"), 7);
    EXPECT_EQ(stored("CopyMode"), 2);
    EXPECT_EQ(stored("DeviceType0"), 0);
    EXPECT_EQ(stored("DeviceType1"), dtTOSHIBA);
    // A new model reads the values back: it picks drive 1 and gets that drive's type, mode and
    // block count.
    TCDCopyModel again(host);
    EXPECT_EQ(again.DriveIndex(), 1);
    EXPECT_EQ(again.Reader().DeviceType(), dtTOSHIBA);
    EXPECT_EQ(again.Reader().CopyMode(), cmSync);
    EXPECT_EQ(again.Reader().BlockCount(), 7);
}

TEST_F(CDCopyModelTest, StoredValuesOutsideTheirRangesAreHeldToThem) {
    addDrive(disc.Cue);
    // Each stored value is out of range. BlockCount 0 is raised to 1, CopyMode 9 falls back to
    // cmBurst and DeviceType0 77 to dtAUTO, and a DeviceID stored as a string picks drive 0.
    store("BlockCount", 0);
    store("CopyMode", 9);
    store("DeviceType0", 77);
    engine::RegWriteValue(platform::HKEY_CURRENT_USER, kDACKey, "DeviceID", engine::RegVariant::fromString("x"));
    TCDCopyModel model(host);
    EXPECT_EQ(model.Reader().BlockCount(), 1);
    EXPECT_EQ(model.Reader().CopyMode(), cmBurst);
    EXPECT_EQ(model.Reader().DeviceType(), dtAUTO);
    EXPECT_EQ(model.DriveIndex(), 0);
}

// Removing the disc shows "no disc" and empties the list; another disc is
// listed on the next tick.
TEST_F(CDCopyModelTest, TheTickFollowsTheDiscAndTheDrivesMode) {
    auto drive = addDrive(disc.Cue);
    // The manual clock replaces the real one for the scope, so the play position moves only on
    // advance.
    platform::ManualClock clock;
    platform::ScopedClock useClock(clock);
    TCDCopyModel model(host);
    model.TimerTimer();
    EXPECT_EQ(model.Status()[0], LLStr(315));
    // Before play, the position reads 0:00:02, the start of track 1, and the track number reads
    // 01.
    EXPECT_EQ(model.Status()[1], LLStr(320) + ": 0:00:02");
    EXPECT_EQ(model.Status()[2], LLStr(310) + ": 01");
    EXPECT_EQ(model.Buttons(), (TCDButtons{true, true, true, false, true}));
    model.SelectTrack(1);
    model.PlayClick();
    // The advance shows as one second: the position goes from track 2's start at 0:00:05 to
    // 0:00:06.
    clock.advance(1'000'000);
    model.TimerTimer();
    EXPECT_EQ(model.Buttons(), (TCDButtons{false, false, false, true, false}));
    EXPECT_EQ(model.Status()[1], LLStr(320) + ": 0:00:06");
    EXPECT_EQ(model.Status()[2], LLStr(310) + ": 02");
    model.NextClick(); // track 3 is data: the next audio track is track 1
    model.TimerTimer();
    EXPECT_EQ(model.Status()[2], LLStr(310) + ": 01");
    // Stop, then eject, opens the tray. The next tick clears the tracks, shows status text 316 and
    // disables copying.
    model.StopClick();
    model.EjectClick();
    model.TimerTimer();
    EXPECT_TRUE(drive->TrayOpen());
    EXPECT_EQ(model.Status()[0], LLStr(316));
    EXPECT_TRUE(model.TrackLines().empty());
    EXPECT_FALSE(model.CopyEnabled());
    // A second eject on an open tray closes it.
    model.EjectClick();
    EXPECT_FALSE(drive->TrayOpen());
    drive->RemoveDisc();
    model.TimerTimer();
    EXPECT_EQ(model.Status()[0], LLStr(316));
    EXPECT_EQ(model.Buttons().Play, false);
    // The other disc has two audio tracks of 100 and 50 sectors. After the insert, the next tick
    // lists both and selects the first again.
    const TTestDisc other = cdcopy::testing::MakeTestDisc(disc.Cue.parent_path(), "other", {{true, 100}, {true, 50}});
    std::string error;
    ASSERT_TRUE(drive->InsertDisc(other.Cue, error));
    model.TimerTimer();
    EXPECT_EQ(model.Status()[0], LLStr(315));
    ASSERT_EQ(model.TrackLines().size(), 2u);
    EXPECT_EQ(model.SelectedTrack(), 0);
    EXPECT_TRUE(messages.empty()) << messages.front();
}

// Index 2 is the data track. CopyClick refuses it with text 317, and NewCopyJob gives nullptr for
// it.
TEST_F(CDCopyModelTest, OnlyAudioTracksAreCopiedAndPlayed) {
    addDrive(disc.Cue);
    TCDCopyModel model(host);
    model.SelectTrack(2);
    EXPECT_FALSE(model.CopyClick());
    EXPECT_EQ(messages, std::vector<std::string>{LLStr(317)});
    EXPECT_EQ(model.NewCopyJob("/nowhere.wav"), nullptr);
    // With no track selected, PlayClick raises text 318.
    model.SelectTrack(-1);
    messages.clear();
    model.PlayClick();
    EXPECT_EQ(messages, std::vector<std::string>{LLStr(318)});
    model.SelectTrack(0);
    // An audio track is accepted.
    EXPECT_TRUE(model.CopyClick());
}

// The main window's own parts behind the interface: its displays take the
// line input's settings and get theirs back, and the wave input its device.
TEST_F(CDCopyModelTest, TheMainWindowsDisplaysAndWaveInputServeAsTheHost) {
    addDrive(disc.Cue);
    // Real engine displays and a wave input stand behind TCDCopyDisplaysHost here, instead of
    // FakeHost.
    engine::TMMLevelDisplay left, right;
    engine::TMMSpectrumDisplay spectrum;
    engine::TMMWaveIn input;
    left.SetSamples(1);
    left.SetDecay(3);
    right.SetSamples(2);
    right.SetDecay(4);
    spectrum.SetDecay(5);
    spectrum.SetVerticalScale(70);
    const int32_t device = input.DeviceID();
    TCDCopyDisplaysHost mainWindow(true, &input, &left, &right, &spectrum);
    {
        // While the model lives, the left samples read 199, the right decay 8, the spectrum decay
        // 9 and the scale 40. The input keeps its device.
        TCDCopyModel model(mainWindow);
        EXPECT_EQ(left.Samples(), 199);
        EXPECT_EQ(right.Decay(), 8);
        EXPECT_EQ(spectrum.Decay(), 9);
        EXPECT_EQ(spectrum.VerticalScale(), 40);
        EXPECT_EQ(input.DeviceID(), device);
    }
    // Once the model is destroyed, all six values are back as they were set above.
    EXPECT_EQ(left.Samples(), 1);
    EXPECT_EQ(left.Decay(), 3);
    EXPECT_EQ(right.Samples(), 2);
    EXPECT_EQ(right.Decay(), 4);
    EXPECT_EQ(spectrum.Decay(), 5);
    EXPECT_EQ(spectrum.VerticalScale(), 70);
}

// ---------------------------------------------------------------------------
// Copies

TEST_F(CDCopyModelTest, ACopyWritesTheTrackAndFillsTheGauge) {
    addDrive(disc.Cue);
    TCDCopyModel model(host);
    model.SelectTrack(1);
    ASSERT_TRUE(model.CopyClick());
    const fs::path wave = disc.Cue.parent_path() / "Track.wav";
    // A file with other content already sits at the path, and the completed copy replaces it.
    std::ofstream(wave) << "an older file";
    auto job = model.NewCopyJob(wave.string());
    ASSERT_TRUE(job);
    job->StartCopy();
    // The gauge counts sectors, so track 2's 225 sectors make its maximum 225, and it ends full.
    EXPECT_EQ(job->GaugeMax(), 225);
    pumpUntil([&] { return job->Finished(); });
    ASSERT_TRUE(job->Finished());
    EXPECT_FALSE(job->Failed());
    EXPECT_EQ(job->GaugePosition(), 225);
    EXPECT_FALSE(job->GaugeTimerEnabled());
    EXPECT_EQ(soxSamples(wave), disc.TrackBytes(1));
    // Each 2352-byte sector holds 588 stereo 16-bit frames, so 225 sectors give 225 × 588 =
    // 132,300 samples at 44100 Hz.
    EXPECT_EQ(soxiDescription(wave), "44100 2 16 132300");
    EXPECT_TRUE(messages.empty()) << messages.front();
}

TEST_F(CDCopyModelTest, AbortingStopsTheCopyAndLeavesAShorterValidWave) {
    addDrive(disc.Cue);
    TCDCopyModel model(host);
    ReadGate gate;
    // The gate lets the test hold the copy in the middle of its reads. waitHeld blocks until a
    // read is held, and release lets it go on.
    gate.attach(model.Reader(), 4);
    auto job = model.NewCopyJob((disc.Cue.parent_path() / "aborted.wav").string());
    job->StartCopy();
    // Waiting for the gauge timer first makes sure the copy is running before the test waits on
    // the gate.
    pumpUntil([&] { return job->GaugeTimerEnabled(); });
    gate.waitHeld();
    // A manual tick moves the gauge by what was read before the hold.
    job->GaugeTick();
    EXPECT_GT(job->GaugePosition(), 0);
    // While the copy runs, CloseQuery refuses and asks it to stop. After release the copy ends
    // early, and only then does CloseQuery agree.
    EXPECT_FALSE(job->CloseQuery()) << "a running copy stops first";
    gate.release();
    pumpUntil([&] { return job->Finished(); });
    ASSERT_TRUE(job->Finished());
    EXPECT_TRUE(job->CloseQuery());
    const fs::path wave = disc.Cue.parent_path() / "aborted.wav";
    // shortenedCopy compares the aborted wave with track 1's bytes and gives a nonempty result for
    // it.
    EXPECT_FALSE(shortenedCopy(wave, disc.TrackBytes(0)).empty());
}

// A copy over a wave that is there replaces it only when the whole track
// was copied: an abort and a read error leave it byte for byte.
TEST_F(CDCopyModelTest, AnAbortOrAReadErrorOverAWaveLeaveItByteForByte) {
    auto drive = addDrive(disc.Cue);
    const fs::path wave = disc.Cue.parent_path() / "track.wav";
    // 4 × 4410 bytes of 16-bit stereo make 4410 frames, 0.1 s at 44100 Hz, from seed 5.
    wavetest::writeWave(wave, 16, 2, 44100, wavetest::randomBytes(4 * 4410, 5));
    const std::string before = platform::testsupport::readFile(wave);
    {
        TCDCopyModel model(host);
        ReadGate gate;
        gate.attach(model.Reader(), 4);
        auto job = model.NewCopyJob(wave.string());
        job->StartCopy();
        pumpUntil([&] { return job->GaugeTimerEnabled(); });
        gate.waitHeld();
        // While the copy is held, the wave at the target path is unchanged, so the copy's bytes go
        // somewhere else until it ends.
        EXPECT_TRUE(platform::testsupport::readFile(wave) == before) << "the copy writes into the wave";
        EXPECT_FALSE(job->CloseQuery());
        gate.release();
        pumpUntil([&] { return job->Finished(); });
        ASSERT_TRUE(job->Finished());
    }
    EXPECT_TRUE(platform::testsupport::readFile(wave) == before) << "the abort replaced the wave";
    {
        TCDCopyModel model(host);
        image::TImageDriveFaults faults;
        // Any read whose range reaches past sector 100 fails, so a 225-sector track cannot be read
        // to its end.
        faults.FailRead = [](int32_t Lba, int32_t Count) { return Lba + Count > 100; };
        drive->SetFaults(faults);
        auto job = model.NewCopyJob(wave.string());
        job->StartCopy();
        pumpUntil([&] { return job->Finished(); });
        EXPECT_TRUE(job->Failed());
    }
    EXPECT_TRUE(platform::testsupport::readFile(wave) == before) << "the failed copy replaced the wave";
    // Neither run leaves part files beside the wave.
    EXPECT_TRUE(platform::testsupport::PartFilesOf(wave).empty());
}

TEST_F(CDCopyModelTest, AReadErrorEndsTheCopyWithItsMessageAndNoFile) {
    auto drive = addDrive(disc.Cue);
    TCDCopyModel model(host);
    image::TImageDriveFaults faults;
    // Reads reaching past sector 100 fail, so the copy of the 225-sector track breaks off part
    // way.
    faults.FailRead = [](int32_t Lba, int32_t Count) { return Lba + Count > 100; };
    drive->SetFaults(faults);
    const fs::path wave = disc.Cue.parent_path() / "failed.wav";
    auto job = model.NewCopyJob(wave.string());
    job->StartCopy();
    pumpUntil([&] { return job->Finished(); });
    ASSERT_TRUE(job->Finished());
    EXPECT_TRUE(job->Failed());
    EXPECT_LT(job->GaugePosition(), job->GaugeMax()) << "never a full gauge";
    // The reader's failure reaches the user as one message.
    EXPECT_EQ(messages, std::vector<std::string>{"Unable to read audio data"});
    // A failed copy takes no name: nothing half-copied is left.
    EXPECT_FALSE(fs::exists(wave));
    EXPECT_TRUE(platform::testsupport::PartFilesOf(wave).empty());
}

TEST_F(CDCopyModelTest, ACopyThatCannotStartEndsAtOnceWithItsMessage) {
    auto drive = addDrive(disc.Cue);
    TCDCopyModel model(host);
    auto job = model.NewCopyJob((disc.Cue.parent_path() / "never.wav").string());
    // The disc is removed after the job is made but before StartCopy. The start then fails at
    // once, inside the call, so no pumping is needed.
    drive->RemoveDisc();
    job->StartCopy();
    EXPECT_TRUE(job->Finished());
    EXPECT_TRUE(job->Failed());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Unable to stop device");
    // The trigger is not left open after the failed start.
    EXPECT_FALSE(model.Trigger().IsOpen());
}

} // namespace
