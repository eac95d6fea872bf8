#include "mainwin/ui/slide_tools.h"

#include "arranger/ui/arranger_form.h"
#include "mainwin/main_model.h"
#include "show/language_texts.h"
#include "show/settings.h"
#include "show/ui/window_utils.h"
#include "slides/ui/arranger_slide_host.h"
#include "slides/ui/dia_pult_form.h"
#include "slides/ui/slide_windows.h"
#include "slides/ui/tray_form.h"
#include "slides/ui/tray_title_form.h"
#include "slides/ui/virtual_screen.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace mainwin {

namespace {

QString text(int32_t Number) {
    return QString::fromStdString(show::LLStr(Number));
}

QAction* checkItem(QMenu* Menu, const char* Name, std::function<void()> Click) {
    QAction* Item = Menu->addAction(QString());
    QObject::connect(Item, &QAction::triggered, Menu, std::move(Click));
    Item->setObjectName(Name);
    Item->setCheckable(true);
    return Item;
}

} // namespace

TSlideTools::TSlideTools(TMainModel& Model, QWidget* Owner, QMenu* WindowMenu)
    : m_model(Model), m_owner(Owner) {
    // A click toggles the window; the tick is set again when the menu opens.
    m_virtualScreen =
        checkItem(WindowMenu, "VirtualScreenMenu", [this] { VirtualScreenMenuClick(); });
    m_virtualTray = checkItem(WindowMenu, "VirtualTray", [this] { VirtualTrayClick(); });
    m_virtualPult = checkItem(WindowMenu, "VirtualPult", [this] { VirtualPultClick(); });
    m_titleEditor = checkItem(WindowMenu, "TitleEditor", [this] { TitleEditorClick(); });
    QObject::connect(WindowMenu, &QMenu::aboutToShow, WindowMenu, [this] { UpdateTicks(); });
}

TSlideTools::~TSlideTools() {
    CloseAll();
}

void TSlideTools::Attach(arranger::TArrangerForm& Arranger) {
    m_arranger = &Arranger;
    m_host = std::make_unique<slides::TArrangerSlideHost>(
        Arranger.Model(), m_model, [this] { return m_model.SaveProjectFile(); });
    m_host->SetDialogParent(m_owner);
    m_windows = std::make_unique<slides::TSlideWindows>(*m_host, m_owner);
}

void TSlideTools::LocalizeCaptions() {
    m_virtualScreen->setText(text(70));
    m_virtualTray->setText(text(278));
    m_virtualPult->setText(text(71));
    m_titleEditor->setText(text(159));
}

void TSlideTools::VirtualScreenMenuClick() {
    if (slides::VirtualScreen) {
        // Closing keeps its place (it remembered every move) for the next
        // opening.
        slides::VirtualScreen->close();
    } else {
        OpenVirtualScreen();
        placeOpened(slides::VirtualScreen);
    }
    m_model.SetProjectModified();
}

void TSlideTools::OpenVirtualScreen() {
    if (slides::VirtualScreen || !m_model.TrueColourDisplay || !m_arranger)
        return;
    slides::VirtualScreen = new slides::TVirtualScreen(*this, m_owner);
    slides::VirtualScreen->show();
}

void TSlideTools::placeOpened(QWidget* Window) {
    if (m_placeOpened && Window && Window->isVisible())
        m_placeOpened(*Window);
}

void TSlideTools::VirtualTrayClick() {
    if (!m_windows)
        return;
    m_windows->ShowOrCloseTrayForm();
    placeOpened(slides::TrayForm);
}

void TSlideTools::VirtualPultClick() {
    if (!m_windows)
        return;
    m_windows->ShowOrCloseLightTable();
    placeOpened(slides::DiaPultForm);
}

void TSlideTools::TitleEditorClick() {
    if (!m_windows)
        return;
    m_windows->ShowOrCloseTitleEditor();
    placeOpened(slides::TrayTitleForm);
    m_model.SetProjectModified();
}

