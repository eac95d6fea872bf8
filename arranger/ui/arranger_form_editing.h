#pragma once
// TArrangerFormEditing: the arranger window's side of editing with the
// mouse (arranger/arranger_editing.h). It answers the editing's questions
// through the editor dialog service, opens the editors and the cutter,
// fills the five popup menus when they open and runs their items, makes
// the lanes and the waste bin drop targets of the drag manager and the
// three drag sources, the lane buttons and the slide grids its sources,
// starts the drags that begin with no button held, and shows the rubber
// band inverted on one transparent overlay over the lanes.
//
// A slide grid of the tray or light-table window is a drag source whose
// widget (or a parent) carries the property SlideGridProperty set to true;
// it sets GridDragTray and GridDragSlot before its drag begins.
// Main thread only.

#include "arranger/arranger_editing.h"
#include "arranger/ui/arranger_editors.h"

#include <QObject>

#include <memory>

class QMenu;
class QWidget;

namespace arranger {

class TArrangerForm;
class TBasePanel;

/// The property that marks a slide grid as a drag source of slides.
inline constexpr const char* SlideGridProperty = "SlideGrid";

class TArrangerFormEditing : public QObject, private TArrangerEditHost {
public:
    TArrangerFormEditing(TArrangerForm& Form, TArrangerModel& Model,
                         TArrangerMainWindow& MainWindow);
    ~TArrangerFormEditing() override;

    TArrangerEditing& Editing() { return *m_editing; }
    TArrangerEditors& Editors() { return *m_editors; }

    /// Fills a popup menu as it opens (its "Tag" property names the lane or
    /// header); the window calls it when a menu is about to show.
    void PreparePopup(QMenu& Menu);
    /// The drag source a drag of Source stands for.
    TDragSource SourceOf(QWidget* Source) const;
    /// The overlay that shows the rubber band (hidden without one).
    QWidget& BandOverlay() const;
    /// The markers changed: an open marker list shows the marker under the
    /// mouse (on a ruler or lane) and comes up.
    void MarkersChanged();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    // TArrangerEditHost
    void Ask(const std::string& Text, TButtons Buttons, std::function<void(TAnswer)> Done) override;
    void Inform(const std::string& Text, bool Error) override;
    void Beep() override;
    void BusyCursor(bool Busy) override;
    void ShowEventEditor(int32_t Lane, int32_t Index) override;
    void ShowAuxEditor(int32_t Lane, int32_t Index) override;
    void EditSampleInCutter(int32_t Lane, int32_t Index) override;
    void ShowTrackDialog(int32_t Lane) override;
    void ShowMarkerEditor(int32_t Index, int32_t Time) override;
    void FindMarker() override;
    void ShowMarkerPopup(TBasePanelModel& Panel, int32_t X, int32_t Y) override;
    void BeginLaneDrag(int32_t Lane) override;
    void BeginWaveDrag() override;
    void BandChanged() override;

    void connectMenus();
    void registerTargets();
    void watchSources();
    void markerListPopup(int32_t Marker, const QPoint& Global);
    /// Ticks, enables and shows the marker popup's items.
    void showMarkerItems(bool Add, bool Edit, bool Delete, bool Find);
    /// A drag with no button held, once no popup menu is open any more.
    void beginButtonlessDrag(QWidget* Source);
    QWidget* widgetOf(const TBasePanelModel& Panel) const;
    QWidget* source(const char* Name) const;

    class TOverlay;

    TArrangerForm& m_form;
    TArrangerModel& m_model;
    TArrangerMainWindow& m_main;
    std::unique_ptr<TArrangerEditors> m_editors;
    std::unique_ptr<TArrangerEditing> m_editing;
    TOverlay* m_overlay = nullptr;
};

} // namespace arranger
