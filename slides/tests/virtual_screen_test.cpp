// The virtual screen window on the offscreen platform: the timer's ticks
// reach the main thread and the panel shows the mixed picture, an AVI
// export leaves the mixer alone, the mixer outlives the window for another
// holder, a new window shows the whole board, drags keep the proportions,
// and keys and the pop-up menu go to the main window.
#include "slides/ui/virtual_screen.h"

#include "slides/tests/slide_fixtures.h"

#include "arranger/arranger_model.h"
#include "show/language_texts.h"
#include "show/settings.h"
#include "show/show_snapshot.h"
#include "show/ui/window_utils.h"

#include "engine/mm_hi_timer.h"
#include "engine/tests/manual_tick_source.h"

#include "platform/main_thread.h"
#include "platform/testing/wait_cap.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace {

using namespace slides;
using show::Settings;
using slides::testing::TBgr;
using slides::testing::TSlideEnvironment;

/// The main window as the tests see it.
class RecordingHost : public TVirtualScreenHostStub {
public:
    std::vector<uint16_t> Keys;
    int DesignerClicks = 0;
    int Closed = 0;

    void HandlePlayKeys(uint16_t& Key) override {
        Keys.push_back(Key);
        if (Key == 32)
            Key = 0; // Space starts or stops playing
    }
    void ScreenDesignerClick() override { ++DesignerClicks; }
    void VirtualScreenClosed() override { ++Closed; }
};

bool pumpUntil(const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + platform::testsupport::WaitCap;
    while (!done()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        platform::waitForPostedTasks(5);
    }
    return true;
}

TBgr grabbed(const QImage& image, int x, int y) {
    const QRgb rgb = image.pixel(x, y);
    return {uint8_t(qBlue(rgb)), uint8_t(qGreen(rgb)), uint8_t(qRed(rgb))};
}

class VirtualScreenTest : public ::testing::Test {
protected:
    void SetUp() override { engine::setHiTimerTickSource(&ticks); }
    void TearDown() override {
        delete window.data();
        platform::processPostedTasks();
        engine::setHiTimerTickSource(nullptr);
    }

    /// A new window, shown and with its timer running.
    TVirtualScreen& open() {
        window = new TVirtualScreen(host);
        window->show();
        EXPECT_TRUE(pumpUntil([&] { return window->MMHiTimer1().Running(); }));
        return *window;
    }
    /// One tick of the timer thread, handed to the main thread: it has run
    /// when the slides were collected or the mixer rendered.
    void tick() {
        const int calls = env.Collector.VisibleCalls;
        const int64_t renders = window->Model().Mixer().Renders();
        ticks.tick();
        ASSERT_TRUE(pumpUntil([&] {
            return env.Collector.VisibleCalls > calls ||
                   window->Model().Mixer().Renders() > renders;
        }));
        QApplication::processEvents();
    }

    TSlideEnvironment env;
    timertest::ManualTickSource ticks;
    RecordingHost host;
    QPointer<TVirtualScreen> window;
};