void TSlideTools::MenuScreenDesignerClick() {
    if (!m_windows)
        return;
    m_windows->ShowScreenDesigner([this](bool Accepted) {
        if (!Accepted)
            return;
        // The screens' places and the board travel with the project's
        // settings file: a change the user made is one a save must keep.
        m_model.SetProjectModified();
        if (!slides::VirtualScreen)
            return;
        const engine::TPoint Area = slides::PictureArea(show::Settings);
        slides::VirtualScreen->SetScreenGeometry(-1, -1, Area.X, Area.Y, show::Settings.ScreenScale * 0.001);
        if (m_placeResized && slides::VirtualScreen)
            m_placeResized(*slides::VirtualScreen);
    });
}

void TSlideTools::BtnPrintClick() {
    if (m_windows)
        m_windows->ShowPrintForm(m_model.ProjectFileName.string());
}

void TSlideTools::UpdateTicks() {
    m_virtualScreen->setEnabled(m_model.TrueColourDisplay);
    m_virtualScreen->setChecked(slides::VirtualScreen && slides::VirtualScreen->isVisible());
    m_virtualTray->setChecked(slides::TrayForm && slides::TrayForm->isVisible());
    m_virtualPult->setChecked(slides::DiaPultForm && slides::DiaPultForm->isVisible());
    m_titleEditor->setChecked(slides::TrayTitleForm && slides::TrayTitleForm->isVisible());
}

void TSlideTools::ApplyOptions(const show::TSettings& Options) {
    slides::TVirtualScreen* Screen = slides::VirtualScreen;
    if (!Screen)
        return;
    const engine::TPoint Area = slides::PictureArea(Options);
    Screen->SetScreenGeometry(-1, -1, Area.X, Area.Y, Options.ScreenScale * 0.001);
    const bool OnTop = Options.ScreenOnTop;
    if (Screen->windowFlags().testFlag(Qt::WindowStaysOnTopHint) != OnTop) {
        // Changing the flag hides the window; it comes back where it was.
        const bool Shown = Screen->isVisible();
        Screen->setWindowFlag(Qt::WindowStaysOnTopHint, OnTop);
        if (Shown)
            Screen->show();
    }
}

void TSlideTools::ApplyChosenOptions(const std::function<void()>& Apply) {
    const QSize Before = slides::VirtualScreen ? slides::VirtualScreen->size() : QSize();
    Apply();
    // Only a grown one may now cover a title bar: a smaller one stays where
    // it stands and covers less, and placing it anew would move it under
    // the user's hand.
    if (m_placeResized && slides::VirtualScreen && slides::VirtualScreen->isVisible() &&
        (slides::VirtualScreen->width() > Before.width() || slides::VirtualScreen->height() > Before.height()))
        m_placeResized(*slides::VirtualScreen);
}

void TSlideTools::SetEnabled(bool Enabled) {
    for (QWidget* Window :
         {static_cast<QWidget*>(slides::TrayForm), static_cast<QWidget*>(slides::DiaPultForm),
          static_cast<QWidget*>(slides::TrayTitleForm)})
        if (Window)
            Window->setEnabled(Enabled);
}

void TSlideTools::CloseAll() {
    // Each window clears its global reference when it goes; deleted here,
    // not later, since they show the arranger's lanes, which go next.
    for (QWidget* Window :
         {static_cast<QWidget*>(slides::VirtualScreen), static_cast<QWidget*>(slides::TrayForm),
          static_cast<QWidget*>(slides::DiaPultForm), static_cast<QWidget*>(slides::TrayTitleForm)})
        if (Window) {
            Window->close();
            delete Window;
        }
}

engine::TRect TSlideTools::KeptOnTopFrame() {
    if (!m_controller || !m_controller->isVisible())
        return {};
    // Where its frame is to stand: a layout may be placing it now.
    const QRect Frame = show::PlannedFrameRect(*m_controller);
    return {Frame.left(), Frame.top(), Frame.left() + Frame.width(), Frame.top() + Frame.height()};
}

int32_t TSlideTools::LocatorTime() {
    return m_arranger ? m_arranger->Model().Locator() : 0;
}

bool TSlideTools::AviRender() {
    return m_model.AviRender;
}

void TSlideTools::HandlePlayKeys(uint16_t& Key) {
    m_model.HandlePlayKeys(Key);
}

} // namespace mainwin
