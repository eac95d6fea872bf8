#pragma once
// TMarkHits: which mark lies under the pointer, and which drag a press there
// starts, for every panel that carries a locator, markers A and B and the
// markers of a list: the marker panel (engine/mm_marker_panel_model.h) and
// the arranger's time-line panels (arranger/base_panel_model.h). The rule is
// written once here; what the panels differ in (how far a mark reaches,
// which marks they use, which list markers count) is the TMarkHitState the
// panel hands in, together with its own mapping of values to columns.
// Main thread only, as the panels are.

#include "engine/mm_marker_list.h"
#include "engine/mm_mouse.h"

#include <cstdint>

namespace engine {

/// What a drag moves (`TMarkerShift`).
enum TMarkerShift : int32_t {
    msNone = 0,
    msLocator = 1,
    msMarkerA = 2,
    msMarkerB = 3,
    msMarkersAtA = 4, ///< both markers, held at A
    msMarkersAtB = 5, ///< both markers, held at B
    msListMarker = 6,
};

/// How a panel's marks catch the pointer.
struct TMarkGrab {
    /// Pixels on either side of a mark's column.
    int32_t Range = 5;
    /// Marker A reaches one pixel further left, marker B one further right.
    bool WidenMarkers = false;
    /// List markers, like the other marks, only for 0 <= X <= Width.
    bool ListWithinWidth = true;
    /// Hidden list markers are not caught.
    bool ListVisibleOnly = false;
};

/// A panel's marks at the moment of a hit test.
struct TMarkHitState {
    TMarkGrab Grab;
    /// The panel's width: the locator and markers catch only 0 <= X <= Width.
    int32_t Width = 0;
    /// The marks' values; negative when not set or not used by the panel.
    int32_t Locator = -1;
    int32_t MarkerA = -1;
    int32_t MarkerB = -1;
    /// A press on marker A or B drags them.
    bool UseMarkers = false;
    const TMMMarkerList* List = nullptr;
};

class TMarkHits {
public:
    virtual ~TMarkHits() = default;

    // Hit tests (x in pixels).
    /// The mark set, X within the panel's width and within the mark's reach
    /// of its column.
    bool IsOverLocator(int32_t X) const;
    bool IsOverMarkerA(int32_t X) const;
    bool IsOverMarkerB(int32_t X) const;
    /// The list marker within reach of X (the first one later than the
    /// value at X, else the one before it), -1 when none.
    int32_t ListMarkerAt(int32_t X) const;
    /// Over a list marker that is not fixed.
    bool IsOverListMarker(int32_t X) const;
    bool IsOverMark(int32_t X) const;
    /// What a press of Button at X would drag: the left button the locator;
    /// with UseMarkers, marker A or B alone (left) or both held there
    /// (other buttons); the left button a list marker that is not fixed.
    TMarkerShift DragKindAt(TMouseButton Button, int32_t X) const;

protected:
    /// The panel's marks and its rule now.
    virtual TMarkHitState MarkHitState() const = 0;
    /// The panel's mapping: the column of Value, the value at column X.
    virtual int64_t MarkColumn(int32_t Value) const = 0;
    virtual int32_t ValueAtColumn(int32_t X) const = 0;

private:
    bool isOver(const TMarkHitState& State, int32_t Value, int32_t X, int32_t MoreLeft,
                int32_t MoreRight) const;
};

} // namespace engine
