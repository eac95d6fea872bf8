// The picture mixer with a fake slide table: what the screen bitmap shows
// for a scene, when it renders at all, which pictures it keeps and reloads,
// and that it never indexes outside its screens or its memory.
#include "slides/picture_mixer.h"

#include "slides/slide_selection.h"
#include "slides/tests/slide_fixtures.h"
#include "slides/virtual_screen_model.h"

#include "show/dias.h"
#include "show/settings.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace slides;
using show::Settings;
using slides::testing::TBgr;
using slides::testing::TSlideEnvironment;

/// The screen bitmap's pixel as blue, green, red.
TBgr pixelAt(const TPictureMixer& mixer, int x, int y) {
    // QRgb packs red, green and blue. Qt's qRed, qGreen and qBlue pick them apart, and they are
    // put back in TBgr's blue, green, red order, so expectations read in the same order as the
    // colours WritePicture is given.
    const QRgb rgb = mixer.ScreenBitmap().pixel(x, y);
    return {uint8_t(qBlue(rgb)), uint8_t(qGreen(rgb)), uint8_t(qRed(rgb))};
}

/// The colour of slide n of the tests: distinct in every channel.
TBgr colourOf(int n) {
    // For n from 0 to 6, the most any test asks, every channel stays within a byte: blue runs 10
    // to 190, green 200 to 80 and red 5 to 245. No two slides share a value in any channel, so a
    // screen showing a neighbour's slide fails the comparison.
    return {uint8_t(10 + 30 * n), uint8_t(200 - 20 * n), uint8_t(5 + 40 * n)};
}

class PictureMixerTest : public ::testing::Test {
protected:
    /// A mixer made now, from the settings as the test left them.
    TPictureMixer& mixer() {
        // The mixer is built on first use, not in the fixture, so a test must change Settings
        // before its first tick or mixer() call.
        if (!m_mixer)
            m_mixer = std::make_unique<TPictureMixer>();
        return *m_mixer;
    }
    /// Collect and render.
    void tick(int32_t time = 0) {
        // The scene is collected before each render. The time is handed on to the collector, as
        // LastTime shows in the scaling test.
        mixer().CollectSlides(time);
        mixer().Render();
    }

    // Holds the fake collector whose Scene the tests edit, the picture files WritePicture makes
    // and the Messages the mixer reports.
    TSlideEnvironment env;

private:
    // Declared after env, so it is destroyed first, while the environment it was built against
    // still exists.
    std::unique_ptr<TPictureMixer> m_mixer;
};

TEST_F(PictureMixerTest, WithNoSlidesTheScreenIsBlack) {
    tick();
    const QImage& screen = mixer().ScreenBitmap();
    // With Settings untouched the bitmap is 192 x 128. Every pixel is then checked, and the check
    // stops at the first one that is not black, naming its coordinates.
    ASSERT_EQ(screen.size(), QSize(192, 128));
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x)
            ASSERT_EQ(pixelAt(mixer(), x, y), (TBgr{0, 0, 0})) << x << "," << y;
}

TEST_F(PictureMixerTest, HalfBrightnessTurns255Into127) {
    env.WritePicture(0x11, {255, 255, 255});
    // A brightness of 1000 shows colours unchanged elsewhere. With 500, half of 255 is 127.5, and
    // the expected 127 shows it rounds down. Both corners are checked, so the whole screen is
    // dimmed alike.
    env.Show(0x11, 0, 500);
    tick();
    EXPECT_EQ(pixelAt(mixer(), 0, 0), (TBgr{127, 127, 127}));
    EXPECT_EQ(pixelAt(mixer(), 191, 127), (TBgr{127, 127, 127}));
}

