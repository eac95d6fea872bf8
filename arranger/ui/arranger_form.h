#pragma once
// TArrangerForm: the arranger window, the time line of the show. It owns the
// arranger model (arranger/arranger_model.h) and the controls whose models
// the arranger keeps in step: the 28 lanes with their headers, the scroll
// bar, marker strip, time ruler and locator strip above them, the lane
// buttons and the vertical scroll bar beside them, the drag sources, the
// waste bin, the five popup menus and the status bar. The window only
// places and shows what the model decides.
//
// Its height always holds whole 50-pixel lanes (a size increment of 50 and
// a snap after every resize, once the user lets go of a dragged edge), at
// least two of them and at least 459 pixels wide; it has no close button
// and the user cannot close it (Alt+F4 brings the main window up instead);
// every key it does not take goes to the main window's play keys before
// the focused control sees it. A timer frees the show snapshots the players
// let go of, about once a second.
//
// The screen's size comes from the window's screen unless a test sets it;
// the frame's caption and edges are measured (0 on the offscreen platform).
// Main thread only.

#include "arranger/arranger_model.h"
#include "arranger/ui/arranger_form_editing.h"
#include "arranger/ui/arranger_menus.h"

#include <QWidget>

#include <array>
#include <memory>
#include <optional>

class QLabel;
class QTimer;
class QToolButton;

namespace show {
class TSnapAfterDrag;
}

namespace arranger {

class TAudioPanel;
class TAudioStatusPanel;
class TAuxPanel;
class TBasePanel;
class TButtonPanel;
class TDiaPanel;
class TLanePanel;
class TLaneStatusPanel;
class TLocatorPanel;
class TScrollPanel;
class TStatusPanel;
class TTimePanel;

class TArrangerForm : public QWidget, private TArrangerView {
public:
    /// Made hidden, at the bounds of a new arranger window. Snapshots go to
    /// Store (the program's unless a test gives its own). Parent is the
    /// main window that owns it, which a window manager raises it with.
    TArrangerForm(TArrangerMainWindow& MainWindow, TArrangerController& Controller,
                  QWidget* Parent = nullptr,
                  show::TShowSnapshotStore& Store = show::ShowSnapshots);
    ~TArrangerForm() override;

    TArrangerModel& Model() { return *m_model; }
    /// Editing with the mouse: the popups' commands, drag and drop, the
    /// editors.
    TArrangerFormEditing& Editing() { return *m_editing; }
    /// The file becomes a new sample that the user drops on an audio lane
    /// (the recorder's way in; a wave of the other project rate is
    /// converted first when the user agrees).
    void InsertWaveFile(const std::string& FileName);

    // The controls, by the names they carry.
    TScrollPanel& HorScrollPanel() const { return *m_horScroll; }
    TScrollPanel& VertScrollPanel() const { return *m_vertScroll; }
    TLocatorPanel& LocatorPanel1() const { return *m_locator1; }
    TTimePanel& TimePanel() const { return *m_timePanel; }
    TLocatorPanel& LocatorPanel2() const { return *m_locator2; }
    TLocatorPanel& ArrangerDummy() const { return *m_dummy; }
    TButtonPanel& ButtonPanel() const { return *m_buttons; }
    /// Lane 0..27 and its header.
    TLanePanel& Lane(int32_t Index) const { return *m_lanes[std::size_t(Index)]; }
    TStatusPanel& LaneHeader(int32_t Index) const { return *m_headers[std::size_t(Index)]; }
    QWidget& ArrangerPanel() const { return *m_arrangerPanel; }
    QWidget& TrackStatusClientPanel() const { return *m_statusClient; }
    QLabel& StatusPanel(int32_t Panel) const { return *m_statusPanels[std::size_t(Panel)]; }
    const TArrangerMenus& Menus() const { return m_menus; }
    /// The window of a strip or lane model, null for other models.
    QWidget* WidgetOf(const TBasePanelModel& Panel) const;

