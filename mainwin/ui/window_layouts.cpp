#include "mainwin/ui/window_layouts.h"

#include "arranger/arranger_geometry.h"
#include "arranger/ui/arranger_editors.h"
#include "arranger/ui/arranger_form.h"
#include "arranger/ui/button_panel.h"
#include "arranger/ui/find_marker_form.h"
#include "arranger/ui/sample_cutter.h"
#include "mainwin/main_model.h"
#include "mainwin/ui/slide_tools.h"
#include "show/av_picture.h"
#include "show/option_store.h"
#include "show/settings.h"
#include "show/ui/window_utils.h"
#include "slides/light_table_model.h"
#include "slides/screen_geometry.h"
#include "slides/title_editor_model.h"
#include "slides/tray_window_model.h"
#include "slides/ui/dia_pult_form.h"
#include "slides/ui/slide_windows.h"
#include "slides/ui/tray_form.h"
#include "slides/ui/tray_title_form.h"
#include "slides/ui/virtual_screen.h"
#include "slides/virtual_screen_model.h"

#include "platform/ini_file.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <array>
#include <utility>

namespace mainwin {

namespace {

/// How often a held layout looks at its windows' frames.
constexpr int SettleLookMs = 40;
/// The tray window's status line below its rows, while it is closed.
constexpr int32_t TrayStatusHeight = 19;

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
    // The work area of the monitor it stands on.
    const QRect Area = show::WorkAreaFor(show::PlannedFrameRect(Window));
    const QSize Screen = Area.size();
    for (int Step = 1; Step <= 4; ++Step) {
        const int Wider = std::max(show::FrameRect(Window).width() - Screen.width(), 0);
        const int Higher = std::max(show::FrameRect(Window).height() - Screen.height(), 0);
        if (Wider == 0 && Higher == 0)
            break;
        Window.resize(std::max(Window.width() - Step * Wider, 0), std::max(Window.height() - Step * Higher, 0));
    }
    const QRect Frame = show::PlannedFrameRect(Window);
    const int32_t Left = clampTo(Frame.left(), Area.left(), int64_t(Area.left()) + Screen.width() - Frame.width());
    const int32_t Top = clampTo(Frame.top(), Area.top(), int64_t(Area.top()) + Screen.height() - Frame.height());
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
/// Unframed, it is taken with Margins, the frame it is to get.
TMinSize smallestOuter(const QWidget* Window, const QMargins& Margins) {
    if (!Window)
        return {};
    const QSize Inner = Window->minimumSize();
    const QSize Frame = show::Framed(*Window) ? show::FrameRect(*Window).size() - Window->size()
                                              : QSize(Margins.left() + Margins.right(),
                                                      Margins.top() + Margins.bottom());
    return TMinSize{Inner.width() + Frame.width(), Inner.height() + Frame.height()};
}

} // namespace

TWindowLayouts::TWindowLayouts(TMainModel& Model, QWidget& MainWindow, TSlideTools& Tools,
                               std::function<void(const std::string&)> ShowError)
    : m_model(Model), m_main(MainWindow), m_tools(Tools), m_showError(std::move(ShowError)),
      m_settleTimer(std::make_unique<QTimer>()) {
    m_settleTimer->setInterval(SettleLookMs);
    QObject::connect(m_settleTimer.get(), &QTimer::timeout, [this] { lookAtFrames(); });
    // A remembered place may lie over the bars: layouts I and II close the
    // virtual screen at (0, 0), and the main window may have grown since.
    m_tools.SetPlaceOpened([this](QWidget& Window) { holdOffBars(Window, barsBand()); });
    // Grown by the screen designer's board where it stood, the virtual
    // screen, kept on top, would cover the windows beside it.
    m_tools.SetPlaceResized([this](QWidget& Window) {
        if (const std::optional<TRect> Place = clearPlaceOf(Window))
            ShowVirtualScreen(true, Place->Left, Place->Top);
    });
    // The virtual screen places itself too (options, screen designer).
    m_tools.SetMainWindowBars([this] { return barsBand(); });
}

TWindowLayouts::~TWindowLayouts() {
    m_tools.SetPlaceOpened({});
    m_tools.SetPlaceResized({});
    m_tools.SetMainWindowBars({});
}

bool TWindowLayouts::mainFramed() const {
    return show::Framed(m_main);
}

void TWindowLayouts::Attach(arranger::TArrangerForm& Arranger, QWidget& StatusWindow) {
    m_arranger = &Arranger;
    m_status = &StatusWindow;
    Arranger.Editing().Editors().MarkerListOpened = [this] {
        if (!m_applying)
            keepMarkerListClear();
    };
}

void TWindowLayouts::ConnectMenus(const std::function<QAction&(const char* Name)>& Item, QMenu& WindowMenu) {
    const std::pair<const char*, void (TWindowLayouts::*)()> Commands[] = {
        {"Layout1", &TWindowLayouts::Layout1Click},     {"Layout2", &TWindowLayouts::Layout2Click},
        {"Layout3", &TWindowLayouts::Layout3Click},     {"Layout4", &TWindowLayouts::Layout4Click},
        {"Layout5", &TWindowLayouts::Layout5Click},     {"SaveLayout", &TWindowLayouts::SaveLayoutClick},
        {"UserLayout", &TWindowLayouts::UserLayoutClick}, {"MarkerListe", &TWindowLayouts::MarkerListeClick}};
    for (const auto& [Name, Command] : Commands)
        QObject::connect(&Item(Name), &QAction::triggered, &m_main, [this, Command = Command] { (this->*Command)(); });
    QAction* MarkerListItem = &Item("MarkerListe");
    QObject::connect(&WindowMenu, &QMenu::aboutToShow, &m_main,
                     [this, MarkerListItem] { MarkerListItem->setChecked(MarkerListOpen()); });
}

QRect TWindowLayouts::mainArea() const {
    return show::WorkAreaFor(show::FrameRect(m_main));
}

int32_t TWindowLayouts::mainHeight() const {
    return show::FrameRect(m_main).height();
}

TLayoutScreen TWindowLayouts::layoutScreen() const {
    const QSize Screen = mainArea().size();
    TLayoutScreen Measured{Screen.width(), Screen.height(), mainHeight()};
    Measured.Areas = show::DesktopAreas();
    if (const QMenuBar* Menu = m_main.findChild<QMenuBar*>()) {
        const int FrameWidth = show::FrameRect(m_main).width() - m_main.width();
        Measured.MainMinWidth = Menu->sizeHint().width() + FrameWidth;
    }
    // The whole frame: title bar, menu and tool bar. A main window the
    // window manager has not framed yet has no title bar here: once it has
    // one, the windows are placed again (keepOffBars, placeLayout).
    Measured.MenuBottom = Measured.MainHeight;
    const QMargins Margins = titledFrameMargins();
    Measured.Minimums.Arranger = smallestOuter(m_arranger, Margins);
    Measured.Minimums.Controller = smallestOuter(m_status, Margins);
    // The light table's and title editor's places are corners and inside
    // sizes: their smallest insides (a row of cells, the title rows).
    const auto [CellWidth, CellHeight] =
        slides::TLightTableModel::SizeForCells(1, 1, slides::TDiaPultForm::FrameMetrics());
    Measured.Minimums.LightTable = TMinSize{CellWidth, CellHeight};
    Measured.Minimums.TitleEditor =
        TMinSize{slides::TitleEditorMinWidth, slides::TitleEditorMinHeight};
    Measured.Frame =
        TFrameMargins{Margins.left(), Margins.top(), Margins.right(), Margins.bottom()};
    const QMargins Drawn = toolFrameMargins();
    Measured.Drawn = TFrameMargins{Drawn.left(), Drawn.top(), Drawn.right(), Drawn.bottom()};
    // At the picture area and scale in force, as its own rules size it from
    // the screen's corner: whole where the screen has room for it.
    const engine::TPoint Area = slides::PictureArea(show::Settings);
    const slides::TScreenMetrics Metrics = slides::TVirtualScreen::SystemMetrics();
    // Its inside, with the room both frames take: the one the window
    // manager draws, which must lie on the screen, and the style's, which
    // its own rules keep free beside its corner (they show it smaller
    // where the screen's edge leaves less).
    const engine::TRect Outer = slides::ScreenGeometry(
        0, 0, Area.X, Area.Y, show::Settings.ScreenScale * 0.001, {0, 0}, Metrics);
    Measured.VirtualScreenBoard = Area.X > show::SlidePictureWidth * show::Settings.clampedPicMixScale() ||
                                  Area.Y > show::SlidePictureHeight * show::Settings.clampedPicMixScale();
    Measured.VirtualScreen = TMinSize{
        Outer.Width() - Metrics.F + std::max(Metrics.F, Margins.left() + Margins.right()),
        Outer.Height() - Metrics.C + std::max(Metrics.C, Margins.top() + Margins.bottom())};
    Measured.TrayExtraHeight = isOpen(slides::TrayForm)
                                   ? expectedFrame(*slides::TrayForm).height() -
                                         slides::TrayFormRows * slides::TTrayWindowModel::CellHeight
                                   : TrayStatusHeight + Margins.top() + Margins.bottom();
    return Measured;
}

QMargins TWindowLayouts::titledFrameMargins() const {
    if (mainFramed())
        return toolFrameMargins();
    // Before the window manager framed the main window (as the program
    // starts) its title bar is not known: a window moved by fitting keeps
    // clear of title bars of the usual height. Without a window manager
    // nothing is framed and that room is only left free.
    return QMargins(1, QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight), 1, 1);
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
    // On the work area of the monitor it is to stand on.
    const QRect Area = show::WorkAreaFor(QRect(Left, Top, std::max(Width, 1), std::max(mainHeight(), 1)));
    const QSize Screen = Area.size();
    // Never narrower than its menu bar (as far as the screen allows).
    const int32_t W = clampTo(Width, std::min(layoutScreen().MainMinWidth, Screen.width()), Screen.width());
    const int32_t L = clampTo(Left, Area.left(), int64_t(Area.left()) + Screen.width() - W);
    if (m_main.isMaximized() || m_main.isMinimized())
        m_main.showNormal();
    const int32_t FrameWidth = show::FrameRect(m_main).width() - m_main.width();
    m_main.resize(std::max(W - FrameWidth, 0), m_main.height());
    // The height is the tool bar's, fixed, and it takes more rows of panels
    // at a narrower width: known once the bar has laid them out.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const int32_t T = clampTo(Top, Area.top(), int64_t(Area.top()) + Screen.height() - mainHeight());
    show::MoveFrame(m_main, L, T);
    m_main.show();
}