// Screens 0 and 1 overlap in columns 96..191 of a board 288 wide: there
// red 200 + 200 and green 100 + 100 pass 255, so the whole frame shrinks
// by sum x 256 div (largest + 256), the single pictures too.
TEST_F(PictureMixerTest, OverlappingFullScreensDimTheWholeFrameByOneFactor) {
    // A board of 288 with screen 1 moved right by 96 makes the two 192-wide screens share columns
    // 96 to 191. Columns 0 to 95 are left to screen 0 only, and 192 to 287 to screen 1 only.
    Settings.RealSizeX = 288;
    Settings.ScreenSettings[1].OffsetX = 96;
    env.WritePicture(0x21, {0, 100, 200});
    env.WritePicture(0x22, {0, 100, 200});
    env.Show(0x21, 0, 1000);
    env.Show(0x22, 1, 1000);
    tick();
    // The two reds of 200 add to 400, held in the upper part of the sum, with 0x7FFF below it as
    // in every sum here. dimmed applies the frame's one factor to any sum.
    const uint64_t largest = 0x7FFF + 400 * 65536ull; // 0x1907FFF
    const auto dimmed = [&](uint64_t sum) { return uint8_t(sum * 256 / (largest + 256)); };
    // Inside the overlap, red 400 gives 0x1907FFF x 256 / 0x19080FF, just under 256, so 255. Green
    // 200 gives 128, and blue 0 stays 0.
    EXPECT_EQ(pixelAt(mixer(), 100, 5), (TBgr{0, 128, 255}));
    const TBgr single{dimmed(0x7FFF), dimmed(0x7FFF + 100 * 65536ull),
                      dimmed(0x7FFF + 200 * 65536ull)};
    // Traced through dimmed: red 200 alone gives 13139967 x 256 / 26247423 = 128.2, so 128. Green
    // 100 gives 64.2, so 64, and blue 0 gives 0.3, so 0. A pixel on one screen is dimmed too,
    // though its own sums stay below 255.
    EXPECT_EQ(single, (TBgr{0, 64, 128}));
    // (10, 5) lies only on screen 0, and (250, 120) only on screen 1.
    EXPECT_EQ(pixelAt(mixer(), 10, 5), single);
    EXPECT_EQ(pixelAt(mixer(), 250, 120), single);
}

TEST_F(PictureMixerTest, OnlyAChangedSceneRenders) {
    env.WritePicture(0x31, {40, 50, 60});
    env.WritePicture(0x32, {1, 2, 3});
    env.Show(0x31, 0, 1000);
    tick();
    // Counted after the first render, so the next tick at another time with the same scene must
    // leave the count alone.
    const int64_t renders = mixer().Renders();
    tick(100);
    EXPECT_FALSE(mixer().Dirty());
    EXPECT_EQ(mixer().Renders(), renders) << "a still scene rendered again";

    // Each change edits one part of the table the fake collector hands out. Each must make the
    // next CollectSlides mark the mixer dirty and the next Render render exactly once.
    struct Change {
        const char* what;
        void (*apply)(TVisibleSlideTable&);
    } changes[] = {
        {"brightness", [](TVisibleSlideTable& t) { t.Brightness[0] = 999; }},
        {"screen", [](TVisibleSlideTable& t) { t.Screens[0] = 1; }},
        {"slide", [](TVisibleSlideTable& t) { t.IDs[0] = 0x32; }},
        {"count", [](TVisibleSlideTable& t) { slides::testing::AddEntry(t, 0x31, 2, 10); }},
        {"nothing", [](TVisibleSlideTable& t) { t.Clear(); }},
    };
    for (const Change& change : changes) {
        const int64_t before = mixer().Renders();
        // The changes build on each other: each edits the table as the earlier ones left it, and
        // the last one clears it.
        change.apply(env.Collector.Scene);
        mixer().CollectSlides(0);
        EXPECT_TRUE(mixer().Dirty()) << change.what;
        mixer().Render();
        EXPECT_EQ(mixer().Renders(), before + 1) << change.what;
    }
    // After the clearing change the scene is empty, so the render leaves the pixel black.
    EXPECT_EQ(pixelAt(mixer(), 0, 0), (TBgr{0, 0, 0}));
}

