// Slide list pages without a printer: the tray buttons and page counts per
// choice, the page geometry on A4 at 600 dpi, where labels, titles and
// pictures go, and the header's date.
#include "slides/slide_list_print.h"

#include "show/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace slides;
using show::Dias;
using show::LightTableTray;

// Each test starts and ends with an empty slide store and default settings.
class SlideListPrint : public ::testing::Test {
protected:
    SlideListPrint() {
        Dias.Clear();
        show::Settings = show::TSettings{};
        show::DefProjector.fill(true);
    }
    ~SlideListPrint() override {
        Dias.Clear();
        show::Settings = show::TSettings{};
    }
    static void put(int32_t Tray, int32_t Slot, const std::string& Title) {
        // The ID is built from tray and slot, so every placed slide gets its own: tray 1, slot 200
        // gives 0x10000 + 2 * 0x1000 + 200 = 0x120C8.
        auto Dia = std::make_shared<show::TDia>(0x10000u + uint32_t(Tray + 1) * 0x1000u + uint32_t(Slot));
        Dia->Title = Title;
        Dias.SetDia(Tray, Slot, Dia);
    }
};

TEST_F(SlideListPrint, CountsOnlyWhatWillPrint) {
    // The eleven slides in slots 200 to 210 share one block, hence one picture page with 11
    // pictures.
    for (int32_t Slot = 200; Slot <= 210; ++Slot)
        put(1, Slot, "S" + std::to_string(Slot));
    put(LightTableTray, 10, "ten");
    put(LightTableTray, 300, "three hundred");
    TSlideListPrint Print;
    EXPECT_TRUE(Print.TrayEnabled(1));
    // Tray 0 holds no slide, so its button is neither enabled nor pressed.
    EXPECT_FALSE(Print.TrayEnabled(0));
    EXPECT_FALSE(Print.TrayPressed(0));
    EXPECT_EQ(Print.TitlePages(), 1) << "the light table is not chosen";
    EXPECT_EQ(Print.PicturePages(), 1) << "block 6, slots 192 to 223";

    const TPageGeometry A4 = PageGeometry(4960, 7016);
    Print.Pictures = true;
    auto Pages = Print.LayOut(A4, "H");
    ASSERT_EQ(Pages.size(), 1u);
    EXPECT_EQ(Pages[0].Pictures.size(), 11u);
    EXPECT_EQ(Pages[0].GridRows, 8);
    EXPECT_EQ(Pages[0].Texts[1].Text, "B 200 :");
    // Slot 200 is block 6's place 8: column 1, row 0.
    EXPECT_EQ(Pages[0].Texts[1].X, A4.X(1, 4) + A4.Off);
    EXPECT_EQ(Pages[0].Texts[1].Y, A4.Y(7, 64) + A4.Off);
    EXPECT_EQ(Pages[0].Pictures[0].Rect.Top, A4.Top + A4.Off);

    // Releasing tray 1's button leaves nothing chosen, so there are no pages.
    Print.SetTrayPressed(1, false);
    EXPECT_EQ(Print.PageCount(), 0);
    EXPECT_TRUE(Print.LayOut(A4, "H").empty()) << "nothing pressed prints nothing";

    Print.LightTable = true;
    Print.Pictures = false;
    // CountPages runs again after LightTable and Pictures change, so the counts below reflect the
    // new choice.
    Print.CountPages();
    for (int32_t Tray = 0; Tray < 16; ++Tray)
        EXPECT_FALSE(Print.TrayEnabled(Tray) || Print.TrayPressed(Tray));
    EXPECT_EQ(Print.TitlePages(), 2) << "blocks 0 and 1";
    Pages = Print.LayOut(A4, "H");
    ASSERT_EQ(Pages.size(), 2u);
    EXPECT_EQ(Pages[1].Texts[1].Text, "X 0300 :");
    EXPECT_EQ(Pages[1].Texts[2].Text, "three hundred");
    // Place 300 is block 1's place 44: column 0, line 44.
    EXPECT_EQ(Pages[1].Texts[2].X, A4.X(1, 12) + A4.Off);
    EXPECT_EQ(Pages[1].Texts[2].Y, A4.Y(44, 64) + A4.Off);
    EXPECT_EQ(Print.PicturePages(), 2);
}

TEST_F(SlideListPrint, GeometryAndHeader) {
    const TPageGeometry G = PageGeometry(4960, 7016);
    EXPECT_EQ(G.FontHeight, 76);
    EXPECT_EQ(G.Left, 247);
    EXPECT_EQ(G.Top, 467);
    EXPECT_EQ(G.Right, 4959 * 95 / 100);
    EXPECT_EQ(G.Bottom, 7015 * 98 / 100);
    // Off centres a 76-pixel text line within one of 64 rows between Top and Bottom.
    EXPECT_EQ(G.Off, ((G.Bottom - G.Top) / 64 - 76) / 2);
    EXPECT_EQ(G.X(4, 4), G.Right);

    // TZ is saved, forced to UTC so the header's time text does not depend on the machine, and
    // then restored, or removed if it was unset; tzset makes each change take effect.
    const char* Before = std::getenv("TZ");
    const std::string Saved = Before ? Before : "";
    setenv("TZ", "UTC", 1);
    tzset();
    EXPECT_EQ(PrintHeader("Kaleon", "/shows/a.kl5", 1797285550),
              "VELMARK Kaleon    /shows/a.kl5     Monday 14.December 2026 21:59:10");
    if (Before)
        setenv("TZ", Saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

} // namespace
