/*
 * Holds the waveform view's state and rules: the loaded wave and its overview file, the active
 * range A..B, the selection, the skipped regions from the cut list, an optional observed envelope
 * and the mouse drags. SetWave copies a wave, checks its length, builds and checks the overview,
 * and sets markers and ranges. ReadDisplayData reads display points per pixel column whenever the
 * width or horizontal range changes. Mouse handlers choose a drag on press, reshape the selection
 * within limits fixed at the press, and on release write back a cut, zoom or raise events.
 * PaintEditor draws everything onto a 24-bit canvas.
 */
#include "cutter/wave_editor_model.h"

#include "engine/dib_grid_dots.h"
#include "engine/mm_mul_div.h"
#include "engine/pcm_format.h"

#include <algorithm>
#include <cstdlib>

namespace cutter {

using namespace engine;

namespace {

// The envelope level that leaves samples unchanged; envelope values run 0..32768 (see
// setupEnvelope), so the top value doubles a sample.
constexpr int32_t UnityLevel = 16384;

} // namespace

TMMWaveEditorModel::TMMWaveEditorModel() : m_canvas() {
    m_canvas.SetBitsPerPixel(24);
    // Any change in the observed envelope repaints the view.
    m_envelopeObserver.OnNotify = [this](TMMObserver*, void*) { Repaint(); };
    // Markers A and B bound the active range; the locator stays between them.
    SetUseMarkers(true);
    SetCorralLocator(true);
    TMMMarkerPanelModel::SetBounds(194, 90);
    m_canvas.SetSize(194, 90);
    // Uses the 194 x 90 start size, plus the 20 spare entries that ReadDisplayData also allows
    // for.
    m_display.assign(size_t(194 + 20), TDisplayPoint{});
}

TMMWaveEditorModel::~TMMWaveEditorModel() {
    // The hook is emptied before detaching, so no notification during teardown repaints; the
    // overview file is released only if one was registered.
    m_envelopeObserver.OnNotify = nullptr;
    SetEnvelope(nullptr);
    if (!m_displayName.empty())
        ReleaseDisplayFile(m_displayName, m_deleteDisplayFile);
}

void TMMWaveEditorModel::SetBounds(int32_t Width, int32_t Height) {
    // Compared before the base call updates the size; only a real change resizes the canvas (at
    // least 1 x 1) and re-reads the display data.
    const bool changed = Width != this->Width() || Height != this->Height();
    TMMMarkerPanelModel::SetBounds(Width, Height);
    if (!changed)
        return;
    m_canvas.SetSize(std::max(Width, 1), std::max(Height, 1));
    ReadDisplayData();
}

// ------------------------------------------------------------------- wave

void TMMWaveEditorModel::clearMarks() {
    // -1 means "none" for the active range, the selection, both markers and the locator.
    m_activeA = m_activeB = -1;
    m_selStart = m_selEnd = -1;
    SetMarkerA(-1);
    SetMarkerB(-1);
    SetLocator(-1);
}

void TMMWaveEditorModel::releaseOverview(bool Clear) {
    if (m_displayName.empty())
        return;
    ReleaseDisplayFile(m_displayName, m_deleteDisplayFile);
    m_displayName.clear();
    std::fill(m_display.begin(), m_display.end(), TDisplayPoint{});
    // Marks are cleared and a repaint is requested only when Clear is set and no load is in
    // progress; otherwise only the overview is dropped.
    if (Clear && !Loading()) {
        clearMarks();
        Repaint();
    }
}

void TMMWaveEditorModel::ClearWave() {
    releaseOverview(true);
    m_wave.FreeWave();
    setupEnvelope();
    ReadDisplayData();
}

void TMMWaveEditorModel::SetWave(const TMMEnhancedWave& Wave) {
    // A nested SetWave during a load returns at once; the Reset guard's destructor clears the flag
    // on every exit, including the throws below.
    if (m_changing)
        return;
    m_changing = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_changing};