// Six slides on a board of 3 x 2 screens, five pictures: the sixth replaces
// the picture loaded first, and since using a picture does not make it
// younger, every later render of the scene reads all six again. Each screen
// must still show its own slide, also where a picture was replaced after
// an earlier screen of the same render was placed from it.
TEST_F(PictureMixerTest, SixSlidesReplaceTheOldestPictureAndReloadEveryRender) {
    // Six 192 x 128 screens stand in a 3 x 2 grid. Screen n starts at column n % 3 x 192 and row n
    // / 3 x 128; for example, screen 4 starts at (192, 128).
    Settings.RealSizeX = 3 * 192;
    Settings.RealSizeY = 2 * 128;
    for (int n = 0; n < 6; ++n) {
        Settings.ScreenSettings[size_t(n)].OffsetX = n % 3 * 192;
        Settings.ScreenSettings[size_t(n)].OffsetY = n / 3 * 128;
        env.WritePicture(uint32_t(0x41 + n), colourOf(n));
        env.Show(uint32_t(0x41 + n), n, 1000);
    }
    const auto expectEveryScreen = [&](const char* when) {
        for (int n = 0; n < 6; ++n)
            EXPECT_EQ(pixelAt(mixer(), n % 3 * 192 + 7, n / 3 * 128 + 9), colourOf(n))
                << "screen " << n << " " << when;
    };
    tick();
    EXPECT_EQ(mixer().Loads(), 6);
    // Five loads fill the pictures for 0x41 to 0x45. 0x46 then takes picture 0, which 0x41 had,
    // and its stamp 6 counts it as the sixth load.
    EXPECT_EQ(mixer().PictureID(0), 0x46u) << "the sixth slide replaced the first loaded";
    EXPECT_EQ(mixer().PictureStamp(0), 6);
    expectEveryScreen("first render");
    for (int round = 1; round <= 3; ++round) {
        // Changing one brightness makes the scene dirty without moving any slide. Each such render
        // loads all six again, so after round r the count is 6 + 6r, for example 24 after the
        // third.
        env.Collector.Scene.Brightness[0] = 1000 - round; // a fade: dirty again
        tick();
        EXPECT_EQ(mixer().Loads(), 6 + 6 * round) << "render " << round;
    }
    // Back at full brightness, a last render must place each screen from its own picture, even
    // though pictures were replaced during that same render.
    env.Collector.Scene.Brightness[0] = 1000;
    tick();
    expectEveryScreen("later render");
}

TEST_F(PictureMixerTest, AHitKeepsItsStampSoTheNextMissReplacesIt) {
    for (uint32_t id = 0x51; id <= 0x56; ++id)
        env.WritePicture(id, {9, 9, 9});
    for (uint32_t id = 0x51; id <= 0x55; ++id)
        env.Show(id, 0, 100);
    tick();
    // The five slides fill every picture, each loaded once.
    EXPECT_EQ(mixer().Loads(), 5);
    // Only the first slide stays; it is a hit. Then a new one comes.
    env.Collector.Scene.Clear();
    env.Show(0x51, 0, 100);
    // 0x51 is already held, so this render loads nothing.
    tick();
    EXPECT_EQ(mixer().Loads(), 5);
    // Show adds to the table, so the scene is now 0x51 and 0x56. 0x56 misses and replaces the
    // picture with the oldest stamp, still 0x51's because the hit above left its stamp as it was.
    // 0x52 keeps picture 1.
    env.Show(0x56, 0, 100);
    tick();
    EXPECT_EQ(mixer().PictureID(0), 0x56u) << "the hit refreshed the first picture's stamp";
    EXPECT_EQ(mixer().PictureID(1), 0x52u);
}

TEST_F(PictureMixerTest, ForgetPictureReadsTheSlideAgain) {
    env.WritePicture(0x61, {10, 20, 30});
    env.Show(0x61, 0, 1000);
    tick();
    EXPECT_EQ(pixelAt(mixer(), 3, 3), (TBgr{10, 20, 30}));
    env.WritePicture(0x61, {70, 80, 90}); // the slide windows replaced its picture
    tick();
    // Rewriting the file alone does nothing, since the unchanged scene is not rendered again.
    EXPECT_EQ(pixelAt(mixer(), 3, 3), (TBgr{10, 20, 30})) << "a still scene read the file";
    // ForgetPicture empties the picture holding 0x61, setting its ID to 0, and marks the mixer
    // dirty. The next tick therefore renders and loads the file again, the second load in all.
    mixer().ForgetPicture(0x61);
    EXPECT_TRUE(mixer().Dirty());
    EXPECT_EQ(mixer().PictureID(0), 0u);
    tick();
    EXPECT_EQ(mixer().Loads(), 2);
    EXPECT_EQ(pixelAt(mixer(), 3, 3), (TBgr{70, 80, 90}));
}

