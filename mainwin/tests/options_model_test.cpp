// The options dialog's rules: each control's conversion both ways, the
// projectors page's "Alle" tab, the screen grid, the memory estimate, and
// what OK, "Vorgabe" and Cancel leave in the settings.
#include "mainwin/options_model.h"

#include "show/show_utils.h"

#include <gtest/gtest.h>

#include <functional>

namespace {
using namespace mainwin;
using show::TSettings;

// Each test builds the model on the fixture's settings and checks them afterwards. The two actions
// count calls of the modified callback and of the defaults writer.
class OptionsModelTest : public ::testing::Test {
protected:
    TOptionsModel model() {
        TOptionsModel m(settings, {[this] { ++modified; }, [this] { ++defaultsWritten; }});
        // There are two capture and three playing devices. A stored ID from 0 to 2 is valid for
        // playing, but only 0 and 1 for recording.
        m.SetDeviceNames({"capture 0", "capture 1"}, {"out 0", "out 1", "out 2"});
        return m;
    }

    TSettings settings;
    int modified = 0;
    int defaultsWritten = 0;
};

// One control: what it shows for a setting, a new value set on it, and what
// OK stores from it.
struct Conversion {
    const char* name;
    std::function<void(TSettings&)> stored;                 // the settings before showing
    std::function<void(const TOptionControls&)> shows;      // checked after Show
    std::function<void(TOptionsModel&)> change;             // the user's change
    std::function<void(const TSettings&)> storesOnOk;       // checked after OK
};

// Worked numbers from the table: 45 min 59.999 s shows 45 whole minutes, and autosave 600 s shows
// 10 while a typed " 3 " stores 180 s. Grid steps 0 shows 1 and pre-roll 99 shows 40. Fade-up 2590
// ms shows 25 tenths, stand 100 ms shows 5 and fade-down 99999 ms shows 120, while stored event
// times are slider values times 100 ms. Picture mixer scale 5 shows entry 3, entry 6 stores 8, and
// option page 12 shows 7.
const Conversion Conversions[] = {
    {"CueSignalMode", [](TSettings& s) { s.CueSignalMode = 3; },
     [](const TOptionControls& c) { EXPECT_EQ(c.CueSignal, 3); },
     [](TOptionsModel& m) { m.Controls().CueSignal = 1; },
     [](const TSettings& s) { EXPECT_EQ(s.CueSignalMode, 1); }},
    {"ProjectTitle", [](TSettings& s) { s.ProjectTitle = "Alpen \xE9t\xE9"; },
     [](const TOptionControls& c) { EXPECT_EQ(c.ProjectTitle, "Alpen \xE9t\xE9"); },
     [](TOptionsModel& m) { m.Controls().ProjectTitle = "Nord"; },
     [](const TSettings& s) { EXPECT_EQ(s.ProjectTitle, "Nord"); }},
    {"MaxArrangerTime", [](TSettings& s) { s.MaxArrangerTime = 45 * 60000 + 59999; },
     [](const TOptionControls& c) { EXPECT_EQ(c.MaxArrMinutes, 45); },
     [](TOptionsModel& m) { m.SetMaxArrMinutes(180); },
     [](const TSettings& s) { EXPECT_EQ(s.MaxArrangerTime, 180 * 60000); }},
    {"AutoSave", [](TSettings& s) { s.AutoSaveMode = true; s.AutoSaveTime = 600; },
     [](const TOptionControls& c) { EXPECT_TRUE(c.AutoSave); EXPECT_EQ(c.AutoSaveMinutes, "10"); },
     [](TOptionsModel& m) { m.Controls().AutoSave = false; m.Controls().AutoSaveMinutes = " 3 "; },
     [](const TSettings& s) { EXPECT_FALSE(s.AutoSaveMode); EXPECT_EQ(s.AutoSaveTime, 180); }},
    {"AutoLoad", [](TSettings& s) { s.AutoLoad = false; },
     [](const TOptionControls& c) { EXPECT_FALSE(c.LastProject); },
     [](TOptionsModel& m) { m.Controls().LastProject = true; },
     [](const TSettings& s) { EXPECT_TRUE(s.AutoLoad); }},
    {"Alpin, DisplaySpikes, SecMode",
     [](TSettings& s) { s.Alpin = false; s.DisplaySpikes = true; s.SecMode = true; },
     [](const TOptionControls& c) { EXPECT_EQ(c.CueDisplay, 0); EXPECT_EQ(c.DispFormat, 1); EXPECT_EQ(c.ZeitFormat, 1); },
     [](TOptionsModel& m) { m.Controls().CueDisplay = 1; m.Controls().DispFormat = 0; m.Controls().ZeitFormat = 0; },
     [](const TSettings& s) { EXPECT_TRUE(s.Alpin); EXPECT_FALSE(s.DisplaySpikes); EXPECT_FALSE(s.SecMode); }},
    {"display boxes",
     [](TSettings& s) { s.WaveFastDisplay = true; s.DrawGrid = true; s.ShowHelpLocator = false; s.Hints = false; },
     [](const TOptionControls& c) {
         EXPECT_TRUE(c.WaveFast); EXPECT_TRUE(c.DrawGrid); EXPECT_FALSE(c.HelpLocator); EXPECT_FALSE(c.Hints);
     },
     [](TOptionsModel& m) {
         m.Controls().WaveFast = false; m.Controls().DrawGrid = false;
         m.Controls().HelpLocator = true; m.Controls().Hints = true;
     },
     [](const TSettings& s) {
         EXPECT_FALSE(s.WaveFastDisplay); EXPECT_FALSE(s.DrawGrid); EXPECT_TRUE(s.ShowHelpLocator); EXPECT_TRUE(s.Hints);
     }},
    {"SnapToMarker and SnapToEvent", [](TSettings& s) { s.SnapToMarker = true; s.SnapToEvent = false; },
     [](const TOptionControls& c) { EXPECT_TRUE(c.SnapToMarker); },
     [](TOptionsModel& m) { m.Controls().SnapToMarker = true; },
     [](const TSettings& s) { EXPECT_TRUE(s.SnapToMarker); EXPECT_TRUE(s.SnapToEvent) << "both take the box"; }},
    {"SnapToGrid and GridSteps", [](TSettings& s) { s.SnapToGrid = true; s.GridSteps = 0; },
     [](const TOptionControls& c) { EXPECT_TRUE(c.SnapToGrid); EXPECT_EQ(c.GridSteps, 1); },
     [](TOptionsModel& m) { m.SetSnapToGrid(false); m.SetGridSteps(10); },
     [](const TSettings& s) { EXPECT_FALSE(s.SnapToGrid); EXPECT_EQ(s.GridSteps, 10); }},
    {"devices", [](TSettings& s) { s.DeviceIDRec = 2; s.DeviceIDPlay = 2; },
     [](const TOptionControls& c) {
         EXPECT_EQ(c.RecDevice, 0) << "a device no longer there shows the first";
         // Play ID 2 is shown as it is, since three playing devices are listed.
         EXPECT_EQ(c.PlayDevice, 2);
     },
     [](TOptionsModel& m) { m.Controls().RecDevice = 1; m.Controls().PlayDevice = 0; },
     [](const TSettings& s) { EXPECT_EQ(s.DeviceIDRec, 1); EXPECT_EQ(s.DeviceIDPlay, 0); }},
    {"PreRollSize", [](TSettings& s) { s.PreRollSize = 99; },
     [](const TOptionControls& c) { EXPECT_EQ(c.PreRoll, 40); },
     [](TOptionsModel& m) { m.SetPreRoll(7); },
     [](const TSettings& s) { EXPECT_EQ(s.PreRollSize, 7); }},
    {"audio boxes",
     [](TSettings& s) { s.TcBit16 = true; s.IgnoreVolume = true; s.NoScroll = true; s.ShowTrackVolume = false; s.SpectrumVisible = false; },
     [](const TOptionControls& c) {
         EXPECT_TRUE(c.TcBit16); EXPECT_TRUE(c.IgnoreVolume); EXPECT_TRUE(c.NoScroll);
         EXPECT_FALSE(c.TrackLevel); EXPECT_FALSE(c.Spectrum);
     },
     [](TOptionsModel& m) {
         TOptionControls& c = m.Controls();
         c.TcBit16 = c.IgnoreVolume = c.NoScroll = false;
         c.TrackLevel = c.Spectrum = true;
     },
     [](const TSettings& s) {
         EXPECT_FALSE(s.TcBit16); EXPECT_FALSE(s.IgnoreVolume); EXPECT_FALSE(s.NoScroll);
         EXPECT_TRUE(s.ShowTrackVolume); EXPECT_TRUE(s.SpectrumVisible);
     }},
    {"DefProjector", [](TSettings& s) { s.DefProjector = {}; s.DefProjector[15] = true; },
     [](const TOptionControls& c) { EXPECT_TRUE(c.DefProjector[15]); EXPECT_FALSE(c.DefProjector[0]); },
     [](TOptionsModel& m) { m.Controls().DefProjector[0] = true; m.Controls().DefProjector[15] = false; },
     [](const TSettings& s) { EXPECT_TRUE(s.DefProjector[0]); EXPECT_FALSE(s.DefProjector[15]); }},
    {"event times", [](TSettings& s) { s.DefFadeUp = 2590; s.DefTop = 100; s.DefFadeDown = 99999; },
     [](const TOptionControls& c) { EXPECT_EQ(c.FadeUp, 25); EXPECT_EQ(c.Stand, 5); EXPECT_EQ(c.FadeDown, 120); },
     [](TOptionsModel& m) { m.Controls().FadeUp = 0; m.Controls().Stand = 200; m.Controls().FadeDown = 7; },
     [](const TSettings& s) { EXPECT_EQ(s.DefFadeUp, 0); EXPECT_EQ(s.DefTop, 20000); EXPECT_EQ(s.DefFadeDown, 700); }},
    {"DefConnect, DefNextLeft", [](TSettings& s) { s.DefConnect = true; s.DefNextLeft = true; },
     [](const TOptionControls& c) { EXPECT_TRUE(c.DefConnect); EXPECT_TRUE(c.DefLeft); },
     [](TOptionsModel& m) { m.Controls().DefConnect = false; m.Controls().DefLeft = false; },
     [](const TSettings& s) { EXPECT_FALSE(s.DefConnect); EXPECT_FALSE(s.DefNextLeft); }},
    {"ComPort, HomeMode, TcTol", [](TSettings& s) { s.ComPort = 3; s.HomeMode = 2; s.TcTol = 0; },
     [](const TOptionControls& c) { EXPECT_EQ(c.Serial, 3); EXPECT_EQ(c.Home, 2); EXPECT_EQ(c.TcTol, 0); },
     [](TOptionsModel& m) { m.Controls().Serial = 0; m.Controls().Home = 1; m.Controls().TcTol = 60; },
     [](const TSettings& s) { EXPECT_EQ(s.ComPort, 0); EXPECT_EQ(s.HomeMode, 1); EXPECT_EQ(s.TcTol, 60); }},
    {"hardware boxes", [](TSettings& s) { s.AutoPlay = true; s.IgnoreStop = true; s.ScreenOnTop = false; },
     [](const TOptionControls& c) { EXPECT_TRUE(c.AutoPlay); EXPECT_TRUE(c.IgnoreStop); EXPECT_FALSE(c.ScreenOnTop); },
     [](TOptionsModel& m) { m.Controls().AutoPlay = m.Controls().IgnoreStop = false; m.Controls().ScreenOnTop = true; },
     [](const TSettings& s) { EXPECT_FALSE(s.AutoPlay); EXPECT_FALSE(s.IgnoreStop); EXPECT_TRUE(s.ScreenOnTop); }},
    {"AviRate", [](TSettings& s) { s.AviRate = 20; },
     [](const TOptionControls& c) { EXPECT_EQ(c.AviRate, "20"); },
     [](TOptionsModel& m) { m.Controls().AviRate = "25"; },
     [](const TSettings& s) { EXPECT_EQ(s.AviRate, 25); }},
    {"paths",
     [](TSettings& s) { s.PicPath = "/p"; s.AltPicPath = "/ap"; s.WavPath = "/w"; s.AltWavPath = "/aw"; },
     [](const TOptionControls& c) {
         EXPECT_EQ(c.PicPath, "/p"); EXPECT_EQ(c.AltPicPath, "/ap"); EXPECT_EQ(c.WavPath, "/w"); EXPECT_EQ(c.AltWavPath, "/aw");
     },
     // A folder that does not exist is not put in force; the one in force
     // stays, whatever became of it.
     [](TOptionsModel& m) { m.Controls().PicPath = "/"; m.Controls().AltWavPath = "/no such folder"; },
     [](const TSettings& s) {
         // Only / exists, so it alone replaces a stored path; /ap and /w were never changed.
         EXPECT_EQ(s.PicPath, "/"); EXPECT_EQ(s.AltPicPath, "/ap"); EXPECT_EQ(s.WavPath, "/w"); EXPECT_EQ(s.AltWavPath, "/aw");
     }},
    {"ScreenScale", [](TSettings& s) { s.ScreenScale = 1500; },
     [](const TOptionControls& c) { EXPECT_EQ(c.ScreenScale, 1500); },
     [](TOptionsModel& m) { m.Controls().ScreenScale = 3000; },
     [](const TSettings& s) { EXPECT_EQ(s.ScreenScale, 3000); }},
    {"picture mixer", [](TSettings& s) { s.PicMixBigMode = true; s.PicMixScale = 5; },
     [](const TOptionControls& c) { EXPECT_EQ(c.PicMixMode, 1); EXPECT_EQ(c.PicMixSize, 3); EXPECT_TRUE(c.PicMixSizeEnabled); },
     [](TOptionsModel& m) { m.Controls().PicMixSize = 6; },
     [](const TSettings& s) { EXPECT_TRUE(s.PicMixBigMode); EXPECT_EQ(s.PicMixScale, 8); }},
    {"OptionPage", [](TSettings& s) { s.OptionPage = 12; },
     [](const TOptionControls& c) { EXPECT_EQ(c.Page, 7) << "held to the pages"; },
     [](TOptionsModel& m) { m.Controls().Page = 3; },
     [](const TSettings& s) { EXPECT_EQ(s.OptionPage, 3); }},
};

// Each entry starts from default settings and a fresh model, so the checks see only that entry's
// own differences. SCOPED_TRACE names the entry in any failure.
TEST_F(OptionsModelTest, EveryControlShowsItsSettingAndOkStoresIt) {
    for (const Conversion& c : Conversions) {
        SCOPED_TRACE(c.name);
        settings = TSettings();
        c.stored(settings);
        TOptionsModel m = model();
        m.Show();
        c.shows(m.Controls());
        c.change(m);
        m.Ok();
        c.storesOnOk(settings);
    }
}

TEST_F(OptionsModelTest, OkWithoutChangesKeepsSettingsTheControlsCanShow) {
    settings.ProjectTitle = "Show";
    settings.ScreenSettings[2] = {"Links", 16, 8};
    settings.ProjectorSettings[4].TrayMode = 2;
    TSettings before = settings;
    TOptionsModel m = model();
    m.Show();
    m.Ok();
    before.GridSteps = 1; // the grid slider starts at 1
    // One box sets both snap settings, so SnapToEvent comes back equal to SnapToMarker.
    before.SnapToEvent = before.SnapToMarker;
    EXPECT_EQ(settings, before);
    // OK calls the modified action even when nothing changed.
    EXPECT_EQ(modified, 1);
    EXPECT_EQ(defaultsWritten, 0);
}

// The typed text is read as whole minutes. Unreadable or empty text gives 300 s, and zero and
// negatives rise to 60 s. A leading $ reads hexadecimal, so $10 is 16 minutes, 960 s. 35791394
// minutes, 2147483640 s, is the most an int32_t holds, so 2147483647 is held there. 99999999999,
// too large to read, gives 300 s like unreadable text.
TEST_F(OptionsModelTest, AutosaveIntervalIsWholeMinutesAtLeastOneAndNeverOverflows) {
    struct Case {
        const char* typed;
        int32_t seconds;
    } cases[] = {{"abc", 300},     {"", 300},         {"7", 420},    {"0", 60},
                 {"-5", 60},       {"$10", 960},      {"35791394", 35791394 * 60},
                 {"2147483647", 35791394 * 60},       {"99999999999", 300}};
    for (const Case& c : cases)
        EXPECT_EQ(AutoSaveSeconds(c.typed), c.seconds) << c.typed;

    settings.AutoSaveTime = 30;
    TOptionsModel m = model();
    m.Show();
    // 30 s is less than a whole minute and shows as 0.
    EXPECT_EQ(m.Controls().AutoSaveMinutes, "0");
    m.Controls().AutoSaveMinutes = "abc";
    m.Ok();
    EXPECT_EQ(settings.AutoSaveTime, 300);
}

// What is typed is stored even when it is no list entry. The list, however, shows the entry at or
// below the rate: 7 shows as 5, and unreadable text keeps the stored 5.
TEST_F(OptionsModelTest, AviRateIsStoredAsTypedAndShownByItsRange) {
    settings.AviRate = 25;
    TOptionsModel m = model();
    m.Show();
    m.Controls().AviRate = "7";
    m.Ok();
    EXPECT_EQ(settings.AviRate, 7);
    m.Show();
    EXPECT_EQ(m.Controls().AviRate, "5");
    m.Controls().AviRate = "abc";
    m.Ok();
    EXPECT_EQ(settings.AviRate, 5);

    // Rates below 10, negatives included, show 5; 10 to 19 show 10; 20 to 24 show 20; 25 and above
    // show 25.
    for (auto [rate, item] : {std::pair{-3, "5"}, {9, "5"}, {10, "10"}, {19, "10"}, {20, "20"}, {24, "20"},
                              {25, "25"}, {1000, "25"}})
        EXPECT_STREQ(AviRateItem(rate), item) << rate;
}

TEST_F(OptionsModelTest, PictureMixerSizeFollowsTheMode) {
    settings.PicMixBigMode = true;
    settings.PicMixScale = 9;
    TOptionsModel m = model();
    m.Show();
    // Entry i stands for scale i + 2, so scale 9 has no entry of its own and OK stores entry 0 as
    // scale 2.
    EXPECT_EQ(m.Controls().PicMixSize, 0) << "a scale the list lacks shows the first entry";
    m.Ok();
    EXPECT_EQ(settings.PicMixScale, 2);

    settings.PicMixScale = 4;
    m.Show();
    EXPECT_EQ(m.Controls().PicMixSize, 2);
    // Mode 0 disables the list and selects no entry (-1). Going back to mode 1 shows the entry for
    // the scale in the settings again, here 2 for scale 4.
    m.SetPicMixMode(0);
    EXPECT_FALSE(m.Controls().PicMixSizeEnabled);
    EXPECT_EQ(m.Controls().PicMixSize, -1);
    m.SetPicMixMode(1);
    EXPECT_EQ(m.Controls().PicMixSize, 2) << "back to the bitmap mode the stored scale shows again";
    m.SetPicMixMode(0);
    // OK in mode 0 clears the big-mode flag.
    m.Ok();
    EXPECT_FALSE(settings.PicMixBigMode);
    EXPECT_EQ(settings.PicMixScale, 1) << "cached pictures are drawn at scale 1";

    settings.PicMixBigMode = true;
    settings.PicMixScale = 9;
    m.Show(); // closed with Cancel: nothing stored
    // Show alone rereads the settings and writes nothing back.
    EXPECT_EQ(settings.PicMixScale, 9);
}

// The Alle tab shows a value only where all sixteen agree, and an average for the times. Cycle
// times 1000 to 2500 ms average 1750 and show as 17 tenths. Step delays of 16000 and fifteen zeros
// average 1000 and show as 10. Random is on when more than 7 of 16 are random.
TEST_F(OptionsModelTest, AlleShowsCommonValuesAndWritesToAllSixteen) {
    auto& p = settings.ProjectorSettings;
    for (int i = 0; i < 16; ++i) {
        p[i].Carousel = i != 5;
        p[i].TrayMode = 1;
        p[i].RandomAccess = i < 8;
        p[i].CyclusTime = 1000 + 100 * i; // average 1750
        p[i].StepDelay = i == 0 ? 16000 : 0; // average 1000
        p[i].ProScreen = i % 2;
    }
    TOptionsModel m = model();
    m.Show();
    EXPECT_EQ(m.ProjectorTab(), 0);
    EXPECT_EQ(m.ProjectorControls(), (TProjectorControls{-1, 1, true, 17, 10, -1}))
        << "mixed magazines and screens show none; 8 of 16 random is more than 7";

    // Changes on Alle go to each of the sixteen copies the model holds; the settings themselves
    // wait for OK.
    m.SetMagazin(1);
    m.SetProjectorScreen(6);
    for (const show::TProjectorSettings& copy : m.ProjectorCopies()) {
        EXPECT_FALSE(copy.Carousel);
        EXPECT_EQ(copy.ProScreen, 6);
    }
    EXPECT_EQ(m.ProjectorControls().Magazin, 1);
    EXPECT_TRUE(p[0].Carousel) << "the settings change only on OK";

    m.SelectProjectorTab(3); // projector C
    // Projector C is index 2: 1200 ms shows as 12, and it is random since 2 < 8. It took Alle's
    // magazine 1 and screen 6.
    EXPECT_EQ(m.ProjectorControls(), (TProjectorControls{1, 1, true, 12, 0, 6}));
    m.SetTrayMode(2);
    m.SetCycTime(40);
    // A step delay of 99 tenths is stored as 1500 ms, so the value is held to 15 tenths.
    m.SetStepDelay(99);
    m.SetRandom(false);
    m.SelectProjectorTab(0);
    // Tray mode 2 on C alone, against 1 on the rest, shows none on Alle.
    EXPECT_EQ(m.ProjectorControls().TrayMode, -1);
    EXPECT_FALSE(m.ProjectorControls().Random) << "7 of 16";
    m.Ok();
    EXPECT_EQ(p[2].TrayMode, 2);
    EXPECT_EQ(p[2].CyclusTime, 4000);
    EXPECT_EQ(p[2].StepDelay, 1500);
    EXPECT_EQ(p[3].TrayMode, 1);
    // Alle's magazine 1 from before reached every projector, the last one included.
    EXPECT_FALSE(p[15].Carousel);

    // Show rereads the copies from the settings the previous OK stored. The times set on Alle then
    // replace every projector's own, 20 tenths giving 2000 ms.
    m.Show();
    m.SetCycTime(20);
    m.SetTrayMode(0);
    m.SetRandom(true);
    m.Ok();
    for (const show::TProjectorSettings& stored : p) {
        EXPECT_EQ(stored.CyclusTime, 2000);
        EXPECT_EQ(stored.TrayMode, 0);
        EXPECT_TRUE(stored.RandomAccess);
    }
}

// Cells are addressed column first. Column 0 holds row labels, column 1 the screen names, and
// columns 2 to 17 the projectors A to P. Row 0 holds headers and rows 1 to 8 the screens. So (2,
// 2) is X because projector A shows on screen index 1, and only name cells in rows 1 to 8 can be
// edited.
TEST_F(OptionsModelTest, ScreenGridNamesScreensAndAssignsProjectors) {
    settings.ScreenSettings[1].ScrName = "Mitte";
    settings.ProjectorSettings[0].ProScreen = 1;
    TOptionsModel m = model();
    m.Show();
    EXPECT_EQ(m.ScreenCell(2, 0), "A");
    EXPECT_EQ(m.ScreenCell(17, 0), "P");
    EXPECT_EQ(m.ScreenCell(0, 8), "8");
    EXPECT_EQ(m.ScreenCell(1, 2), "Mitte");
    EXPECT_EQ(m.ScreenCell(2, 2), "X");
    EXPECT_EQ(m.ScreenCell(2, 1), "");
    EXPECT_EQ(m.ScreenCell(18, 1), "");
    EXPECT_TRUE(m.ScreenCellEditable(1, 8));
    EXPECT_FALSE(m.ScreenCellEditable(1, 0));
    EXPECT_FALSE(m.ScreenCellEditable(2, 3));

    m.SetScreenName(1, "Links");
    m.SetScreenName(2, "");
    // An empty name shows the screen's number instead, here 2 for index 1.
    EXPECT_EQ(m.ScreenChoices(), (std::vector<std::string>{"Links", "2", "3", "4", "5", "6", "7", "8"}));
    // Column 2, row 8 puts projector A on screen index 7, moving its X from row 2. Column 17, row
    // 3 puts P on index 2.
    m.ClickScreenCell(2, 8);
    m.ClickScreenCell(17, 3);
    m.ClickScreenCell(1, 3); // a name cell assigns nothing
    EXPECT_EQ(m.ScreenCell(2, 8), "X");
    EXPECT_EQ(m.ScreenCell(2, 2), "");
    m.SelectProjectorTab(1);
    // Tab 1 is projector A and shows the screen the grid gave it, index 7.
    EXPECT_EQ(m.ProjectorControls().Screen, 7);

    m.Ok();
    EXPECT_EQ(settings.ScreenSettings[0].ScrName, "Links");
    EXPECT_EQ(settings.ScreenSettings[1].ScrName, "");
    EXPECT_EQ(settings.ProjectorSettings[0].ProScreen, 7);
    EXPECT_EQ(settings.ProjectorSettings[15].ProScreen, 2);
}

// Each case is a pre-roll position and a sample rate. The total is computed before rounding: at 10
// and 44100, 1.00 + 8 x 0.33 would be 3.64, but the text shows 3.69.
TEST_F(OptionsModelTest, MemoryEstimateCountsOutputRingAndEightTracks) {
    struct Case {
        int32_t position, rate;
        const char* text;
    } cases[] = {
        {3, 44100, "0.30 MB + 8 x 0.10 MB = 1.10 MB"},  {10, 44100, "1.00 MB + 8 x 0.33 MB = 3.69 MB"},
        {40, 44100, "4.03 MB + 8 x 1.34 MB = 14.80 MB"}, {3, 48000, "0.32 MB + 8 x 0.10 MB = 1.20 MB"},
        {10, 48000, "1.09 MB + 8 x 0.36 MB = 4.02 MB"},  {40, 48000, "4.39 MB + 8 x 1.46 MB = 16.11 MB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MemoryEstimateText(c.position, c.rate), c.text) << c.position << " at " << c.rate;

    // The model takes the rate from SampleFreq in the settings and the position from the slider
    // value it holds.
    settings.SampleFreq = 48000;
    TOptionsModel m = model();
    m.Show();
    m.SetPreRoll(3);
    EXPECT_EQ(m.MemoryEstimate(), "0.32 MB + 8 x 0.10 MB = 1.20 MB");
    EXPECT_EQ(settings.PreRollSize, 10) << "the slider is stored only by OK";
}

TEST_F(OptionsModelTest, SliderLabels) {
    // Event times are tenths, padded to two digits before the point. Projector times are not
    // padded. Tolerance 0 reads as 0.3 s, and other values read as whole seconds padded to two
    // places.
    EXPECT_EQ(EventTimeText(30), " 3.0 s");
    EXPECT_EQ(EventTimeText(125), "12.5 s");
    EXPECT_EQ(ProjectorTimeText(15), "1.5 s");
    EXPECT_EQ(TcTolText(0), "0.3 s");
    EXPECT_EQ(TcTolText(5), " 5 s");
    settings.MaxArrangerTime = 30 * 60000;
    TOptionsModel m = model();
    m.Show();
    // The arranger time label is MsToText of the stored milliseconds with both flags false.
    EXPECT_EQ(m.MaxArrTimeText(), show::MsToText(30 * 60000, false, false));
}

// Everything except snap-to-grid and grid steps goes to the model's own copies, so dropping the
// model without OK leaves the rest as it was. Those two reach the settings as soon as they are
// set, and the modified action is never called.
TEST_F(OptionsModelTest, CancelKeepsEverythingButTheGridSettings) {
    settings.ProjectTitle = "Show";
    const TSettings before = settings;
    TOptionsModel m = model();
    m.Show();
    m.Controls().ProjectTitle = "changed";
    m.Controls().AviRate = "25";
    m.SetPreRoll(40);
    m.SetMagazin(1);
    m.SetScreenName(1, "Links");
    m.ClickScreenCell(5, 5);
    m.SetSnapToGrid(true);
    // Turning snapping on enables the grid slider at once.
    EXPECT_TRUE(m.GridSliderEnabled());
    m.SetGridSteps(7);
    // Closed with Cancel: the model is dropped without OK.

    TSettings expected = before;
    expected.SnapToGrid = true;
    expected.GridSteps = 7;
    EXPECT_EQ(settings, expected);
    EXPECT_EQ(modified, 0);
}

// "Vorgabe" first stores the controls into the settings, then calls the defaults writer, so the
// writer sees the new title. It also counts as one modification.
TEST_F(OptionsModelTest, VorgabeStoresThenWritesTheDefaults) {
    int titleSeenByWriter = 0;
    TOptionsModel m(settings, {[this] { ++modified; },
                               [&] { titleSeenByWriter += settings.ProjectTitle == "Vorgabe"; }});
    m.Show();
    m.Controls().ProjectTitle = "Vorgabe";
    m.Vorgabe();
    EXPECT_EQ(titleSeenByWriter, 1) << "the registry gets the stored settings";
    EXPECT_EQ(modified, 1);
}

// Without SetDeviceNames there is no device to show, so the recording choice is -1. OK keeps the
// stored ID rather than storing -1.
TEST_F(OptionsModelTest, WithoutDevicesTheStoredIdsStay) {
    settings.DeviceIDRec = 4;
    TOptionsModel m(settings, {});
    m.Show();
    EXPECT_EQ(m.Controls().RecDevice, -1);
    m.Ok();
    EXPECT_EQ(settings.DeviceIDRec, 4);
}

} // namespace
