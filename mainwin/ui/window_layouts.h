#pragma once
// The window layouts carried out on the real windows: the show-or-close
// operations every placement goes through (virtual screen, title editor,
// light table, marker list, tray window) and the main window's own
// placing, the five fixed layouts of the Layout menu, the standard layout
// in the registry ("Sichern als Standard", "Standard Layout") and the
// layout a project keeps in its settings file. The plans come from
// mainwin/window_layout.h and mainwin/layout_store.h, which fit every
// place to the screen; this unit measures the windows, asks for the plan,
// places them and moves them down where they would cover each other's
// title bars (mainwin/window_places.h).
//
// The remembered places live where the windows keep them while open and
// closed: the marker list's and the cutter's rectangles in the arranger
// (FindMarkerRect, CutterRect), the title editor's and light table's
// rectangles and the tray window's place in the slide windows
// (TitleEditorRect, LightTableRect, TrayForm...), the virtual screen's
// place with the slide tools. The slide windows open and close through
// TSlideTools. Main thread only.

#include "mainwin/layout_settle.h"
#include "mainwin/layout_store.h"
#include "mainwin/window_layout.h"

#include <QElapsedTimer>
#include <QMargins>
#include <QRect>
#include <QSize>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QObject;
class QTimer;
class QWidget;

namespace arranger {
class TArrangerForm;
}
namespace platform {
class IniFile;
}

namespace mainwin {

class TMainModel;
class TSlideTools;

class TWindowLayouts {
public:
    /// MainWindow is the tool bar window SetPlacement places; ShowError
    /// tells the user of a layout that could not be read or written.
    TWindowLayouts(TMainModel& Model, QWidget& MainWindow, TSlideTools& Tools,
                   std::function<void(const std::string&)> ShowError);
    ~TWindowLayouts();
    TWindowLayouts(const TWindowLayouts&) = delete;
    TWindowLayouts& operator=(const TWindowLayouts&) = delete;

    /// The arranger and the controller's status window, once they exist.
    void Attach(arranger::TArrangerForm& Arranger, QWidget& StatusWindow);
    /// The Layout menu's items (Layout1..Layout5, SaveLayout, UserLayout)
    /// and the Window menu's marker list item (MarkerListe, ticked while
    /// the list is open), found by their names.
    void ConnectMenus(const std::function<QAction&(const char* Name)>& Item, QMenu& WindowMenu);

    // --- Show or close ------------------------------------------------------------

    /// The place is remembered in every case; showing needs a display of
    /// 15 bits or more. An open screen takes the picture area and scale
    /// of the options at that place.
    void ShowVirtualScreen(bool Show, int32_t Left, int32_t Top);
    /// With Show the rectangle is remembered; an open window takes it.
    void ShowTitleEditor(bool Show, const TRect& Rect);
    void ShowLightTable(bool Show, const TRect& Rect);
    /// The rectangle is remembered in every case; an open list takes it
    /// and comes up.
    void ShowMarkerList(bool Show, const TRect& Rect);
    /// The marker list shown (and brought up) at its remembered place: the
    /// marker commands' way to it.
    void ShowMarkerList();
    /// With Show the place, width and rows are remembered; an open window
    /// takes them.
    void ShowTrayWindow(bool Show, int32_t Left, int32_t Rows, int32_t Width, int32_t Top);
    /// The main window across the screen: width within the screen, left
    /// and top so it stays on it, normal state, shown.
    void SetPlacement(int32_t Left, int32_t Top, int32_t Width);

    /// The Window menu's marker list item: shown at its remembered place
    /// when closed, closed when open; the project is modified.
    void MarkerListeClick();
    bool MarkerListOpen() const;

    // --- Layouts ------------------------------------------------------------------

    void Layout1Click() { ApplyLayout(TLayout::I); }
    void Layout2Click() { ApplyLayout(TLayout::II); }
    void Layout3Click() { ApplyLayout(TLayout::III); }
    void Layout4Click() { ApplyLayout(TLayout::IV); }
    void Layout5Click() { ApplyLayout(TLayout::V); }
    /// "Sichern als Standard": the windows become the standard layout.
    void SaveLayoutClick();
    /// "Standard Layout": the standard layout is applied; the project is
    /// modified.
    void UserLayoutClick();
    /// A fixed layout for this screen; the project is modified. Layouts
    /// III to V set the picture scale 1020 and apply the options.
    void ApplyLayout(TLayout Layout);
    /// The lane buttons in lane order, all down but lanes 3 to 7.
    void ResetLaneButtons();

    void SaveLayoutToRegistry();
    /// The standard layout; on a first start (no standard layout yet)
    /// layout V with the lane buttons reset is applied and stored first.
    void LoadLayoutFromRegistry();
    /// The project's layout from its settings file, the standard layout
    /// when the file holds none or one whose places cannot be held
    /// (mainwin/window_places.h: the windows measure their smallest sizes
    /// and the main window its menu bar for it).
    void LoadLayoutFromCfg(const std::filesystem::path& ProjectName);
    /// Throws when the settings file cannot be written.
    void SaveLayoutToCfg(const std::filesystem::path& ProjectName);
    /// The tray window's rows (when it is open) in the settings file.
    void SaveToolWindowSettings(platform::IniFile& Settings);
    void LoadToolWindowSettings(platform::IniFile& Settings);

