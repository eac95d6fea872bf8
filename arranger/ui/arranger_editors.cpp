/*
 * Opens the arranger's editing dialogs over the owner widget and serves as the editors' host. Each
 * entry point builds its dialog and returns early when the lane or element lookup yields null. It
 * then passes the dialog to showModal, whose callback runs the arranger effects only on
 * acceptance: notifying slide views, rebuilding lists and marking the project modified. The marker
 * list is a single long-lived window held in a QPointer, made on the first FindMarker. The host
 * methods map lane numbers to model lanes, giving null out of range, and read the visible and
 * scroll range from the time and scroll panels.
 */
#include "arranger/ui/arranger_editors.h"

#include "arranger/tray_assignment.h"
#include "arranger/ui/audio_track_form.h"
#include "arranger/ui/aux_editor.h"
#include "arranger/ui/cue_editor.h"
#include "arranger/ui/editor_dialogs.h"
#include "arranger/ui/envelope_form.h"
#include "arranger/ui/find_marker_form.h"
#include "arranger/ui/marker_editor.h"
#include "arranger/ui/standard_project_form.h"
#include "show/dias.h"
#include "show/ui/dia_cache.h"

#include <QApplication>
#include <QCursor>

#include <memory>

namespace arranger {

namespace {

/// Shows Dialog through the service; Effects run when it was accepted, and
/// the dialog goes once it closed either way.
void showModal(QDialog* Dialog, std::function<void()> Effects) {
    // The callback owns the dialog from here on, so every caller hands over a heap dialog and must
    // not delete it itself.
    EditorDialogs().ShowModal(*Dialog, [Dialog, Effects = std::move(Effects)](bool accepted) {
        if (accepted && Effects)
            Effects();
        // Deletion comes after Effects, so an effect such as ShowStandardProject's Build can still
        // read the dialog's model. It is deferred rather than immediate because the callback runs
        // during the dialog's own close.
        Dialog->deleteLater();
    });
}

/// An editor of type Editor over element Index of Lane, made over Owner;
/// null when there is no such element.
template <class Editor, class Lane>
Editor* editorFor(Lane* EditedLane, int32_t Index, QWidget& Owner) {
    if (!EditedLane)
        return nullptr;
    // If Show finds no element at Index, the unique_ptr frees the editor; otherwise release hands
    // ownership to the caller and then to showModal.
    auto editor = std::make_unique<Editor>(&Owner);
    return editor->Show(*EditedLane, Index) ? editor.release() : nullptr;
}

} // namespace

TArrangerEditors::TArrangerEditors(TArrangerModel& Model, TArrangerMainWindow& MainWindow,
                                   QWidget& Owner)
    : m_model(Model), m_main(MainWindow), m_owner(Owner) {}

TArrangerEditors::~TArrangerEditors() {
    // If the list window has already been destroyed, the QPointer gives null and the delete does
    // nothing.
    delete m_markerList.data();
}

// --- Entry points --------------------------------------------------------------

void TArrangerEditors::ShowEventEditor(int32_t Lane, int32_t Index) {
    // Lane is an arranger lane index, so subtracting FirstSlideLane gives the slide lane number.
    // For example, FirstSlideLane + 2 gives slide lane 2, and anything outside the slide range
    // gives null.
    auto* editor = editorFor<TCueEditor>(SlideLane(Lane - FirstSlideLane), Index, m_owner);
    if (!editor)
        return;
    editor->OnCurveEditor = [this] { ShowCurveWindow(); };
    editor->Model().OnPictureChanged = [this](const show::TDiaRef& dia) { pictureChanged(dia); };
    // The dia is taken before the dialog runs, so the effect uses its own reference instead of the
    // editor.
    const show::TDiaRef dia = editor->Model().Dia();
    showModal(editor, [this, dia] {
        if (dia)
            show::Dias.NotifyViews(dia->Tray, dia->Slot);
        m_model.BuildAllCueLists();
        m_main.SetProjectModified();
    });
}

void TArrangerEditors::ShowAuxEditor(int32_t Lane, int32_t Index) {
    auto* editor = editorFor<TAuxEditor>(AuxLane(Lane - FirstAuxLane), Index, m_owner);
    if (!editor)
        return;
    showModal(editor, [this] {
        m_model.BuildAllLists();
        m_main.SetProjectModified();
    });
}

void TArrangerEditors::ShowTrackDialog(int32_t Lane) {
    TAudioPanelModel* lane = AudioLane(Lane);
    if (!lane)
        return;
    auto* form = new TAudioTrackForm(&m_owner);
    form->Show(*lane, AudioHeader(Lane));
    showModal(form, [this] { m_main.SetProjectModified(); });
}

void TArrangerEditors::ShowMarkerEditor(int32_t EditedIndex, int32_t PopupTime) {
    auto* editor = new TMarkerEditor(&m_owner);
    editor->Show(m_model.ShowMarkers, EditedIndex, PopupTime);
    showModal(editor, [this] { m_main.SetProjectModified(); });
}

void TArrangerEditors::FindMarker() {
    // The QPointer turns null once the form is destroyed, so a list that went away is made again
    // here.
    if (!m_markerList) {
        m_markerList = new TFindMarkerForm(m_model.ShowMarkers, *this, &m_owner);
        // The popup handler is copied once, when the list is made; setting MarkerListPopup later
        // does not reach an open list.
        m_markerList->OnPopup = MarkerListPopup;
        m_markerList->show();
        if (MarkerListOpened)
            MarkerListOpened();
    }
    m_markerList->raise();
    m_markerList->activateWindow();
}

TFindMarkerForm* TArrangerEditors::MarkerList() const {
    return m_markerList.data();
}

void TArrangerEditors::MarkersChanged(int32_t Index) {
    if (!m_markerList)
        return;
    m_markerList->FillList(Index);
    m_markerList->raise();
}

void TArrangerEditors::ShowCurveWindow() {
    auto* form = new TEnvelopeForm(this, &m_owner);
    // What OK (or keeping the changes on Cancel) does is the model's:
    // publish, mark modified, redraw the slide lanes.
    showModal(form, {});
}

void TArrangerEditors::ShowStandardProject(std::function<void(const TStProModel&)> Build) {
    auto* form = new TStProForm(&m_owner);
    showModal(form, [form, Build = std::move(Build)] {
        if (Build)
            Build(form->Model());
    });
}

int32_t TArrangerEditors::AssignSlidesToTrays() {
    // Override cursors stack in Qt, so each busy=true must be followed by a busy=false to restore
    // the previous cursor.
    TTrayAssignment assignment(ArrangerTraySource(m_model, [](bool busy) {
        if (busy)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    }));
    return assignment.AssignSlidesToTrays();
}

void TArrangerEditors::pictureChanged(const show::TDiaRef& Dia) {
    if (!Dia)
        return;
    // The cached thumbnail is dropped before the repaint so the slide cues draw the new picture.
    if (show::DiaCache)
        show::DiaCache->Invalidate(Dia->ID);
    m_model.RepaintSlideCues(Dia.get());
    show::Dias.NotifyViews(Dia->Tray, Dia->Slot);
}

// --- Host ----------------------------------------------------------------------

TAudioPanelModel* TArrangerEditors::AudioLane(int32_t N) {
    // Out of range, including negative N, the result is null, which callers such as
    // ShowTrackDialog check.
    return N >= 0 && N < AudioLaneCount ? &m_model.AudioLane(N) : nullptr;
}

TAudioStatusModel* TArrangerEditors::AudioHeader(int32_t N) {
    return N >= 0 && N < AudioLaneCount ? m_model.Parts().AudioHeaders[std::size_t(N)] : nullptr;
}

TDiaPanelModel* TArrangerEditors::SlideLane(int32_t N) {
    return N >= 0 && N < SlideLaneCount ? &m_model.SlideLane(N) : nullptr;
}

TAuxPanelModel* TArrangerEditors::AuxLane(int32_t N) {
    return N >= 0 && N < AuxLaneCount ? &m_model.AuxLane(N) : nullptr;
}

void TArrangerEditors::ScrollToShow(int32_t Ms) {
    m_model.ScrollToShow(*m_model.Parts().TimePanel, Ms, false);
}

int32_t TArrangerEditors::VisibleFrom() const {
    return m_model.Parts().TimePanel->DispMin();
}

int32_t TArrangerEditors::VisibleTo() const {
    return m_model.Parts().TimePanel->DispMax();
}

int32_t TArrangerEditors::RangeEnd() const {
    return m_model.Parts().HorScrollPanel->RangeMax();
}

} // namespace arranger