TEST_F(PictureMixerTest, AMissingOrDamagedPictureIsBlack) {
    env.WritePicture(0x71, {50, 50, 50});
    // The file is cut to 200 bytes so it cannot be decoded, and 0x72 below has no file at all.
    // Both must leave the screen black without a message.
    std::filesystem::resize_file(show::TDia(0x71).NewPictureFileName(), 200);
    env.Show(0x71, 0, 1000);
    env.Show(0x72, 0, 1000); // no file at all
    tick();
    EXPECT_EQ(pixelAt(mixer(), 5, 5), (TBgr{0, 0, 0}));
    EXPECT_TRUE(env.Messages.empty());
}

TEST_F(PictureMixerTest, PicMixScaleTwoScalesTheSourceBitmap) {
    // PicMixScale 2 doubles the mixing area to 384 x 256. With PicMixBigMode the picture itself is
    // held at that size too, 384 wide, and the collector is asked for large pictures at the tick's
    // time.
    Settings.PicMixScale = 2;
    Settings.PicMixBigMode = true;
    const auto bitmap = env.Folder / "slide.bmp";
    ASSERT_TRUE(env.WriteBitmap(bitmap, 192, 128, "0xFF0000", "0x0000FF"));
    env.Show(0x81, 0, 1000, bitmap.string());
    tick(250);
    EXPECT_TRUE(env.Collector.LastLarge);
    EXPECT_EQ(env.Collector.LastTime, 250);
    ASSERT_EQ(mixer().ScreenBitmap().size(), QSize(384, 256));
    EXPECT_EQ(mixer().Picture(0).Width(), 384);
    // (10, 10) and (180, 250) lie left of the doubled picture's middle, and (210, 3) and (383,
    // 255) right of it, so both halves are checked up to the last pixel.
    EXPECT_EQ(pixelAt(mixer(), 10, 10), (TBgr{0, 0, 255}));
    EXPECT_EQ(pixelAt(mixer(), 180, 250), (TBgr{0, 0, 255}));
    EXPECT_EQ(pixelAt(mixer(), 210, 3), (TBgr{255, 0, 0}));
    EXPECT_EQ(pixelAt(mixer(), 383, 255), (TBgr{255, 0, 0}));
}

TEST_F(PictureMixerTest, ScreensAreOffsetByTheirSettingsTimesTheScale) {
    Settings.RealSizeX = 400;
    Settings.RealSizeY = 200;
    // Screen 3 at (200, 70) covers columns 200 to 391 and rows 70 to 197 of the 400 x 200 board.
    // The points (200, 69), (200, 70), (391, 197) and (392, 199) test its edges.
    Settings.ScreenSettings[3].OffsetX = 200;
    Settings.ScreenSettings[3].OffsetY = 70;
    // -50 becomes 0, so screen 4 covers (0, 0) to (191, 127), and (192, 0) lies on neither screen.
    Settings.ScreenSettings[4].OffsetX = -50; // held to the board
    env.WritePicture(0x91, {1, 2, 3});
    env.WritePicture(0x92, {4, 5, 6});
    env.Show(0x91, 3, 1000);
    env.Show(0x92, 4, 1000);
    tick();
    EXPECT_EQ(pixelAt(mixer(), 0, 0), (TBgr{4, 5, 6}));
    EXPECT_EQ(pixelAt(mixer(), 191, 127), (TBgr{4, 5, 6}));
    EXPECT_EQ(pixelAt(mixer(), 192, 0), (TBgr{0, 0, 0}));
    EXPECT_EQ(pixelAt(mixer(), 200, 69), (TBgr{0, 0, 0}));
    EXPECT_EQ(pixelAt(mixer(), 200, 70), (TBgr{1, 2, 3}));
    EXPECT_EQ(pixelAt(mixer(), 391, 197), (TBgr{1, 2, 3}));
    EXPECT_EQ(pixelAt(mixer(), 392, 199), (TBgr{0, 0, 0}));
}

TEST_F(PictureMixerTest, ScreensOutsideTheEightAreShownNowhere) {
    env.WritePicture(0xA1, {200, 200, 200});
    // Negative, one past the eight screens, very large and the smallest int32 are all turned away
    // before any picture is read, so Loads stays 0.
    for (int32_t screen : {-1, 8, 1000000, INT32_MIN})
        env.Show(0xA1, screen, 1000);
    tick();
    EXPECT_EQ(pixelAt(mixer(), 0, 0), (TBgr{0, 0, 0}));
    EXPECT_EQ(mixer().Loads(), 0);
}