    releaseOverview(true);
    m_wave.FreeWave();
    m_wave.Assign(&Wave);
    // Only a named wave with a format is laid out; any other wave just resets the envelope and the
    // display.
    if (!m_wave.FileName().empty() && m_wave.GetPWaveFormat()) {
        const int32_t length = m_wave.DataSize();
        // A wave shorter than m_screenWidth samples is freed and its marks cleared before the
        // error is thrown.
        if (length < m_screenWidth) {
            m_wave.FreeWave();
            clearMarks();
            throw EMMWaveEditError("File must contain at least " + std::to_string(m_screenWidth) +
                                   " Samples");
        }
        const int32_t oldMax = RangeMaxX();
        SetRange(0, length, RangeMinY(), RangeMaxY(), BaseY());
        // The display range is reset only when the length changed, so reloading a wave of the same
        // length keeps the current zoom.
        if (oldMax != length)
            SetDisplayRangeX(0, length);
        const int32_t a = m_wave.GetStartPos();
        const int32_t b = m_wave.GetEndPos();
        SetMarkerA(a);
        // The locator is the wave's position, counted from marker A.
        SetLocator(a + m_wave.GetPosition());
        SetMarkerB(b);
        bool valid = false;
        try {
            // Progress goes to OnGenerate together with the Cancel flag; any exception thrown
            // while the data is built counts as invalid data.
            UpdateDisplayData(m_wave, [this](TMMWave*, int32_t Percent, bool& Cancel) {
                if (OnGenerate)
                    OnGenerate(this, Percent, Cancel);
            });
            valid = DisplayDataValid(m_wave);
        } catch (const std::exception&) {
            valid = false;
        }
        if (!valid) {
            // On failure the editor is left empty with no overview before the error reaches the
            // caller.
            m_wave.FreeWave();
            clearMarks();
            setupEnvelope();
            ReadDisplayData();
            throw EMMWaveEditError("Unable to create Display Data");
        }
        // Registered under the file name, which releaseOverview later uses to release it.
        AddDisplayFile(m_wave.FileName());
        m_displayName = m_wave.FileName();
        // The selection is cleared first, so SetActiveRange's re-clamp starts from no selection.
        SetSelection(-1, -1, false);
        SetActiveRange(a, b, true);
    }
    setupEnvelope();
    ReadDisplayData();
}

// --------------------------------------------------------------- envelope

TMMEnvelopeModel* TMMWaveEditorModel::Envelope() const {
    // Reports the envelope only while the observer has something to observe; otherwise null, even
    // if m_envelope is still set.
    return m_envelopeObserver.Observable() ? m_envelope : nullptr;
}

void TMMWaveEditorModel::SetEnvelope(TMMEnvelopeModel* Envelope) {
    // Compares with the attached envelope, not with the stored pointer.
    if (Envelope == this->Envelope())
        return;
    if (TMMEnvelopeModel* old = this->Envelope())
        old->RemoveObserver(&m_envelopeObserver);
    m_envelope = Envelope;
    if (Envelope) {
        Envelope->AddObserver(&m_envelopeObserver);
        setupEnvelope();
    }
    Repaint();
}

void TMMWaveEditorModel::setupEnvelope() {
    TMMEnvelopeModel* envelope = Envelope();
    if (!envelope)
        return;
    // An empty wave clears the envelope's points; otherwise x spans the sample count and y runs
    // 0..32768, with unity at 16384.
    if (m_wave.IsEmpty())
        envelope->ClearPoints();
    else
        envelope->SetRange(0, m_wave.DataSize(), 0, 32768, UnityLevel);
}

int32_t TMMWaveEditorModel::envelopeLevelAt(int32_t Sample) const {
    const TMMEnvelopeModel* envelope = Envelope();
    // Fewer than two points count as a flat unity level, so no scaling is applied.
    if (!envelope || envelope->PointCount() < 2)
        return UnityLevel;
    return envelope->ValueAt(Sample);
}

// ----------------------------------------------------------------- ranges