void TWindowLayouts::ShowVirtualScreen(bool Show, int32_t Left, int32_t Top) {
    m_tools.VirtualScreenMoved({Left, Top});
    if (slides::VirtualScreen) {
        if (Show) {
            const engine::TPoint Area = slides::PictureArea(show::Settings);
            slides::VirtualScreen->SetScreenGeometry(Left, Top, Area.X, Area.Y, show::Settings.ScreenScale * 0.001);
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
            placeBounds(*Window, Rect);
    }
}

} // namespace

void TWindowLayouts::ShowTitleEditor(bool Show, const TRect& Rect) {
    if (slides::TSlideWindows* Windows = m_tools.Windows())
        showOrCloseAtRect(Show, Rect, slides::TitleEditorRect, slides::TrayTitleForm,
                          [Windows] { Windows->ShowOrCloseTitleEditor(); });
}

void TWindowLayouts::ShowLightTable(bool Show, const TRect& Given) {
    // The most whole cells that fit: a size the light table keeps as it is
    // given (its own rule takes the nearest cells, which may be larger than
    // the room), so that it is sized once.
    TRect Rect = Given;
    if (Show) {
        const slides::TFrameMetrics Frame = slides::TDiaPultForm::FrameMetrics();
        const auto [Rows, Columns] = slides::TLightTableModel::CellsWithin(Given.Width(), Given.Height(), Frame);
        const auto [Width, Height] = slides::TLightTableModel::SizeForCells(Rows, Columns, Frame);
        Rect.Right = Rect.Left + Width;
        Rect.Bottom = Rect.Top + Height;
    }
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

void TWindowLayouts::keepMarkerListClear() {
    if (!MarkerListOpen())
        return;
    arranger::TFindMarkerForm& List = *m_arranger->Editing().Editors().MarkerList();
    placeClearOfTitleBars(List);
    // The list places itself by its inside, its title bar above it.
    if (!show::Framed(List))
        show::WhenFramed(List, "keepClear", [this] {
            if (MarkerListOpen())
                placeClearOfTitleBars(*m_arranger->Editing().Editors().MarkerList());
        });
}

int32_t TWindowLayouts::titleBarHeight(const QWidget& Window) const {
    const QWindow* const Handle = Window.windowHandle();
    return show::Framed(Window) && Handle ? Handle->frameMargins().top() : toolFrameMargins().top();
}

void TWindowLayouts::placeClearOfTitleBars(QWidget& Window) {
    if (const std::optional<TRect> Place = clearPlaceOf(Window))
        show::MoveFrame(Window, Place->Left, Place->Top);
}

std::optional<TRect> TWindowLayouts::clearPlaceOf(const QWidget& Window) const {
    std::vector<TTitledFrame> Others;
    QWidget* const Windows[] = {m_status,          m_arranger,          slides::VirtualScreen,
                                slides::TrayForm, slides::DiaPultForm, slides::TrayTitleForm};
    for (QWidget* Other : Windows) {
        if (!isOpen(Other) || Other == &Window)
            continue;
        const int32_t Rulers = Other == m_arranger ? arranger::ArrangerTopHeight : 0;
        Others.push_back({show::toTRect(expectedFrame(*Other)), titleBarHeight(*Other) + Rulers});
    }
    const QRect Frame = expectedFrame(Window);
    // Within the work area of the monitor it stands on, counted from its
    // corner.
    const QRect Area = show::WorkAreaFor(Frame);
    for (TTitledFrame& Other : Others)
        Other.Frame = show::Shifted(Other.Frame, -Area.left(), -Area.top());
    std::optional<TRect> Place = PlaceClearOfTitleBars(
        show::Shifted(show::toTRect(Frame), -Area.left(), -Area.top()), titleBarHeight(Window), Others,
        show::Shifted(barsBand(), -Area.left(), -Area.top()), Area.width(), Area.height());
    if (!Place)
        return std::nullopt;
    Place = show::Shifted(*Place, Area.left(), Area.top());
    if (Place->Left == Frame.left() && Place->Top == Frame.top())
        return std::nullopt;
    return Place;
}

void TWindowLayouts::MarkerListeClick() {
    if (MarkerListOpen())
        ShowMarkerList(false, show::toTRect(m_arranger->Editing().Editors().MarkerList()->geometry()));
    else
        ShowMarkerList();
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
    // The windows of a fixed layout lie beside and below each other, never
    // on top of each other, their frames filling the layout's rectangles
    // (every title bar stays free); a stored layout is the user's own
    // arrangement, frame corners and inside sizes as the windows remember
    // their places.
    const bool Fixed = bool(Remeasure);
    SetPlacement(P.MainLeft, P.MainTop, P.MainWidth);
    if (P.ScreenScale) {
        show::Settings.ScreenScale = *P.ScreenScale;
        m_model.ApplyOptions();
    }
    if (P.LaneRows)
        setLaneRows(*P.LaneRows);
    if (P.MarkerList.Action != TWindowAction::Keep) {
        m_applying = true;
        ShowMarkerList(P.MarkerList.Action == TWindowAction::Show, P.MarkerList.Rect);
        m_applying = false;
    }

    // The controller window first: kept on top, it stays where the layout
    // puts it, and the windows of a fixed layout placed after it go below
    // it where they would lie under it. Each is judged at the frame it is
    // to have before it moves, so that it moves once: a window manager may
    // answer quick moves of a framed window with the older place last. A
    // window that only now opens is judged once shown (its first places
    // are followed up until framed).
    std::vector<TRect> Placed;
    // A fixed layout stands on the work area of the main window's monitor:
    // the windows go down to its bottom edge.
    const QRect Area = mainArea();
    const int32_t ScreenHeight = Area.top() + Area.height();
    const auto clearFrame = [&](const TRect& Frame, const QWidget* Window) {
        if (!Fixed)
            return Frame;
        return FrameClearOf(Frame, Window ? smallestFrameHeight(*Window) : 0, Placed, ScreenHeight);
    };
    const auto clearTop = [&](const TRect& Frame, const QWidget* Window) {
        return clearFrame(Frame, Window).Top;
    };
    // The frame an open window has at a new corner.
    const auto frameAt = [this](const QWidget* Window, int32_t Left, int32_t Top, int32_t Width) {
        const QRect Frame = isOpen(Window) ? expectedFrame(*Window) : QRect();
        return TRect{Left, Top, Left + (Width > 0 ? Width : Frame.width()), Top + Frame.height()};
    };
    const auto standClear = [&](QWidget* Window,
                                const std::function<void(const TRect& Frame)>& MoveTo) {
        if (Fixed && isOpen(Window))
            clearOf(*Window, Placed, MoveTo);
    };
    // It is shown last, as it always was: the window shown last takes the
    // focus, and a slide window holding it would have the virtual screen
    // show its selected slide instead of the show.
    const bool StatusShown = P.Controller.Valid ? P.Controller.Visible : isOpen(m_status);
    if (P.Controller.Valid && m_status) {
        const TWindowPlacement& C = P.Controller;
        placeBounds(*m_status, TRect{C.Left, C.Top, C.Left + C.Width, C.Top + C.Height});
    }
    if (Fixed && m_status && StatusShown)
        Placed.push_back(show::toTRect(expectedFrame(*m_status)));

    TVirtualScreenPlacement Screen = P.VirtualScreen;
    if (Screen.Action == TWindowAction::Show && isOpen(slides::VirtualScreen))
        Screen.Top = clearTop(frameAt(slides::VirtualScreen, Screen.Left, Screen.Top, 0), slides::VirtualScreen);
    if (Screen.Action != TWindowAction::Keep)
        ShowVirtualScreen(Screen.Action == TWindowAction::Show, Screen.Left, Screen.Top);
    standClear(slides::VirtualScreen, [this](const TRect& Frame) {
        ShowVirtualScreen(true, m_tools.VirtualScreenPlace().X, Frame.Top);
    });

    TTrayPlacement Tray = P.Tray;
    if (Tray.Action == TWindowAction::Show && isOpen(slides::TrayForm) && slides::TrayFormRows == Tray.Rows)
        Tray.Top = clearTop(frameAt(slides::TrayForm, Tray.Left, Tray.Top, Tray.Width), slides::TrayForm);
    if (Tray.Action != TWindowAction::Keep)
        ShowTrayWindow(Tray.Action == TWindowAction::Show, Tray.Left, Tray.Rows, Tray.Width,
                       Tray.Top);
    standClear(slides::TrayForm, [this](const TRect& Frame) {
        ShowTrayWindow(true, slides::TrayFormLeft, slides::TrayFormRows, slides::TrayFormWidth,
                       Frame.Top);
    });

    // The light table's and title editor's frames fill their rectangles.
    // Window is the pointer the window keeps of itself: set once it opens.
    // One moved below others is shortened to the room left there.
    const auto placeRectWindow = [&](TRectWindow Planned, auto*& Window,
                                     void (TWindowLayouts::*Show)(bool, const TRect&)) {
        if (Fixed && Planned.Action == TWindowAction::Show)
            Planned.Rect = placeOfFrame(clearFrame(Planned.Rect, Window));
        if (Planned.Action != TWindowAction::Keep)
            (this->*Show)(Planned.Action == TWindowAction::Show, Planned.Rect);
        standClear(Window, [&](const TRect& Frame) { (this->*Show)(true, placeOfFrame(Frame)); });
    };
    placeRectWindow(P.LightTable, slides::DiaPultForm, &TWindowLayouts::ShowLightTable);

    TLayoutInput In{Area.width(), Area.height(), mainHeight(), 0, 0};
    const QMargins Margins = toolFrameMargins();
    In.TitleEditorWidth = slides::TitleEditorMinWidth + Margins.left() + Margins.right();
    if (Remeasure) {
        In.TrayHeight = isOpen(slides::TrayForm) ? show::FrameRect(*slides::TrayForm).height() : 0;
        P = Remeasure(In);
    }
    if (m_arranger) {
        TArrangerPlacement A = P.Arranger;
        A.Top = clearTop(TRect{A.Left, A.Top, A.Left + A.Width, ScreenHeight}, m_arranger);
        m_arranger->PlaceWindow(A.Left, A.Top, A.Width, A.Lanes);
        standClear(m_arranger, [this, A](const TRect& Frame) {
            m_arranger->PlaceWindow(A.Left, Frame.Top, A.Width, A.Lanes);
        });
    }
    if (Remeasure && m_arranger) {
        // The title editor beside it reaches down to the arranger's bottom
        // edge, from the top the arranger had before it went below others.
        In.ArrangerHeight = expectedFrame(*m_arranger).bottom() + 1 - P.Arranger.Top;
        P = Remeasure(In);
    }
    placeRectWindow(P.TitleEditor, slides::TrayTitleForm, &TWindowLayouts::ShowTitleEditor);

    if (P.CutterWindowRect)
        arranger::CutterRect = show::toQRect(*P.CutterWindowRect);
    if (P.Controller.Valid && m_status)
        m_status->setVisible(P.Controller.Visible);
}

bool TWindowLayouts::applyStored(const TStoredLayout& Layout, std::function<void()> Settled) {
    // The main window first, at its width: its tool bar takes more rows of
    // panels where it is narrower, and its bars' height is what the others
    // keep clear of.
    SetPlacement(Layout.MainLeft, Layout.MainTop, Layout.MainWidth);
    // One this screen cannot fit leaves the windows as they are.
    const std::optional<TLayoutPlan> Plan = PlanOfStoredLayout(Layout, layoutScreen());
    if (!Plan)
        return false;
    apply(*Plan, {});
    keepOffBars();
    // Framed later (as the program starts), the main window's bars move
    // down by its title bar, the windows' frames take the window manager's
    // sizes, and a window the window manager answers late may stand where
    // it was before: the layout is fitted to the frames as they stand and
    // placed again then. The lane rows stand as set: setting them again
    // would mark the project changed.
    holdUntilFramed(
        [this, Layout] {
            if (placedFirstStartIfCrowded())
                return;
            std::optional<TLayoutPlan> Again = PlanOfStoredLayout(Layout, layoutScreen());
            if (!Again)
                return;
            Again->LaneRows.reset();
            apply(*Again, {});
            keepOffBars();
        },
        std::move(Settled));
    return true;
}

std::vector<TFrameReport> TWindowLayouts::frameReports() const {
    const QWidget* const Windows[] = {&m_main,
                                      m_status,
                                      m_arranger,
                                      m_arranger ? m_arranger->Editing().Editors().MarkerList()
                                                 : nullptr,
                                      slides::VirtualScreen,
                                      slides::TrayForm,
                                      slides::DiaPultForm,
                                      slides::TrayTitleForm};
    std::vector<TFrameReport> Reports;
    for (const QWidget* Window : Windows)
        Reports.push_back(isOpen(Window) ? TFrameReport{true, show::Framed(*Window),
                                                        show::toTRect(show::FrameRect(*Window))}
                                         : TFrameReport{});
    return Reports;
}

void TWindowLayouts::holdUntilFramed(std::function<void()> PlaceAgain,
                                     std::function<void()> Settled) {
    m_settleTimer->stop();
    m_placeAgain = {};
    m_settled = {};
    std::vector<TFrameReport> Frames = frameReports();
    if (AllFramed(Frames))
        return;
    m_placeAgain = std::move(PlaceAgain);
    m_settled = std::move(Settled);
    m_settleClock.start();
    m_settle.Start(0, std::move(Frames));
    m_settleTimer->start();
}

void TWindowLayouts::lookAtFrames() {
    const TSettleStep Step = m_settle.Look(m_settleClock.elapsed(), frameReports());
    if (Step == TSettleStep::PlaceAgain) {
        // Kept across the call: a placing may start a hold of its own.
        const std::function<void()> Place = m_placeAgain;
        guarded(Place);
        m_settle.Placed(m_settleClock.elapsed(), frameReports());
    }
    if (m_settle.Holding())
        return;
    m_settleTimer->stop();
    m_placeAgain = {};
    const std::function<void()> Settled = std::exchange(m_settled, {});
    if (Settled && Step != TSettleStep::Dropped)
        guarded(Settled);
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
        const QRect Frame = expectedFrame(*m_arranger);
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
                                slides::TrayForm};
    for (QWidget* Window : Windows)
        if (isOpen(Window))
            holdOffBars(*Window, Band);
    // The virtual screen takes its place from its own rules, which keep it
    // off the bars, smaller where it is too tall for the room below them.
    if (isOpen(slides::VirtualScreen)) {
        const engine::TPoint Place = m_tools.VirtualScreenPlace();
        ShowVirtualScreen(true, Place.X, Place.Y);
    }
}