TEST_F(PictureMixerTest, AnAreaTooLargeToMixStaysBlackWithOneMessage) {
    // 2048 x 8 gives 16384 each way. The mixer keeps that as its Width but makes no bitmap.
    Settings.RealSizeX = 2048;
    Settings.RealSizeY = 2048;
    Settings.PicMixScale = 8;
    env.WritePicture(0xB1, {9, 9, 9});
    env.Show(0xB1, 0, 1000);
    tick();
    EXPECT_TRUE(mixer().ScreenBitmap().isNull());
    EXPECT_EQ(mixer().Width(), 16384);
    // Together with the refusal above, only one message has been counted so far. After a size that
    // fits, a size too large counts another.
    mixer().SetSize(20000, 20000);
    tick();
    EXPECT_EQ(env.Messages.size(), 1u);
    mixer().SetSize(384, 256); // the options made it smaller again
    tick();
    EXPECT_EQ(mixer().ScreenBitmap().size(), QSize(384, 256));
    // SetSize takes effect at once: the bitmap is null before any tick.
    mixer().SetSize(8192, 8192);
    EXPECT_TRUE(mixer().ScreenBitmap().isNull());
    EXPECT_EQ(env.Messages.size(), 2u);
}

TEST_F(PictureMixerTest, ANewPictureSizeForgetsEverySlide) {
    env.WritePicture(0xC1, {5, 6, 7});
    env.Show(0xC1, 0, 1000);
    tick();
    // The size the mixer already has keeps the pictures and leaves it clean. A new size clears
    // every picture's ID and stamp and makes the mixer dirty.
    mixer().SetPictureSize(192, 128);
    EXPECT_FALSE(mixer().Dirty()) << "an unchanged size forgot the pictures";
    EXPECT_EQ(mixer().PictureID(0), 0xC1u);
    mixer().SetPictureSize(384, 256);
    EXPECT_TRUE(mixer().Dirty());
    EXPECT_EQ(mixer().PictureID(0), 0u);
    EXPECT_EQ(mixer().PictureStamp(0), 0);
}

TEST_F(PictureMixerTest, AnActiveSlideWindowShowsItsSelectedSlide) {
    auto dia = std::make_shared<show::TDia>(0xD1);
    show::Dias.SetDia(3, 17, dia);
    env.WritePicture(0xD1, {30, 60, 90});
    env.Show(0xD2, 0, 1000);
    // While selection runs, the mixer asks the collector for a single slide and never for the
    // visible table.
    BeginSlideSelection();
    tick(500);
    EXPECT_EQ(env.Collector.SingleCalls, 1);
    EXPECT_EQ(env.Collector.LastSingleID, 0u) << "tray -2 holds no slide";
    EXPECT_EQ(env.Collector.VisibleCalls, 0);
    // Tray 3 slot 17 holds 0xD1 from above, so its picture fills the screen, although the table
    // shows 0xD2.
    SelectSlide(3, 17);
    tick(500);
    EXPECT_EQ(env.Collector.LastSingleID, 0xD1u);
    EXPECT_EQ(pixelAt(mixer(), 1, 1), (TBgr{30, 60, 90}));
    // Ending the selection returns to the visible table.
    EndSlideSelection();
    tick(500);
    EXPECT_EQ(env.Collector.VisibleCalls, 1);
    // Dias is shared by every test, so the slide put there is removed.
    show::Dias.SetDia(3, 17, nullptr);
}

TEST_F(PictureMixerTest, WithoutACollectorTheSceneIsEmpty) {
    env.WritePicture(0xE1, {1, 1, 1});
    env.Show(0xE1, 0, 1000);
    // With no collector the scene is read as empty, and the slide shown above is not seen.
    SetSlideCollector(nullptr);
    tick();
    EXPECT_EQ(mixer().Visible().Count, 0);
}

TEST(PictureMixerSharing, TheMixerLivesWhileAnybodyHoldsIt) {
    TSlideEnvironment env;
    // Nobody holds the mixer at first. Each Acquire adds a holder and returns the same mixer,
    // which stays until the last Release.
    EXPECT_EQ(PictureMixer(), nullptr);
    TPictureMixer& first = AcquirePictureMixer();
    EXPECT_EQ(PictureMixer(), &first);
    TPictureMixer& second = AcquirePictureMixer();
    EXPECT_EQ(&second, &first);
    ReleasePictureMixer();
    EXPECT_EQ(PictureMixer(), &first);
    ReleasePictureMixer();
    EXPECT_EQ(PictureMixer(), nullptr);
    ReleasePictureMixer(); // one release too many does nothing
    EXPECT_EQ(PictureMixer(), nullptr);
    EXPECT_NE(&AcquirePictureMixer(), nullptr);
    ReleasePictureMixer();
}

