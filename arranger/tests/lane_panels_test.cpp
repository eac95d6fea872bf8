// The lane windows on the offscreen platform: what a sample, a slide cue and
// an aux cue look like in the grabbed picture, the shared overview buffer on
// a lane wider than 2048 columns, an overview that cannot be read, and the
// mouse reaching the drag manager and the popup service.
#include "arranger/ui/audio_panel.h"
#include "arranger/ui/aux_panel.h"
#include "arranger/ui/dia_panel.h"

#include "arranger/tests/lane_fixtures.h"
#include "engine/ui/drag_manager.h"
#include "engine/ui/popup_service.h"
#include "platform/main_thread.h"
#include "platform/user_message.h"
#include "show/settings.h"
#include "show/user_curve.h"

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

namespace arranger {
namespace {

// These are opaque 0xAARRGGBB values, compared directly with the pixels of a grabbed picture.
constexpr QRgb Grey = 0xFF808080;
constexpr QRgb Silver = 0xFFC0C0C0;
constexpr QRgb White = 0xFFFFFFFF;
constexpr QRgb Black = 0xFF000000;
constexpr QRgb Red = 0xFFFF0000;

// Converting the grab to RGB32 makes pixel() return opaque 0xFFRRGGBB values that match the
// constants above.
QImage render(QWidget& w) {
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

/// A lane of 1201 x 50 pixels showing 0..12000 ms (10 ms a column) inside a
/// shown parent.
template <class Lane> struct LaneWindow {
    // The shown parent owns the lane through Qt parenting and deletes it. The parent is 20 pixels
    // wider and 10 taller than the lane.
    QWidget parent;
    Lane* lane;
    // With the defaults, 1201 columns over 12000 ms gives column = ms / 10, so 1000 ms lands on
    // column 100.
    explicit LaneWindow(int32_t width = 1201, int32_t range = 12000) {
        parent.resize(width + 20, 60);
        lane = new Lane(&parent);
        lane->setGeometry(0, 0, width, 50);
        lane->Model().SetDisplayRange(0, range);
        parent.show();
    }
    QImage picture() { return render(*lane); }
};

// The sample spans columns 100 to 300, with fades ending at 130 and starting at 270. The test
// probes the body, the fade lines, the top handle and the outline of an unselected sample.
TEST(LanePanels, ASampleShowsItsBodyFadeLinesHandlesAndOutline) {
    LaneWindow<TAudioPanel> w;
    show::TSample s;
    lanetest::placeSample(s, 1000, 2000, 300, 300); // columns 100, 130, 270, 300
    ASSERT_TRUE(w.lane->Audio().AddSample(s));
    QImage p = w.picture();
    EXPECT_EQ(p.pixel(50, 25), Grey) << "the lane";
    EXPECT_EQ(p.pixel(200, 25), Silver) << "the body in the button face";
    EXPECT_EQ(p.pixel(129, 25), Black) << "fade-in end: dark line";
    EXPECT_EQ(p.pixel(130, 25), White) << "... and a light one";
    EXPECT_EQ(p.pixel(269, 25), Black);
    EXPECT_EQ(p.pixel(135, 6), Silver) << "top handle at the fade-in end";
    EXPECT_EQ(p.pixel(139, 10), Grey) << "its raised edge: dark bottom right";
    EXPECT_EQ(p.pixel(100, 25), White) << "unselected: light left edge";
    EXPECT_EQ(p.pixel(299, 25), Grey) << "... dark right edge";
    EXPECT_EQ(p.pixel(1200, 25), White) << "the lane's white right edge";
    EXPECT_EQ(p.pixel(600, 49), Grey) << "its grey bottom edge";

    // Selecting the sample turns its left, right and top outline red.
    w.lane->Audio().SetSelected(0, true);
    p = w.picture();
    EXPECT_EQ(p.pixel(100, 25), Red);
    EXPECT_EQ(p.pixel(299, 25), Red);
    EXPECT_EQ(p.pixel(200, 1), Red);

    w.lane->Audio().SetMuted(true);
    p = w.picture();
    EXPECT_EQ(p.pixel(200, 25), Grey) << "a muted lane draws its samples grey";
    EXPECT_EQ(p.pixel(130, 25), Silver) << "its light lines in the button face";
}

// 2600 columns over 2000 ms is under 1 ms per column. The display buffer must be at least as wide
// as the lane for the far columns to get a waveform.
TEST(LanePanels, AWaveformReachesTheEndOfALaneWiderThanTheOldBuffer) {
    // 2600 columns over 2000 ms: finer than the overview, read from the wave.
    LaneWindow<TAudioPanel> w(2600, 2000);
    EXPECT_GE(TAudioPanel::DisplayBufferColumns(), 2600);
    w.lane->Audio().SetWaveForm(true);
    show::TSample s;
    lanetest::placeSample(s, 0, 2000);
    s.ShowWaveform = true;
    ASSERT_TRUE(w.lane->Audio().AddSample(s));
    const QImage p = w.picture();
    // A column counts as having a wave if any pixel in rows 3 to 45 has the waveform colour.
    const auto hasWave = [&](int32_t x) {
        for (int32_t y = 3; y < 46; ++y)
            if (p.pixel(x, y) == 0xFF000080u)
                return true;
        return false;
    };
    EXPECT_TRUE(hasWave(1000));
    EXPECT_TRUE(hasWave(2500)) << "columns past 2048 are drawn too";
}

TEST(LanePanels, AnOverviewThatCannotBeReadIsToldOnceAndClosesTheSample) {
    std::vector<std::string> messages;
    // The handler collects each user message, and the previous one is put back at the end.
    const platform::UserMessageHandler saved = platform::setUserMessageHandler(
        [&](std::string_view text) { messages.emplace_back(text); });
    LaneWindow<TAudioPanel> w;
    w.lane->Audio().SetWaveForm(true);
    show::TSample s;
    lanetest::placeSample(s, 1000, 2500); // no overview file was built
    s.ShowWaveform = true;
    ASSERT_TRUE(w.lane->Audio().AddSample(s));
    ASSERT_NO_THROW(w.lane->Audio().RedrawShownRange());
    ASSERT_NO_THROW(w.picture());
    // The message is counted only after Qt events and posted tasks have run. Both the redraw and
    // the paint must pass without throwing, and exactly one message names the wave.
    QApplication::processEvents();
    platform::processPostedTasks();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("w2500.wav"), std::string::npos) << messages[0];
    EXPECT_FALSE(w.lane->Audio().GetSample(0)->Open());
    EXPECT_EQ(w.picture().pixel(200, 40), Silver) << "the sample is drawn without its waveform";
    platform::setUserMessageHandler(saved);
}

TEST(LanePanels, ASlideRampFollowsItsUserCurve) {
    // Curve index 0 is made to jump to 250 right after its first point. The table is reset at the
    // end so later tests see the default curves.
    show::CurveTable = show::ResetCurveTable();
    for (int32_t k = 1; k <= 10; ++k)
        show::CurveTable[0].Values[std::size_t(k)] = 250; // up at once
    LaneWindow<TDiaPanel> w;
    w.lane->Slides().SetAlpin(true);
    show::TCue cue = lanetest::cueAt(1000, 3000, 6000, 8000); // columns 100, 300, 600, 800
    ASSERT_TRUE(w.lane->Slides().AddCue(cue));
    QImage p = w.picture();
    EXPECT_NE(p.pixel(118, 2), Black) << "a full cue with a straight fade-in is hatched";

    // UpCurve 1 draws the fade-in with the curve edited above, so the top row is black across the
    // fade-in at column 118. Further in, at column 200, the top row is black but the middle is
    // not.
    w.lane->Slides().GetCue(0)->UpCurve = 1;
    w.lane->Slides().RedrawCue(0);
    p = w.picture();
    EXPECT_EQ(p.pixel(118, 2), Black) << "the curve's first point is already at the top";
    EXPECT_EQ(p.pixel(200, 2), Black);
    EXPECT_NE(p.pixel(200, 25), Black);
    show::CurveTable = show::ResetCurveTable();
}

TEST(LanePanels, WaitMarksAndTheNotReadyBarAreRed) {
    LaneWindow<TDiaPanel> w;
    show::TCue cue = lanetest::cueAt(1000, 3000, 6000, 8000);
    cue.WaitUp = true;
    ASSERT_TRUE(w.lane->Slides().AddCue(cue));
    // A ready time of 2500 ms means the not-ready bar runs from the start to column 250.
    w.lane->Slides().GetCue(0)->SetReadyTime(2500); // in place only at column 250
    w.lane->Slides().RedrawCue(0);
    const QImage p = w.picture();
    EXPECT_EQ(p.pixel(102, 25), Red) << "the wait mark at the start";
    EXPECT_EQ(p.pixel(200, 40), Red) << "the not-ready bar in the lower half";
    EXPECT_EQ(p.pixel(200, 20), Silver);
    EXPECT_EQ(p.pixel(260, 40), Silver) << "the bar ends where the slide is ready";
    EXPECT_FALSE(w.lane->Slides().GetCue(0)->Changed) << "drawing clears the changed mark";
}

TEST(LanePanels, AnAuxBoxShowsItsRelaySymbol) {
    LaneWindow<TAuxPanel> w;
    // The box is 50 columns wide from the cue's time, so it covers columns 100 to 150.
    show::TAuxCue cue = lanetest::auxAt(1000); // box in columns 100..150
    cue.RelayMask = 0x13;
    w.lane->Aux().AddCue(cue);
    const QImage p = w.picture();
    EXPECT_EQ(p.pixel(125, 40), Silver) << "the box";
    EXPECT_EQ(p.pixel(114, 14), Silver) << "the symbol's transparent colour leaves the box";
    EXPECT_EQ(p.pixel(125, 26), 0xFF008000u) << "the closed switch of a relay On cue";
    EXPECT_EQ(p.pixel(160, 25), Grey) << "nothing beyond 50 columns";
    // The relay letters count as present if any black pixel appears in the box's top rows, 2 to
    // 11.
    bool letters = false;
    for (int32_t x = 101; x < 150; ++x)
        for (int32_t y = 2; y < 12; ++y)
            letters = letters || p.pixel(x, y) == Black;
    EXPECT_TRUE(letters) << "the relay letters at the top";
}

TEST(LanePanels, ElementsAtTheEndsOfTheTimeLineDrawAtEveryZoom) {
    LaneWindow<TAudioPanel> audio;
    LaneWindow<TDiaPanel> slides;
    LaneWindow<TAuxPanel> aux;
    audio.lane->Audio().SetWaveForm(true);
    audio.lane->Audio().SetAlpin(true);
    slides.lane->Slides().SetAlpin(true);
    show::TSample s;
    // The sample, cue and aux cue are all placed near the largest int32 time, and the cue also
    // gets a negative start brightness. Every lane must render at each of four zooms without
    // throwing.
    lanetest::placeSample(s, 2147482000, 2500, 500, 500); // its end held at the largest time
    s.ShowWaveform = true;
    ASSERT_TRUE(audio.lane->Audio().AddSample(s));
    show::TCue wild = lanetest::cueAt(2147480000, 2147483000, 2147483647, 2147482000);
    wild.UpCurve = 3;
    wild.StartBrightness = -40;
    wild.Brightness = 5000;
    ASSERT_TRUE(slides.lane->Slides().AddCue(wild));
    aux.lane->Aux().AddCue(lanetest::auxAt(2147483640));
    const std::pair<int32_t, int32_t> ranges[] = {
        {0, 120000}, {2147480000, 2147483647}, {-2147483647 - 1, 2147483647}, {2147483000, 2147483010}};
    for (const auto& [from, to] : ranges) {
        for (TLanePanel* lane : std::initializer_list<TLanePanel*>{audio.lane, slides.lane, aux.lane}) {
            lane->Model().SetDisplayRange(from, to);
            EXPECT_NO_THROW(render(*lane)) << from;
        }
    }
}

struct RecordingPopups : engine::TPopupService {
    std::vector<std::pair<QMenu*, int32_t>> opened;
    // Records the menu and its Tag property as they are when the lane asks for the popup.
    void Popup(QMenu& Menu, const QPoint&) override {
        opened.push_back({&Menu, Menu.property("Tag").toInt()});
    }
};

// A right click on the sample opens the lane's menu carrying the model's Tag, 5. The service is
// unset again before the asserts. A left press followed by a move above the lane starts a drag
// with the lane as its source.
TEST(LanePanels, TheMouseReachesThePopupServiceAndTheDragManager) {
    LaneWindow<TAudioPanel> w;
    w.lane->Model().Tag = 5;
    show::TSample s;
    lanetest::placeSample(s, 1000, 2000);
    ASSERT_TRUE(w.lane->Audio().AddSample(s));
    QMenu menu;
    w.lane->SetPopupMenu(&menu);
    RecordingPopups popups;
    engine::SetPopupService(&popups);
    QTest::mousePress(w.lane, Qt::RightButton, {}, QPoint(200, 25));
    QTest::mouseRelease(w.lane, Qt::RightButton, {}, QPoint(200, 25));
    engine::SetPopupService(nullptr);
    ASSERT_EQ(popups.opened.size(), 1u);
    EXPECT_EQ(popups.opened[0].first, &menu);
    EXPECT_EQ(popups.opened[0].second, 5);

    QTest::mousePress(w.lane, Qt::LeftButton, {}, QPoint(200, 25));
    QTest::mouseMove(w.lane, QPoint(210, -30));
    EXPECT_TRUE(engine::TDragManager::Instance().Dragging());
    EXPECT_EQ(engine::TDragManager::Instance().Source(), w.lane);
    // Cancelling ends the drag, so the drag manager singleton is left idle.
    engine::TDragManager::Instance().Cancel();
}

} // namespace
} // namespace arranger