void TMMWaveEditorModel::SetActiveRange(int32_t A, int32_t B, bool Redraw) {
    const auto hold = [this](int32_t V) {
        // Negative values mean "no marker" (-1); all others are clamped into the range.
        return V < 0 ? -1 : std::clamp(V, RangeMinX(), RangeMaxX());
    };
    A = hold(A);
    B = hold(B);
    // Reversed markers are swapped, so A=500, B=100 becomes 100..500.
    if (A >= 0 && B >= 0 && A > B)
        std::swap(A, B);
    if (A == m_activeA && B == m_activeB)
        return;
    m_activeA = A;
    m_activeB = B;
    // The selection is re-clamped into the new active range without a repaint of its own.
    SetSelection(m_selStart, m_selEnd, false);
    if (Redraw)
        Repaint();
}

void TMMWaveEditorModel::SetMarkersAB(int32_t A, int32_t B) {
    SetMarkerA(A);
    SetMarkerB(B);
    SetActiveRange(A, B, true);
}

void TMMWaveEditorModel::activeLimits(int32_t& Low, int32_t& High) const {
    Low = RangeMinX();
    High = RangeMaxX();
    // Set markers narrow the limits only while the locator is corralled.
    if (Corralled()) {
        if (m_activeA >= 0)
            Low = std::max(Low, m_activeA);
        if (m_activeB >= 0)
            High = std::min(High, m_activeB);
    }
}

void TMMWaveEditorModel::SetSelection(int32_t S, int32_t E, bool Notify) {
    int32_t low = 0, high = 0;
    activeLimits(low, high);
    // Negative means none; max(low, high) guards against an inverted pair.
    const auto hold = [&](int32_t V) { return V < 0 ? -1 : std::clamp(V, low, std::max(low, high)); };
    S = hold(S);
    E = hold(E);
    if (S >= 0 && E >= 0 && S > E)
        std::swap(S, E);
    // A missing end or a zero-length span clears the selection, so any selection covers at least
    // one sample.
    if (S < 0 || E < 0 || E - S <= 0)
        S = E = -1;
    if (S == m_selStart && E == m_selEnd)
        return;
    m_selStart = S;
    m_selEnd = E;
    if (Notify)
        Repaint();
}

void TMMWaveEditorModel::Selecting(int32_t S, int32_t E) {
    SetSelection(S, E, true);
    // The handler receives the clamped values, not the ones passed in.
    if (OnSelecting)
        OnSelecting(this, m_selStart, m_selEnd);
}

void TMMWaveEditorModel::SelectEnd(int32_t S, int32_t E) {
    // No repaint here; the last Selecting call already drew these edges.
    SetSelection(S, E, false);
    if (OnSelectEnd)
        OnSelectEnd(this, m_selStart, m_selEnd);
}

void TMMWaveEditorModel::Zooming(int32_t A, int32_t B) {
    if (OnZooming)
        OnZooming(this, A, B);
}

void TMMWaveEditorModel::ZoomEnd(int32_t A, int32_t B) {
    // Counts the pixels inside the bevels, at least 1; the view itself changes only when auto zoom
    // is on, while OnZoomEnd is raised in every case.
    const int32_t pixels = std::max(Width() - 2 * BevelExtent(), 1);
    AdjustRange(A, B, RangeMinX(), RangeMaxX(), pixels);
    if (m_autoZoom)
        SetDisplayRangeX(A, B);
    if (OnZoomEnd)
        OnZoomEnd(this, A, B);
}

void TMMWaveEditorModel::SetWaveColor(int32_t Index, TColor Value) {
    // An index outside the colour table is ignored.
    if (Index < 0 || Index >= wcCount)
        return;
    setLook(m_colors[Index], Value);
}

// ---------------------------------------------------------------- reading

void TMMWaveEditorModel::SetDisplayRange(int32_t MinX, int32_t MaxX, int32_t MinY, int32_t MaxY) {
    const int32_t a = DispMinX(), b = DispMaxX();
    TMMMarkerPanelModel::SetDisplayRange(MinX, MaxX, MinY, MaxY);
    // Only a change in the horizontal display range re-reads the overview; a change in y alone
    // does not.
    if (a != DispMinX() || b != DispMaxX())
        ReadDisplayData();
}

