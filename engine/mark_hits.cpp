/*
 * Hit tests for a panel's locator, markers A and B and list markers, all reading one TMarkHitState
 * snapshot and the panel's value-to-column mapping through the virtual methods. Each public test
 * takes its own snapshot. DragKindAt fixes the precedence: locator, then markers A and B, then
 * list markers.
 */
#include "engine/mark_hits.h"

#include <cstdlib>

namespace engine {

bool TMarkHits::isOver(const TMarkHitState& State, int32_t Value, int32_t X, int32_t MoreLeft,
                       int32_t MoreRight) const {
    // A negative value means the mark is unset, and X must lie within the panel's width.
    if (Value < 0 || X < 0 || X > State.Width)
        return false;
    const int64_t column = MarkColumn(Value);
    // For example, Range 5, column 100 and WidenMarkers for marker A catch X from 94 to 105.
    return column - State.Grab.Range - MoreLeft <= X && X <= column + State.Grab.Range + MoreRight;
}

bool TMarkHits::IsOverLocator(int32_t X) const {
    const TMarkHitState state = MarkHitState();
    return isOver(state, state.Locator, X, 0, 0);
}

bool TMarkHits::IsOverMarkerA(int32_t X) const {
    const TMarkHitState state = MarkHitState();
    return isOver(state, state.MarkerA, X, state.Grab.WidenMarkers ? 1 : 0, 0);
}

bool TMarkHits::IsOverMarkerB(int32_t X) const {
    const TMarkHitState state = MarkHitState();
    return isOver(state, state.MarkerB, X, 0, state.Grab.WidenMarkers ? 1 : 0);
}

int32_t TMarkHits::ListMarkerAt(int32_t X) const {
    const TMarkHitState state = MarkHitState();
    const TMMMarkerList* list = state.List;
    if (!list || list->Count() == 0)
        return -1;
    // With ListWithinWidth off, list markers can be caught outside the panel's width.
    if (state.Grab.ListWithinWidth && (X < 0 || X > state.Width))
        return -1;
    const int32_t i = list->FindIndex(ValueAtColumn(X));
    const auto near = [&](int32_t Index) {
        if (Index < 0 || Index >= list->Count())
            return false;
        const TMMMarker& marker = list->Markers(Index);
        if (state.Grab.ListVisibleOnly && !marker.Visible)
            return false;
        return std::abs(MarkColumn(marker.Offset) - X) <= state.Grab.Range;
    };
    // Only the index FindIndex gives and the one before it are tried, the later one first, so it
    // wins when both are within reach.
    if (near(i))
        return i;
    if (near(i - 1))
        return i - 1;
    return -1;
}

bool TMarkHits::IsOverListMarker(int32_t X) const {
    const int32_t i = ListMarkerAt(X);
    // An index of 0 or more means the list exists, so the pointer is non-null here.
    return i >= 0 && !MarkHitState().List->Markers(i).Fixed;
}

bool TMarkHits::IsOverMark(int32_t X) const {
    return IsOverLocator(X) || IsOverMarkerA(X) || IsOverMarkerB(X) || IsOverListMarker(X);
}

TMarkerShift TMarkHits::DragKindAt(TMouseButton Button, int32_t X) const {
    const bool left = Button == TMouseButton::mbLeft;
    // Only the left button takes the locator; another button over it falls through to the markers.
    if (left && IsOverLocator(X))
        return msLocator;
    // Without UseMarkers, a press that is not the left button starts no drag at all.
    if (MarkHitState().UseMarkers) {
        if (IsOverMarkerA(X))
            return left ? msMarkerA : msMarkersAtA;
        if (IsOverMarkerB(X))
            return left ? msMarkerB : msMarkersAtB;
    }
    if (left && IsOverListMarker(X))
        return msListMarker;
    return msNone;
}

} // namespace engine