// A dissolve on a slide lane of the arranger, ticked halfway through: the
// slide going out and the one coming in are mixed at the brightness the
// lane gives each of them there.
TEST_F(VirtualScreenTest, ADissolveOnTheArrangersLanesTickedAtItsMidpointShowsTheMix) {
    arranger::TWindowlessParts parts;
    arranger::TMainWindowStub main;
    arranger::TNoController controller;
    show::TShowSnapshotStore store;
    arranger::TArrangerModel arranger(parts.Parts(), main, controller, store);
    const TBgr red{0, 0, 254}, teal{200, 100, 0};
    env.WritePicture(0x301, red);
    env.WritePicture(0x302, teal);
    show::TCue out, in;
    out.SetTimes(1000, 1100, 5000, 4900);
    out.Dia = std::make_shared<show::TDia>(0x301);
    in.SetTimes(6000, 7000, 9000, 8000);
    in.Connect = true; // joined to the one before: a dissolve from 4900 to 7000
    in.Dia = std::make_shared<show::TDia>(0x302);
    ASSERT_TRUE(arranger.SlideLane(3).AddCue(out));
    ASSERT_TRUE(arranger.SlideLane(3).AddCue(in));
    ASSERT_TRUE(arranger.SlideLane(3).IsConnected(1));
    TArrangerSlideCollector collector(arranger);
    SetSlideCollector(&collector);

    const int32_t midpoint = (4900 + 7000) / 2;
    arranger.CollectVisibleSlides(midpoint, false);
    const TVisibleSlideTable lit = arranger.VisibleSlideTable;
    ASSERT_EQ(lit.Count, 2);
    EXPECT_GT(lit.Brightness[0], 0);
    EXPECT_LT(lit.Brightness[0], 1000);
    EXPECT_GT(lit.Brightness[1], 0);
    EXPECT_LT(lit.Brightness[1], 1000);
    TBgr mixed;
    for (size_t c = 0; c < 3; ++c) {
        const uint64_t sum = 0x7FFF + uint64_t(lit.Brightness[0]) * 65536 / 1000 * red[c] +
                             uint64_t(lit.Brightness[1]) * 65536 / 1000 * teal[c];
        ASSERT_LE(sum, 0xFFFFFFu);
        mixed[c] = uint8_t(sum >> 16);
    }

    host.Locator = midpoint;
    TVirtualScreen& screen = open();
    tick();
    const QImage shown = screen.VPanel()->grab().toImage();
    const QRect inside = screen.VPanel()->contentsRect();
    ASSERT_EQ(inside.size(), QSize(192, 128));
    EXPECT_EQ(grabbed(shown, inside.left() + 10, inside.top() + 10), mixed);
    EXPECT_EQ(grabbed(shown, inside.right(), inside.bottom()), mixed);
    SetSlideCollector(&env.Collector);
}

/// Counts the paints of a widget.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

TEST_F(VirtualScreenTest, WhileAnAviExportRunsTheTickOnlyDraws) {
    env.WritePicture(0x311, {10, 20, 30});
    TVirtualScreen& screen = open();
    tick();
    const int calls = env.Collector.VisibleCalls;
    const int64_t renders = screen.Model().Mixer().Renders();
    host.Exporting = true;
    env.Show(0x311, 0, 1000);
    QApplication::processEvents();
    PaintCounter counter;
    screen.VPanel()->installEventFilter(&counter);
    ticks.tick();
    ASSERT_TRUE(pumpUntil([&] { return counter.paints > 0; })) << "the tick did not draw";
    EXPECT_EQ(env.Collector.VisibleCalls, calls);
    EXPECT_EQ(screen.Model().Mixer().Renders(), renders);
    screen.VPanel()->removeEventFilter(&counter);
}

TEST_F(VirtualScreenTest, TheMixerOutlivesTheWindowWhileAnExportHoldsIt) {
    TPictureMixer& held = AcquirePictureMixer(); // the export
    TVirtualScreen& screen = open();
    EXPECT_EQ(&screen.Model().Mixer(), &held);
    EXPECT_EQ(VirtualScreen, nullptr) << "only the main window sets the global";
    VirtualScreen = &screen;
    screen.close();
    ASSERT_TRUE(pumpUntil([&] { return window.isNull(); })) << "the window did not free itself";
    EXPECT_EQ(host.Closed, 1);
    EXPECT_EQ(VirtualScreen, nullptr);
    EXPECT_EQ(PictureMixer(), &held);
    ReleasePictureMixer();
    EXPECT_EQ(PictureMixer(), nullptr);
}