    /// The windows as a layout stores them.
    TStoredLayout CurrentLayout() const;

private:
    /// Carries a plan out: the main window, the controller window, the
    /// virtual screen, the tray window, the light table, the arranger and
    /// the title editor. A fixed layout gives Remeasure, which gives the plan
    /// again for the heights the tray window and the arranger took (before
    /// the arranger and before the title editor are placed); its windows are
    /// moved down where they would lie on those placed before them.
    void apply(TLayoutPlan Plan, const std::function<TLayoutPlan(const TLayoutInput&)>& Remeasure);
    /// A stored layout fitted to the screen and placed; none when its
    /// places cannot be fitted (the windows stay as they are). Settled runs
    /// once their frames are final, where the window manager had yet to
    /// frame them.
    bool applyStored(const TStoredLayout& Layout, std::function<void()> Settled = {});
    /// Moves the open windows off the main window's menu and tool bar as
    /// they stand (the stored layouts' rule for windows their own sizes
    /// made larger, and for a main window the window manager framed after
    /// the layout).
    void keepOffBars();
    /// The band of the screen the main window's frame (menu and tool bar)
    /// takes, as no other window may cover it.
    TRect barsBand() const;
    /// Moves the window onto the screen, and below the band when it stands
    /// in it.
    void holdOffBars(QWidget& Window, const TRect& Band);
    /// A marker list just opened (by the Marker menu, the Window menu or
    /// the arranger's marker popup, at its remembered place, which layout V
    /// sets to (100, 100)) moves clear of the main window's bars and of
    /// every other open window's title bar: kept on top, it would hide
    /// them. One not framed yet is judged again by the frame it gets.
    void keepMarkerListClear();
    /// Moves the window to the nearest place where it covers neither the
    /// bars nor another open window's title bar (PlaceClearOfTitleBars).
    void placeClearOfTitleBars(QWidget& Window);
    /// Where placeClearOfTitleBars moves the window; none where it stays.
    std::optional<TRect> clearPlaceOf(const QWidget& Window) const;
    /// The height of the window's title bar, as the window manager framed
    /// it or is to frame it.
    int32_t titleBarHeight(const QWidget& Window) const;
    /// The frame margins the window manager gives the windows (those of
    /// the main window; none while it has not framed it).
    QMargins toolFrameMargins() const;
    /// The frame margins a window is to get: the main window's once framed,
    /// else a title bar of the usual height.
    QMargins titledFrameMargins() const;
    /// The place (frame corner and inside size, as the windows remember
    /// their places) of a window whose frame is to fill Frame.
    TRect placeOfFrame(const TRect& Frame) const;
    /// The window's frame where it is to stand; one the window manager has
    /// not framed yet is taken with the margins it will get.
    QRect expectedFrame(const QWidget& Window) const;
    /// The outer height of the window at its smallest inside height.
    int32_t smallestFrameHeight(const QWidget& Window) const;
    /// An open window of a fixed layout placed after those of Placed (their
    /// frames): moved by MoveTo (the frame it is to have) below those it
    /// would lie on and shortened to the room left there, then its frame
    /// added to Placed.
    void clearOf(QWidget& Window, std::vector<TRect>& Placed,
                 const std::function<void(const TRect& Frame)>& MoveTo);
    /// A fixed layout placed, without modifying the project, and held
    /// until the frames are final.
    void placeLayout(TLayout Layout);
    /// Layout V placed once, the project's options kept, when the project's
    /// layout (m_asStored) leaves this screen crowded (FitStoredPlaces'
    /// Crowded, with the frames as they stand); false otherwise.
    bool placedFirstStartIfCrowded();
    /// A fixed layout placed once with the frames as they stand; with
    /// KeepOptions the picture scale it shows the virtual screen at is not
    /// taken as the option (a save keeps the project's).
    void placeLayoutOnce(TLayout Layout, bool KeepOptions = false);
    /// Holds the layout just placed until the window manager has framed
    /// every open window and the frames stay put (mainwin/layout_settle.h):
    /// PlaceAgain places it again whenever they changed, Settled runs once
    /// they are final or the hold ran out (not when a window opened or
    /// closed meanwhile ended it). Nothing is held, and Settled
    /// does not run, when every open window is framed already; a newer hold
    /// drops an older one.
    void holdUntilFramed(std::function<void()> PlaceAgain, std::function<void()> Settled = {});
    /// The layout's windows as the window manager shows them now.
    std::vector<TFrameReport> frameReports() const;
    /// A held layout's look at its windows.
    void lookAtFrames();
    /// Whether the window manager has framed the main window.
    bool mainFramed() const;
    void setLaneRows(const TLaneRows& Rows);
    int32_t mainHeight() const;
    TLayoutScreen layoutScreen() const;
    /// The work area of the monitor the main window stands on.
    QRect mainArea() const;
    /// Runs a layout step; an error it raises is shown.
    void guarded(const std::function<void()>& Step);

    TMainModel& m_model;
    QWidget& m_main;
    TSlideTools& m_tools;
    std::function<void(const std::string&)> m_showError;
    arranger::TArrangerForm* m_arranger = nullptr;
    QWidget* m_status = nullptr;
    /// The project's layout as its settings file held it, while the
    /// windows stand at that layout fitted to this screen (none after a
    /// fixed or the standard layout), and the windows as they stood once
    /// placed: a save keeps the stored places of the windows the user has
    /// not touched since (KeptAsStored).
    std::optional<TStoredLayout> m_asStored;
    TStoredLayout m_asPlaced;
    /// A layout is being carried out: the windows it opens stand where it
    /// puts them.
    bool m_applying = false;
    TLayoutSettle m_settle;
    QElapsedTimer m_settleClock;
    std::unique_ptr<QTimer> m_settleTimer;
    std::function<void()> m_placeAgain;
    std::function<void()> m_settled;
};

} // namespace mainwin