void TWindowLayouts::holdOffBars(QWidget& Window, const TRect& Band) {
    // A window placed before it was framed is judged by the place it is
    // moved to once framed, with the frame it is to get, not where it
    // stands until then: a place stored as a corner and an inside size
    // lies on the screen only once its frame is known.
    const QRect Frame = expectedFrame(Window);
    // Counted from the corner of the work area it stands on.
    const QRect Area = show::WorkAreaFor(Frame);
    const QSize Screen = Area.size();
    TRect Place = HoldRectToScreen(show::Shifted(show::toTRect(Frame), -Area.left(), -Area.top()),
                                   Screen.width(), Screen.height());
    // Moved only: a window too tall for the room below the bars keeps its
    // place rather than a size its own rules did not give it.
    if (FitPlace(Place, {}, show::Shifted(Band, -Area.left(), -Area.top()), Screen.width(), Screen.height()) &&
        Place.Width() == Frame.width() && Place.Height() == Frame.height()) {
        Place = show::Shifted(Place, Area.left(), Area.top());
        if (Place.Left != Frame.left() || Place.Top != Frame.top())
            show::MoveFrame(Window, Place.Left, Place.Top);
    }
}

QMargins TWindowLayouts::toolFrameMargins() const {
    // The window manager decorates every window alike.
    return mainFramed() ? m_main.windowHandle()->frameMargins() : QMargins();
}