void TMMWaveEditorModel::ReadDisplayData() {
    // Room for the width plus 20: the overview reader may fill that many.
    m_display.assign(size_t(std::max(Width(), 0)) + 20, TDisplayPoint{});
    // Sample resolution becomes true only when the reader returns 1, and stays false when nothing
    // is read or the read fails.
    m_sampleResolution = false;
    if (!m_displayName.empty() && !m_wave.IsEmpty() && Width() > 0) {
        // The pixel columns of sample 0 and of the wave's end; nothing is read when the wave
        // covers no columns.
        const int32_t first = ValueToXRaw(0);
        const int32_t last = ValueToXRaw(m_wave.DataSize());
        if (last > first) {
            try {
                m_sampleResolution =
                    engine::ReadDisplayData(m_wave, 0, Width(), m_display, last, first) == 1;
            } catch (const EDisplayDataError&) {
                // A read error leaves a blank overview instead of propagating.
                std::fill(m_display.begin(), m_display.end(), TDisplayPoint{});
            }
        }
    }
    Repaint();
}

// ------------------------------------------------------------------ hints

bool TMMWaveEditorModel::inSkippedRegion(int32_t Sample) const {
    const TMMCutList* cuts = CutList();
    // A sample lies in a skipped region when the cut list finds a cut that contains it.
    return cuts && cuts->IndexOfPosition(Sample) >= 0;
}

bool TMMWaveEditorModel::nearStart(int32_t X) const {
    if (!HasSelection())
        return false;
    const int32_t x = ValueToX(m_selStart);
    // The start edge's hit zone runs from 3 pixels left to 2 pixels right of its column; nearEnd
    // mirrors this, so both zones lean outward from the selection.
    return X >= x - 3 && X <= x + 2;
}

bool TMMWaveEditorModel::nearEnd(int32_t X) const {
    if (!HasSelection())
        return false;
    const int32_t x = ValueToX(m_selEnd);
    return X >= x - 2 && X <= x + 3;
}

std::string TMMWaveEditorModel::GetHintAt(TPoint Point) const {
    // The order sets priority: marks, then selection edges, then the selection's body, then
    // skipped regions.
    if (IsOverMark(Point.X))
        return TMMMarkerPanelModel::GetHintAt(Point);
    if (nearStart(Point.X) || nearEnd(Point.X))
        return "Resize Selection";
    const int32_t v = XToValue(Point.X);
    if (HasSelection() && v >= m_selStart && v < m_selEnd)
        return "Move Selection";
    if (inSkippedRegion(v))
        return "Skiped Region";
    return TMMMarkerPanelModel::GetHintAt(Point);
}

int32_t TMMWaveEditorModel::GetCursorAt(TPoint Point) const {
    // Marks and a locked editor get the base cursor; in zoom mode the zoom cursor shows everywhere
    // else.
    if (IsOverMark(Point.X) || Locked())
        return TMMMarkerPanelModel::GetCursorAt(Point);
    if (m_zoom)
        return crWaveZoom;
    if (nearStart(Point.X) || nearEnd(Point.X))
        return crWaveSize;
    const int32_t v = XToValue(Point.X);
    if (HasSelection() && v >= m_selStart && v < m_selEnd)
        return crWaveHand;
    return TMMMarkerPanelModel::GetCursorAt(Point);
}

bool TMMWaveEditorModel::SnapX(int32_t X, int32_t& V) const {
    // The selection's edges attract the pointer only while no drag runs, before the base panel's
    // own snapping.
    if (SnapToGrid() && m_drag == TDrag::None && HasSelection()) {
        for (const int32_t edge : {m_selStart, m_selEnd})
            if (std::abs(X - ValueToX(edge)) <= SnapRange()) {
                V = edge;
                return true;
            }
    }
    return TMMMarkerPanelModel::SnapX(X, V);
}

bool TMMWaveEditorModel::ZoomBand(TRect& Band) const {
    if (m_drag != TDrag::Zoom)
        return false;
    const int32_t e = BevelExtent();
    // The band spans the press column and the current column, including the right one, between the
    // bevels.
    Band = {std::min(m_zoomStartX, m_zoomX), e, std::max(m_zoomStartX, m_zoomX) + 1, Height() - e};
    return true;
}

