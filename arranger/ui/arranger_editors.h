#pragma once
// TArrangerEditors: the arranger's editors as the arranger window opens
// them from double clicks, popups and buttons: the slide cue editor and the
// aux editor for an element of a lane, the audio track dialog for a lane,
// the marker editor and the marker list, the curve window, the standard
// project dialog and the automatic tray assignment. Each dialog is shown
// modal through the editor dialog service (no nested event loop), and OK
// has the arranger's effects: the slide's views told, the lists rebuilt and
// published, the project marked modified.
//
// It is also the editors' host (arranger/editor_host.h) over the arranger
// model and the main window. Main thread only.

#include "arranger/arranger_model.h"
#include "arranger/editor_host.h"
#include "arranger/standard_project_model.h"

#include <QPointer>

#include <functional>

class QPoint;
class QWidget;

namespace arranger {

class TFindMarkerForm;

class TArrangerEditors : public TEditorHost {
public:
    /// Dialogs open over Owner (the arranger window).
    TArrangerEditors(TArrangerModel& Model, TArrangerMainWindow& MainWindow, QWidget& Owner);
    ~TArrangerEditors() override;
    TArrangerEditors(const TArrangerEditors&) = delete;
    TArrangerEditors& operator=(const TArrangerEditors&) = delete;

    // --- Entry points --------------------------------------------------------

    /// The slide cue editor for cue Index of lane Lane (arranger lane
    /// index 8..23). OK: the views of the cue's slide place are told, the
    /// cue lists rebuilt and the project marked modified.
    void ShowEventEditor(int32_t Lane, int32_t Index);
    /// The aux editor for cue Index of lane Lane (24..27). OK: both lists
    /// are rebuilt and the project marked modified.
    void ShowAuxEditor(int32_t Lane, int32_t Index);
    /// The audio track dialog for lane Lane (0..7). OK: the lane and its
    /// header take the values; the project is marked modified.
    void ShowTrackDialog(int32_t Lane);
    /// The marker editor for the marker at EditedIndex (-1: a new marker
    /// at PopupTime). OK replaces it (a region by one marker).
    void ShowMarkerEditor(int32_t EditedIndex, int32_t PopupTime);
    /// Brings the marker list window up, making and showing it when it is
    /// not open; a new list opens MarkerListPopup on a right click, however
    /// it was asked for (the Marker menu, the Window menu, a layout).
    void FindMarker();
    /// Runs once a new marker list has been made and shown (the main window
    /// keeps it clear of the other windows' title bars).
    std::function<void()> MarkerListOpened;
    /// The arranger's marker popup for the list's marker Index at Global.
    std::function<void(int32_t Index, const QPoint& Global)> MarkerListPopup;
    /// The open marker list window, null when none.
    TFindMarkerForm* MarkerList() const;
    /// The markers changed: an open marker list shows Index and comes up.
    void MarkersChanged(int32_t Index);
    /// The curve window (the main window's curve button; the cue editor's).
    void ShowCurveWindow();
    /// The standard project dialog; Build gets the results on OK.
    void ShowStandardProject(std::function<void(const TStProModel&)> Build);
    /// Places the light-table slides that cues use into free tray slots
    /// (busy cursor shown); the number of slides left without a slot.
    int32_t AssignSlidesToTrays();

    // --- TEditorHost ----------------------------------------------------------

    TAudioPanelModel* AudioLane(int32_t N) override;
    TAudioStatusModel* AudioHeader(int32_t N) override;
    TDiaPanelModel* SlideLane(int32_t N) override;
    TAuxPanelModel* AuxLane(int32_t N) override;
    engine::TMMMarkerList& Markers() override { return m_model.ShowMarkers; }
    void SetLocator(int32_t Ms) override { m_model.SetLocator(Ms); }
    void ScrollToShow(int32_t Ms) override;
    int32_t VisibleFrom() const override;
    int32_t VisibleTo() const override;
    int32_t RangeEnd() const override;
    void BuildAllCueLists() override { m_model.BuildAllCueLists(); }
    void BuildAuxList() override { m_model.BuildAuxList(); }
    void PublishCurves() override { m_model.PublishShow(); }
    void RepaintSlideLanes() override { m_model.RepaintSlideLanes(); }
    void EditMarker(int32_t Index) override { ShowMarkerEditor(Index, m_model.Locator()); }
    void SetProjectModified() override { m_main.SetProjectModified(); }
    bool Playing() const override { return m_main.Playing(); }
    bool CanStartPlayback() const override { return m_main.StartEnabled(); }
    void StopPlayback() override { m_main.BtnStopClick(); }
    void StartPlayback() override { m_main.StartPlayback(); }
    void SetMixerEndTime(int32_t Ms) override { m_main.SetMixerEndTime(Ms); }
    void HandlePlayKeys(uint16_t& Key) override { m_main.HandlePlayKeys(Key); }

private:
    /// The slide's picture changed: its thumbnail goes, its cues and views
    /// show it again.
    void pictureChanged(const show::TDiaRef& Dia);

    TArrangerModel& m_model;
    TArrangerMainWindow& m_main;
    QWidget& m_owner;
    QPointer<TFindMarkerForm> m_markerList;
};

} // namespace arranger
