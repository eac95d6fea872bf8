#pragma once
// TMediaPanelModel: the interface through which the arranger treats every
// lane alike, whatever its elements are (samples, slide cues, aux cues): 18
// operations on the lane's elements and seven events. The audio, slide and
// aux lane models implement it (most of it through TElementLaneModel,
// arranger/element_lane_model.h); the lane windows forward to it.
//
// Indexes count the lane's elements from 0 in time order; an index out of
// range makes a getter return false, 0 or nothing and a setter do nothing.
// The events are fired by the lanes and answered by the arranger:
// OnGlobalSelect makes every lane SelectAll (State, Initiator on the
// initiating lane, -1 on the others); OnPolyMoveQuery gathers GetMoveLimits
// over all 28 lanes from count 0, min -2000000000 and max 2000000000;
// OnPolyMove calls MoveSelected (Diff, Moving) on all 28 lanes.
// Main thread only.

#include "arranger/base_panel_model.h"

#include <cstdint>
#include <functional>

namespace arranger {

/// The lane kinds the arranger gives its lanes.
enum TLaneKind : uint8_t { lkNone = 0, lkAudio = 1, lkSlide = 2, lkAux = 3 };

/// The widest move the arranger starts a move-limit query with.
inline constexpr int32_t MoveLimitMin = -2000000000;
inline constexpr int32_t MoveLimitMax = 2000000000;

class TMediaPanelModel : public TBasePanelModel {
public:
    /// An element of a group was clicked; Group carries the group number.
    using TGroupSelectEvent =
        std::function<void(TMediaPanelModel& Sender, int32_t Group, bool State)>;
    /// Select or deselect on every lane; Initiator is the index to leave
    /// alone on the sending lane.
    using TGlobalSelectEvent =
        std::function<void(TMediaPanelModel& Sender, bool State, int32_t Initiator)>;
    using TPolyMoveQueryEvent = std::function<void(TMediaPanelModel& Sender, int32_t& Count,
                                                   int32_t& MinDelta, int32_t& MaxDelta)>;
    /// Diff: ms since the previous call; Moving: false on the closing call.
    using TPolyMoveEvent = std::function<void(TMediaPanelModel& Sender, int32_t Diff, bool Moving)>;
    using TLaneNotifyEvent = std::function<void(TMediaPanelModel& Sender)>;
    /// A drag of an element reached Time (ms).
    using TCheckRangeEvent = std::function<void(TMediaPanelModel& Sender, int32_t Time)>;

    TGroupSelectEvent OnGroupElementSelected;
    TGlobalSelectEvent OnGlobalSelect;
    TPolyMoveQueryEvent OnPolyMoveQuery;
    TPolyMoveEvent OnPolyMove;
    TLaneNotifyEvent OnCountChanged;
    /// A triple click on the time line: play.
    TLaneNotifyEvent OnTriplePlay;
    TCheckRangeEvent OnCheckRange;

    /// The lane kind the arranger gave the lane (TLaneKind).
    uint8_t PanelKind = lkNone;

    virtual int32_t GetCount() const = 0;
    virtual bool GetSelected(int32_t Index) const = 0;
    /// When it changes: set, keep the selected count, repaint the element.
    virtual void SetSelected(int32_t Index, bool State) = 0;
    /// A frozen element cannot be moved.
    virtual bool GetFreezed(int32_t Index) const = 0;
    virtual void SetFreezed(int32_t Index, bool State) = 0;
    /// Group number, 0 for none.
    virtual int32_t GetGroup(int32_t Index) const = 0;
    virtual void SetGroup(int32_t Index, int32_t Group) = 0;
    /// The element under the last button press (-1: none).
    virtual int32_t GetActiveIndex() const = 0;
    virtual int32_t GetSelectedCount() const = 0;
    /// Deselects and frees every element (last first); unless the lane is
    /// being destroyed, repaints and fires OnCountChanged.
    virtual void Clear() = 0;
    /// Without group: SetSelected; with group g: OnGroupElementSelected
    /// (g, State) when assigned, else SelectGroup (g, State).
    virtual void SelectElement(int32_t Index, bool State) = 0;
    /// For Group != 0: SetSelected on every element of the group.
    virtual void SelectGroup(int32_t Group, bool State) = 0;
    /// Every element but Except (-1: none) gets State.
    virtual void SelectAll(bool State, int32_t Except) = 0;
    /// Selects exactly the elements from the one covering (or first after)
    /// the earlier time to the last one starting before the later time.
    virtual void SelectTimeRange(int32_t T1, int32_t T2) = 0;
    /// The same elements, added with SelectElement.
    virtual void AddTimeRangeToSelection(int32_t T1, int32_t T2) = 0;
    /// Adds the selected elements to Count and narrows MinDelta..MaxDelta
    /// so a shift keeps them off unselected neighbours and at or after 0.
    virtual void GetMoveLimits(int32_t& Count, int32_t& MinDelta, int32_t& MaxDelta) = 0;
    /// Shifts the selected elements by Delta (relative to the previous call).
    virtual void MoveSelected(int32_t Delta, bool Moving) = 0;
    /// Removes and frees the element, repaints its span, OnCountChanged.
    virtual void DeleteElement(int32_t Index) = 0;
};

} // namespace arranger
