// The controller's status window: caption, the popup menu's check marks and
// toggling, new indicators' numbers and rasters, values from the link,
// keys, and the indicator layout through a settings file.

#include "control/hardware_window.h"
#include "platform/ini_file.h"
#include "platform/paths.h"
#include "show/language_texts.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace control;

namespace {

// Looks a text up by its number in the loaded language texts, so these expectations hold whichever
// language texts are in place rather than only for fixed English strings.
QString text(int number) {
    return QString::fromStdString(show::LLStr(number));
}

// Collects the captions of a menu's actions in menu order, so a whole submenu can be compared
// against one expected list.
std::vector<QString> itemTexts(const QMenu& menu) {
    std::vector<QString> texts;
    for (QAction* a : menu.actions())
        texts.push_back(a->text());
    return texts;
}

// Makes one single-character QString per character of a C string; for example "ABC" gives {"A",
// "B", "C"}, and an empty string gives an empty vector.
std::vector<QString> letters(const char* chars) {
    std::vector<QString> v;
    for (const char* c = chars; *c; ++c)
        v.push_back(QString(QChar(*c)));
    return v;
}

// Opens the popup as the user would, reads the check marks, closes it.
std::vector<bool> checksOnOpen(THardwareWindow& w, const char* submenu) {
    // The popup is opened before the check marks are read because the test below expects them to
    // be set as the menu opens; reading them without opening it would not test that.
    w.PopupMenu()->popup(QPoint(0, 0));
    std::vector<bool> checks;
    // The submenu is found by its object name, so the names passed in must match the ones the
    // window gives its submenus.
    for (QAction* a : w.PopupMenu()->findChild<QMenu*>(submenu)->actions())
        checks.push_back(a->isChecked());
    // Closing the popup again lets each call open it afresh and see the state at that moment.
    w.PopupMenu()->close();
    return checks;
}

// Each test gets a new link and a window built on it; because link is declared first, it is
// constructed before the window and destroyed after it.
class HardwareWindow : public ::testing::Test {
protected:
    THardware link;
    THardwareWindow window{link};
};

TEST_F(HardwareWindow, IsAToolWindowOnTopWithItsCaption) {
    // The caption is a fixed prefix followed by text 145, in whatever language is loaded.
    EXPECT_EQ(window.windowTitle(), " KALEON  " + text(145));
    // With the program's own texts (when the build made the library).
    if (show::LoadLanguageLibrary()) {
        THardwareWindow english(link);
        EXPECT_EQ(english.windowTitle(), " KALEON  Controller");
        EXPECT_EQ(english.PopupMenu()->actions()[0]->text(), "Projectors");
    }
    link.SetView(&window);
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(window.windowType(), Qt::Tool);
    EXPECT_EQ(link.View(), &window);
}

TEST_F(HardwareWindow, PopupHasThreeSubmenusWithTheirLetters) {
    QList<QAction*> groups = window.PopupMenu()->actions();
    // This is an ASSERT rather than an EXPECT because the next lines index groups 0 to 2.
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups[0]->text(), text(394));
    EXPECT_EQ(groups[1]->text(), text(395));
    EXPECT_EQ(groups[2]->text(), text(396));
    EXPECT_EQ(itemTexts(*groups[0]->menu()), letters("ABCDEFGHIJKLMNOP"));
    // The relay submenu has twelve items without D, H, L and P, so an item's index and its letter
    // differ there; for example index 3 is E.
    EXPECT_EQ(itemTexts(*groups[1]->menu()), letters("ABCEFGIJKMNO"));
    EXPECT_EQ(itemTexts(*groups[2]->menu()), letters("ABCDEFGHIJKLMNOP"));
}