// A board two screens wide: the new window mixes the whole of it, so the
// slide on the right-hand screen shows (made one slide wide, the window
// would have shown only the left screen).
TEST_F(VirtualScreenTest, ANewWindowShowsEveryScreenOfAWideBoard) {
    Settings.RealSizeX = 384;
    Settings.ScreenSettings[1].OffsetX = 192;
    env.WritePicture(0x321, {70, 80, 90});
    env.Show(0x321, 1, 1000);
    TVirtualScreen& screen = open();
    tick();
    const QRect inside = screen.VPanel()->contentsRect();
    EXPECT_EQ(inside.size(), QSize(384, 128));
    const QImage shown = screen.VPanel()->grab().toImage();
    EXPECT_EQ(grabbed(shown, inside.left() + 300, inside.top() + 60), (TBgr{70, 80, 90}));
    EXPECT_EQ(grabbed(shown, inside.left() + 20, inside.top() + 60), (TBgr{0, 0, 0}));
}

// A picture area larger than the desktop (the options' Bitmaps mode with a
// large board) is shown smaller, the whole window with its title bar on the
// desktop, however far the remembered place lies.
TEST_F(VirtualScreenTest, APictureAreaLargerThanTheDesktopKeepsTheWindowOnIt) {
    const QSize desktop = show::screenSize();
    Settings.RealSizeX = desktop.width() + 200;
    Settings.RealSizeY = desktop.height() + 100;
    Settings.ScreenScale = 2000;
    host.Place = {300, -50};
    TVirtualScreen& screen = open();
    const TScreenMetrics metrics = TVirtualScreen::SystemMetrics();
    const QRect outer(screen.pos(), QSize(screen.width() + metrics.F, screen.height() + metrics.C));
    EXPECT_TRUE(QRect(QPoint(0, 0), desktop).contains(outer))
        << outer.x() << "," << outer.y() << " " << outer.width() << "x" << outer.height();
    EXPECT_EQ(screen.pos(), QPoint(0, 0));
    EXPECT_EQ(screen.Model().Mixer().Width(), desktop.width() + 200) << "the mixer keeps the whole board";

    screen.SetScreenGeometry(-1, -1, Settings.RealSizeX, Settings.RealSizeY, 1);
    EXPECT_TRUE(QRect(QPoint(0, 0), desktop).contains(
        QRect(screen.pos(), QSize(screen.width() + metrics.F, screen.height() + metrics.C))));
}

/// Whether two rectangles share a pixel.
bool overlap(const QRect& a, const QRect& b) {
    return a.intersects(b);
}

QRect qrect(const engine::TRect& r) {
    return QRect(r.Left, r.Top, r.Width(), r.Height());
}

// What the desktop showed with the options' Bitmaps mode: the largest
// picture area made the window reach under the controller window (also
// kept on top), and back in the cache pictures' mode it stood small where
// that had put it. The large area is shown at its proportions, clear of the
// main window's bars and of the other window kept on top; the small one
// brings the window back to the place and scale the user gave it.
TEST_F(VirtualScreenTest,
       ALargePictureAreaKeepsClearOfTheWindowsOnTopAndASmallOneReturnsToTheUsersPlace) {
    const QSize desktop = show::screenSize();
    host.Bars = {0, 0, desktop.width(), 60};
    host.OnTop = {desktop.width() / 2, 60, desktop.width(), 140};
    host.Place = {desktop.width() / 2 + 10, 200};
    Settings.ScreenScale = 1200;
    TVirtualScreen& screen = open();
    const QPoint place = screen.pos();
    const QSize size = screen.size();
    ASSERT_EQ(place, QPoint(host.Place.X, host.Place.Y));

    Settings.PicMixBigMode = true;
    Settings.PicMixScale = 8;
    screen.SetScreenGeometry(-1, -1, 1536, 1024, Settings.ScreenScale * 0.001);
    QApplication::processEvents();
    const TScreenMetrics metrics = TVirtualScreen::SystemMetrics();
    const QRect outer(screen.pos(), QSize(screen.width() + metrics.F, screen.height() + metrics.C));
    EXPECT_TRUE(QRect(QPoint(0, 0), desktop).contains(outer));
    EXPECT_FALSE(overlap(outer, qrect(host.Bars))) << "over the main window's bars";
    EXPECT_FALSE(overlap(outer, qrect(host.OnTop))) << "under or over the controller window";
    const QRect inside = screen.VPanel()->contentsRect();
    EXPECT_NEAR(double(inside.width()) / inside.height(), 1.5, 0.01)
        << inside.width() << "x" << inside.height();
    EXPECT_EQ(host.Place, (engine::TPoint{place.x(), place.y()})) << "the user's place is kept";
    EXPECT_EQ(Settings.ScreenScale, 1200) << "the user's scale is kept";

    Settings.PicMixBigMode = false;
    Settings.PicMixScale = 1;
    screen.SetScreenGeometry(-1, -1, 192, 128, Settings.ScreenScale * 0.001);
    QApplication::processEvents();
    EXPECT_EQ(screen.pos(), place);
    EXPECT_EQ(screen.size(), size);
}

