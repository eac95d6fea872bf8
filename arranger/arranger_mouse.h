#pragma once
// TArrangerMouse: the presses, moves and releases that no lane or strip
// took for itself (arranger/base_panel_model.h fires them), and the double
// clicks of the lanes.
//
// A left press locates: the locator of every strip and lane goes to the
// pressed time, then the panel is handed a release, a move and the press
// again, straight into its own state machine, so the press now lands on the
// locator and drags it. ReplayDepth keeps that replayed press from locating
// once more.
//
// A right press on an empty place of a lane begins the rubber band: every
// selection goes, and until the right release the band selects, on every
// visible lane row between the row pressed and the row under the pointer,
// the elements between the pressed time and the pointer's time. The moves
// arrive at the pressed lane (the window system's grab) in its coordinates;
// rows are the lane panel's y div 50 and the pointer is held inside the
// lane panel (its confinement is a clamp here).
//
// Moves without a band write hover texts into the status bar's panel 0:
// the sample's title, the slide's place and title, an aux cue's relays and
// dimmer level, or the marker under the pointer on the marker strip.
// Main thread only.

#include "arranger/arranger_edit_host.h"
#include "arranger/arranger_model.h"
#include "engine/mm_rect.h"

#include <cstdint>
#include <string>
#include <vector>

namespace arranger {

/// The hover texts (UTF-8).
/// A sample's title.
std::string SampleHoverText(const show::TSample& Sample);
/// The place and title of the cue's slide (empty without a slide).
std::string CueHoverText(const show::TCue& Cue);
/// With relays: the title, "  ", language text 389, " ", the letters A..P of
/// the relay mask's bits 0..15, "=", text 24 (on) or 25 (off) and "   ";
/// with dimmer channels their letters appended and the whole formatted
/// "%s=%d.%d V" with the level in volts to one decimal.
std::string AuxHoverText(const show::TAuxCue& Cue);
/// The marker's name, "  " and its type text as the marker list shows it.
std::string MarkerHoverText(const engine::TMMMarker& Marker);

class TArrangerMouse {
public:
    /// Wires the mouse events of every lane and strip; the destructor
    /// takes them back.
    TArrangerMouse(TArrangerModel& Model, TArrangerEditHost& Host, TEditTarget& Edit);
    ~TArrangerMouse();
    TArrangerMouse(const TArrangerMouse&) = delete;
    TArrangerMouse& operator=(const TArrangerMouse&) = delete;

    /// A press no drag took. Left (not a double click) locates and replays
    /// the press into Sender; right on a lane begins the band; any other
    /// press (a second one during the replay or the band, the middle
    /// button) is answered by a right release at the pointer, which ends a
    /// band.
    void TrackPanelMouseDown(TBasePanelModel& Sender, TMouseButton Button, TShiftState Shift,
                             int32_t X, int32_t Y);
    /// The band's move, or the hover text.
    void TrackPanelMouseMove(TBasePanelModel& Sender, TShiftState Shift, int32_t X, int32_t Y);
    /// The right release ends the band: each row of it adds the elements
    /// of the band's times to the selection (groups follow).
    void TrackPanelMouseUp(TBasePanelModel& Sender, TMouseButton Button, TShiftState Shift,
                           int32_t X, int32_t Y);
    /// A double click on a lane: the editor of the element under the pointer
    /// (the cue editor, the aux editor, or the cutter for a sample outside
    /// edit mode).
    void TrackPanelDblClick(TLanePanelModel& Lane);
    /// Ends a band without adding to the selection (the window lost the mouse).
    void CancelBand();

    /// Nesting of the left press's replay (0 outside it).
    int32_t ReplayDepth() const { return m_replayDepth; }

    // The rubber band.
    bool BandActive() const { return m_bandActive; }
    /// Where the band began (ms) and its start in lane panel coordinates.
    int32_t BandStartTime() const { return m_bandStartTime; }
    engine::TPoint BandStartPoint() const { return m_bandStartPoint; }
    /// The rectangle drawn inverted, in lane panel coordinates (Right and
    /// Bottom one past); empty when no band is shown.
    engine::TRect BandRect() const { return m_bandRect; }
    /// The visible lane rows the band covers, first <= last.
    int32_t BandFirstRow() const { return m_bandFirstRow; }
    int32_t BandLastRow() const { return m_bandLastRow; }
    /// The lane shown at visible row Row of the lane panel, null when none.
    TLanePanelModel* LaneAtRow(int32_t Row) const;

private:
    void wire();
    void unwire();
    TLanePanelModel* laneOf(TBasePanelModel& Panel) const;
    void beginBand(TLanePanelModel& Lane, int32_t X, int32_t Y);
    void moveBand(TLanePanelModel& Lane, int32_t X, int32_t Y);
    void endBand(TLanePanelModel& Lane, int32_t X);
    /// (X, Y) of Lane in lane panel coordinates, held inside the panel.
    engine::TPoint confined(const TLanePanelModel& Lane, int32_t X, int32_t Y) const;
    void hover(TBasePanelModel& Sender, TShiftState Shift, int32_t X);

    TArrangerModel& m_model;
    TArrangerEditHost& m_host;
    TEditTarget& m_edit;
    std::vector<TBasePanelModel*> m_panels; ///< the panels wired

    int32_t m_replayDepth = 0;
    bool m_bandActive = false;
    TLanePanelModel* m_bandLane = nullptr;
    int32_t m_bandStartTime = 0;
    engine::TPoint m_bandStartPoint;
    engine::TRect m_bandRect;
    int32_t m_bandFirstRow = 0;
    int32_t m_bandLastRow = 0;
};

} // namespace arranger