TRect TWindowLayouts::placeOfFrame(const TRect& Frame) const {
    const QMargins M = toolFrameMargins();
    return TRect{Frame.Left, Frame.Top, Frame.Right - M.left() - M.right(), Frame.Bottom - M.top() - M.bottom()};
}

QRect TWindowLayouts::expectedFrame(const QWidget& Window) const {
    const QRect Frame = show::PlannedFrameRect(Window);
    if (show::Framed(Window))
        return Frame;
    // Not framed yet: the window manager will decorate it as the others.
    return QRect(Frame.topLeft(), Frame.size().grownBy(toolFrameMargins()));
}

int32_t TWindowLayouts::smallestFrameHeight(const QWidget& Window) const {
    return Window.minimumHeight() + expectedFrame(Window).height() - Window.height();
}

void TWindowLayouts::clearOf(QWidget& Window, std::vector<TRect>& Placed,
                             const std::function<void(const TRect& Frame)>& MoveTo) {
    const TRect Frame = show::toTRect(expectedFrame(Window));
    const QRect Area = show::WorkAreaFor(expectedFrame(Window));
    const TRect Clear =
        FrameClearOf(Frame, smallestFrameHeight(Window), Placed, Area.top() + Area.height());
    if (Clear != Frame && MoveTo)
        MoveTo(Clear);
    Placed.push_back(show::toTRect(expectedFrame(Window)));
}