TEST_F(HardwareWindow, ChecksShowExactlyTheIndicatorsShownWhenTheMenuOpens) {
    // Places are set directly rather than through the menu, so any check mark can only come from
    // what is shown when the popup opens.
    window.SetIndicatorPlace(TIndicatorKind::Projector, 0, engine::TPoint{0, 0});
    window.SetIndicatorPlace(TIndicatorKind::Projector, 15, engine::TPoint{72, 0});
    window.SetIndicatorPlace(TIndicatorKind::Relay, 3, engine::TPoint{0, 40});
    std::vector<bool> projectors(16, false);
    projectors[0] = projectors[15] = true;
    EXPECT_EQ(checksOnOpen(window, "ProjectorMenu"), projectors);
    // Relay check index 3 is the fourth relay item, whose letter is E.
    std::vector<bool> relays(12, false);
    relays[3] = true;
    EXPECT_EQ(checksOnOpen(window, "RelayMenu"), relays);
    // No voltage indicator was placed, so all sixteen voltage items must be unchecked.
    EXPECT_EQ(checksOnOpen(window, "VoltageMenu"), std::vector<bool>(16, false));

    // A check left over from a click does not survive a removal made elsewhere.
    window.SetIndicatorPlace(TIndicatorKind::Projector, 15, std::nullopt);
    // Setting the place to nullopt removed projector 15 without the menu, so its mark at index 15
    // must be cleared on the next opening.
    projectors[15] = false;
    EXPECT_EQ(checksOnOpen(window, "ProjectorMenu"), projectors);
}

TEST_F(HardwareWindow, RightClickOnThePanelOrAnIndicatorOpensThePopup) {
    // One relay indicator is shown so it can serve as a right-click target, and so that its item
    // must read as checked in the opened popup.
    window.ToggleIndicator(TIndicatorKind::Relay, 0);
    // Both the bare panel and an indicator on it must open the popup; the cast puts the two into
    // one QWidget list.
    for (QWidget* target :
         {window.Panel(), static_cast<QWidget*>(window.Indicator(TIndicatorKind::Relay, 0))}) {
        SCOPED_TRACE(target->objectName().toStdString());
        // The event carries the local point (3,3) and the matching global point, as a real
        // right-click on the target would.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(3, 3),
                                target->mapToGlobal(QPoint(3, 3)));
        QApplication::sendEvent(target, &event);
        EXPECT_TRUE(window.PopupMenu()->isVisible());
        EXPECT_TRUE(window.MenuItem(TIndicatorKind::Relay, 0)->isChecked());
        // The popup is closed before the next target so that isVisible on the next round reflects
        // only that target.
        window.PopupMenu()->close();
    }
}

TEST_F(HardwareWindow, ClickingAnItemTogglesItsIndicatorWithNumberAndRaster) {
    // Each case names an indicator and the raster it must get: 8 by 4 for a projector, 4 by 4 for
    // a relay or a voltage indicator.
    struct Case {
        TIndicatorKind kind;
        int nr;
        int gridX;
        int gridY;
    };
    const Case cases[] = {{TIndicatorKind::Projector, 9, 8, 4},
                          {TIndicatorKind::Relay, 11, 4, 4},
                          {TIndicatorKind::Voltage, 4, 4, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nr);
        // Each case starts with the indicator absent, because the previous case toggled its own
        // indicator off again.
        ASSERT_EQ(window.Indicator(c.kind, c.nr), nullptr);
        // trigger() acts as a click on the item, so this adds the indicator.
        window.MenuItem(c.kind, c.nr)->trigger();
        IndicatorPanel* indicator = window.Indicator(c.kind, c.nr);
        ASSERT_NE(indicator, nullptr);
        EXPECT_EQ(indicator->parentWidget(), window.Panel());
        EXPECT_EQ(indicator->Nr(), c.nr);
        EXPECT_EQ(indicator->GridX(), c.gridX);
        EXPECT_EQ(indicator->GridY(), c.gridY);
        // On an empty panel the first free place is the top-left corner.
        EXPECT_EQ(indicator->pos(), QPoint(0, 0));
        // A second click on the same item removes the indicator and leaves the panel with no
        // indicators at all.
        window.MenuItem(c.kind, c.nr)->trigger();
        EXPECT_EQ(window.Indicator(c.kind, c.nr), nullptr);
        EXPECT_EQ(window.Panel()->findChildren<IndicatorPanel*>().size(), 0);
    }
}