// ------------------------------------------------------------------ mouse

void TMMWaveEditorModel::limitsAround(int32_t V, int32_t& Low, int32_t& High) const {
    // Starts from the active limits and narrows them to the gap between the cuts around V,
    // skipping the cut being edited; cuts [100,200) and [500,600) with V=300 give Low 200, High
    // 500. A cut that contains V narrows nothing.
    activeLimits(Low, High);
    const TMMCutList* cuts = CutList();
    if (!cuts)
        return;
    for (int32_t i = 0; i < cuts->Count(); ++i) {
        if (i == m_editCut)
            continue;
        const TMMCut& c = cuts->Cuts(i);
        // The end is summed in 64 bits so Start + Length cannot overflow.
        const int64_t end = int64_t{c.Start} + c.Length;
        if (end <= V)
            Low = int32_t(std::max<int64_t>(Low, end));
        else if (c.Start > V)
            High = std::min(High, c.Start);
    }
    // Keeps High from falling below Low when the limits cross.
    High = std::max(High, Low);
}

int32_t TMMWaveEditorModel::clampToLimits(int32_t V) const { return std::clamp(V, m_low, m_high); }

void TMMWaveEditorModel::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    const TMarkerShift kind = DragKindAt(Button, X);
    const bool onAB = kind == msMarkerA || kind == msMarkerB || kind == msMarkersAtA || kind == msMarkersAtB;
    const int32_t v = XToValue(X);
    int32_t low = 0, high = 0;
    activeLimits(low, high);
    // The base panel handles every press except a left press inside the active limits on a loaded,
    // unlocked, idle editor away from markers A and B.
    if (Button != TMouseButton::mbLeft || Locked() || Dragging() || onAB || v < low || v > high ||
        m_wave.IsEmpty()) {
        TMMMarkerPanelModel::MouseDown(Button, Shift, X, Y);
        return;
    }
    m_pressX = X;
    m_pressValue = v;
    m_moved = false;
    m_editCut = -1;
    if (m_zoom) {
        m_drag = TDrag::Zoom;
        // The band starts at the pressed column, kept inside the window.
        m_zoomStartX = m_zoomX = std::clamp(X, 0, std::max(Width() - 1, 0));
        Zooming(v, v);
        Repaint();
        TrackBegin();
        return;
    }
    if (const TMMCutList* cuts = CutList()) {
        // A press inside a cut, away from the selection's edges, selects that cut for editing; a
        // press on an edge of a selection that exactly matches a cut edits that cut.
        if (const int32_t c = cuts->IndexOfPosition(v); c >= 0 && !nearStart(X) && !nearEnd(X)) {
            m_editCut = c;
            Selecting(cuts->Cuts(c).Start, cuts->Cuts(c).Start + cuts->Cuts(c).Length);
        } else if (nearStart(X) || nearEnd(X)) {
            // An edge of a selection that is a skipped region edits that region.
            for (int32_t i = 0; i < cuts->Count(); ++i)
                if (cuts->Cuts(i).Start == m_selStart && cuts->Cuts(i).Start + cuts->Cuts(i).Length == m_selEnd)
                    m_editCut = i;
        }
    }
    // The limits for this whole drag are fixed now, around the pressed value.
    limitsAround(v, m_low, m_high);
    if (nearStart(X)) {
        // A resize anchors the opposite edge, which stays put while the pointer moves the other.
        m_drag = TDrag::ResizeStart;
        m_anchor = m_selEnd;
    } else if (nearEnd(X)) {
        m_drag = TDrag::ResizeEnd;
        m_anchor = m_selStart;
    } else if (HasSelection() && v >= m_selStart && v < m_selEnd) {
        m_drag = TDrag::Move;
        m_moveStart = m_selStart;
        m_moveEnd = m_selEnd;
        if (m_editCut >= 0) {
            // A region moves between its neighbours, not just around the press.
            limitsAround(m_selStart, m_low, m_high);
        }
    } else {
        m_drag = TDrag::New;
        m_editCut = -1;
        const int32_t p = clampToLimits(v);
        m_anchor = p;
        // The empty call clears any old selection; the new one starts as one sample at the clamped
        // press value.
        Selecting(-1, -1);
        Selecting(p, p + 1);
    }
    TrackBegin();
    if (OnMouseDown)
        OnMouseDown(this, Button, Shift, X, Y);
}