void TWindowLayouts::ApplyLayout(TLayout Layout) {
    m_asStored.reset();
    m_model.SetProjectModified();
    placeLayout(Layout);
}

void TWindowLayouts::placeLayout(TLayout Layout) {
    placeLayoutOnce(Layout);
    // A main window framed later grows by its title bar, and a window the
    // window manager frames later than the main window may be framed at
    // the place and size it was shown with, whatever it was given since:
    // the layout is placed again until every frame is final.
    holdUntilFramed([this, Layout] { placeLayoutOnce(Layout); });
}

void TWindowLayouts::placeLayoutOnce(TLayout Layout, bool KeepOptions) {
    // On the work area of the monitor the main window stands on.
    const QRect Area = mainArea();
    const QSize Screen = Area.size();
    const auto Plan = [Layout, Area](const TLayoutInput& In) {
        TLayoutPlan P = ComputeLayout(Layout, In);
        ShiftPlan(P, Area.left(), Area.top());
        return P;
    };
    // The virtual screen is shown at the layout's scale, which the project
    // need not take as its own.
    const int32_t KeptScale = show::Settings.ScreenScale;
    // Again at once when the main window's frame came while the windows
    // were placed: the others go below its real height.
    for (int Round = 0; Round < 2; ++Round) {
        // The main window first: the others go below its height.
        SetPlacement(Area.left(), Area.top(), Screen.width());
        const int32_t Height = mainHeight();
        apply(Plan(TLayoutInput{Screen.width(), Screen.height(), Height, 0, 0}), Plan);
        if (!mainFramed() || mainHeight() == Height)
            break;
    }
    if (KeepOptions)
        show::Settings.ScreenScale = KeptScale;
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
    m_asStored.reset();
    // The standard layout is read fitted below the main window's bars: as
    // the program starts, the main window takes its width first (its tool
    // bar takes more rows of panels at the width it was made with).
    if (!m_main.isVisible()) {
        // Not shown yet, it stands nowhere: it opens on the primary monitor,
        // as a new window does, not on a projector left of or above it.
        const show::TDesktopAreas Areas = show::DesktopAreas();
        const QRect Area = Areas.empty() ? mainArea() : show::toQRect(Areas.front());
        SetPlacement(Area.left(), Area.top(), Area.width());
    }
    guarded([this] {
        bool FirstStart = false;
        const TStoredLayout Layout = mainwin::LoadLayoutFromRegistry(layoutScreen(), [this, &FirstStart] {
            // A first start: layout V becomes the standard.
            FirstStart = true;
            ApplyLayout(TLayout::V);
            ResetLaneButtons();
            return CurrentLayout();
        });
        if (!FirstStart) {
            applyStored(Layout);
            return;
        }
        // A first start leaves the windows where layout V put them: the
        // layout stored a moment ago may hold a place a window took on its
        // way (a window manager's answer to an older move). Framed later,
        // the main window grows by its title bar: layout V as it stands
        // once every frame is final is the standard.
        holdUntilFramed([this] { placeLayoutOnce(TLayout::V); },
                        [this] { SaveLayoutToRegistry(); });
    });
}