TEST_F(HardwareWindow, IndicatorsShowWhatTheLinkHandsThem) {
    // Projector 2 and relay 1 exist before the link sends any values, so the values must reach
    // indicators that are already shown.
    window.ToggleIndicator(TIndicatorKind::Projector, 2);
    window.ToggleIndicator(TIndicatorKind::Relay, 1);
    link.SetProjectorPos(2, 42);
    link.SetProjectorHell(2, 1000);
    link.SetProjectorSnap(2, true);
    link.SetRelaisState(1, true);
    auto* p = static_cast<TProjektor*>(window.Indicator(TIndicatorKind::Projector, 2));
    EXPECT_EQ(p->Pos(), 42);
    EXPECT_EQ(p->Hell(), 1000);
    EXPECT_TRUE(p->Snap());
    EXPECT_TRUE(static_cast<TRelais*>(window.Indicator(TIndicatorKind::Relay, 1))->State());

    // Indicators made later start with the values shown before.
    link.SetProjectorPos(7, 80);
    link.SetProjectorHell(7, 300);
    link.SetRelaisState(5, true);
    link.SetDimmerVolt(6, 550);
    window.ToggleIndicator(TIndicatorKind::Projector, 7);
    window.ToggleIndicator(TIndicatorKind::Relay, 5);
    window.ToggleIndicator(TIndicatorKind::Voltage, 6);
    auto* late = static_cast<TProjektor*>(window.Indicator(TIndicatorKind::Projector, 7));
    EXPECT_EQ(late->Pos(), 80);
    EXPECT_EQ(late->Hell(), 300);
    EXPECT_FALSE(late->Snap());
    EXPECT_TRUE(static_cast<TRelais*>(window.Indicator(TIndicatorKind::Relay, 5))->State());
    EXPECT_EQ(static_cast<TDimmer*>(window.Indicator(TIndicatorKind::Voltage, 6))->Volt(), 550);
}

TEST_F(HardwareWindow, KeysGoToTheHandlerAndAConsumedKeyStops) {
    std::vector<int> keys;
    // The handler gets the key by reference; setting it to 0 marks it as consumed.
    window.OnKey = [&](int& key) {
        keys.push_back(key);
        if (key == Qt::Key_Space)
            key = 0;
    };
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    QApplication::sendEvent(&window, &space);
    // The consumed space key leaves the event accepted.
    EXPECT_TRUE(space.isAccepted());
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(&window, &enter);
    // The handler sees both keys, in the order they were sent: the space key being consumed does
    // not stop the Return key from reaching it later.
    EXPECT_EQ(keys, (std::vector<int>{Qt::Key_Space, Qt::Key_Return}));
}

// Indicators added from the popup each take a free place of their raster
// where they can be seen, the window growing when its panel is full.
TEST_F(HardwareWindow, AddedIndicatorsTakeTheFirstFreePlaceAndTheWindowGrowsToShowThem) {
    // The default layout shows projectors 0, 1 and 2 at x 0, 72 and 144 in the top row, as the
    // settings-file test below checks.
    link.ShowDefaultDisplayLayout(); // projectors A, B and C side by side
    // The window is shown so that the panel has a real size, which it must be able to grow from.
    window.show();
    const std::pair<TIndicatorKind, int> Added[] = {
        {TIndicatorKind::Projector, 3}, {TIndicatorKind::Relay, 0},
        {TIndicatorKind::Voltage, 2},   {TIndicatorKind::Relay, 4},
        {TIndicatorKind::Projector, 9}, {TIndicatorKind::Voltage, 7}};
    for (const auto& [Kind, Nr] : Added)
        window.MenuItem(Kind, Nr)->trigger();
    const QList<IndicatorPanel*> Shown = window.Panel()->findChildren<IndicatorPanel*>();
    // The count of 9 is the three default projectors plus the six added here.
    ASSERT_EQ(Shown.size(), 9);
    for (IndicatorPanel* A : Shown) {
        SCOPED_TRACE(A->objectName().toStdString());
        // Each indicator must lie wholly inside the panel, so the panel has to grow when there is
        // no room left.
        EXPECT_TRUE(window.Panel()->rect().contains(A->geometry())) << "not seen whole";
        // Each indicator's position must be a multiple of its own raster on both axes.
        EXPECT_EQ(A->x() % A->GridX(), 0);
        EXPECT_EQ(A->y() % A->GridY(), 0);
        // Pairs are compared both ways, and each indicator is skipped against itself.
        for (IndicatorPanel* B : Shown)
            EXPECT_TRUE(A == B || !A->geometry().intersects(B->geometry()))
                << "covers " << B->objectName().toStdString();
    }
    // The first added indicator lands at y 36, right below the 36-high projectors of the top row,
    // and the relay added next goes beside it at x 72.
    EXPECT_EQ(window.Indicator(TIndicatorKind::Projector, 3)->pos(), QPoint(0, 36));
    EXPECT_EQ(window.Indicator(TIndicatorKind::Relay, 0)->pos(), QPoint(72, 36));
}