void TMMWaveEditorModel::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
    if (m_drag == TDrag::None) {
        TMMMarkerPanelModel::MouseMove(Shift, X, Y);
        return;
    }
    // Any horizontal motion marks the drag as moved, which stops the click popup on release.
    if (X != m_pressX)
        m_moved = true;
    if (m_drag == TDrag::Zoom) {
        // Clamped to Width - 2, the same bound the release uses.
        m_zoomX = std::clamp(X, 0, std::max(Width() - 2, 0));
        Zooming(XToValue(m_zoomStartX), XToValue(m_zoomX));
        Repaint();
        return;
    }
    const int32_t pos = clampToLimits(XToValue(X));
    if (m_drag == TDrag::Move) {
        // A move keeps the selection's length: the delta from the press is optionally snapped so
        // the start lands on the grid, then clamped so both ends stay in low..high. With selection
        // 100..200, limits 0..1000, a press at 150 and the pointer at 1100: pos 1000, delta 850,
        // clamped to 800, giving 900..1000.
        int64_t delta = int64_t{pos} - m_pressValue;
        int32_t snapped = 0;
        if (SnapToGrid() && TMMMarkerPanelModel::SnapX(ValueToX(int32_t(m_moveStart + delta)), snapped))
            delta = int64_t{snapped} - m_moveStart;
        delta = std::clamp<int64_t>(delta, int64_t{m_low} - m_moveStart, int64_t{m_high} - m_moveEnd);
        Selecting(int32_t(m_moveStart + delta), int32_t(m_moveEnd + delta));
    } else {
        // Resize and new drags span from the anchor to the pointer in either direction.
        Selecting(std::min(m_anchor, pos), std::max(m_anchor, pos));
    }
    // The locator follows the pointer during every selection drag.
    LocatorChanged(pos);
}

void TMMWaveEditorModel::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
    // Only a left release ends a drag; any other release goes to the base panel.
    if (m_drag == TDrag::None || Button != TMouseButton::mbLeft) {
        TMMMarkerPanelModel::MouseUp(Button, Shift, X, Y);
        return;
    }
    const TDrag drag = m_drag;
    // Cleared first so the Repaint below no longer draws the zoom band.
    m_drag = TDrag::None;
    if (drag == TDrag::Zoom) {
        Repaint();
        ZoomEnd(XToValue(m_zoomStartX), XToValue(std::clamp(X, 0, std::max(Width() - 2, 0))));
        TrackEnd();
        return;
    }
    // A one-sample selection, which is what a plain click leaves, is dropped.
    if (HasSelection() && m_selEnd - m_selStart == 1)
        SetSelection(-1, -1, true);
    if (m_editCut >= 0 && HasSelection()) {
        TMMCutList* cuts = CutList();
        if (cuts && m_editCut < cuts->Count()) {
            const TMMCut& c = cuts->Cuts(m_editCut);
            // The edited cut is written back only when it changed, between OnCutChanging and
            // OnCutChanged.
            if (c.Start != m_selStart || c.Length != m_selEnd - m_selStart) {
                if (OnCutChanging)
                    OnCutChanging(this, m_editCut);
                cuts->SetCut(m_editCut, m_selStart, m_selEnd - m_selStart);
                if (OnCutChanged)
                    OnCutChanged(this, m_editCut);
            }
        }
    }
    m_editCut = -1;
    SelectEnd(m_selStart, m_selEnd);
    // A plain click inside the selection (a move that never moved) raises the popup when a menu is
    // set.
    if (drag == TDrag::Move && !m_moved && m_hasSelectPopup && OnSelectPopup)
        OnSelectPopup(this, X, Y);
    TrackEnd();
    if (OnMouseUp)
        OnMouseUp(this, Button, Shift, X, Y);
}

// --------------------------------------------------------------- painting

