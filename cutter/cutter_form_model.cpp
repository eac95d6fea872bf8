/*
 * Binds the cutter window's panels, the document and the playback together. The constructor wires
 * all six marker panels to the document's single marker list and routes their marker, locator and
 * selection callbacks into SetMarkers, SetLocator and SetSelection. Those functions set the value
 * on every panel with m_syncing raised, so the callbacks that these sets fire back are ignored.
 * DocumentView forwards the document's requests to the form's view and rebuilds the panels on a
 * load or clear. Marker and envelope changes push undo records. During a mouse drag, PanelPressed
 * and PanelReleased instead take one snapshot and push one record per changed kind at release.
 */
#include "cutter/cutter_form_model.h"

#include "engine/mm_text.h"
#include "engine/wave_format.h"

#include <algorithm>
#include <cstdio>

namespace cutter {

using namespace engine;

namespace {

constexpr int32_t EmptyRange = 44100;
constexpr TColor clNavy = 8388608;
constexpr TColor clGrey = 8421504;

// A snapshot of the envelope's X/Y pairs; PanelReleased compares it to tell whether a drag changed
// the envelope.
std::vector<TEnvelopeXY> envelopePoints(const TMMEnvelopeModel& Envelope) {
    std::vector<TEnvelopeXY> points;
    for (int32_t i = 0; i < Envelope.PointCount(); ++i)
        points.push_back({Envelope.Point(i).X, Envelope.Point(i).Y});
    return points;
}

} // namespace

// The document's window is the form's: what it asks goes on to the form's
// view, and the loads set the panels up.
class TCutterFormModel::DocumentView : public TCutterDocumentView {
public:
    explicit DocumentView(TCutterFormModel& Form) : m_form(Form) {}
    // Both wave views let go of the old wave before the document replaces it.
    void WaveUnloading() override {
        m_form.m_panels.View.ClearWave();
        m_form.m_panels.Full.ClearWave();
    }
    void WaveLoaded() override { m_form.waveLoaded(false); }
    void WaveCleared() override { m_form.waveCleared(); }
    // Going through SetMarkers makes every panel and the wave's play range follow the restored
    // markers.
    void MarkersRestored(int32_t A, int32_t B) override { m_form.SetMarkers(A, B); }
    void CutsChanged() override {
        // Both views redraw their regions. The commands are refreshed as well, since Select All
        // depends on the number of cuts.
        m_form.m_panels.View.CutsChanged();
        m_form.m_panels.Full.CutsChanged();
        view().CommandsChanged();
    }
    void CommandsChanged() override { view().CommandsChanged(); }
    // The same contents under another file: waveLoaded(true) keeps the locator, the selection and
    // the visible range.
    void WaveFileChanged() override { m_form.waveLoaded(true); }
    void ShowProgress(const std::string& Caption) override { view().ShowProgress(Caption); }
    void Progress(int32_t Percent) override { view().Progress(Percent); }
    void HideProgress() override { view().HideProgress(); }
    void ErrorBox(const std::string& Text) override { view().ErrorBox(Text); }
    bool Confirm(const std::string& Text) override { return view().Confirm(Text); }
    // Asks the form's real view, not the do-nothing default of TCutterDocumentView.
    int32_t ScreenWidth() const override { return m_form.m_view->ScreenWidth(); }

private:
    TCutterFormView& view() { return *m_form.m_view; }
    TCutterFormModel& m_form;
};

TCutterFormModel::TCutterFormModel(TCutterPanels Panels)
    : m_panels(Panels), m_documentView(std::make_unique<DocumentView>(*this)) {
    m_document = std::make_unique<TCutterDocument>(m_panels.Volume);
    m_document->SetView(m_documentView.get());
    m_playback = std::make_unique<TCutterPlayback>(m_panels.Volume);
    m_playback->SetView(this);
    m_playEnabled = TCutterPlayback::DeviceAvailable();

    // Every panel shares the document's one marker list and reports into the same handlers.
    forEachPanel([this](TMMMarkerPanelModel& p) {
        p.SetCorralLocator(false);
        p.SetUseMarkers(true);
        p.SetSnapToGrid(true);
        p.SetMarkerList(&m_document->Markers());
        wirePanel(p);
    });
    for (TMMMarkerPanelModel* p : {static_cast<TMMMarkerPanelModel*>(&m_panels.Strip),
                                   static_cast<TMMMarkerPanelModel*>(&m_panels.View),
                                   static_cast<TMMMarkerPanelModel*>(&m_panels.Full),
                                   static_cast<TMMMarkerPanelModel*>(&m_panels.Volume)}) {
        p->SetGridWidthX(100);
        p->SetGridWidthY(100);
    }
    for (TMMMarkerPanelModel* p : {static_cast<TMMMarkerPanelModel*>(&m_panels.View),
                                   static_cast<TMMMarkerPanelModel*>(&m_panels.Full),
                                   static_cast<TMMMarkerPanelModel*>(&m_panels.Volume)}) {
        p->SetDrawSolid(true);
        p->SetDrawGridX(true);
    }
    m_panels.Strip.SetDrawGriff(true);
    // The two wave views take their colours, keep their display files and use the volume panel as
    // their envelope.
    for (TMMWaveEditorModel* v : {&m_panels.View, &m_panels.Full}) {
        v->SetWaveColor(TMMWaveEditorModel::wcBackground, clBtnFace);
        v->SetWaveColor(TMMWaveEditorModel::wcForeground, clNavy);
        v->SetWaveColor(TMMWaveEditorModel::wcInactive, 0);
        v->SetWaveColor(TMMWaveEditorModel::wcRegion, clGrey);
        v->SetWaveColor(TMMWaveEditorModel::wcRegionBorder, 0);
        v->SetAutoZoom(false);
        v->SetDeleteDisplayFile(false);
        v->SetEnvelope(&m_panels.Volume);
        v->SetHasSelectPopup(true);
        // A selection being dragged in one view is mirrored in the other view. The status shows
        // the time of its end, or of the locator when there is no end (E < 0).
        v->OnSelecting = [this, v](TObject*, int32_t S, int32_t E) {
            TMMWaveEditorModel& other = v == &m_panels.View ? m_panels.Full : m_panels.View;
            other.SetSelection(S, E, true);
            showTime(E >= 0 ? E : Locator());
            m_view->CommandsChanged();
        };
        v->OnSelectEnd = [this, v](TObject*, int32_t S, int32_t E) {
            TMMWaveEditorModel& other = v == &m_panels.View ? m_panels.Full : m_panels.View;
            other.SetSelection(S, E, true);
            m_view->CommandsChanged();
        };
        v->OnZoomEnd = [this](TObject*, int32_t A, int32_t B) { SetVisibleRange(A, B); };
        // The cut list is recorded before a view resizes a region. After the change, the document
        // replays the new list.
        v->OnCutChanging = [this](TObject*, int32_t) {
            m_document->PushUndo(m_document->CutListRecord());
        };
        v->OnCutChanged = [this](TObject*, int32_t) {
            m_document->SetModified(true);
            m_document->CutsEdited();
        };
    }
    // The volume panel starts on the empty range. Its Y base of 16384 is the reference level that
    // the volume status text is measured against.
    m_panels.Volume.SetRange(0, EmptyRange, 0, 32768, 16384);
    m_panels.Scroll.SetRange(0, 20000);
    m_panels.Scroll.SetSliderColor(12632256);
    m_panels.Scroll.OnTrack = m_panels.Scroll.OnTrackSize = m_panels.Scroll.OnTrackEnd =
        [this](arranger::TScrollPanelModel&, int32_t Min, int32_t Max) {
            // Ignored while syncing, because SetVisibleRange itself moves the slider and would
            // otherwise recurse.
            if (!m_syncing)
                SetVisibleRange(Min, Max);
        };
    // A grid change on the main ruler reaches the strip, the main view and the volume panel; the
    // overview ruler's reaches only the overview.
    m_panels.Ruler.OnGridChanged = [this](TObject*) {
        for (TMMMarkerPanelModel* p : {static_cast<TMMMarkerPanelModel*>(&m_panels.Strip),
                                       static_cast<TMMMarkerPanelModel*>(&m_panels.View),
                                       static_cast<TMMMarkerPanelModel*>(&m_panels.Volume)})
            p->SetGridWidthX(m_panels.Ruler.GridWidthX());
    };
    m_panels.FullRuler.OnGridChanged = [this](TObject*) {
        m_panels.Full.SetGridWidthX(m_panels.FullRuler.GridWidthX());
    };
    for (TCutterTimeRulerModel* r : {&m_panels.Ruler, &m_panels.FullRuler})
        r->OnZoomEnd = [this](TObject*, int32_t A, int32_t B) { SetVisibleRange(A, B); };

    m_document->Markers().OnChange = [this](TObject*) {
        // Changes while the document is busy (an edit or a load filling the list) do not mark the
        // wave modified.
        if (!m_document->Busy())
            m_document->SetModified(true);
        forEachPanel([](TMMMarkerPanelModel& p) { p.View().Invalidate(); });
        m_view->MarkerListChanged();
    };
    // The window starts in the empty state, with no wave.
    waveCleared();
}

TCutterFormModel::~TCutterFormModel() {
    // Every callback that captures this is cleared, and the panels drop the document's marker
    // list, before the playback and then the document are destroyed.
    m_document->Markers().OnChange = nullptr;
    forEachPanel([](TMMMarkerPanelModel& p) {
        p.SetMarkerList(nullptr);
        p.OnMarkerAChanged = nullptr;
        p.OnMarkerBChanged = nullptr;
        p.OnMarkersChanged = nullptr;
        p.OnLocatorChanged = nullptr;
    });
    for (TMMWaveEditorModel* v : {&m_panels.View, &m_panels.Full}) {
        v->OnSelecting = v->OnSelectEnd = v->OnZoomEnd = nullptr;
        v->OnCutChanging = v->OnCutChanged = nullptr;
        v->SetEnvelope(nullptr);
    }
    m_panels.Scroll.OnTrack = m_panels.Scroll.OnTrackSize = m_panels.Scroll.OnTrackEnd = nullptr;
    m_panels.Ruler.OnGridChanged = m_panels.FullRuler.OnGridChanged = nullptr;
    m_panels.Ruler.OnZoomEnd = m_panels.FullRuler.OnZoomEnd = nullptr;
    m_playback.reset();
    m_document.reset();
}

void TCutterFormModel::SetView(TCutterFormView* View) {
    // A null view falls back to the do-nothing view, and the status is shown again.
    m_view = View ? View : &m_noView;
    updateStatus();
}

// The six marker panels in one fixed order; the scroll bar is not among them.
void TCutterFormModel::forEachPanel(const std::function<void(TMMMarkerPanelModel&)>& F) {
    F(m_panels.Strip);
    F(m_panels.Ruler);
    F(m_panels.View);
    F(m_panels.Volume);
    F(m_panels.FullRuler);
    F(m_panels.Full);
}

void TCutterFormModel::wirePanel(TMMMarkerPanelModel& Panel) {
    Panel.OnMarkerAChanged = [this](TObject*, int32_t& V) { markerAChanged(V); };
    Panel.OnMarkerBChanged = [this](TObject*, int32_t& V) { markerBChanged(V); };
    // Both markers moving together. A record is pushed only outside a drag (m_trackDepth 0), since
    // a drag gets its record from PanelReleased.
    Panel.OnMarkersChanged = [this](TObject*, int32_t, int32_t& A, int32_t& B) {
        if (m_syncing)
            return;
        if (m_trackDepth == 0)
            m_document->PushUndo(m_document->MarkersRecord(utMarkers, MarkerA(), MarkerB()));
        SetMarkers(A, B);
        m_document->SetModified(true);
    };
    Panel.OnLocatorChanged = [this, &Panel](TObject*, int32_t& V) { locatorChanged(Panel, V); };
}

// ----------------------------------------------------------------- marks

void TCutterFormModel::SetMarkers(int32_t A, int32_t B) {
    // The previous m_syncing is saved and restored rather than cleared, so a caller that already
    // raised it, such as waveLoaded, keeps it raised.
    const bool syncing = m_syncing;
    m_syncing = true;
    forEachPanel([&](TMMMarkerPanelModel& p) {
        p.SetMarkerA(A);
        p.SetMarkerB(B);
    });
    m_panels.View.SetActiveRange(A, B, true);
    m_panels.Full.SetActiveRange(A, B, true);
    m_syncing = syncing;
    syncWaveRange();
}

void TCutterFormModel::markerAChanged(int32_t V) {
    if (m_syncing)
        return;
    // The record holds the old A and B, taken before SetMarkers changes them.
    if (m_trackDepth == 0)
        m_document->PushUndo(m_document->MarkersRecord(utMarkerA, MarkerA(), MarkerB()));
    SetMarkers(V, MarkerB());
    m_document->SetModified(true);
}

void TCutterFormModel::markerBChanged(int32_t V) {
    if (m_syncing)
        return;
    if (m_trackDepth == 0)
        m_document->PushUndo(m_document->MarkersRecord(utMarkerB, MarkerA(), MarkerB()));
    SetMarkers(MarkerA(), V);
    m_document->SetModified(true);
}

// Makes the wave's play range A..B and its position follow the locator. This is skipped while
// playing, since playback owns the range then; PlayStopped runs it afterwards.
void TCutterFormModel::syncWaveRange() {
    TMMEnhancedWave& wave = m_document->Wave();
    if (wave.IsEmpty() || Playing())
        return;
    // A missing marker (-1) means the wave's edge: no A starts at 0, no B ends at DataSize.
    const int32_t a = std::max(MarkerA(), 0);
    const int32_t b = MarkerB() >= 0 ? MarkerB() : wave.DataSize();
    setRange(wave, a, b);
    // The position is relative to A. A locator at 5000 with A at 2000 gives position 3000; a
    // locator before A gives 0.
    wave.SetPosition(std::max(Locator() - a, 0));
}

void TCutterFormModel::SetLocator(int32_t V, bool KeepVisible) {
    // Only the key-driven calls (KeepVisible) are refused during an operation; internal updates
    // always run.
    if (KeepVisible && OperationRunning())
        return;
    const bool syncing = m_syncing;
    m_syncing = true;
    forEachPanel([&](TMMMarkerPanelModel& p) { p.SetLocator(V); });
    m_panels.Scroll.SetLocator(V);
    m_syncing = syncing;
    syncWaveRange();
    showTime(V);
    m_view->LocatorChanged(V);
    // The arranger receives Tag plus the locator's distance from marker A (or from 0 without A),
    // converted to milliseconds.
    if (OnArrangerLocator && m_document->Wave().GetPWaveFormat())
        OnArrangerLocator(Tag + SamplesToMs(m_document->Wave().GetPWaveFormat(), V - std::max(MarkerA(), 0)));
    if (KeepVisible)
        keepVisible(m_panels.Strip, V, false);
}

void TCutterFormModel::locatorChanged(TMMMarkerPanelModel& Panel, int32_t V) {
    if (m_syncing)
        return;
    SetLocator(V, false);
    // When the volume panel (with at least two points) moved the locator, the status shows the
    // envelope's level there.
    if (&Panel == &m_panels.Volume && m_panels.Volume.PointCount() >= 2)
        m_view->SetStatus(TStatus::Volume, LevelToDbText(m_panels.Volume.ValueAt(V), 16384, 1));
    // The overview panels always show the whole wave and do not scroll, and nothing is scrolled
    // while playing.
    if (!Playing() && &Panel != &m_panels.Full && &Panel != &m_panels.FullRuler)
        keepVisible(Panel, V, false);
}

// Scrolls the visible range by its own span so that V stays in view.
void TCutterFormModel::keepVisible(TMMMarkerPanelModel& Panel, int32_t V, bool WhilePlaying) {
    arranger::TScrollPanelModel& scroll = m_panels.Scroll;
    const int64_t span = int64_t{scroll.SliderMax()} - scroll.SliderMin();
    const int32_t x = Panel.ValueToX(V);
    const int32_t width = Panel.Width();
    int64_t end = -1, start = -1;
    // While playing, a locator near the right edge pages on so that V sits a fifth into the view.
    // With span 1000 and V 5000, the end becomes 5800 and the start 4800. At sample resolution
    // with a span of at most 200 ms, V lands in the middle instead. A locator left of the view
    // becomes the start.
    if (WhilePlaying) {
        const bool fine = m_panels.View.SampleResolution() && m_document->Wave().GetPWaveFormat() &&
                          SamplesToMs(m_document->Wave().GetPWaveFormat(), int32_t(span)) <= 200;
        if (x > width - 5)
            end = V + (fine ? span / 2 : span * 4 / 5);
        else if (x < 0)
            start = V;
    } else if (x > width - 5 && scroll.SliderMax() < scroll.RangeMax()) {
        end = V + span / 2;
    } else if (x <= 4 && scroll.SliderMin() > scroll.RangeMin()) {
        start = V - span / 2;
    }
    if (end < 0 && start < 0)
        return;
    if (end >= 0)
        start = end - span;
    // The upper bound is held at or above RangeMin, so a span wider than the range cannot invert
    // the clamp.
    start = std::clamp<int64_t>(start, scroll.RangeMin(), std::max<int64_t>(scroll.RangeMax() - span, scroll.RangeMin()));
    SetVisibleRange(int32_t(start), int32_t(start + span));
    // During a mouse drag, the pointer follows the locator to its new x.
    if (!WhilePlaying && &Panel != &m_panels.Full && &Panel != &m_panels.FullRuler &&
        TMMMarkerPanelModel::MouseButtonDown())
        m_view->MovePointerTo(Panel.ValueToX(V));
}

void TCutterFormModel::SetVisibleRange(int32_t Min, int32_t Max) {
    // At least one sample per pixel of the main view, inside the range.
    const int32_t pixels = std::max(m_panels.View.Width() - 2 * m_panels.View.BevelExtent(), 1);
    // The count of usable pixels is at least 1, so a panel that is not laid out still gives a
    // valid range.
    m_panels.View.AdjustRange(Min, Max, m_panels.View.RangeMinX(), m_panels.View.RangeMaxX(), pixels);
    const bool syncing = m_syncing;
    m_syncing = true;
    m_panels.Scroll.SetSliderRange(Min, Max);
    // The overview and its ruler are not set here; they keep showing the whole wave.
    for (TMMMarkerPanelModel* p : {static_cast<TMMMarkerPanelModel*>(&m_panels.Strip),
                                   static_cast<TMMMarkerPanelModel*>(&m_panels.Ruler),
                                   static_cast<TMMMarkerPanelModel*>(&m_panels.View),
                                   static_cast<TMMMarkerPanelModel*>(&m_panels.Volume)})
        p->SetDisplayRangeX(Min, Max);
    m_syncing = syncing;
}

void TCutterFormModel::SetSelection(int32_t S, int32_t E) {
    m_panels.View.SetSelection(S, E, true);
    m_panels.Full.SetSelection(S, E, true);
    m_view->CommandsChanged();
}

// ---------------------------------------------------------------- loading

bool TCutterFormModel::LoadWave(const TMMEnhancedWave& Wave) {
    // Returns false when an operation runs or the user cancels the save question. Errors the
    // document's load raises are not caught here.
    TModalResult result = mrNone;
    if (OperationRunning() || !AskSave(result))
        return false;
    m_document->LoadWave(Wave);
    return true;
}

void TCutterFormModel::waveLoaded(bool KeepView) {
    const TMMEnhancedWave& wave = m_document->Wave();
    // Raised to at least 1, so an empty wave still gives panels a non-empty range.
    const int32_t length = std::max(wave.DataSize(), 1);
    // The selection, locator and visible range are snapped before the ranges reset, for the
    // KeepView case.
    const int32_t s = SelStart(), e = SelEnd(), l = Locator();
    const int32_t vmin = m_panels.Scroll.SliderMin(), vmax = m_panels.Scroll.SliderMax();
    const bool syncing = m_syncing;
    m_syncing = true;
    for (TCutterTimeRulerModel* r : {&m_panels.Ruler, &m_panels.FullRuler})
        r->SetTimeBase(int32_t(wave.GetPWaveFormat() ? wave.GetPWaveFormat()->nSamplesPerSec : 44100));
    forEachPanel([&](TMMMarkerPanelModel& p) {
        // The two wave views are skipped here; they take their range from SetWave.
        if (&p == &m_panels.View || &p == &m_panels.Full)
            return;
        p.SetRange(0, length, p.RangeMinY(), p.RangeMaxY(), p.BaseY());
        p.SetDisplayRangeX(0, length);
    });
    m_panels.Scroll.SetRange(0, length);
    m_panels.Scroll.SetSliderRange(0, length);
    const int32_t width = m_view->ScreenWidth();
    m_panels.View.SetScreenWidth(width);
    m_panels.Full.SetScreenWidth(width);
    // Forwards progress while the overview is built. The user's Cancel stops it.
    m_panels.View.OnGenerate = [this](TObject*, int32_t Percent, bool& Cancel) {
        m_view->Progress(Percent);
        Cancel = m_document->Cancelled();
    };
    m_panels.View.SetWave(wave);
    m_panels.Full.SetWave(wave);
    m_syncing = syncing;
    const int32_t a = wave.GetStartPos();
    const int32_t b = wave.GetEndPos();
    SetMarkers(a, b);
    if (KeepView) {
        SetLocator(l, false);
        SetSelection(s, e);
        SetVisibleRange(vmin, vmax);
    } else {
        // A new wave puts the locator at its start plus its position and clears the selection.
        SetLocator(a + wave.GetPosition(), false);
        SetSelection(-1, -1);
    }
    updateStatus();
    m_view->CommandsChanged();
}

void TCutterFormModel::waveCleared() {
    const bool syncing = m_syncing;
    m_syncing = true;
    // Every panel returns to 0..EmptyRange with no markers and no locator (-1).
    forEachPanel([&](TMMMarkerPanelModel& p) {
        p.SetRange(0, EmptyRange, p.RangeMinY(), p.RangeMaxY(), p.BaseY());
        p.SetDisplayRangeX(0, EmptyRange);
        p.SetMarkerA(-1);
        p.SetMarkerB(-1);
        p.SetLocator(-1);
    });
    m_panels.Scroll.SetRange(0, EmptyRange);
    m_panels.Scroll.SetSliderRange(0, EmptyRange);
    m_syncing = syncing;
    updateStatus();
    m_view->CommandsChanged();
}

void TCutterFormModel::updateStatus() {
    const TMMEnhancedWave& wave = m_document->Wave();
    const TWaveFormatEx* format = wave.GetPWaveFormat();
    // Without a format, every status field is blanked and the caption loses its file name.
    if (!format) {
        for (TStatus s : {TStatus::File, TStatus::Time, TStatus::Volume, TStatus::Rate, TStatus::Bits})
            m_view->SetStatus(s, "");
        m_view->SetCaption("Cutter");
        return;
    }
    m_view->SetStatus(TStatus::File, " " + wave.FileName());
    showTime(Locator());
    // The reference level against itself, as the volume status before any envelope reading.
    m_view->SetStatus(TStatus::Volume, LevelToDbText(16384, 16384, 2));
    char text[64];
    // The rate is split at the thousands: 44100 gives "44.100 Hz" and 22050 gives "22.050 Hz".
    std::snprintf(text, sizeof text, "%d.%3.3d Hz", int(format->nSamplesPerSec / 1000),
                  int(format->nSamplesPerSec % 1000));
    m_view->SetStatus(TStatus::Rate, text);
    std::snprintf(text, sizeof text, "%d Bit", int(format->wBitsPerSample));
    m_view->SetStatus(TStatus::Bits, text);
    m_view->SetCaption("Cutter - " + m_document->Title());
}

void TCutterFormModel::showTime(int32_t Samples) {
    const TWaveFormatEx* format = m_document->Wave().GetPWaveFormat();
    // A negative position (no locator or no selection end) blanks the time.
    m_view->SetStatus(TStatus::Time, format && Samples >= 0 ? MsToTimeTextMs(SamplesToMs(format, Samples)) : "");
}

void TCutterFormModel::SetupCutterForm(int32_t PreRollSize, int32_t DeviceIDPlay, bool DisplaySpikes) {
    // Arranger mode turns off the edit menu and the file commands of this model.
    m_arrangerMode = true;
    m_playEnabled = TCutterPlayback::DeviceAvailable();
    m_playback->WaveOut().SetNumBuffers(PreRollSize);
    m_playback->WaveOut().SetDeviceID(DeviceIDPlay);
    SetKind(DisplaySpikes ? TMMWaveEditorKind::ekSpikes : TMMWaveEditorKind::ekLines);
    m_panels.Strip.SetColor(TMMMarkerPanelModel::ciLocator, 16711935);
    m_panels.Strip.SetColor(TMMMarkerPanelModel::ciMarkerA, 16776960);
    m_panels.Strip.SetColor(TMMMarkerPanelModel::ciMarkerB, 16776960);
    m_view->CommandsChanged();
}

void TCutterFormModel::SetKind(TMMWaveEditorKind Kind) {
    m_panels.View.SetKind(Kind);
    m_panels.Full.SetKind(Kind);
}

// ---------------------------------------------------------------- playing

void TCutterFormModel::SetLooping(bool Value) {
    m_loop = Value;
    // While scrubbing, the new looping setting is not passed on to the playback.
    if (Playing() && !m_playback->Scrubbing())
        m_playback->SetLooping(Value);
}

void TCutterFormModel::Play() {
    if (!m_playEnabled || OperationRunning() || Playing() || m_document->Wave().IsEmpty())
        return;
    bool started = false;
    try {
        started = m_playback->Play(m_document->Wave(), Locator(), m_loop);
    } catch (const std::exception& e) {
        m_view->ErrorBox(e.what());
    }
    // A start that raised shows its error box and then the refusal too, since started stays false.
    if (!started) {
        m_view->PlayRefused();
        return;
    }
    // The locator moves to where the playback actually starts.
    SetLocator(m_playback->PlayStart(), false);
    keepVisible(m_panels.View, Locator(), true);
}

void TCutterFormModel::PlaySelection() {
    if (m_panels.View.HasSelection() && !OperationRunning())
        PlayRange(SelStart(), SelEnd());
}

void TCutterFormModel::PlayRange(int32_t s, int32_t e) {
    // An empty or reversed range is refused. The locator moves to s before playback starts.
    if (!m_playEnabled || OperationRunning() || Playing() || e <= s)
        return;
    SetLocator(s, false);
    bool started = false;
    try {
        started = m_playback->PlaySelection(m_document->Wave(), s, e, m_loop);
    } catch (const std::exception& ex) {
        m_view->ErrorBox(ex.what());
    }
    if (!started)
        m_view->PlayRefused();
}

void TCutterFormModel::StopButton() {
    if (OperationRunning())
        return;
    // When stopped, the button returns the locator to marker A if A is set.
    if (Playing())
        m_playback->Stop();
    else if (MarkerA() >= 0)
        SetLocator(MarkerA(), true);
}

void TCutterFormModel::PlayStarted() {
    // Panels stay locked while playing, so markers and points cannot be dragged.
    forEachPanel([](TMMMarkerPanelModel& p) { p.SetLocked(true); });
    m_view->PlayingChanged(true);
    m_view->CommandsChanged();
}

void TCutterFormModel::PlayStopped() {
    forEachPanel([](TMMMarkerPanelModel& p) { p.SetLocked(false); });
    // The locator takes the position where playback stopped, and the wave's range is synced again
    // now that playback no longer owns it.
    SetLocator(m_playback->Locator(), false);
    syncWaveRange();
    m_view->PlayingChanged(false);
    m_view->CommandsChanged();
}

void TCutterFormModel::LocatorMoved(int32_t V) {
    SetLocator(V, false);
    // The view does not page while the user scrubs.
    if (!m_playback->Scrubbing())
        keepVisible(m_panels.View, V, true);
}

bool TCutterFormModel::PanelMouse(TMouseButton Button, bool Down, bool Up, int32_t Value) {
    // A drag begun before the operation still ends, so no panel stays in
    // the middle of one.
    if (OperationRunning())
        return !(Up && m_trackDepth > 0);
    // While playing, the left button scrubs; moves count only after a press.
    if (!Playing() || Button != TMouseButton::mbLeft)
        return false;
    if (Down) {
        m_scrubPressed = true;
        m_playback->ScrubPress(Value);
    } else if (Up) {
        m_scrubPressed = false;
        m_playback->ScrubRelease();
    } else if (m_scrubPressed) {
        m_playback->ScrubMove(Value);
    }
    return true;
}

// The samples one strip pixel covers, at least 1, so the arrow keys always move.
int32_t TCutterFormModel::SamplesPerPixel() const {
    return std::max(m_panels.Strip.XToValue(1) - m_panels.Strip.XToValue(0), 1);
}

bool TCutterFormModel::Key(TCutterKey Key) {
    if (OperationRunning())
        return false;
    switch (Key) {
    case TCutterKey::Space:
        if (Playing())
            m_playback->Stop();
        else
            Play();
        return true;
    case TCutterKey::Enter:
        // Enter is consumed and does nothing.
        return true;
    default:
        break;
    }
    if (Playing() || m_document->Wave().IsEmpty())
        return false;
    const int32_t pixel = SamplesPerPixel();
    const TMMMarkerPanelModel& strip = m_panels.Strip;
    int32_t v = Locator();
    switch (Key) {
    case TCutterKey::Backspace:
        v = MarkerA();
        break;
    case TCutterKey::Home:
        v = strip.RangeMinX();
        break;
    case TCutterKey::End:
        v = strip.RangeMaxX();
        break;
    case TCutterKey::Left:
        v -= pixel;
        break;
    case TCutterKey::Right:
        v += pixel;
        break;
    // Page Up moves forward ten pixels and Page Down back ten.
    case TCutterKey::PageUp:
        v += 10 * pixel;
        break;
    case TCutterKey::PageDown:
        v -= 10 * pixel;
        break;
    default:
        return false;
    }
    // The new position is clamped to the strip's range; KeepVisible scrolls the view to it.
    SetLocator(std::clamp(v, strip.RangeMinX(), strip.RangeMaxX()), true);
    return true;
}

// ------------------------------------------------------------- undo/track

void TCutterFormModel::PanelPressed() {
    // Nested presses are counted; only the outermost takes the snapshot.
    if (m_trackDepth++ > 0)
        return;
    m_trackA = MarkerA();
    m_trackB = MarkerB();
    m_trackMarkers = MarkersOf(m_document->Markers());
    m_trackEnvelope = envelopePoints(m_panels.Volume);
    m_trackModified = m_document->Modified();
}

void TCutterFormModel::PanelReleased() {
    // A release without a press is ignored, and only the outermost release compares against the
    // snapshot.
    if (m_trackDepth == 0 || --m_trackDepth > 0)
        return;
    const bool aMoved = MarkerA() != m_trackA, bMoved = MarkerB() != m_trackB;
    // Each record carries the modified flag from before the drag, so Undo restores it too.
    const auto push = [&](TUndoRecord Record) {
        Record.Modified = m_trackModified;
        m_document->PushUndo(std::move(Record));
        m_document->SetModified(true);
    };
    // Each kind that changed gets one record, pushed in the order markers, list, envelope. The
    // envelope, being newest, is undone first.
    if (aMoved || bMoved) {
        TUndoRecord r;
        r.Type = aMoved && bMoved ? utMarkers : aMoved ? utMarkerA : utMarkerB;
        r.A = m_trackA;
        r.B = m_trackB;
        push(std::move(r));
    }
    if (MarkersOf(m_document->Markers()) != m_trackMarkers) {
        TUndoRecord r;
        r.Type = utMarkerList;
        r.Markers = m_trackMarkers;
        push(std::move(r));
    }
    if (envelopePoints(m_panels.Volume) != m_trackEnvelope) {
        TUndoRecord r;
        r.Type = utEnvelope;
        r.Envelope = m_trackEnvelope;
        push(std::move(r));
    }
}

} // namespace cutter