TEST_F(HardwareWindow, LayoutRoundTripsThroughASettingsFile) {
    const auto file = platform::configDir() / "hardware_window_layout.cfg";
    // The file is removed first so that the load below finds nothing stored and falls back to the
    // default layout.
    std::filesystem::remove(file);
    {
        // Each IniFile lives in its own block, so it is destroyed before the next one opens the
        // same file.
        platform::IniFile ini(file);
        link.LoadDisplayLayout(ini);
    }
    // Nothing stored: projectors A, B and C side by side.
    ASSERT_NE(window.Indicator(TIndicatorKind::Projector, 2), nullptr);
    EXPECT_EQ(window.Indicator(TIndicatorKind::Projector, 0)->pos(), QPoint(0, 0));
    EXPECT_EQ(window.Indicator(TIndicatorKind::Projector, 1)->pos(), QPoint(72, 0));
    EXPECT_EQ(window.Indicator(TIndicatorKind::Projector, 2)->pos(), QPoint(144, 0));
    EXPECT_EQ(window.Panel()->findChildren<IndicatorPanel*>().size(), 3);

    // Projector 1 is shown, so toggling it removes it; the reload must then keep it absent.
    window.ToggleIndicator(TIndicatorKind::Projector, 1);
    window.ToggleIndicator(TIndicatorKind::Relay, 11);
    // The moves to (40,8) and (100,0) are multiples of the 4 by 4 raster, so the positions stored
    // and reloaded can be compared exactly.
    window.Indicator(TIndicatorKind::Relay, 11)->move(40, 8);
    window.ToggleIndicator(TIndicatorKind::Voltage, 15);
    window.Indicator(TIndicatorKind::Voltage, 15)->move(100, 0);
    {
        platform::IniFile ini(file);
        link.SaveDisplayLayout(ini);
    }

    // A second, fresh link and window load the saved file, so everything they show comes from the
    // file alone.
    THardware otherLink;
    THardwareWindow other(otherLink);
    platform::IniFile ini(file);
    otherLink.LoadDisplayLayout(ini);
    for (TIndicatorKind kind :
         {TIndicatorKind::Projector, TIndicatorKind::Relay, TIndicatorKind::Voltage})
        for (int nr = 0; nr < 16; ++nr) {
            SCOPED_TRACE(nr);
            // All three kinds are compared for numbers 0 to 15.
            EXPECT_EQ(other.IndicatorPlace(kind, nr), window.IndicatorPlace(kind, nr));
        }
    EXPECT_EQ(other.Indicator(TIndicatorKind::Projector, 1), nullptr);
    EXPECT_EQ(other.Indicator(TIndicatorKind::Relay, 11)->pos(), QPoint(40, 8));

    // Loading removes indicators the file says are not shown.
    window.ToggleIndicator(TIndicatorKind::Relay, 0);
    // This reuses the IniFile opened above for the reload.
    link.LoadDisplayLayout(ini);
    EXPECT_EQ(window.Indicator(TIndicatorKind::Relay, 0), nullptr);
}

// This test has no fixture, so the window can live in an inner block and be destroyed while the
// link lives on.
TEST(HardwareWindowLifetime, AClosedWindowIsNoLongerTheLinksView) {
    THardware link;
    {
        THardwareWindow window(link);
        window.ToggleIndicator(TIndicatorKind::Projector, 0);
    }
    // Once the window is destroyed, the link no longer holds it as its view.
    EXPECT_EQ(link.View(), nullptr);
    link.SetProjectorPos(0, 5); // reaches no freed window
    // The link still keeps the position itself even with no window to show it.
    EXPECT_EQ(link.Positions()[0], 5);
}

} // namespace
