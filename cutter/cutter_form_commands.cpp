// The cutter window's menu commands: which are offered, and what they do
// to the document, the panels and the undo stack.
#include "cutter/cutter_form_model.h"

#include <algorithm>

namespace cutter {

using namespace engine;

namespace {

constexpr float ScaleUpFactor = 1.122462f;   // +1 dB
constexpr float ScaleDownFactor = 0.8908987f; // -1 dB

} // namespace

// True when the selection starts at or before sample 0 and ends at or past DataSize. For a wave of
// 1000 samples, 0..1000 and -5..1200 both count as whole. Cut, Delete, Trim and Skip are refused
// then, so no edit removes the entire wave.
bool TCutterFormModel::selectionIsWhole() const {
    const int32_t length = m_document->Wave().DataSize();
    return SelStart() <= 0 && SelEnd() >= length;
}

// Builds the edit commands offered right now. In arranger mode or while an operation runs it
// returns the state untouched. Every command below checks this state again before it acts, so a
// key or a menu opened earlier cannot run a refused edit.
TEditMenuState TCutterFormModel::EditMenuState() {
    TEditMenuState s;
    if (m_arrangerMode || OperationRunning())
        return s;
    // Rereads the clipboard first if its file changed size, so the clip's length and format below
    // describe the file as it is now.
    m_document->RefreshClip();
    const TMMEnhancedWave& wave = m_document->Wave();
    const TMMEnhancedWave& clip = m_document->Clip();
    const bool playing = Playing();
    // Undo and Reset Undo need at least one record and no playback.
    s.Undo = s.ResetUndo = !m_document->UndoStack().Empty() && !playing;
    s.Copy = m_panels.View.HasSelection() && !playing;
    s.Cut = s.Copy && !selectionIsWhole();
    s.Delete = s.Trim = s.Cut;
    const int32_t clipLength = m_document->ClipLength();
    // Paste needs a loaded wave and a non-empty clip, both with a format, at the same sample rate.
    // A 48000 Hz clip is not offered into a 44100 Hz wave. Only the rate is compared here.
    s.Paste = !playing && !wave.IsEmpty() && clipLength > 0 && clip.GetPWaveFormat() &&
              wave.GetPWaveFormat() &&
              clip.GetPWaveFormat()->nSamplesPerSec == wave.GetPWaveFormat()->nSamplesPerSec;
    // The clip must be longer than the screen's width in samples. With a width of 1024, a clip of
    // 1024 samples is refused and one of 1025 is offered. No loaded wave is needed, since the clip
    // becomes the new wave.
    s.PasteNew = !playing && clipLength > m_view->ScreenWidth();
    s.Mix = false;
    // Select All is only offered while the wave has no cuts.
    s.SelectAll = !playing && !wave.IsEmpty() && m_document->Cuts().Count() == 0;
    return s;
}

bool TCutterFormModel::SkipEnabled() const {
    return m_panels.View.HasSelection() && !selectionIsWhole() && !OperationRunning();
}

// The check mark shows when the selection's start lies inside an existing cut. SkipSelection then
// removes that cut instead of adding one.
bool TCutterFormModel::SkipChecked() const {
    return m_panels.View.HasSelection() && m_document->Cuts().IndexOfPosition(SelStart()) >= 0;
}

// Runs a document edit unless playback or an operation is running. Any std::exception the edit
// raises becomes an error box, and the edit's bool result is dropped.
void TCutterFormModel::runEdit(const std::function<bool()>& Edit) {
    if (Playing() || OperationRunning())
        return;
    try {
        Edit();
    } catch (const std::exception& e) {
        m_view->ErrorBox(e.what());
    }
}

// Returns false when refused, when there is nothing to undo (after the "No undo available !" box)
// and when the restore raised (after its error box).
bool TCutterFormModel::Undo() {
    if (Playing() || OperationRunning())
        return false;
    bool done = false;
    try {
        done = m_document->Undo();
        if (!done)
            m_view->ErrorBox(SNoUndo);
    } catch (const std::exception& e) {
        m_view->ErrorBox(e.what());
    }
    return done;
}

void TCutterFormModel::ResetUndo() {
    // Going through EditMenuState refuses the reset while playing or with an empty stack.
    if (EditMenuState().ResetUndo)
        m_document->ResetUndo();
}

void TCutterFormModel::CopyCommand() {
    if (EditMenuState().Copy)
        runEdit([this] { return m_document->Copy(SelStart(), SelEnd()); });
}

void TCutterFormModel::CutCommand() {
    if (EditMenuState().Cut)
        runEdit([this] { return m_document->Cut(SelStart(), SelEnd()); });
}

void TCutterFormModel::DeleteCommand() {
    if (EditMenuState().Delete)
        runEdit([this] { return m_document->Delete(SelStart(), SelEnd()); });
}

void TCutterFormModel::TrimCommand() {
    if (EditMenuState().Trim)
        runEdit([this] { return m_document->Trim(SelStart(), SelEnd()); });
}

void TCutterFormModel::PasteCommand(bool FromSelectionMenu) {
    if (!EditMenuState().Paste)
        return;
    // The insertion point is the selection's start only when called from the selection menu with a
    // selection; otherwise it is the locator. A negative position is raised to 0, so a locator of
    // -1 pastes at sample 0.
    const int32_t p = FromSelectionMenu && m_panels.View.HasSelection() ? SelStart() : Locator();
    runEdit([this, p] { return m_document->Paste(std::max(p, 0)); });
}

void TCutterFormModel::PasteAsNewCommand() {
    // A clip no longer than the screen is wide would not load.
    if (!EditMenuState().PasteNew)
        return;
    TModalResult result = mrNone;
    // Paste as New replaces the loaded wave, so the user is asked to save first. A cancelled or
    // failed save stops the command.
    if (!AskSave(result))
        return;
    runEdit([this] { return m_document->PasteAsNew(); });
}

void TCutterFormModel::SelectAll() {
    if (!EditMenuState().SelectAll)
        return;
    // Selects the main view's whole range.
    SetSelection(m_panels.View.RangeMinX(), m_panels.View.RangeMaxX());
}

void TCutterFormModel::SkipSelection() {
    // Checks its own conditions instead of EditMenuState, and lets exceptions from the document
    // pass on.
    if (!m_panels.View.HasSelection() || Playing() || OperationRunning())
        return;
    m_document->SkipSelection(SelStart(), SelEnd());
}

void TCutterFormModel::ZoomSelection() {
    if (m_panels.View.HasSelection() && !OperationRunning())
        SetVisibleRange(SelStart(), SelEnd());
}

bool TCutterFormModel::ExportSelection(const std::string& Name) {
    if (!m_panels.View.HasSelection() || Playing() || OperationRunning())
        return false;
    return m_document->ExportSelection(Name, SelStart(), SelEnd());
}

bool TCutterFormModel::OpenFile(const std::string& Name) {
    TModalResult result = mrNone;
    // AskSave comes last, so the user is only asked when opening can go on. AskSave also stops
    // playback.
    if (m_arrangerMode || Playing() || OperationRunning() || !AskSave(result))
        return false;
    try {
        m_document->OpenFile(Name);
    } catch (const std::exception& e) {
        m_view->ErrorBox(e.what());
        return false;
    }
    return true;
}

bool TCutterFormModel::OpenRegion(const std::string& Name) {
    TModalResult result = mrNone;
    if (m_arrangerMode || Playing() || OperationRunning() || !AskSave(result))
        return false;
    try {
        // On a false result the document has already shown its own message; only raised errors are
        // shown here.
        return m_document->OpenRegion(Name);
    } catch (const std::exception& e) {
        m_view->ErrorBox(e.what());
        return false;
    }
}

bool TCutterFormModel::SaveAsRegion(const std::string& Name) {
    if (m_arrangerMode || Playing() || OperationRunning())
        return false;
    const bool saved = m_document->SaveAsRegion(Name);
    // After a successful save the wave names the copied file, so the status bar's file name is
    // refreshed.
    if (saved)
        updateStatus();
    return saved;
}

bool TCutterFormModel::ExportFile(const std::string& Name) {
    if (m_arrangerMode || Playing() || OperationRunning())
        return false;
    return m_document->ExportFile(Name);
}

void TCutterFormModel::SetShowGrid(bool Value) {
    m_showGrid = Value;
    // Only the main view, the volume panel and the overview draw grid lines; the strip and both
    // rulers are left unchanged.
    for (TMMMarkerPanelModel* p : {static_cast<TMMMarkerPanelModel*>(&m_panels.View),
                                   static_cast<TMMMarkerPanelModel*>(&m_panels.Volume),
                                   static_cast<TMMMarkerPanelModel*>(&m_panels.Full)})
        p->SetDrawGridX(Value);
}

void TCutterFormModel::SetSnapToGrid(bool Value) {
    m_snap = Value;
    // Snapping applies to all six marker panels alike.
    forEachPanel([Value](TMMMarkerPanelModel& p) { p.SetSnapToGrid(Value); });
}

void TCutterFormModel::SetZoomMode(bool Value) {
    m_panels.View.SetZoom(Value);
    m_panels.Full.SetZoom(Value);
}

// ---------------------------------------------------------------- markers

TMarkerMenuState TCutterFormModel::OpenMarkerMenu(bool FromList, int32_t X, int32_t ListMarker) {
    TMarkerMenuState s;
    if (m_arrangerMode || Playing() || OperationRunning())
        return s;
    // From the marker list, the marker is the given list index and a new one would go at the
    // locator, raised to 0. From the strip, it is the marker under X and the sample that X maps
    // to.
    if (FromList) {
        m_currentMarker = ListMarker;
        m_newMarkerPos = std::max(Locator(), 0);
    } else {
        m_currentMarker = m_panels.Strip.ListMarkerAt(X);
        m_newMarkerPos = m_panels.Strip.XToValue(X);
    }
    // Add is offered only where no marker is; Edit and Delete only on one.
    s.Add = m_currentMarker < 0;
    s.Edit = s.Delete = m_currentMarker >= 0;
    // Find, Set A and Set B only come from the strip. A can only be set left of B, and B only
    // right of A.
    if (!FromList) {
        s.Find = true;
        s.SetA = m_newMarkerPos < MarkerB();
        s.SetB = m_newMarkerPos > MarkerA();
    }
    return s;
}

void TCutterFormModel::BeginAddMarker(TCutMarkerEditorModel& Editor) {
    if (OperationRunning())
        return;
    m_currentMarker = -1;
    // Snapshots the list before the editor opens; EndMarkerEditor pushes this record only when the
    // editor closes with OK.
    m_pendingMarkerRecord = m_document->MarkerListRecord();
    Editor.Show(m_document->Markers(), -1, m_newMarkerPos, m_panels.Strip.RangeMaxX(),
                m_document->Wave().GetPWaveFormat());
}

void TCutterFormModel::BeginEditMarker(TCutMarkerEditorModel& Editor) {
    if (OperationRunning())
        return;
    // Editing an existing marker leaves no pending record, so EndMarkerEditor pushes none for it.
    m_pendingMarkerRecord.reset();
    Editor.Show(m_document->Markers(), m_currentMarker, m_newMarkerPos, m_panels.Strip.RangeMaxX(),
                m_document->Wave().GetPWaveFormat());
}

void TCutterFormModel::EndMarkerEditor(TCutMarkerEditorModel& Editor, bool Ok) {
    if (Ok && !OperationRunning()) {
        Editor.Apply(m_document->Markers());
        if (m_pendingMarkerRecord)
            m_document->PushUndo(std::move(*m_pendingMarkerRecord));
    }
    // Always cleared, so a cancelled editor leaves no stale record behind for the next one.
    m_pendingMarkerRecord.reset();
}

void TCutterFormModel::DeleteMarker() {
    TMMMarkerList& markers = m_document->Markers();
    if (m_currentMarker < 0 || m_currentMarker >= markers.Count() || OperationRunning())
        return;
    // The record is taken before the deletion so that undo brings the marker back.
    m_document->PushUndo(m_document->MarkerListRecord());
    TMMUpdateScope update(markers);
    int32_t current = m_currentMarker;
    // A marker with a partner at another index goes together with it. The partner is deleted
    // first; if it lay before the current marker, the index drops by one. For current 3 and
    // partner 1: 1 is deleted, then 2.
    if (const int32_t partner = markers.PartnerIndex(current); partner >= 0 && partner != current) {
        markers.Delete(partner);
        if (partner < current)
            --current;
    }
    markers.Delete(current);
    m_currentMarker = -1;
}

void TCutterFormModel::SetAMarker() {
    if (m_newMarkerPos >= MarkerB() || OperationRunning())
        return;
    m_document->PushUndo(m_document->MarkersRecord(utMarkerA, MarkerA(), MarkerB()));
    // A is kept at least one pixel's worth of samples before B. With B at 10000 and 50 samples per
    // pixel, asking for 9980 sets A to 9950.
    SetMarkers(std::min(m_newMarkerPos, MarkerB() - SamplesPerPixel()), MarkerB());
    m_document->SetModified(true);
}

void TCutterFormModel::SetBMarker() {
    if (m_newMarkerPos <= MarkerA() || OperationRunning())
        return;
    m_document->PushUndo(m_document->MarkersRecord(utMarkerB, MarkerA(), MarkerB()));
    // B is likewise kept at least one pixel after A.
    SetMarkers(MarkerA(), std::max(m_newMarkerPos, MarkerA() + SamplesPerPixel()));
    m_document->SetModified(true);
}

// --------------------------------------------------------------- envelope

TEnvelopeMenuState TCutterFormModel::OpenEnvelopeMenu(int32_t X, int32_t Y) {
    // The click position is kept for EnvelopeNew and EnvelopeDelete, which run after the menu
    // closes.
    m_menuX = X;
    m_menuY = Y;
    TMMEnvelopeModel& envelope = m_panels.Volume;
    TEnvelopeMenuState s;
    s.Open = !Playing() && !OperationRunning();
    if (!s.Open)
        return s;
    const int32_t under = envelope.PointAtPos(X, Y);
    const int32_t v = envelope.XToValue(X);
    // With the locator corralled and markers set, new points are limited to A..B; otherwise the
    // volume panel's whole range is allowed.
    const int32_t low = envelope.CorralLocator() && MarkerA() >= 0 ? MarkerA() : envelope.RangeMinX();
    const int32_t high = envelope.CorralLocator() && MarkerB() >= 0 ? MarkerB() : envelope.RangeMaxX();
    s.New = under < 0 && v >= low && v <= high;
    // Delete is offered when points are selected or a point lies under the click. A selection
    // takes precedence in EnvelopeDelete.
    s.Delete = envelope.SelectedCount() > 0 || under >= 0;
    return s;
}

void TCutterFormModel::EnvelopeNew() {
    if (OperationRunning())
        return;
    TMMEnvelopeModel& envelope = m_panels.Volume;
    // Every envelope command pushes the current points before changing them, so one Undo restores
    // them.
    m_document->PushUndo(m_document->EnvelopeRecord());
    envelope.InsertPoint(TMMEnvelopePoint(envelope.XToValue(m_menuX), envelope.YToValue(m_menuY), false), false);
    m_document->SetModified(true);
}

void TCutterFormModel::EnvelopeDelete() {
    if (OperationRunning())
        return;
    TMMEnvelopeModel& envelope = m_panels.Volume;
    m_document->PushUndo(m_document->EnvelopeRecord());
    if (envelope.SelectedCount() > 0)
        envelope.DeleteSelected();
    else
        envelope.DeletePoint(envelope.PointAtPos(m_menuX, m_menuY));
    m_document->SetModified(true);
}

void TCutterFormModel::EnvelopeReset() {
    if (OperationRunning())
        return;
    m_document->PushUndo(m_document->EnvelopeRecord());
    m_panels.Volume.FlattenPoints();
    m_document->SetModified(true);
}

void TCutterFormModel::EnvelopeClear() {
    if (OperationRunning())
        return;
    m_document->PushUndo(m_document->EnvelopeRecord());
    m_panels.Volume.ClearPoints();
    m_document->SetModified(true);
}

void TCutterFormModel::EnvelopeScale(bool Up) {
    if (OperationRunning())
        return;
    m_document->PushUndo(m_document->EnvelopeRecord());
    // One step up followed by one step down multiplies by about 1.0000 (1.122462 × 0.8908987),
    // which returns the points to their level.
    m_panels.Volume.ScalePoints(Up ? ScaleUpFactor : ScaleDownFactor);
    m_document->SetModified(true);
}

// ---------------------------------------------------------------- closing

bool TCutterFormModel::AskSave(TModalResult& Result) {
    // Playback stops before any question, whether a question follows or not.
    if (Playing())
        m_playback->Stop();
    if (!m_document->Modified()) {
        Result = mrOk;
        return true;
    }
    // The Yes/No/Cancel answer goes to AnswerSaveQuestion together with a save action and a cancel
    // action; AskSave returns its result.
    return platform::AnswerSaveQuestion(
        m_view->AskYesNoCancel(SaveQuestion),
        [&] {
            // In arranger mode nothing is saved here, and the answer simply lets things go on with
            // mrOk.
            if (!m_arrangerMode) {
                // Only a save that worked lets the window close or a load go on.
                const std::optional<std::string> name = m_view->AskRegionFileName();
                // No name (the file dialog was cancelled) or a failed save returns false, which
                // keeps the window and the wave as they are.
                if (!name || !m_document->SaveAsRegion(*name))
                    return false;
            }
            Result = mrOk;
            return true;
        },
        [&] { Result = mrCancel; });
}

bool TCutterFormModel::RequestClose() {
    if (OperationRunning())
        return false;
    TModalResult result = mrNone;
    if (!AskSave(result))
        return false;
    // The window closes with the result AskSave chose.
    m_view->CloseWindow(result);
    return true;
}

} // namespace cutter
