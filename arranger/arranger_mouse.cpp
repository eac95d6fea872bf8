/*
 * Turns mouse events from the arranger's strips and lanes into locating, rubber-band selection,
 * editor openings and status-bar hover texts. The constructor installs callbacks on every panel
 * that call the Track* methods, and the destructor removes them. Presses start either a left-press
 * replay, guarded by m_replayDepth, or a right-button band. The band's state (start time, start
 * point, rows, rectangle) lives in members that moveBand and endBand update, and each change calls
 * the host's BandChanged. Moves with no band active produce hover text from the element the
 * pointer covers.
 */
#include "arranger/arranger_mouse.h"

#include "arranger/marker_list_model.h"
#include "platform/text_encoding.h"
#include "show/language_texts.h"
#include "show/text_format.h"

#include <algorithm>

namespace arranger {

namespace {

/// The letters "A" + bit of every set bit of the low 16 bits.
std::string maskLetters(int32_t Mask) {
    // Example: Mask 5 (bits 0 and 2) gives "AC"; bits above 15 are ignored.
    std::string letters;
    for (int32_t bit = 0; bit < 16; ++bit)
        if (Mask & (1 << bit))
            letters += char('A' + bit);
    return letters;
}

// hover uses this to leave the marker text alone while any of these buttons is held.
constexpr TShiftState AnyButton = ssLeft | ssRight | ssMiddle;

/// Undoes a counter step however the block is left.
struct TDepthGuard {
    // The guard holds a reference, so the counter must outlive the guard's block.
    int32_t& Depth;
    explicit TDepthGuard(int32_t& D) : Depth(D) { ++Depth; }
    ~TDepthGuard() { --Depth; }
};

} // namespace

std::string SampleHoverText(const show::TSample& Sample) {
    return platform::cp1252ToUtf8(Sample.Title);
}

std::string CueHoverText(const show::TCue& Cue) {
    // A cue without a slide yields an empty text.
    return Cue.Dia ? platform::cp1252ToUtf8(Cue.Dia->GetPlaceTitleText()) : std::string();
}

std::string AuxHoverText(const show::TAuxCue& Cue) {
    std::string text;
    // With RelayMask zero this part is skipped, so a dimmer-only cue starts with its dimmer
    // letters and has no title.
    if (Cue.RelayMask != 0)
        text = platform::cp1252ToUtf8(Cue.Title) + "  " + show::LLStr(389) + " " +
               maskLetters(Cue.RelayMask) + "=" + show::LLStr(Cue.RelayOn ? 24 : 25) + "   ";
    // Example: Level 1234 formats as 12 and (123 % 10) = 3, giving "...=12.3 V".
    if (Cue.DimmerMask != 0)
        text = show::FormatText("%s=%d.%d V", {text + maskLetters(Cue.DimmerMask),
                                               Cue.Level / 100, (Cue.Level / 10) % 10});
    return text;
}

std::string MarkerHoverText(const engine::TMMMarker& Marker) {
    return platform::cp1252ToUtf8(Marker.Name.view()) + "  " + TFindMarkerModel::TypeText(Marker);
}

TArrangerMouse::TArrangerMouse(TArrangerModel& Model, TArrangerEditHost& Host, TEditTarget& Edit)
    : m_model(Model), m_host(Host), m_edit(Edit) {
    // Wiring happens at once, so the panels call back as soon as construction ends.
    wire();
}

TArrangerMouse::~TArrangerMouse() { unwire(); }

void TArrangerMouse::wire() {
    const TArrangerParts& parts = m_model.Parts();
    // m_panels keeps exactly the panels that were wired, so unwire clears the same set: four
    // strips followed by every lane.
    m_panels = {parts.TimePanel, parts.LocatorPanel1, parts.LocatorPanel2, parts.ArrangerDummy};
    for (int32_t i = 0; i < LaneCount; ++i)
        m_panels.push_back(parts.Lane(i));
    for (TBasePanelModel* panel : m_panels) {
        // Each lambda captures this; unwire in the destructor clears them so panels stop calling
        // into a destroyed object.
        panel->OnMouseDown = [this](TBasePanelModel& s, TMouseButton b, TShiftState sh, int32_t x,
                                    int32_t y) { TrackPanelMouseDown(s, b, sh, x, y); };
        panel->OnMouseMove = [this](TBasePanelModel& s, TShiftState sh, int32_t x, int32_t y) {
            TrackPanelMouseMove(s, sh, x, y);
        };
        panel->OnMouseUp = [this](TBasePanelModel& s, TMouseButton b, TShiftState sh, int32_t x,
                                  int32_t y) { TrackPanelMouseUp(s, b, sh, x, y); };
    }
    for (int32_t i = 0; i < LaneCount; ++i)
        parts.Lane(i)->OnDblClick = [this](TMediaPanelModel& s) {
            TrackPanelDblClick(static_cast<TLanePanelModel&>(s));
        };
}

void TArrangerMouse::unwire() {
    for (TBasePanelModel* panel : m_panels) {
        panel->OnMouseDown = nullptr;
        panel->OnMouseMove = nullptr;
        panel->OnMouseUp = nullptr;
    }
    for (int32_t i = 0; i < LaneCount; ++i)
        m_model.Parts().Lane(i)->OnDblClick = nullptr;
}

TLanePanelModel* TArrangerMouse::laneOf(TBasePanelModel& Panel) const {
    TLanePanelModel* lane = m_model.Parts().Lane(Panel.Tag);
    // The panel's Tag is used as a lane index, and the lane is accepted only if it is the same
    // object, so a strip whose Tag matches a lane index yields null.
    return lane && static_cast<TBasePanelModel*>(lane) == &Panel ? lane : nullptr;
}

TLanePanelModel* TArrangerMouse::LaneAtRow(int32_t Row) const {
    const TLaneLayout& layout = m_model.Layout();
    // The 64-bit product keeps Row * LaneHeight from overflowing; a row counts only if its top
    // lies above the panel height.
    if (Row < 0 || int64_t{Row} * LaneHeight >= m_model.ArrangerPanelHeight())
        return nullptr;
    for (int32_t i = 0; i < LaneCount; ++i)
        if (layout.Shown[std::size_t(i)] && layout.Top[std::size_t(i)] == Row * LaneHeight)
            return &m_model.Lane(i);
    return nullptr;
}

// --- Presses -----------------------------------------------------------------------

void TArrangerMouse::TrackPanelMouseDown(TBasePanelModel& Sender, TMouseButton Button,
                                         TShiftState Shift, int32_t X, int32_t Y) {
    // Double presses are left to TrackPanelDblClick through OnDblClick.
    if (Shift & ssDouble)
        return;
    if (Button == TMouseButton::mbLeft && m_replayDepth == 0 && !m_bandActive) {
        // The press lands on the locator the second time and drags it.
        const TDepthGuard replay(m_replayDepth);
        m_model.SetLocator(Sender.XToTime(X));
        // Release, then move, then press, in that order: the panel's own state machine restarts
        // and the fresh press meets the locator.
        Sender.MouseUp(TMouseButton::mbLeft, Shift, X, Y);
        Sender.MouseMove(Shift, X, Y);
        Sender.MouseDown(TMouseButton::mbLeft, Shift, X, Y);
        return;
    }
    TLanePanelModel* lane = laneOf(Sender);
    // A right press on a lane starts the band; on the locator strips or the dummy it opens the
    // marker popup; the time panel falls through.
    if (Button == TMouseButton::mbRight && !m_bandActive && m_replayDepth == 0) {
        if (lane) {
            beginBand(*lane, X, Y);
            return;
        }
        const TArrangerParts& parts = m_model.Parts();
        if (&Sender == parts.LocatorPanel1 || &Sender == parts.LocatorPanel2 ||
            &Sender == parts.ArrangerDummy) {
            m_host.ShowMarkerPopup(Sender, X, Y);
            return;
        }
    }
    Sender.MouseUp(TMouseButton::mbRight, Shift, X, Y);
}

void TArrangerMouse::TrackPanelMouseMove(TBasePanelModel& Sender, TShiftState Shift, int32_t X,
                                         int32_t Y) {
    // While a band is active, only moves from the band's lane count, and no hover text is written.
    if (m_bandActive) {
        if (TLanePanelModel* lane = laneOf(Sender); lane && lane == m_bandLane)
            moveBand(*lane, X, Y);
        return;
    }
    hover(Sender, Shift, X);
}

void TArrangerMouse::TrackPanelMouseUp(TBasePanelModel& Sender, TMouseButton Button, TShiftState,
                                       int32_t X, int32_t) {
    if (Button != TMouseButton::mbRight || !m_bandActive)
        return;
    // A release from any other panel leaves the band active.
    if (TLanePanelModel* lane = laneOf(Sender); lane && lane == m_bandLane)
        endBand(*lane, X);
}

// --- The rubber band -------------------------------------------------------------------

engine::TPoint TArrangerMouse::confined(const TLanePanelModel& Lane, int32_t X, int32_t Y) const {
    // Lane-local Y becomes panel Y by adding the lane's Top. Example: Top 100, Y -30 gives 70; X
    // -5 clamps to 0.
    const int64_t top = m_model.Layout().Top[std::size_t(Lane.Tag)];
    // The max with 0 keeps the clamp range valid when the panel has no width or height.
    const int64_t right = std::max(m_model.ArrangerPanelWidth() - 1, 0);
    const int64_t bottom = std::max(m_model.ArrangerPanelHeight() - 1, 0);
    return {int32_t(std::clamp<int64_t>(X, 0, right)),
            int32_t(std::clamp<int64_t>(top + Y, 0, bottom))};
}

void TArrangerMouse::beginBand(TLanePanelModel& Lane, int32_t X, int32_t Y) {
    // Every lane's selection is cleared before the band starts.
    for (int32_t i = 0; i < LaneCount; ++i)
        m_model.Lane(i).SelectAll(false, -1);
    m_bandActive = true;
    m_bandLane = &Lane;
    m_bandStartPoint = confined(Lane, X, Y);
    m_bandStartTime = Lane.XToTime(m_bandStartPoint.X);
    // Both rows are the pressed one until the pointer moves, so a click
    // without a move adds nothing to another row.
    m_bandFirstRow = m_bandLastRow = m_bandStartPoint.Y / LaneHeight;
    m_bandRect = {m_bandStartPoint.X, m_bandStartPoint.Y, m_bandStartPoint.X,
                  m_bandStartPoint.Y};
    m_host.BandChanged();
}

void TArrangerMouse::moveBand(TLanePanelModel& Lane, int32_t X, int32_t Y) {
    const engine::TPoint p = confined(Lane, X, Y);
    const int32_t t = Lane.XToTime(p.X);
    // Scrolling can shift x positions, so the start x is recomputed below from m_bandStartTime
    // rather than taken from m_bandStartPoint.
    m_model.ScrollToShow(Lane, t, false);
    const int32_t rowA = m_bandStartPoint.Y / LaneHeight;
    const int32_t rowB = p.Y / LaneHeight;
    m_bandFirstRow = std::min(rowA, rowB);
    m_bandLastRow = std::max(rowA, rowB);
    // Every visible row is visited, so a row the band has shrunk away from loses its selection
    // again.
    for (int32_t row = 0; int64_t{row} * LaneHeight < m_model.ArrangerPanelHeight(); ++row) {
        TLanePanelModel* lane = LaneAtRow(row);
        if (!lane)
            continue;
        if (row >= m_bandFirstRow && row <= m_bandLastRow)
            lane->SelectTimeRange(m_bandStartTime, t);
        else
            lane->SelectAll(false, -1);
    }
    // The band's start stands at its time, wherever the view scrolled to.
    const int32_t x1 = std::clamp(Lane.TimeToX(m_bandStartTime), 0, Lane.Width());
    const int32_t x2 = std::clamp(Lane.TimeToX(t), 0, Lane.Width());
    // Right and Bottom are one past. Example: start x 40, pointer x 10 gives Left 10, Right 41.
    m_bandRect = {std::min(x1, x2), std::min(m_bandStartPoint.Y, p.Y), std::max(x1, x2) + 1,
                  std::max(m_bandStartPoint.Y, p.Y) + 1};
    m_host.BandChanged();
}

void TArrangerMouse::endBand(TLanePanelModel& Lane, int32_t X) {
    // Only the time at X matters here, so Y is passed as 0.
    const int32_t t = Lane.XToTime(confined(Lane, X, 0).X);
    // Rows with no shown lane are skipped; the range is added to each lane's selection, not
    // replacing it.
    for (int32_t row = m_bandFirstRow; row <= m_bandLastRow; ++row)
        if (TLanePanelModel* lane = LaneAtRow(row))
            lane->AddTimeRangeToSelection(m_bandStartTime, t);
    CancelBand();
}

void TArrangerMouse::CancelBand() {
    // With no band there is nothing to do, so the host is not told of a change.
    if (!m_bandActive)
        return;
    m_bandActive = false;
    m_bandLane = nullptr;
    m_bandRect = {};
    m_host.BandChanged();
}

// --- Double clicks and hover texts ---------------------------------------------------------

void TArrangerMouse::TrackPanelDblClick(TLanePanelModel& Lane) {
    // index is the element covering the time at the press x, negative when none.
    const int32_t index = Lane.CoveringIndex(Lane.XToTime(Lane.PressX()));
    const int32_t tag = Lane.Tag;
    // The aux test comes first, so any tag at or above FirstAuxLane goes to the aux editor even if
    // it is also at or above FirstSlideLane.
    if (tag >= FirstAuxLane) {
        if (index >= 0)
            m_host.ShowAuxEditor(tag, index);
    } else if (tag >= FirstSlideLane) {
        if (index >= 0)
            m_host.ShowEventEditor(tag, index);
    } else if (!m_model.AudioLane(tag).EditMode()) {
        m_edit.EditIndex = index;
        m_edit.EditLane = tag;
        if (index >= 0)
            m_host.EditSampleInCutter(tag, index);
    }
}

void TArrangerMouse::hover(TBasePanelModel& Sender, TShiftState Shift, int32_t X) {
    const TArrangerParts& parts = m_model.Parts();
    if (&Sender == parts.LocatorPanel1) {
        // Holding a button keeps the current marker text.
        if (Shift & AnyButton)
            return;
        const int32_t marker = Sender.ListMarkerAt(X);
        m_model.SetStatusText(spHover, marker >= 0 ? MarkerHoverText(m_model.ShowMarkers.Markers(marker))
                                                   : std::string());
        return;
    }
    TLanePanelModel* lane = laneOf(Sender);
    // Panels that are neither lanes nor the marker strip leave the status text unchanged.
    if (!lane)
        return;
    const int32_t index = lane->CoveringIndex(lane->XToTime(X));
    std::string text;
    if (index >= 0) {
        // Aux and slide tags are turned into per-kind indexes by subtracting the first tag of
        // their kind; audio lanes use the tag as it is.
        if (lane->Tag >= FirstAuxLane)
            text = AuxHoverText(*m_model.AuxLane(lane->Tag - FirstAuxLane).GetCue(index));
        else if (lane->Tag >= FirstSlideLane)
            text = CueHoverText(*m_model.SlideLane(lane->Tag - FirstSlideLane).GetCue(index));
        else
            text = SampleHoverText(*m_model.AudioLane(lane->Tag).GetSample(index));
    }
    // When nothing is under the pointer, the empty text clears the hover panel.
    m_model.SetStatusText(spHover, std::move(text));
}

} // namespace arranger