// On a busy desktop the window system answers a placing late, after the
// next placing: the options' Bitmaps mode and back to cache pictures
// brought the answer to the large window's place after the small one's,
// which stood as the user's place from then on. Answers to earlier
// placings are no move of the user's; a move afterwards still is.
TEST_F(VirtualScreenTest, LateAnswersToEarlierPlacingsAreNoMoveOfTheUsers) {
    const QSize desktop = show::screenSize();
    host.Place = {desktop.width() / 2, 100};
    Settings.ScreenScale = 1200;
    TVirtualScreen& screen = open();
    const QPoint place = screen.pos();
    const QRect small = screen.geometry();
    Settings.PicMixBigMode = true;
    Settings.PicMixScale = 8;
    screen.SetScreenGeometry(-1, -1, 1536, 1024, Settings.ScreenScale * 0.001);
    const QRect large = screen.geometry();
    ASSERT_NE(large.topLeft(), small.topLeft()) << "the large window has a place of its own";
    Settings.PicMixBigMode = false;
    Settings.PicMixScale = 1;
    screen.SetScreenGeometry(-1, -1, 192, 128, Settings.ScreenScale * 0.001);
    ASSERT_EQ(screen.geometry(), small);

    screen.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX); // as the window manager may
    for (const QRect& answer : {large, small}) {
        screen.setGeometry(answer);
        QApplication::processEvents();
        EXPECT_EQ(host.Place, (engine::TPoint{place.x(), place.y()}));
        EXPECT_EQ(Settings.ScreenScale, 1200);
    }

    screen.move(place + QPoint(30, 20));
    QApplication::processEvents();
    EXPECT_EQ(host.Place, (engine::TPoint{place.x() + 30, place.y() + 20}));
}

// The picture keeps its proportions whatever shape the panel is given (the
// window system may give the window another): centred, black beside it.
TEST_F(VirtualScreenTest, ThePictureKeepsItsProportionsInAPanelOfAnotherShape) {
    env.WritePicture(0x331, {40, 160, 220});
    env.Show(0x331, 0, 1000);
    TVirtualScreen& screen = open();
    tick();
    TVirtualScreenPanel& panel = *screen.VPanel();
    panel.setGeometry(0, 0, 402, 130); // an inside of 400 x 128: the picture 192 wide in its middle
    const QImage shown = panel.grab().toImage();
    const QRect inside = panel.contentsRect();
    ASSERT_EQ(inside.size(), QSize(400, 128));
    const int left = inside.left() + (400 - 192) / 2;
    EXPECT_EQ(grabbed(shown, inside.left() + 2, inside.top() + 64), (TBgr{0, 0, 0}));
    EXPECT_EQ(grabbed(shown, left - 1, inside.top() + 64), (TBgr{0, 0, 0}));
    EXPECT_EQ(grabbed(shown, left, inside.top() + 64), (TBgr{40, 160, 220}));
    EXPECT_EQ(grabbed(shown, left + 191, inside.bottom()), (TBgr{40, 160, 220}));
    EXPECT_EQ(grabbed(shown, left + 192, inside.top() + 64), (TBgr{0, 0, 0}));
    EXPECT_EQ(grabbed(shown, inside.right() - 2, inside.top() + 64), (TBgr{0, 0, 0}));
}