    /// The screen the window sizes itself against (tests set one; else the
    /// window's screen).
    void SetScreenSize(const QSize& Size);
    /// The metrics the geometry rules get now.
    TWindowMetrics Metrics() const;
    /// The metrics for the window standing at Near: the work area of the
    /// monitor there is its screen.
    TWindowMetrics Metrics(const QRect& Near) const;
    int32_t LanesForHeight(int32_t WindowHeight) const;
    int32_t HeightForLanes(int32_t Lanes) const;
    /// The layouts' placing (see arranger::PlaceWindow): normal state,
    /// those bounds, shown.
    void PlaceWindow(int32_t Left, int32_t Top, int32_t Width, int32_t LaneCount);

    /// Eight peak values from the mixer: each visible audio header shows its own.
    void ShowTrackPeaks(const std::array<int32_t, AudioLaneCount>& Peaks);
    void ResetTrackPeakMeters();

    /// The program is ending: the window may close.
    void AllowClose() { m_closeAllowed = true; }
    /// The main window's 100 ms timer frees the players' old snapshots from
    /// now on: the window's own collecting stops.
    void HandOverSnapshotCollection();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;
    void moveEvent(QMoveEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void leaveEvent(QEvent* Event) override;
    void changeEvent(QEvent* Event) override;

private:
    // TArrangerView
    void StatusTextChanged(int32_t Panel) override;
    void LanesArranged() override;
    void MovePointer(TBasePanelModel& Panel, int32_t X) override;
    void RepaintMarks() override;

    void buildControls();
    QWidget* buildLeftColumn();
    QWidget* buildCentre();
    QWidget* buildRightColumn();
    QWidget* buildStatusBar();
    void attachPopups();
    void applySizeLimits();
    /// The client height of a window that shows N lanes.
    int32_t clientHeightForLanes(int32_t Lanes) const;
    /// The height snapped to whole lanes, the edge opposite Edge staying.
    void snapHeight(TSizingEdge Edge);
    /// Snaps once the window system's moves and resizes have stopped coming
    /// and the user has let go of the edge.
    void settle();
    /// A key on its way to a control of this window: the model sees it
    /// first (once, not again as it travels up to the parents).
    bool previewKey(QObject* Watched, QEvent* Event);

    class TKeyPreview;

    TArrangerMainWindow& m_main;
    std::optional<QSize> m_screenSize;
    bool m_closeAllowed = false;
    bool m_snapping = false;
    /// The client geometry the last snap or move of our own left.
    QRect m_settled;

    QWidget* m_arrangerPanel = nullptr;
    QWidget* m_statusClient = nullptr;
    QWidget* m_statusDummy = nullptr;
    TScrollPanel* m_horScroll = nullptr;
    TScrollPanel* m_vertScroll = nullptr;
    TLocatorPanel* m_locator1 = nullptr;
    TTimePanel* m_timePanel = nullptr;
    TLocatorPanel* m_locator2 = nullptr;
    TLocatorPanel* m_dummy = nullptr;
    TButtonPanel* m_buttons = nullptr;
    QWidget* m_statusBar = nullptr;
    QWidget* m_statusStrip = nullptr;
    std::array<QLabel*, StatusPanelCount> m_statusPanels{};
    std::array<TLanePanel*, LaneCount> m_lanes{};
    std::array<TStatusPanel*, LaneCount> m_headers{};
    std::array<TAudioStatusPanel*, AudioLaneCount> m_audioHeaders{};
    TArrangerMenus m_menus;
    QTimer* m_collectTimer = nullptr;
    show::TSnapAfterDrag* m_snapAfterDrag = nullptr;
    TKeyPreview* m_keyPreview = nullptr;
    const QEvent* m_lastKey = nullptr;
    quint64 m_lastKeyTime = 0;
    int m_lastKeyCode = 0;

    TArrangerParts m_parts;
    std::unique_ptr<TArrangerModel> m_model;
    std::unique_ptr<TArrangerFormEditing> m_editing;
};

} // namespace arranger
