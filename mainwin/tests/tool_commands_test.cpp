// The main window's tool commands on the offscreen platform: the Window
// menu opens and closes each slide tool window and ticks what is shown, the
// virtual screen shows the slides at the locator or the slide of an active
// slide window, the screen designer and the print button open their
// dialogs over the main window, the options reach an open virtual screen
// and a new picture folder the slide windows, the windows go with the main
// window, and the options dialog is applied however it closes.

#include "mainwin/ui/main_form.h"
#include "mainwin/ui/option_form.h"
#include "mainwin/ui/slide_tools.h"

#include "mainwin/tests/main_form_fixture.h"

#include "arranger/arranger_geometry.h"
#include "arranger/arranger_model.h"
#include "arranger/time_panel_model.h"
#include "arranger/dia_panel_model.h"
#include "arranger/ui/arranger_form.h"
#include "engine/ui/mm_speed_button.h"
#include "show/language_texts.h"
#include "show/cue.h"
#include "show/dia.h"
#include "show/dias.h"
#include "show/settings.h"
#include "show/ui/window_utils.h"
#include "slides/slide_selection.h"
#include "slides/ui/design_screen.h"
#include "slides/ui/dia_grid.h"
#include "slides/ui/dia_pult_form.h"
#include "slides/ui/print_form.h"
#include "slides/ui/tray_form.h"
#include "slides/ui/tray_title_form.h"
#include "slides/ui/virtual_screen.h"

#include "platform/wave_device.h"
#include "platform/wave_device_list.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QRadioButton>
#include <QMenu>
#include <QPushButton>
#include <QImage>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace {

using namespace mainwin;

namespace fs = std::filesystem;

class ToolCommandsTest : public mainwin::testing::MainFormFixture {
protected:
    // These tests start with none of the tool windows open.
    ToolCommandsTest() {
        Answer = TAnswer::No;
        CloseFirstToolWindows = true;
    }
    /// The colour in the middle of the virtual screen after a tick of its timer.
    static QRgb shownAfterTick() {
        slides::VirtualScreen->TimerTick();
        const QImage Shown = slides::VirtualScreen->VPanel()->grab().toImage();
        return Shown.pixel(Shown.width() / 2, Shown.height() / 2) & 0xFFFFFF;
    }
    /// Within a few steps of each other in every channel.
    static bool near(QRgb A, QRgb B) {
        return std::abs(qRed(A) - qRed(B)) <= 4 && std::abs(qGreen(A) - qGreen(B)) <= 4 &&
               std::abs(qBlue(A) - qBlue(B)) <= 4;
    }
};

constexpr QRgb Red = 0xE02020;
constexpr QRgb Blue = 0x2040E0;

struct TToolCase {
    const char* Name;
    std::function<QAction*(TSlideTools&)> Item;
    std::function<QWidget*()> Window;
    bool Modifies; // the project remembers whether it is open
    int32_t Text;
};

const TToolCase ToolCases[] = {
    {"virtual screen", [](TSlideTools& T) { return T.VirtualScreenItem(); },
     [] { return static_cast<QWidget*>(slides::VirtualScreen); }, true, 70},
    {"tray window", [](TSlideTools& T) { return T.VirtualTrayItem(); },
     [] { return static_cast<QWidget*>(slides::TrayForm); }, false, 278},
    {"light table", [](TSlideTools& T) { return T.VirtualPultItem(); },
     [] { return static_cast<QWidget*>(slides::DiaPultForm); }, false, 71},
    {"title editor", [](TSlideTools& T) { return T.TitleEditorItem(); },
     [] { return static_cast<QWidget*>(slides::TrayTitleForm); }, true, 159},
};

TEST_F(ToolCommandsTest, EachWindowItemOpensItsWindowAndASecondClickClosesItWithTheTickFollowing) {
    for (const TToolCase& Case : ToolCases) {
        SCOPED_TRACE(Case.Name);
        QAction* Item = Case.Item(Form->SlideTools());
        EXPECT_EQ(Item->text(), QString::fromStdString(show::LLStr(Case.Text)));
        Form->Model().ProjectModified = false;
        Item->trigger();
        ASSERT_NE(Case.Window(), nullptr);
        EXPECT_TRUE(Case.Window()->isVisible());
        EXPECT_EQ(Case.Window()->parentWidget(), Form.get())
            << "it does not stay above the main window";
        EXPECT_EQ(Form->Model().ProjectModified, Case.Modifies);
        openWindowMenu();
        EXPECT_TRUE(Item->isChecked());

        Item->trigger();
        settle();
        EXPECT_EQ(Case.Window(), nullptr);
        openWindowMenu();
        EXPECT_FALSE(Item->isChecked());
    }
}