TEST_F(VirtualScreenTest, TheWindowOpensAtItsPlaceWithItsScaleAndCaption) {
    ASSERT_TRUE(show::LoadLanguageLibrary(KL4STR_LIBRARY_FILE));
    Settings.ScreenScale = 1500;
    Settings.ScreenOnTop = true;
    host.Place = {40, 30};
    TVirtualScreen& screen = open();
    EXPECT_EQ(screen.pos(), QPoint(40, 30));
    const TScreenMetrics metrics = TVirtualScreen::SystemMetrics();
    EXPECT_EQ(screen.size(), QSize(288, 192)) << "F " << metrics.F << ", C " << metrics.C;
    EXPECT_TRUE(screen.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(screen.windowType(), Qt::Tool);
    EXPECT_EQ(screen.windowTitle(), "KALEON Virtual screen");
    EXPECT_EQ(screen.ScreenDesigner()->text().toStdString(), show::LLStr(375));
    EXPECT_FALSE(show::LLStr(375).empty());
    EXPECT_EQ(Settings.ScreenScale, 1500);
}

TEST_F(VirtualScreenTest, DraggingTheRightEdgeMakesTheHeightFollow) {
    TVirtualScreen& screen = open();
    const TScreenMetrics metrics = TVirtualScreen::SystemMetrics();
    ASSERT_EQ(screen.size(), QSize(194, 130)) << "the smallest drag size";
    screen.resize(384, 130);
    QApplication::processEvents();
    // kx = 384 / 192 = 2, ky = 130 / 128: k = 1.4252 gives 274 x 182.
    EXPECT_EQ(screen.size(), QSize(274, 182)) << "F " << metrics.F << ", C " << metrics.C;
    EXPECT_EQ(Settings.ScreenScale, 1427) << "274 / 192";
    EXPECT_EQ(host.Place, (engine::TPoint{screen.x(), screen.y()}));
}

TEST_F(VirtualScreenTest, SetScreenGeometryResizesMixerAndWindow) {
    TVirtualScreen& screen = open();
    Settings.RealSizeX = 384;
    Settings.RealSizeY = 256;
    screen.SetScreenGeometry(-1, -1, 384, 256, 1);
    EXPECT_EQ(screen.Model().Mixer().Width(), 384);
    EXPECT_EQ(screen.Model().Mixer().ScreenBitmap().size(), QSize(384, 256));
    EXPECT_EQ(screen.size(), QSize(386, 258)) << "held at the smallest drag size";
    // The limits follow once the window manager has had its time to place.
    EXPECT_TRUE(pumpUntil([&] { return screen.minimumSize() == QSize(386, 258); }))
        << screen.minimumSize().width() << "x" << screen.minimumSize().height();
    EXPECT_EQ(screen.size(), QSize(386, 258));
}

TEST_F(VirtualScreenTest, KeysGoToThePlayKeysAndTheMenuToTheDesigner) {
    TVirtualScreen& screen = open();
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    QApplication::sendEvent(&screen, &space);
    EXPECT_TRUE(space.isAccepted());
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(&screen, &enter);
    QKeyEvent f4(QEvent::KeyPress, Qt::Key_F4, Qt::NoModifier);
    QApplication::sendEvent(&screen, &f4);
    EXPECT_EQ(host.Keys, (std::vector<uint16_t>{32, 13, 115}));
    screen.ScreenDesigner()->trigger();
    EXPECT_EQ(host.DesignerClicks, 1);
    EXPECT_EQ(screen.VScreenPopup()->actions().size(), 1);
}

} // namespace