void TWindowLayouts::LoadLayoutFromCfg(const std::filesystem::path& ProjectName) {
    std::optional<TStoredLayout> Stored;
    guarded([&] { Stored = LoadLayoutFromCfgAsStored(ProjectName, layoutScreen()); });
    m_asStored.reset();
    const auto Placed = [this] {
        if (m_asStored)
            m_asPlaced = CurrentLayout();
    };
    if (Stored && applyStored(*Stored, Placed)) {
        m_asStored = Stored;
        // Framed already (a project opened later), the frames are known:
        // else each placing again while they come judges it anew.
        if (!m_settleTimer->isActive())
            placedFirstStartIfCrowded();
        Placed();
    } else {
        LoadLayoutFromRegistry();
    }
}

bool TWindowLayouts::placedFirstStartIfCrowded() {
    // A project's layout this screen has no room for (a larger screen's,
    // two monitors' on one) gets the first start's arrangement here; saved
    // unchanged, the project keeps its own for the screen it was made on,
    // and its picture scale stays its option.
    bool Crowded = false;
    if (!m_asStored || !PlanOfStoredLayout(*m_asStored, layoutScreen(), &Crowded) || !Crowded)
        return false;
    placeLayoutOnce(TLayout::V, true);
    return true;
}

void TWindowLayouts::SaveLayoutToCfg(const std::filesystem::path& ProjectName) {
    const TStoredLayout Now = CurrentLayout();
    mainwin::SaveLayoutToCfg(ProjectName, m_asStored ? KeptAsStored(Now, m_asPlaced, *m_asStored) : Now);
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
