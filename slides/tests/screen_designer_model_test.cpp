// The screen designer without its window: drags held on the board (also
// one narrower than a screen), OK's picture area, adjust and reset, which
// screen a click picks, and the settings left alone until OK.
#include "slides/screen_designer_model.h"

#include <gtest/gtest.h>

namespace {

using slides::TScreenDesignerModel;

TEST(ScreenDesigner, DragsStayOnTheBoard) {
    show::TSettings Settings;
    TScreenDesignerModel Model(Settings);
    Model.SetBoardSize(400, 300);
    ASSERT_EQ(Model.Selected(), 0);
    // A press inside screen 0 starts a drag. Moves keep the screen on the board: on 400 x 300 the
    // largest offsets are 207 across and 171 down, and the smallest is 0.
    Model.MouseDown(10, 10);
    EXPECT_TRUE(Model.Dragging());
    Model.MouseMove(1000, 5);
    EXPECT_EQ(Model.Screen(0).OffsetX, 207);
    EXPECT_EQ(Model.Screen(0).OffsetY, 0);
    EXPECT_EQ(Model.PositionText(), " X = 207  Y = 0 ");
    Model.MouseMove(-500, 1000);
    EXPECT_EQ(Model.Screen(0).OffsetX, 0);
    EXPECT_EQ(Model.Screen(0).OffsetY, 171);
    Model.MouseUp();
    EXPECT_EQ(Model.PositionText(), "");

    // On a board narrower than a screen, the offset stays at 0.
    Model.SetBoardSize(100, 100); // narrower than a screen
    Model.MouseDown(5, 175);
    Model.MouseMove(50, 50);
    EXPECT_EQ(Model.Screen(0).OffsetX, 0);
    EXPECT_EQ(Model.Screen(0).OffsetY, 0);
    EXPECT_EQ(Settings.ScreenSettings[0].OffsetY, 0) << "the settings wait for OK";
}

TEST(ScreenDesigner, OkWritesTheCopyAndTheBoard) {
    show::TSettings Settings;
    Settings.ScreenSettings[3].ScrName = "Side";
    TScreenDesignerModel Model(Settings);
    Model.ChooseScreen(3);
    // 385 x 258 stays as typed until OK, which stores 384 x 260 as RealSize. The drag from (1, 1)
    // to (40, 30) moves screen 3 by 39 and keeps its name.
    Model.SetBoardSize(385, 258);
    Model.MouseDown(1, 1);
    Model.MouseMove(40, 30);
    EXPECT_EQ(Model.BoardText(), " 385 x 258");
    Model.Ok(Settings);
    EXPECT_EQ(Settings.RealSizeX, 384);
    EXPECT_EQ(Settings.RealSizeY, 260);
    EXPECT_EQ(Settings.ScreenSettings[3].OffsetX, 39);
    EXPECT_EQ(Settings.ScreenSettings[3].ScrName, "Side");
    EXPECT_EQ(TScreenDesignerModel::SnapBoardWidth(387), 384);
}

TEST(ScreenDesigner, AdjustResetAndClicks) {
    show::TSettings Settings;
    // All eight screens start far off at 500. Screen 1 is shown because projector 5 uses it, and
    // screen 2 is not shown.
    for (auto& S : Settings.ScreenSettings)
        S.OffsetX = S.OffsetY = 500;
    Settings.ScreenSettings[0] = {"", 40, 16};
    Settings.ScreenSettings[1] = {"", 232, 16};
    Settings.ProjectorSettings[5].ProScreen = 1;
    TScreenDesignerModel Model(Settings);
    EXPECT_TRUE(Model.Shown(0));
    EXPECT_TRUE(Model.Shown(1));
    EXPECT_FALSE(Model.Shown(2));
    // Adjust moves the shown screens side by side from (0, 0).
    Model.ScreenAdjust();
    EXPECT_EQ(Model.Screen(0).OffsetX, 0);
    EXPECT_EQ(Model.Screen(0).OffsetY, 0);
    EXPECT_EQ(Model.Screen(1).OffsetX, 192);
    EXPECT_EQ(Model.Screen(1).OffsetY, 0);
    EXPECT_EQ(Model.AreaWidth(), 460 + 192);

    Model.ToggleShown(0);
    EXPECT_EQ(Model.Selected(), -1);
    Model.ToggleShown(0);
    Model.SetBoardSize(2000, 2000);
    // Column 192 is both screen 0's right edge and screen 1's left, and the click picks screen 0.
    Model.MouseDown(192, 50); // on the edge both share
    EXPECT_EQ(Model.Selected(), 0);
    Model.MouseUp();
    // A click on no screen selects nothing and starts no drag.
    Model.MouseDown(3000, 3000);
    EXPECT_EQ(Model.Selected(), -1);
    EXPECT_FALSE(Model.Dragging());
    EXPECT_EQ(Model.PaintOrder(), (std::vector<int32_t>{1, 0}));
    // Reset leaves one screen's width, and labels count from 1.
    Model.ScreenReset();
    EXPECT_EQ(Model.AreaWidth(), 192);
    EXPECT_EQ(Model.Label(1), "2");
}

} // namespace
