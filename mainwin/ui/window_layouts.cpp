#include "mainwin/ui/window_layouts.h"

#include "arranger/ui/arranger_editors.h"
#include "arranger/ui/arranger_form.h"
#include "arranger/ui/button_panel.h"
#include "arranger/ui/find_marker_form.h"
#include "arranger/ui/sample_cutter.h"
#include "mainwin/main_model.h"
#include "mainwin/ui/slide_tools.h"
#include "show/option_store.h"
#include "show/settings.h"
#include "show/ui/window_utils.h"
#include "slides/light_table_model.h"
#include "slides/title_editor_model.h"
#include "slides/tray_window_model.h"
#include "slides/ui/dia_pult_form.h"
#include "slides/ui/slide_windows.h"
#include "slides/ui/tray_form.h"
#include "slides/ui/tray_title_form.h"
#include "slides/ui/virtual_screen.h"

#include "platform/ini_file.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QEvent>
#include <QWidget>

#include <algorithm>
#include <array>

namespace mainwin {

namespace {

bool isOpen(const QWidget* Window) {
    return Window && Window->isVisible();
}

/// A window closed by the user is deleted by the event loop later; one
/// that is to open again now must not be taken for the open one.
template <class TWindow>
void dropClosed(TWindow*& Window) {
    if (Window && !Window->isVisible()) {
        TWindow* Closed = Window;
        Window = nullptr;
        delete Closed;
    }
}

int32_t clampTo(int64_t Value, int64_t Lo, int64_t Hi) {
    return static_cast<int32_t>(std::clamp<int64_t>(Value, Lo, std::max(Lo, Hi)));
}

/// A window that its own size limits made larger than it was placed is
/// made smaller where it is larger than the screen (a window that snaps to
/// whole cells may round up again, so it shrinks further each time) and
/// moved back onto the screen (the left and top edges first).
void keepOnScreen(QWidget& Window) {
    const QSize Screen = show::screenSize();
    for (int Step = 1; Step <= 4; ++Step) {
        const int Wider = std::max(show::FrameRect(Window).width() - Screen.width(), 0);
        const int Higher = std::max(show::FrameRect(Window).height() - Screen.height(), 0);
        if (Wider == 0 && Higher == 0)
            break;
        Window.resize(std::max(Window.width() - Step * Wider, 0), std::max(Window.height() - Step * Higher, 0));
    }
    const QRect Frame = show::FrameRect(Window);
    const int32_t Left = clampTo(Frame.left(), 0, int64_t(Screen.width()) - Frame.width());
    const int32_t Top = clampTo(Frame.top(), 0, int64_t(Screen.height()) - Frame.height());
    if (Left != Frame.left() || Top != Frame.top())
        show::MoveFrame(Window, Left, Top);
}

/// Frame position and client size, as the windows remember themselves.
void placeBounds(QWidget& Window, const TRect& Rect) {
    show::MoveFrame(Window, Rect.Left, Rect.Top);
    Window.resize(std::max(Rect.Width(), 0), std::max(Rect.Height(), 0));
    keepOnScreen(Window);
}

TRect boundsOf(const QWidget& Window) {
    return TRect{Window.x(), Window.y(), Window.x() + Window.width(), Window.y() + Window.height()};
}

/// A window's smallest outer size: its own smallest size with its frame.
/// A window's layout sets that size unless the window set a smaller one
/// itself (the arranger's 459 pixels, narrower than its status bar's
/// panels): the size hint would refuse every stored layout on a screen
/// narrower than the hint.
TMinSize smallestOuter(const QWidget* Window) {
    if (!Window)
        return {};
    const QSize Inner = Window->minimumSize();
    const QSize Frame = show::FrameRect(*Window).size() - Window->size();
    return TMinSize{Inner.width() + Frame.width(), Inner.height() + Frame.height()};
}


} // namespace

TWindowLayouts::TWindowLayouts(TMainModel& Model, QWidget& MainWindow, TSlideTools& Tools,
                               std::function<void(const std::string&)> ShowError)
    : m_model(Model), m_main(MainWindow), m_tools(Tools), m_showError(std::move(ShowError)) {
    // A remembered place may lie over the bars: layouts I and II close the
    // virtual screen at (0, 0), and the main window may have grown since.
    m_tools.SetPlaceOpened([this](QWidget& Window) { holdOffBars(Window, barsBand()); });
}

TWindowLayouts::~TWindowLayouts() {
    m_tools.SetPlaceOpened({});
}

bool TWindowLayouts::mainFramed() const {
    return show::Framed(m_main);
}

void TWindowLayouts::Attach(arranger::TArrangerForm& Arranger, QWidget& StatusWindow) {
    m_arranger = &Arranger;
    m_status = &StatusWindow;
}

void TWindowLayouts::ConnectMenus(const std::function<QAction&(const char* Name)>& Item, QMenu& WindowMenu) {
    const std::pair<const char*, void (TWindowLayouts::*)()> Commands[] = {
        {"Layout1", &TWindowLayouts::Layout1Click},     {"Layout2", &TWindowLayouts::Layout2Click},
        {"Layout3", &TWindowLayouts::Layout3Click},     {"Layout4", &TWindowLayouts::Layout4Click},
        {"Layout5", &TWindowLayouts::Layout5Click},     {"SaveLayout", &TWindowLayouts::SaveLayoutClick},
        {"UserLayout", &TWindowLayouts::UserLayoutClick}, {"MarkerListe", &TWindowLayouts::MarkerListeClick}};
    for (const auto& [Name, Command] : Commands)
        QObject::connect(&Item(Name), &QAction::triggered, &m_main, [this, Command] { (this->*Command)(); });
    QAction* MarkerListItem = &Item("MarkerListe");
    QObject::connect(&WindowMenu, &QMenu::aboutToShow, &m_main,
                     [this, MarkerListItem] { MarkerListItem->setChecked(MarkerListOpen()); });
}

QSize TWindowLayouts::ScreenSize() {
    return show::screenSize();
}

int32_t TWindowLayouts::mainHeight() const {
    return show::FrameRect(m_main).height();
}

TLayoutScreen TWindowLayouts::layoutScreen() const {
    const QSize Screen = ScreenSize();
    TLayoutScreen Measured{Screen.width(), Screen.height(), mainHeight()};
    if (const QMenuBar* Menu = m_main.findChild<QMenuBar*>()) {
        const int FrameWidth = show::FrameRect(m_main).width() - m_main.width();
        Measured.MainMinWidth = Menu->sizeHint().width() + FrameWidth;
    }
    // The whole frame: title bar, menu and tool bar. A main window the
    // window manager has not framed yet has no title bar here: once it has
    // one, the windows are placed again (keepOffBars, placeLayout).
    Measured.MenuBottom = Measured.MainHeight;
    Measured.Minimums.Arranger = smallestOuter(m_arranger);
    Measured.Minimums.Controller = smallestOuter(m_status);
    return Measured;
}

void TWindowLayouts::guarded(const std::function<void()>& Step) {
    try {
        Step();
    } catch (const std::exception& E) {
        if (m_showError)
            m_showError(E.what());
    }
}

// --- Show or close ------------------------------------------------------------------------

void TWindowLayouts::SetPlacement(int32_t Left, int32_t Top, int32_t Width) {
    const QSize Screen = ScreenSize();
    // Never narrower than its menu bar (as far as the screen allows).
    const int32_t W = clampTo(Width, std::min(layoutScreen().MainMinWidth, Screen.width()), Screen.width());
    const int32_t L = clampTo(Left, 0, int64_t(Screen.width()) - W);
    // The height is the tool bar's: fixed.
    const int32_t T = clampTo(Top, 0, int64_t(Screen.height()) - mainHeight());
    if (m_main.isMaximized() || m_main.isMinimized())
        m_main.showNormal();
    m_mainPlace = TRect{Left, Top, Left + Width, Top};
    const int32_t FrameWidth = show::FrameRect(m_main).width() - m_main.width();
    show::MoveFrame(m_main, L, T);
    m_main.resize(std::max(W - FrameWidth, 0), m_main.height());
    m_main.show();
}

void TWindowLayouts::ShowVirtualScreen(bool Show, int32_t Left, int32_t Top) {
    m_tools.VirtualScreenMoved({Left, Top});
    if (slides::VirtualScreen) {
        if (Show) {
            const show::TSettings& S = show::Settings;
            slides::VirtualScreen->SetScreenGeometry(Left, Top, S.RealSizeX * S.PicMixScale,
                                                     S.RealSizeY * S.PicMixScale, S.ScreenScale * 0.001);
            keepOnScreen(*slides::VirtualScreen);
        } else {
            slides::VirtualScreen->close();
            m_tools.VirtualScreenMoved({Left, Top});
        }
    } else if (Show) {
        m_tools.OpenVirtualScreen();
        if (slides::VirtualScreen)
            keepOnScreen(*slides::VirtualScreen);
    }
}

namespace {

/// The title editor's and the light table's show or close: with Show the
/// rectangle is remembered, an open window takes it, a closed one opens
/// (placing itself at the remembered rectangle).
template <class TWindow>
void showOrCloseAtRect(bool Show, const TRect& Rect, TRect& Remembered, TWindow*& Window,
                       const std::function<void()>& Open) {
    if (Show)
        Remembered = Rect;
    if (isOpen(Window)) {
        if (Show)
            placeBounds(*Window, Rect);
        else
            Window->close();
    } else if (Show) {
        dropClosed(Window);
        Open();
        if (Window)
            keepOnScreen(*Window);
    }
}

} // namespace

void TWindowLayouts::ShowTitleEditor(bool Show, const TRect& Rect) {
    if (slides::TSlideWindows* Windows = m_tools.Windows())
        showOrCloseAtRect(Show, Rect, slides::TitleEditorRect, slides::TrayTitleForm,
                          [Windows] { Windows->ShowOrCloseTitleEditor(); });
}

void TWindowLayouts::ShowLightTable(bool Show, const TRect& Rect) {
    if (slides::TSlideWindows* Windows = m_tools.Windows())
        showOrCloseAtRect(Show, Rect, slides::LightTableRect, slides::DiaPultForm,
                          [Windows] { Windows->ShowOrCloseLightTable(); });
}

void TWindowLayouts::ShowMarkerList(bool Show, const TRect& Rect) {
    if (!m_arranger)
        return;
    arranger::TArrangerEditors& Editors = m_arranger->Editing().Editors();
    arranger::TFindMarkerForm* List = Editors.MarkerList();
    const QRect Place = show::toQRect(Rect);
    if (isOpen(List)) {
        if (Show) {
            List->setGeometry(Place);
            keepOnScreen(*List);
            List->raise();
        } else {
            List->close();
        }
    } else if (Show) {
        if (List)
            delete List; // closed, not yet deleted
        arranger::FindMarkerRect = Place;
        Editors.FindMarker();
        if (Editors.MarkerList())
            keepOnScreen(*Editors.MarkerList());
    }
    // After closing, which remembers where the window stood: the layout's
    // rectangle is the one kept. A shown list remembers its own place.
    if (!Show)
        arranger::FindMarkerRect = Place;
}

void TWindowLayouts::ShowMarkerList() {
    if (arranger::FindMarkerRect)
        ShowMarkerList(true, show::toTRect(*arranger::FindMarkerRect));
    else if (m_arranger)
        m_arranger->Editing().Editors().FindMarker(); // its own first place
}

bool TWindowLayouts::MarkerListOpen() const {
    return m_arranger && isOpen(m_arranger->Editing().Editors().MarkerList());
}

void TWindowLayouts::MarkerListeClick() {
    if (MarkerListOpen())
        ShowMarkerList(false, show::toTRect(m_arranger->Editing().Editors().MarkerList()->geometry()));
    else if (ShowMarkerList(); MarkerListOpen())
        holdOffBars(*m_arranger->Editing().Editors().MarkerList(), barsBand());
    m_model.SetProjectModified();
}

void TWindowLayouts::ShowTrayWindow(bool Show, int32_t Left, int32_t Rows, int32_t Width, int32_t Top) {
    if (Show) {
        slides::TrayFormLeft = Left;
        slides::TrayFormTop = Top;
        slides::TrayFormWidth = Width;
        slides::TrayFormRows = Rows;
    }
    if (isOpen(slides::TrayForm)) {
        if (Show)
            slides::TrayForm->SetPlacement(Left, Top, Width, Rows);
        else
            slides::TrayForm->close();
    } else if (Show && m_tools.Windows()) {
        dropClosed(slides::TrayForm);
        m_tools.Windows()->ShowOrCloseTrayForm();
        if (slides::TrayForm)
            slides::TrayForm->SetPlacement(Left, Top, Width, Rows);
    }
}

// --- Carrying a plan out --------------------------------------------------------------------

void TWindowLayouts::setLaneRows(const TLaneRows& Rows) {
    if (!m_arranger)
        return;
    std::array<int32_t, LaneRowCount> Order{};
    std::array<bool, LaneRowCount> Downs{};
    for (size_t i = 0; i < Rows.size(); ++i) {
        Order[i] = Rows[i].Number;
        Downs[i] = Rows[i].Active;
    }
    m_arranger->ButtonPanel().SetButtonStates(Order, Downs);
}

void TWindowLayouts::ResetLaneButtons() {
    setLaneRows(DefaultLaneRows());
}

void TWindowLayouts::apply(TLayoutPlan P, const std::function<TLayoutPlan(const TLayoutInput&)>& Remeasure) {
    SetPlacement(P.MainLeft, P.MainTop, P.MainWidth);
    if (P.ScreenScale) {
        show::Settings.ScreenScale = *P.ScreenScale;
        m_model.ApplyOptions();
    }
    if (P.LaneRows)
        setLaneRows(*P.LaneRows);
    if (P.MarkerList.Action != TWindowAction::Keep)
        ShowMarkerList(P.MarkerList.Action == TWindowAction::Show, P.MarkerList.Rect);
    if (P.VirtualScreen.Action != TWindowAction::Keep)
        ShowVirtualScreen(P.VirtualScreen.Action == TWindowAction::Show, P.VirtualScreen.Left, P.VirtualScreen.Top);
    if (P.Tray.Action != TWindowAction::Keep)
        ShowTrayWindow(P.Tray.Action == TWindowAction::Show, P.Tray.Left, P.Tray.Rows, P.Tray.Width, P.Tray.Top);
    if (P.LightTable.Action != TWindowAction::Keep)
        ShowLightTable(P.LightTable.Action == TWindowAction::Show, P.LightTable.Rect);

    const QSize Screen = ScreenSize();
    TLayoutInput In{Screen.width(), Screen.height(), mainHeight(), 0, 0};
    if (Remeasure) {
        In.TrayHeight = isOpen(slides::TrayForm) ? show::FrameRect(*slides::TrayForm).height() : 0;
        P = Remeasure(In);
    }
    if (m_arranger)
        m_arranger->PlaceWindow(P.Arranger.Left, P.Arranger.Top, P.Arranger.Width, P.Arranger.Lanes);
    if (Remeasure && m_arranger) {
        // The title editor beside it is placed by its frame's corner and
        // its inside's size, as every window here: the arranger's inside
        // height gives both windows the same bottom edge.
        In.ArrangerHeight = m_arranger->height();
        P = Remeasure(In);
    }
    if (P.TitleEditor.Action != TWindowAction::Keep)
        ShowTitleEditor(P.TitleEditor.Action == TWindowAction::Show, P.TitleEditor.Rect);

    if (P.Controller.Valid && m_status) {
        const TWindowPlacement& C = P.Controller;
        placeBounds(*m_status, TRect{C.Left, C.Top, C.Left + C.Width, C.Top + C.Height});
        m_status->setVisible(C.Visible);
    }
    if (P.CutterWindowRect)
        arranger::CutterRect = show::toQRect(*P.CutterWindowRect);
}

void TWindowLayouts::applyStored(const TStoredLayout& Layout) {
    // The layout was read held; one this screen cannot hold leaves the
    // windows as they are.
    const TLayoutScreen Screen = layoutScreen();
    const std::optional<TLayoutPlan> Plan = PlanOfStoredLayout(Layout, Screen);
    if (!Plan)
        return;
    apply(*Plan, {});
    keepOffBars();
    // Framed later (as the program starts), the main window's bars move
    // down by its title bar.
    whenFramed([this] { keepOffBars(); });
}

void TWindowLayouts::whenFramed(std::function<void()> Framed) {
    if (mainFramed())
        return;
    // In place of the main window's own second move: placed unframed, it
    // took the screen's width for its inside, and its border would stand
    // off the screen.
    show::WhenFramed(m_main, show::PlaceWhenFramed, [this, Framed = std::move(Framed)] {
        SetPlacement(m_mainPlace.Left, m_mainPlace.Top, m_mainPlace.Right - m_mainPlace.Left);
        Framed();
    });
}

TRect TWindowLayouts::barsBand() const {
    const QRect Main = show::FrameRect(m_main);
    return MenuBand(Main.left(), Main.top(), Main.width(), layoutScreen());
}

void TWindowLayouts::keepOffBars() {
    const TRect Band = barsBand();
    // The arranger grows down to the screen's bottom: below the menu bar it
    // shows the lanes that fit there.
    if (isOpen(m_arranger)) {
        const QRect Frame = show::FrameRect(*m_arranger);
        if (Frame.left() < Band.Right && Frame.right() >= Band.Left && Frame.top() < Band.Bottom)
            m_arranger->PlaceWindow(Frame.left(), Band.Bottom, Frame.width(),
                                    m_arranger->LanesForHeight(Frame.height() - (Band.Bottom - Frame.top())));
    }
    // A window its own smallest size made larger than its stored place
    // keeps off the menu bar too.
    QWidget* const Windows[] = {m_status,
                                m_arranger ? m_arranger->Editing().Editors().MarkerList() : nullptr,
                                slides::TrayTitleForm,
                                slides::DiaPultForm,
                                slides::TrayForm,
                                slides::VirtualScreen};
    for (QWidget* Window : Windows)
        if (isOpen(Window))
            holdOffBars(*Window, Band);
}

void TWindowLayouts::holdOffBars(QWidget& Window, const TRect& Band) {
    // A window placed before it was framed is judged by the place it is
    // moved to once framed, not where it stands until then.
    const QRect Frame = show::PlannedFrameRect(Window);
    TRect Place = show::toTRect(Frame);
    const QSize Screen = ScreenSize();
    if (HoldPlace(Place, {}, Band, Screen.width(), Screen.height()) &&
        (Place.Left != Frame.left() || Place.Top != Frame.top()))
        show::MoveFrame(Window, Place.Left, Place.Top);
}

void TWindowLayouts::ApplyLayout(TLayout Layout) {
    m_model.SetProjectModified();
    placeLayout(Layout);
}

void TWindowLayouts::placeLayout(TLayout Layout) {
    const QSize Screen = ScreenSize();
    // The main window first: the others go below its height.
    SetPlacement(0, 0, Screen.width());
    const auto Plan = [Layout](const TLayoutInput& In) { return ComputeLayout(Layout, In); };
    const int32_t Height = mainHeight();
    apply(Plan(TLayoutInput{Screen.width(), Screen.height(), Height, 0, 0}), Plan);
    // A main window framed later grows by its title bar: the layout is
    // placed again below its real height (at once when that came while the
    // windows were placed).
    if (mainFramed() && mainHeight() != Height)
        placeLayout(Layout);
    else
        whenFramed([this, Layout] { placeLayout(Layout); });
}

// --- The stores -----------------------------------------------------------------------------

TStoredLayout TWindowLayouts::CurrentLayout() const {
    TStoredLayout S;
    S.MainLeft = m_main.x();
    S.MainTop = m_main.y();
    S.MainWidth = show::FrameRect(m_main).width();
    if (m_arranger) {
        const arranger::TButtonPanelModel& Buttons = m_arranger->ButtonPanel().Model();
        const auto Order = Buttons.Order();
        const auto Downs = Buttons.Downs();
        for (size_t i = 0; i < S.LaneRows.size(); ++i)
            S.LaneRows[i] = TLaneRow{Order[i], Downs[i]};
        S.Arranger = TArrangerPlacement{m_arranger->x(), m_arranger->y(), show::FrameRect(*m_arranger).width(),
                                        m_arranger->LanesForHeight(show::FrameRect(*m_arranger).height())};
        const arranger::TFindMarkerForm* List = m_arranger->Editing().Editors().MarkerList();
        S.MarkerListVisible = isOpen(List);
    }
    // Never placed yet: where layout V puts it.
    S.MarkerListRect = arranger::FindMarkerRect ? show::toTRect(*arranger::FindMarkerRect) : TRect{100, 100, 400, 250};
    S.TitleEditorRect = slides::TitleEditorRect;
    S.TitleEditorVisible = isOpen(slides::TrayTitleForm);
    if (m_status) {
        const TRect Bounds = boundsOf(*m_status);
        S.Controller = TWindowPlacement{true, Bounds.Left, Bounds.Top, Bounds.Width(), Bounds.Height(),
                                        m_status->isVisible()};
    }
    if (arranger::CutterRect)
        S.CutterWindowRect = show::toTRect(*arranger::CutterRect);
    S.TrayLeft = slides::TrayFormLeft;
    S.TrayTop = slides::TrayFormTop;
    S.TrayWidth = slides::TrayFormWidth;
    S.TrayRows = slides::TrayFormRows;
    S.TrayVisible = isOpen(slides::TrayForm);
    S.LightTableRect = slides::LightTableRect;
    S.LightTableVisible = isOpen(slides::DiaPultForm);
    const engine::TPoint Screen = m_tools.VirtualScreenPlace();
    S.VirtualScreenLeft = Screen.X;
    S.VirtualScreenTop = Screen.Y;
    S.VirtualScreenVisible = isOpen(slides::VirtualScreen);
    return S;
}

void TWindowLayouts::SaveLayoutToRegistry() {
    mainwin::SaveLayoutToRegistry(CurrentLayout());
}

void TWindowLayouts::LoadLayoutFromRegistry() {
    guarded([this] {
        bool FirstStart = false;
        const TStoredLayout Layout = mainwin::LoadLayoutFromRegistry(layoutScreen(), [this, &FirstStart] {
            // A first start: layout V becomes the standard.
            FirstStart = true;
            ApplyLayout(TLayout::V);
            ResetLaneButtons();
            return CurrentLayout();
        });
        applyStored(Layout);
        // Framed later, the main window grows by its title bar: layout V
        // below its real height is the standard.
        if (FirstStart)
            whenFramed([this] {
                placeLayout(TLayout::V);
                guarded([this] { SaveLayoutToRegistry(); });
            });
    });
}

void TWindowLayouts::LoadLayoutFromCfg(const std::filesystem::path& ProjectName) {
    std::optional<TStoredLayout> Layout;
    guarded([&] { Layout = mainwin::LoadLayoutFromCfg(ProjectName, layoutScreen()); });
    if (Layout)
        applyStored(*Layout);
    else
        LoadLayoutFromRegistry();
}

void TWindowLayouts::SaveLayoutToCfg(const std::filesystem::path& ProjectName) {
    mainwin::SaveLayoutToCfg(ProjectName, CurrentLayout());
}

void TWindowLayouts::SaveLayoutClick() {
    guarded([this] { SaveLayoutToRegistry(); });
}

void TWindowLayouts::UserLayoutClick() {
    LoadLayoutFromRegistry();
    m_model.SetProjectModified();
}

void TWindowLayouts::SaveToolWindowSettings(platform::IniFile& Settings) {
    if (!isOpen(slides::TrayForm))
        return;
    show::IniOptionStore Store(Settings);
    slides::TrayForm->Model().SaveLayout(Store);
}

void TWindowLayouts::LoadToolWindowSettings(platform::IniFile& Settings) {
    if (!isOpen(slides::TrayForm))
        return;
    show::IniOptionStore Store(Settings);
    slides::TrayForm->Model().LoadLayout(Store);
}

} // namespace mainwin
