/*
 * Implements the selection, grouping, freezing, time lookup and move logic that every lane shares,
 * working only through the element accessors a derived lane supplies. Each flag change goes
 * through a Store call followed by a RedrawRange over the span it touched. m_selectedCount is kept
 * in step by hand in SetSelected, Clear, DeleteElement and ElementInserted, and RecountSelected
 * rebuilds it after SelectAll changes many flags at once. The time lookups bisect over element
 * starts, so they depend on the elements being in time order. A move takes two steps:
 * GetMoveLimits bounds the delta first, then MoveSelected shifts every selected element.
 */
#include "arranger/element_lane_model.h"

#include "arranger/time_mapping.h"

#include <algorithm>

namespace arranger {

bool TElementLaneModel::GetSelected(int32_t Index) const {
    return validIndex(Index) && ElementSelected(Index);
}

void TElementLaneModel::SetSelected(int32_t Index, bool State) {
    // An unchanged flag returns early, so the count is adjusted only on a real change and an
    // element is never counted twice.
    if (!validIndex(Index) || ElementSelected(Index) == State)
        return;
    StoreSelected(Index, State);
    m_selectedCount += State ? 1 : -1;
    redrawElement(Index);
}

bool TElementLaneModel::GetFreezed(int32_t Index) const {
    return validIndex(Index) && ElementFrozen(Index);
}

void TElementLaneModel::SetFreezed(int32_t Index, bool State) {
    if (!validIndex(Index) || ElementFrozen(Index) == State)
        return;
    StoreFrozen(Index, State);
    redrawElement(Index);
}

int32_t TElementLaneModel::GetGroup(int32_t Index) const {
    return validIndex(Index) ? ElementGroup(Index) : 0;
}

void TElementLaneModel::SetGroup(int32_t Index, int32_t Group) {
    if (!validIndex(Index) || ElementGroup(Index) == Group)
        return;
    StoreGroup(Index, Group);
    redrawElement(Index);
}

// Removes from the last index down, so each removal leaves the indexes still to visit unchanged;
// the count ends at 0 whatever the decrements left.
void TElementLaneModel::Clear() {
    for (int32_t i = GetCount() - 1; i >= 0; --i) {
        if (ElementSelected(i)) {
            StoreSelected(i, false);
            --m_selectedCount;
        }
        RemoveElement(i);
    }
    m_selectedCount = 0;
    m_activeIndex = -1;
    if (m_destroying)
        return;
    RedrawRange(DispMin(), DispMax());
    if (OnCountChanged)
        OnCountChanged(*this);
}

// An element in group 0 is selected alone. An element in a group selects its whole group, through
// OnGroupElementSelected when a handler is set and through this lane's SelectGroup otherwise.
void TElementLaneModel::SelectElement(int32_t Index, bool State) {
    if (!validIndex(Index))
        return;
    const int32_t group = ElementGroup(Index);
    if (group == 0)
        SetSelected(Index, State);
    else if (OnGroupElementSelected)
        OnGroupElementSelected(*this, group, State);
    else
        SelectGroup(group, State);
}

void TElementLaneModel::SelectGroup(int32_t Group, bool State) {
    // Group 0 means no group, so it selects nothing here.
    if (Group == 0)
        return;
    for (int32_t i = 0; i < GetCount(); ++i)
        if (ElementGroup(i) == Group)
            SetSelected(i, State);
}

// Stores the flags directly instead of going through SetSelected, and gathers the union of the
// changed spans for a single redraw followed by a single recount. Except is skipped, and any index
// outside 0..Count-1 excludes nothing.
void TElementLaneModel::SelectAll(bool State, int32_t Except) {
    bool changed = false;
    int32_t from = 0;
    int32_t to = 0;
    for (int32_t i = 0; i < GetCount(); ++i) {
        if (i == Except || ElementSelected(i) == State)
            continue;
        StoreSelected(i, State);
        from = changed ? std::min(from, ElementStart(i)) : ElementStart(i);
        to = changed ? std::max(to, ElementEnd(i)) : ElementEnd(i);
        changed = true;
    }
    RecountSelected();
    if (changed)
        RedrawRange(from, to);
}

// Lower bound over the starts. With starts 0, 100, 100, 300, T = 100 gives 1 and T = 400 gives 4,
// which is Count.
int32_t TElementLaneModel::FirstIndexAtOrAfter(int32_t T) const {
    const int32_t count = GetCount();
    if (count == 0)
        return -1;
    int32_t lo = 0;
    int32_t hi = count;
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (ElementStart(mid) < T)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// Upper bound over the starts. With the same starts 0, 100, 100, 300, T = 100 gives 3, after both
// elements that start at 100.
int32_t TElementLaneModel::InsertIndexFor(int32_t T) const {
    int32_t lo = 0;
    int32_t hi = GetCount();
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (ElementStart(mid) <= T)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// Only the last element starting before T is tested. Its end is exclusive and compared in 64 bits.
// With spans [0,50) and [100,200), T = 150 gives 1, while T = 60 gives -1 because element 0 ends
// at 50.
int32_t TElementLaneModel::CoveringIndex(int32_t T) const {
    const int32_t i = FirstIndexAtOrAfter(T) - 1;
    if (i < 0)
        return -1;
    return (ElementStart(i) <= T && int64_t{T} <= int64_t{ElementEnd(i)} - 1) ? i : -1;
}

// With spans [0,100), [150,250), [300,400), T1 = 50 and T2 = 300 give First 0 (it covers 50) and
// Last FirstIndexAtOrAfter(300) - 1 = 1, so the element starting at T2 is left out.
bool TElementLaneModel::timeRangeIndexes(int32_t T1, int32_t T2, int32_t& First,
                                         int32_t& Last) const {
    if (GetCount() == 0)
        return false;
    if (T2 < T1)
        std::swap(T1, T2);
    First = CoveringIndex(T1);
    if (First < 0)
        First = FirstIndexAtOrAfter(T1);
    Last = FirstIndexAtOrAfter(T2) - 1;
    return Last >= First;
}

void TElementLaneModel::SelectTimeRange(int32_t T1, int32_t T2) {
    int32_t first = 0;
    int32_t last = -1;
    if (!timeRangeIndexes(T1, T2, first, last)) {
        // timeRangeIndexes may have written First and Last before it returned false, so both are
        // reset. Every element is then unselected.
        first = 0;
        last = -1;
    }
    for (int32_t i = 0; i < GetCount(); ++i)
        SetSelected(i, i >= first && i <= last);
}

void TElementLaneModel::AddTimeRangeToSelection(int32_t T1, int32_t T2) {
    int32_t first = 0;
    int32_t last = -1;
    if (!timeRangeIndexes(T1, T2, first, last))
        return;
    // SelectElement pulls in an element's whole group, even the members that lie outside the
    // range.
    for (int32_t i = first; i <= last && i < GetCount(); ++i)
        SelectElement(i, true);
}

// Count, MinDelta and MaxDelta are only updated, never reset, so the caller seeds them. MinDelta
// is only raised toward 0 and MaxDelta only lowered toward 0. Once a frozen selected element sets
// both to 0, the later clamps keep them at 0. If the first element is selected and starts at 500,
// MinDelta is at least -500. If an unselected predecessor's right bound is 300 and this element's
// left bound is 400, MinDelta is at least -100.
void TElementLaneModel::GetMoveLimits(int32_t& Count, int32_t& MinDelta, int32_t& MaxDelta) {
    const int32_t count = GetCount();
    for (int32_t i = 0; i < count; ++i) {
        if (!ElementSelected(i))
            continue;
        ++Count;
        if (ElementFrozen(i)) {
            MinDelta = 0;
            MaxDelta = 0;
            continue;
        }
        // Bounds are differences of two times: formed wide, held to 32 bits.
        if (i == 0)
            MinDelta = std::min(std::max(MinDelta, SaturateInt32(-int64_t{ElementStart(i)})), 0);
        else if (!ElementSelected(i - 1))
            MinDelta = std::min(
                std::max(MinDelta, SaturateInt32(int64_t{ElementRightBound(i - 1)} -
                                                 ElementLeftBound(i))),
                0);
        // If this element's right bound is 600 and the unselected successor's left bound is 700,
        // MaxDelta is at most 100. The last element gets no right limit from this step.
        if (i + 1 < count && !ElementSelected(i + 1))
            MaxDelta = std::max(
                std::min(MaxDelta, SaturateInt32(int64_t{ElementLeftBound(i + 1)} -
                                                 ElementRightBound(i))),
                0);
    }
}

// A change of Moving alone still shifts by 0 and redraws, so the lanes can redraw their outlines.
void TElementLaneModel::MoveSelected(int32_t Delta, bool Moving) {
    if (Delta == 0 && Moving == m_moving)
        return;
    m_moving = Moving;
    if (m_selectedCount <= 0)
        return;
    bool any = false;
    int32_t from = 0;
    int32_t to = 0;
    // Called before and after each shift, so the redraw covers both the old place and the new one.
    // An element at [100,200) moved by 50 redraws 100..250.
    const auto widen = [&](int32_t i) {
        from = any ? std::min(from, ElementStart(i)) : ElementStart(i);
        to = any ? std::max(to, ElementEnd(i)) : ElementEnd(i);
        any = true;
    };
    for (int32_t i = 0; i < GetCount(); ++i) {
        if (!ElementSelected(i))
            continue;
        widen(i);
        ShiftElement(i, Delta);
        widen(i);
    }
    if (any)
        RedrawRange(from, to);
}

void TElementLaneModel::DeleteElement(int32_t Index) {
    if (!validIndex(Index))
        return;
    // The span is read before RemoveElement frees the element.
    const int32_t from = ElementStart(Index);
    const int32_t to = ElementEnd(Index);
    if (ElementSelected(Index)) {
        StoreSelected(Index, false);
        --m_selectedCount;
    }
    RemoveElement(Index);
    if (m_destroying)
        return;
    RedrawRange(from, to);
    if (OnCountChanged)
        OnCountChanged(*this);
}

// A derived lane calls this after each insert. The element is counted only when it is already
// selected on arrival.
void TElementLaneModel::ElementInserted(int32_t Index) {
    if (validIndex(Index) && ElementSelected(Index))
        ++m_selectedCount;
}

void TElementLaneModel::RecountSelected() {
    int32_t n = 0;
    for (int32_t i = 0; i < GetCount(); ++i)
        n += ElementSelected(i) ? 1 : 0;
    m_selectedCount = n;
}

void TElementLaneModel::redrawElement(int32_t Index) {
    RedrawRange(ElementStart(Index), ElementEnd(Index));
}

} // namespace arranger