void TMMWaveEditorModel::PaintEditor(const TMMBevel* Bevel, TColor Highlight, TColor Face, TColor Shadow) {
    TDIBDrawingScope drawing(m_canvas);
    const int32_t w = Width(), h = Height(), e = BevelExtent();
    m_canvas.SetDrawColor(m_colors[wcBackground]);
    m_canvas.DIBFillRect({0, 0, w, h});
    // Maps a sample to a column held inside the bevels.
    const auto column = [&](int32_t V) { return std::clamp(ValueToX(V), e, std::max(w - e, e)); };

    // Skipped regions and the selection, filled.
    std::vector<TRect> regions;
    if (const TMMCutList* cuts = CutList()) {
        for (int32_t i = 0; i < cuts->Count(); ++i) {
            const TMMCut& c = cuts->Cuts(i);
            // Cuts wholly outside the display range are skipped; a cut's end is capped at
            // INT32_MAX before it is mapped.
            if (int64_t{c.Start} + c.Length < DispMinX() || c.Start > DispMaxX())
                continue;
            regions.push_back({column(c.Start), e, column(int32_t(std::min<int64_t>(int64_t{c.Start} + c.Length, INT32_MAX))), h - e});
        }
    }
    m_canvas.SetDrawColor(m_colors[wcRegion]);
    for (const TRect& r : regions)
        m_canvas.DIBFillRect(r);
    TRect selection{};
    if (HasSelection()) {
        selection = {column(m_selStart), e, column(m_selEnd), h - e};
        m_canvas.SetDrawColor(m_colors[wcSelect]);
        m_canvas.DIBFillRect(selection);
    }

    // Drawn after the fills so the waveform lies over the regions and the selection; the grid,
    // outlines, bevel and zoom band follow in that order.
    drawWaveform(Highlight, Face, Shadow);

    TDIBGridDots dots(m_canvas);
    PaintGridX(dots, DispMinX(), DispMaxX());
    PaintGridY(dots, DispMinY(), DispMaxY());

    // Outlines: the regions' top, bottom and sides, then the selection's.
    const auto frame = [&](const TRect& r) {
        // Rectangles with no width get no outline; Right and Bottom are exclusive, hence the -1 on
        // the far lines.
        if (r.Right <= r.Left)
            return;
        m_canvas.DIBHorzLine(r.Left, r.Right, r.Top);
        m_canvas.DIBHorzLine(r.Left, r.Right, r.Bottom - 1);
        m_canvas.DIBVertLine(r.Left, r.Top, r.Bottom);
        m_canvas.DIBVertLine(r.Right - 1, r.Top, r.Bottom);
    };
    m_canvas.SetDrawColor(m_colors[wcRegionBorder]);
    for (const TRect& r : regions)
        frame(r);
    if (HasSelection()) {
        m_canvas.SetDrawColor(m_colors[wcSelect]);
        frame(selection);
    }

    if (Bevel) {
        TRect inner;
        Bevel->PaintBevel(m_canvas, {0, 0, w, h}, inner, true);
    }
    TRect band;
    if (ZoomBand(band)) {
        m_canvas.SetDrawColor(m_colors[wcZoom]);
        // XOR comes last so the band inverts everything drawn beneath it.
        m_canvas.DIBXorFillRect(band);
    }
}