// More slides than pictures on a large board: the pictures are read by
// several threads and the frame is mixed in bands by several more (run
// under ThreadSanitizer). Slide picture files keep Qt's own threads, which
// the sanitizer cannot follow, out of it.
TEST(PictureMixerThreads, ALargeSceneReadsAndMixesOnSeveralThreads) {
    TSlideEnvironment env;
    Settings.RealSizeX = 2048;
    Settings.RealSizeY = 1024;
    for (int n = 0; n < 7; ++n) {
        // Screen n starts at (250n, 120n). 250 is more than a screen's 192, so no two screens
        // share a column, and the sample at (250n + 100, 120n + 119) lies on screen n only.
        Settings.ScreenSettings[size_t(n)].OffsetX = 250 * n;
        Settings.ScreenSettings[size_t(n)].OffsetY = 120 * n;
        env.WritePicture(uint32_t(0x100 + n), colourOf(n));
        env.Show(uint32_t(0x100 + n), n, 1000);
    }
    TPictureMixer mixer;
    for (int round = 0; round < 3; ++round) {
        // Round 0 renders anyway, and rounds 1 and 2 change screen 6's brightness so the scene is
        // dirty again. Each round loads all seven, so 3 x 7 = 21.
        env.Collector.Scene.Brightness[6] = 1000 - round;
        mixer.CollectSlides(0);
        mixer.Render();
    }
    EXPECT_EQ(mixer.Loads(), 21) << "seven slides, five pictures: all read every time";
    for (int n = 0; n < 7; ++n)
        EXPECT_EQ(pixelAt(mixer, 250 * n + 100, 120 * n + 120 - 1), colourOf(n)) << n;
}

TEST(VirtualScreenModel, ANewWindowTakesTheWholeBoardNotOneSlide) {
    TSlideEnvironment env;
    Settings.RealSizeX = 384;
    Settings.RealSizeY = 160;
    Settings.PicMixScale = 2;
    Settings.ScreenScale = 1000;
    TVirtualScreenHostStub host;
    host.Place = {30, 40};
    TVirtualScreenModel model(host);
    // The first two numbers are the frame added across and down, 8 and 30, as the expected window
    // shows.
    const TScreenMetrics metrics{8, 30, 4000, 3000};
    const engine::TRect window = model.CreationGeometry(metrics);
    // The mixer covers the whole board, 384 x 160 doubled to 768 x 320, while one picture is a
    // single slide's 192 doubled to 384.
    EXPECT_EQ(model.Mixer().Width(), 768);
    EXPECT_EQ(model.Mixer().Height(), 320);
    EXPECT_EQ(window, (engine::TRect{30, 40, 30 + 768 + 8, 40 + 320 + 30}));
    EXPECT_EQ(model.Mixer().Picture(0).Width(), 384);
}

TEST(VirtualScreenModel, TheTickCollectsAtTheLocatorUnlessAnExportRuns) {
    TSlideEnvironment env;
    TVirtualScreenHostStub host;
    TVirtualScreenModel model(host);
    // The model collects at the host's Locator time. While Exporting it neither collects nor
    // renders, although a slide was added.
    host.Locator = 1234;
    model.Tick();
    EXPECT_EQ(env.Collector.LastTime, 1234);
    host.Exporting = true;
    const int64_t renders = model.Mixer().Renders();
    env.Show(0x1, 0, 500);
    model.Tick();
    EXPECT_EQ(env.Collector.VisibleCalls, 1);
    EXPECT_EQ(model.Mixer().Renders(), renders);
}

TEST(VirtualScreenModel, AResizeKeepsTheDisplayScale) {
    TSlideEnvironment env;
    TVirtualScreenHostStub host;
    TVirtualScreenModel model(host);
    // 288 against a 192-wide bitmap is 1.5 times, stored as 1500.
    model.Resized(288);
    EXPECT_EQ(Settings.ScreenScale, 1500);
}

} // namespace