TEST_F(ToolCommandsTest, TheVirtualScreenFollowsTheLocatorAndKeepsItsPlaceWhenClosed) {
    TSlideTools& Tools = Form->SlideTools();
    Form->ArrangerForm()->Model().LocateTo(12300);
    Tools.VirtualScreenItem()->trigger();
    ASSERT_NE(slides::VirtualScreen, nullptr);
    EXPECT_EQ(&slides::VirtualScreen->Model().Host(), &Tools);
    EXPECT_EQ(Tools.LocatorTime(), 12300);
    Tools.VirtualScreenMoved({300, 200});
    Tools.VirtualScreenItem()->trigger();
    settle();
    ASSERT_EQ(slides::VirtualScreen, nullptr);
    EXPECT_EQ(Tools.VirtualScreenPlace(), (engine::TPoint{300, 200}));
    // Space in the screen plays, as in the main window.
    uint16_t Key = 32;
    Tools.HandlePlayKeys(Key);
    EXPECT_TRUE(Form->Model().Playing());
    Form->BtnStop().Click();
}

TEST_F(ToolCommandsTest, TheVirtualScreenShowsTheSlidesAtTheLocatorOrTheSlideOfAnActiveSlideWindow) {
    addCue(0, plainSlide(0, 1, Red), 1000, 5000);
    plainSlide(0, 2, Blue);
    Form->ArrangerForm()->Model().LocateTo(3000);
    Form->SlideTools().VirtualScreenItem()->trigger();
    ASSERT_NE(slides::VirtualScreen, nullptr);
    EXPECT_TRUE(near(shownAfterTick(), Red)) << std::hex << shownAfterTick();
    Form->ArrangerForm()->Model().LocateTo(6000);
    EXPECT_EQ(shownAfterTick(), 0u) << "no slide stands at 6 s";

    // The tray window active, a slide clicked in it: that slide.
    Form->SlideTools().VirtualTrayItem()->trigger();
    ASSERT_NE(slides::TrayForm, nullptr);
    QApplication::setActiveWindow(slides::TrayForm);
    settle();
    ASSERT_TRUE(slides::ShowSelectedSlide);
    slides::TDiaGrid& Grid = *slides::TrayForm->TrayGrid();
    QTest::mouseClick(&Grid, Qt::LeftButton, {}, Grid.CellRect(0, 2).center());
    EXPECT_TRUE(near(shownAfterTick(), Blue)) << std::hex << shownAfterTick();
    QApplication::setActiveWindow(Form.get());
    settle();
    EXPECT_EQ(shownAfterTick(), 0u) << "back to the locator once the tray window is left";
}

TEST_F(ToolCommandsTest, ANewPictureFolderReachesTheSlideWindowsAndTheVirtualScreen) {
    const fs::path First = Home / "first", Second = Home / "second";
    show::Settings.PicPath = First.string();
    Form->Model().ApplyOptions();
    const show::TDiaRef Slide = plainSlide(0, 1, Red);
    // The same slide's picture in the second folder is blue.
    show::TDia::SetPicFolder(Second.string());
    plainSlide(0, 1, Blue, Slide);
    show::TDia::SetPicFolder(First.string());
    addCue(0, Slide, 0, 5000);
    Form->ArrangerForm()->Model().LocateTo(1000);
    for (QAction* Item : {Form->SlideTools().VirtualScreenItem(), Form->SlideTools().VirtualTrayItem(),
                          Form->SlideTools().VirtualPultItem()})
        Item->trigger();
    ASSERT_NE(slides::VirtualScreen, nullptr);
    ASSERT_NE(slides::DiaPultForm, nullptr);
    EXPECT_TRUE(near(shownAfterTick(), Red));

    struct PaintCounter : QObject {
        int Paints = 0;
        bool eventFilter(QObject*, QEvent* Event) override {
            Paints += Event->type() == QEvent::Paint;
            return false;
        }
    } Tray, LightTable;
    settle();
    slides::TrayForm->TrayGrid()->installEventFilter(&Tray);
    slides::DiaPultForm->PultGrid()->installEventFilter(&LightTable);
    show::Settings.PicPath = Second.string();
    Form->Model().ApplyOptions();
    settle();
    EXPECT_GT(Tray.Paints, 0) << "the tray window still shows the old folder's pictures";
    EXPECT_GT(LightTable.Paints, 0) << "the light table still shows the old folder's pictures";
    EXPECT_TRUE(near(shownAfterTick(), Blue)) << std::hex << shownAfterTick();
    slides::TrayForm->TrayGrid()->removeEventFilter(&Tray);
    slides::DiaPultForm->PultGrid()->removeEventFilter(&LightTable);
}