void TMMWaveEditorModel::drawWaveform(TColor Highlight, TColor Face, TColor Shadow) {
    const TWaveFormatEx* format = m_wave.GetPWaveFormat();
    if (m_displayName.empty() || !format)
        return;
    const int32_t e = BevelExtent();
    const int32_t inner = Height() - 2 * e;
    const int32_t first = e;
    // The last column is the inner right edge, capped to the size of the display buffer.
    const int32_t last = std::min<int32_t>(Width() - e, int32_t(m_display.size())) - 1;
    // With an inner height of 2 pixels or less, nothing is drawn.
    if (inner <= 2 || last < first)
        return;
    if (format->nChannels < 2) {
        drawStrip(e, inner, false, first, last);
        return;
    }
    // Stereo splits the height into two strips of inner/2 - 1 rows around a separator; an inner
    // height of 86 gives strips of 42, the left at e and the right at e + 45.
    const int32_t h = inner / 2 - 1;
    drawStrip(e, h, false, first, last);
    const TRect separator{e, e + h, Width() - e, e + h + 2};
    // When OnDrawBevel is set, it draws the separator instead of the three lines.
    if (OnDrawBevel) {
        OnDrawBevel(this, m_canvas, separator);
    } else {
        m_canvas.SetDrawColor(Highlight);
        m_canvas.DIBHorzLine(separator.Left, separator.Right, separator.Top);
        m_canvas.SetDrawColor(Face);
        m_canvas.DIBHorzLine(separator.Left, separator.Right, separator.Top + 1);
        m_canvas.SetDrawColor(Shadow);
        m_canvas.DIBHorzLine(separator.Left, separator.Right, separator.Top + 2);
    }
    drawStrip(e + h + 3, h, true, first, last);
}

void TMMWaveEditorModel::drawStrip(int32_t Top, int32_t H, bool Right, int32_t First, int32_t Last) {
    if (H <= 0)
        return;
    const int32_t e = BevelExtent();
    if (m_drawMidLine) {
        m_canvas.SetDrawColor(m_colors[wcMidLine]);
        m_canvas.DIBHorzDotLine(e, Width() - e, Top + H / 2, 2);
    }
    // An unset marker puts no bound on its side of the active columns.
    const int32_t pixelA = m_activeA >= 0 ? ValueToX(m_activeA) : INT32_MIN;
    const int32_t pixelB = m_activeB >= 0 ? ValueToX(m_activeB) : INT32_MAX;
    // Maps a 16-bit value to a row: 32767 reaches the strip's top and -32767 its bottom row. With
    // H 42, the value 0 gives Top + 21.
    const auto y = [&](int32_t V) { return Top + H - int32_t((int64_t{V} + 32767) * H / 65535) - 1; };
    int32_t previous = INT32_MIN;
    // Starting value so that the first column normally sets the draw colour; after that the colour
    // is set only when it changes.
    TColor current = 0xFFFFFFFF;
    for (int32_t x = First; x <= Last; ++x) {
        const TDisplayPoint& p = m_display[size_t(x)];
        int32_t a = Right ? p.RightFirst : p.LeftFirst;
        int32_t b = Right ? p.RightSecond : p.LeftSecond;
        const int32_t sample = XToValue(x);
        // The envelope gain is applied at each column's sample and saturated to 16 bits; at unity
        // the multiply is skipped.
        if (const int32_t level = envelopeLevelAt(sample); level != UnityLevel) {
            a = ClipSample16(MulDiv32(a, level, UnityLevel));
            b = ClipSample16(MulDiv32(b, level, UnityLevel));
        }
        const int32_t lo = std::min(a, b), hi = std::max(a, b);
        // The active colour applies only to columns after A up to B that lie outside skipped
        // regions.
        const TColor color = x > pixelA && x <= pixelB && !inSkippedRegion(sample)
                                 ? m_colors[wcForeground]
                                 : m_colors[wcInactive];
        if (color != current) {
            m_canvas.SetDrawColor(color);
            current = color;
        }
        if (m_kind == TMMWaveEditorKind::ekLines) {
            // Lines mode joins the previous column's top to this column's low end, then draws this
            // column's span from high to low.
            const int32_t yLo = y(lo), yHi = y(hi);
            if (previous != INT32_MIN)
                m_canvas.DIBLine(x - 1, previous, x, yLo);
            m_canvas.DIBVertLine(x, yHi, yLo + 1);
            previous = yHi;
        } else {
            // A full-scale negative peak reaches as high as a positive one.
            const int32_t m = std::min(std::max(std::abs(lo), std::abs(hi)), 32767);
            // The bar height scales the peak to H; a peak of 16384 in a strip of 42 gives 21.
            const int32_t height = int32_t(int64_t{m} * H / 32767);
            m_canvas.DIBVertLine(x, Top + H - 1 - height, Top + H);
        }
    }
}

} // namespace cutter
