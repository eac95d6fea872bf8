#pragma once
// TElementLaneModel: the selection and move logic the audio, slide and aux
// lanes share, written once over the lane's elements seen as time spans
// with selected, frozen and group flags. A lane derives from it, answers
// the element accessors below for its own element type, and overrides the
// few operations it does differently (the slide lane's dissolves, the
// titles a Clear resets).
//
// Elements are in time order. An element covers t when Start <= t <= End - 1.
// For the move limits each element has a left and a right bound (by
// default its start and end): a shift keeps every selected element's left
// bound at or after its unselected predecessor's right bound, and its right
// bound at or before its unselected successor's left bound. Main thread.

#include "arranger/media_panel_model.h"

#include <cstdint>

namespace arranger {

class TElementLaneModel : public TMediaPanelModel {
public:
    bool GetSelected(int32_t Index) const override;
    void SetSelected(int32_t Index, bool State) override;
    bool GetFreezed(int32_t Index) const override;
    void SetFreezed(int32_t Index, bool State) override;
    int32_t GetGroup(int32_t Index) const override;
    void SetGroup(int32_t Index, int32_t Group) override;
    int32_t GetActiveIndex() const override { return m_activeIndex; }
    int32_t GetSelectedCount() const override { return m_selectedCount; }
    void Clear() override;
    void SelectElement(int32_t Index, bool State) override;
    void SelectGroup(int32_t Group, bool State) override;
    void SelectAll(bool State, int32_t Except) override;
    void SelectTimeRange(int32_t T1, int32_t T2) override;
    void AddTimeRangeToSelection(int32_t T1, int32_t T2) override;
    void GetMoveLimits(int32_t& Count, int32_t& MinDelta, int32_t& MaxDelta) override;
    void MoveSelected(int32_t Delta, bool Moving) override;
    void DeleteElement(int32_t Index) override;

    /// The first element whose start is at or after T: Count when none,
    /// -1 for an empty lane (bisection).
    int32_t FirstIndexAtOrAfter(int32_t T) const;
    /// Where a new element starting at T goes: after every element that
    /// starts at or before T, so elements of one start keep the order they
    /// were added in (a relay switched on and off at one instant, read back
    /// from a file). Count when none starts later (bisection).
    int32_t InsertIndexFor(int32_t T) const;
    /// The element covering T (Start <= T <= End - 1), -1 when none.
    int32_t CoveringIndex(int32_t T) const;

    /// The second argument of the last MoveSelected: true while a move
    /// over several lanes is under way (the lanes draw outlines then).
    bool Moving() const { return m_moving; }
    /// Set while the lane is destroyed: Clear and DeleteElement then
    /// neither repaint nor fire OnCountChanged.
    bool Destroying() const { return m_destroying; }
    void SetDestroying(bool Value) { m_destroying = Value; }

protected:
    bool validIndex(int32_t Index) const { return Index >= 0 && Index < GetCount(); }

    // The lane's elements, by index (valid indexes only).
    virtual int32_t ElementStart(int32_t Index) const = 0;
    virtual int32_t ElementEnd(int32_t Index) const = 0;
    virtual int32_t ElementLeftBound(int32_t Index) const { return ElementStart(Index); }
    virtual int32_t ElementRightBound(int32_t Index) const { return ElementEnd(Index); }
    virtual bool ElementSelected(int32_t Index) const = 0;
    /// Sets the flag only: the selected count and repaints are kept here.
    virtual void StoreSelected(int32_t Index, bool State) = 0;
    virtual bool ElementFrozen(int32_t Index) const = 0;
    virtual void StoreFrozen(int32_t Index, bool State) = 0;
    virtual int32_t ElementGroup(int32_t Index) const = 0;
    virtual void StoreGroup(int32_t Index, int32_t Group) = 0;
    /// Moves the element by Delta ms.
    virtual void ShiftElement(int32_t Index, int32_t Delta) = 0;
    /// Frees the element and takes it out of the lane.
    virtual void RemoveElement(int32_t Index) = 0;
    /// Redraws the lane between two times (ms).
    virtual void RedrawRange(int32_t From, int32_t To) = 0;

    /// After an element was inserted at Index: counts it when selected.
    void ElementInserted(int32_t Index);
    /// Counts the selected elements again.
    void RecountSelected();
    void SetActiveIndex(int32_t Index) { m_activeIndex = Index; }
    void SetMoving(bool Value) { m_moving = Value; }

private:
    /// The elements from the one covering the earlier time (else the first
    /// at or after it) to the last one starting before the later time.
    bool timeRangeIndexes(int32_t T1, int32_t T2, int32_t& First, int32_t& Last) const;
    void redrawElement(int32_t Index);

    int32_t m_activeIndex = -1;
    int32_t m_selectedCount = 0;
    bool m_moving = false;
    bool m_destroying = false;
};

} // namespace arranger