TEST_F(ToolCommandsTest, WithoutTrueColourTheVirtualScreenStaysClosed) {
    Form->Model().TrueColourDisplay = false;
    Form->SlideTools().VirtualScreenItem()->trigger();
    EXPECT_EQ(slides::VirtualScreen, nullptr);
    openWindowMenu();
    EXPECT_FALSE(Form->SlideTools().VirtualScreenItem()->isEnabled());
}

TEST_F(ToolCommandsTest, TheOptionsResizeAnOpenVirtualScreenAndSetItsPlaceOnTop) {
    Form->SlideTools().VirtualScreenItem()->trigger();
    ASSERT_NE(slides::VirtualScreen, nullptr);
    const int Width = slides::VirtualScreen->VPanel()->width();
    show::Settings.PicMixScale = 2;
    show::Settings.ScreenOnTop = false;
    Form->Model().ApplyOptions();
    ASSERT_NE(slides::VirtualScreen, nullptr);
    EXPECT_GT(slides::VirtualScreen->VPanel()->width(), Width * 3 / 2);
    EXPECT_FALSE(slides::VirtualScreen->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(slides::VirtualScreen->isVisible());
    show::Settings.ScreenOnTop = true;
    Form->Model().ApplyOptions();
    EXPECT_TRUE(slides::VirtualScreen->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(slides::VirtualScreen->isVisible());
}

TEST_F(ToolCommandsTest, TheScreenDesignerAndThePrintButtonOpenTheirDialogsOverTheMainWindow) {
    QMenu& Menu = Form->ScreenDesignerMenu();
    EXPECT_EQ(Menu.title(), QString::fromStdString(show::LLStr(371)));
    ASSERT_EQ(Menu.actions().size(), 1);
    Form->SlideTools().VirtualScreenItem()->trigger();
    ASSERT_NE(slides::VirtualScreen, nullptr);
    const int Width = slides::VirtualScreen->VPanel()->width();

    // Accepted, an open virtual screen takes the picture area.
    Menu.actions().front()->trigger();
    auto* Designer = Form->findChild<slides::TDesignScreen*>();
    ASSERT_NE(Designer, nullptr);
    EXPECT_TRUE(Designer->isModal() || Designer->windowModality() != Qt::NonModal);
    show::Settings.PicMixScale = 2;
    Designer->accept();
    settle();
    EXPECT_EQ(Form->findChild<slides::TDesignScreen*>(), nullptr);
    EXPECT_GT(slides::VirtualScreen->VPanel()->width(), Width * 3 / 2);

    Form->BtnPrint().Click();
    auto* Print = Form->findChild<slides::TPrintForm*>();
    ASSERT_NE(Print, nullptr);
    EXPECT_NE(Print->windowModality(), Qt::NonModal);
    Print->reject();
    settle();
    EXPECT_EQ(Form->findChild<slides::TPrintForm*>(), nullptr);
}

// The screens and the board the designer places are kept in the project's
// settings file: its OK is a change the save question asks about at Exit;
// Cancel changes nothing.
TEST_F(ToolCommandsTest, TheScreenDesignersOkIsAChangeExitAsksToSave) {
    QAction* Item = Form->ScreenDesignerMenu().actions().front();
    Form->Model().ProjectModified = false;
    Item->trigger();
    auto* Designer = Form->findChild<slides::TDesignScreen*>();
    ASSERT_NE(Designer, nullptr);
    Designer->reject();
    settle();
    EXPECT_FALSE(Form->Model().ProjectModified);

    Item->trigger();
    Designer = Form->findChild<slides::TDesignScreen*>();
    ASSERT_NE(Designer, nullptr);
    Designer->findChild<QPushButton*>("BtnOk")->click();
    settle();
    EXPECT_TRUE(Form->Model().ProjectModified);
    Questions.clear();
    Answers = {TAnswer::Cancel};
    EXPECT_FALSE(Form->close());
    EXPECT_EQ(Questions, std::vector<std::string>{show::LLStr(111)});
}

TEST_F(ToolCommandsTest, WhileTheShowPlaysTheSlideWindowsCannotBeUsed) {
    Form->SlideTools().VirtualTrayItem()->trigger();
    Form->SlideTools().TitleEditorItem()->trigger();
    ASSERT_NE(slides::TrayForm, nullptr);
    Form->BtnStart().Click();
    ASSERT_TRUE(Form->Model().Playing());
    EXPECT_FALSE(slides::TrayForm->isEnabled());
    EXPECT_FALSE(slides::TrayTitleForm->isEnabled());
    Form->BtnStop().Click();
    EXPECT_TRUE(slides::TrayForm->isEnabled());
    EXPECT_TRUE(slides::TrayTitleForm->isEnabled());
}

TEST_F(ToolCommandsTest, ClosingTheMainWindowClosesEveryToolWindow) {
    for (const TToolCase& Case : ToolCases)
        Case.Item(Form->SlideTools())->trigger();
    for (const TToolCase& Case : ToolCases)
        ASSERT_NE(Case.Window(), nullptr) << Case.Name;
    Form->Model().ProjectModified = false;
    EXPECT_TRUE(Form->close());
    for (const TToolCase& Case : ToolCases)
        EXPECT_EQ(Case.Window(), nullptr) << Case.Name << " outlived the main window";
}

TEST_F(ToolCommandsTest, DestroyingTheMainWindowWithToolWindowsOpenFreesThem) {
    for (const TToolCase& Case : ToolCases)
        Case.Item(Form->SlideTools())->trigger();
    Form.reset();
    for (const TToolCase& Case : ToolCases)
        EXPECT_EQ(Case.Window(), nullptr) << Case.Name;
}

template <typename T> T* child(QWidget& Parent, const char* Name) {
    T* W = Parent.findChild<T*>(QString::fromLatin1(Name));
    EXPECT_NE(W, nullptr) << Name;
    return W;
}

// A picture folder whose name holds letters beyond ASCII, chosen in the
// options, is the folder the slides' pictures come from at once; after a
// save and the next start it still is, read from the project's settings
// file, and "Vorgabe" has put it into the registry too.
TEST_F(ToolCommandsTest, APictureFolderBeyondAsciiIsTheFolderUsedNowAndAfterARestart) {
    using mainwin::ui::TOptionForm;
    const fs::path Greek = Home / "Gr\xC3\xBC\xC3\x9F"
                                  "e \xCE\xA9";
    fs::create_directories(Greek);
    // A slide whose picture lies in that folder, as the user's pictures do.
    const show::TDiaRef Dia = plainSlide(0, 1, qRgb(200, 40, 40));
    const fs::path Made = show::PictureFileNameOf(Dia->ID);
    ASSERT_FALSE(Made.empty());
    fs::rename(Made, Greek / Made.filename());
    const fs::path Picture = Greek / Made.filename();

    Folder = Greek.string();
    Form->BtnOption().Click();
    auto* Dialog = Form->findChild<TOptionForm*>();
    ASSERT_NE(Dialog, nullptr);
    child<QPushButton>(*Dialog, "BtnPicPath")->click();
    child<QPushButton>(*Dialog, "BtnVorgabe")->click();
    settle();
    EXPECT_EQ(show::Settings.PicPath, Greek.string());
    EXPECT_EQ(show::PictureFileNameOf(Dia->ID), Picture);
    Names = {Home / "show.kl5"};
    Form->MenuItem("FileSaveAsItem").trigger();
    ASSERT_TRUE(fs::exists(Home / "show.kl5"));

    // The next start opens the project again (its name kept at the close).
    Form.reset();
    settle();
    show::Settings = show::TSettings();
    Messages.clear();
    create();
    ASSERT_EQ(Form->Model().ProjectFileName, Home / "show.kl5");
    EXPECT_EQ(show::Settings.PicPath, Greek.string());
    ASSERT_TRUE(show::Dias.GetDia(0, 1));
    EXPECT_EQ(show::PictureFileNameOf(show::Dias.GetDia(0, 1)->ID), Picture);
    EXPECT_TRUE(Messages.empty()) << Messages.front();
    show::ReadOptionsFromRegistry();
    EXPECT_EQ(show::Settings.PicPath, Greek.string()) << "the registry keeps it too";
}

TEST_F(ToolCommandsTest, TheOptionsAreAppliedAfterCancelForTheGridAndAfterOkForEverything) {
    using mainwin::ui::TOptionForm;
    arranger::TArrangerModel& Arranger = Form->ArrangerForm()->Model();
    EXPECT_EQ(Form->OptionsItem().text(), QString::fromStdString(show::LLStr(56)));
    EXPECT_EQ(Form->BtnOption().toolTip(), QString::fromStdString(show::LLStr(96)));
    Form->Model().ProjectModified = false;

    // Cancel: the grid settings moved in the dialog reach the lanes.
    Form->BtnOption().Click();
    auto* Dialog = Form->findChild<TOptionForm*>();
    ASSERT_NE(Dialog, nullptr);
    EXPECT_NE(Dialog->windowModality(), Qt::NonModal);
    EXPECT_EQ(child<QComboBox>(*Dialog, "ComboPlay")->count(), int(platform::waveOutGetNumDevs()));
    child<QPushButton>(*Dialog, "BtnPicPath")->click();
    EXPECT_EQ(FolderTitles.size(), 1u) << "the folder dialog did not go through the hook";
    child<QCheckBox>(*Dialog, "CBSnapToGrid")->setChecked(true);
    child<QSlider>(*Dialog, "sliderGridSteps")->setValue(6);
    child<QCheckBox>(*Dialog, "CBDrawGrid")->setChecked(true);
    child<QPushButton>(*Dialog, "BtnCancel")->click();
    settle();
    EXPECT_EQ(Form->findChild<TOptionForm*>(), nullptr) << "the dialog was not freed";
    EXPECT_TRUE(Arranger.Lane(0).SnapToGrid());
    EXPECT_EQ(Arranger.Parts().TimePanel->GridSteps(), 6);
    EXPECT_FALSE(Arranger.Lane(0).DrawGrid()) << "Cancel stored more than the grid";
    EXPECT_FALSE(Form->Model().ProjectModified);

    // OK through the menu item: everything is stored and applied.
    Form->OptionsItem().trigger();
    Dialog = Form->findChild<TOptionForm*>();
    ASSERT_NE(Dialog, nullptr);
    child<QCheckBox>(*Dialog, "CBDrawGrid")->setChecked(true);
    child<QPushButton>(*Dialog, "BtnOk")->click();
    settle();
    EXPECT_EQ(Form->findChild<TOptionForm*>(), nullptr);
    EXPECT_TRUE(Arranger.Lane(0).DrawGrid());
    EXPECT_TRUE(show::Settings.DrawGrid);
    EXPECT_TRUE(Form->Model().ProjectModified);
}

// A larger picture mixer chosen in the options grows an open virtual screen
// where it stands: kept on top just above the arranger, it would cover the
// arranger's title bar and rulers. It is placed clear of them, as after the
// screen designer's OK.
TEST_F(ToolCommandsTest, ALargerPictureMixerFromTheOptionsLeavesTheArrangersTitleBarFree) {
    using mainwin::ui::TOptionForm;
    Form->SlideTools().VirtualScreenItem()->trigger();
    ASSERT_NE(slides::VirtualScreen, nullptr);
    QWidget& Screen = *slides::VirtualScreen;
    const QWidget& Arranger = *Form->ArrangerForm();
    show::MoveFrame(Screen, Arranger.x(), show::FrameRect(Arranger).top() - show::FrameRect(Screen).height());
    settle();
    const QRect Rulers(Arranger.x(), show::FrameRect(Arranger).top(), Arranger.width(),
                       Arranger.y() - show::FrameRect(Arranger).top() + arranger::ArrangerTopHeight);
    ASSERT_FALSE(show::FrameRect(Screen).intersects(Rulers));
    const QSize Before = Screen.size();

    Form->BtnOption().Click();
    auto* Dialog = Form->findChild<TOptionForm*>();
    ASSERT_NE(Dialog, nullptr);
    // Bitmaps, not the cached pictures, at the mixer's first size: twice
    // the cached pictures' size.
    Dialog->findChild<QGroupBox*>("RGPicMixMode")->findChildren<QRadioButton*>().at(1)->click();
    auto* Size = child<QComboBox>(*Dialog, "RGPicMixSize");
    Size->setCurrentIndex(0);
    emit Size->activated(0);
    child<QPushButton>(*Dialog, "BtnOk")->click();
    settle();
    ASSERT_EQ(slides::VirtualScreen, &Screen);
    EXPECT_GT(Screen.width(), Before.width() * 3 / 2);
    EXPECT_FALSE(show::FrameRect(Screen).intersects(Rulers))
        << "the virtual screen's frame at " << show::FrameRect(Screen).x() << ", " << show::FrameRect(Screen).y()
        << " covers the arranger's title bar";
}

} // namespace
