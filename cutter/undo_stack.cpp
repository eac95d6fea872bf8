/*
 * Implements the bounded undo stack and the list-copy helpers. Push appends at the back, first
 * taking the front record off once 50 are kept and handing it back; Pop takes from the back, so
 * the deque runs from oldest to newest. The helpers copy marker, cut and fade lists into vectors
 * for a record, and write them back by clearing each list and re-adding the items in order.
 */
#include "cutter/undo_stack.h"

namespace cutter {

using namespace engine;

std::optional<TUndoRecord> TUndoStack::Push(TUndoRecord Record) {
    std::optional<TUndoRecord> dropped;
    // With MaxRecords (50) already kept, the 51st push removes the oldest record and returns it to
    // the caller.
    if (Count() >= MaxRecords) {
        dropped = std::move(m_records.front());
        m_records.pop_front();
    }
    m_records.push_back(std::move(Record));
    return dropped;
}

std::optional<TUndoRecord> TUndoStack::Pop() {
    if (m_records.empty())
        return std::nullopt;
    TUndoRecord record = std::move(m_records.back());
    m_records.pop_back();
    return record;
}

bool TUndoStack::RefersTo(const std::string& FileName) const {
    for (const TUndoRecord& r : m_records)
        if (r.Type == utWave && r.Wave.FileName == FileName)
            return true;
    return false;
}

std::vector<TMMMarker> MarkersOf(const TMMMarkerList& List) {
    std::vector<TMMMarker> out;
    for (int32_t i = 0; i < List.Count(); ++i)
        out.push_back(List.Markers(i));
    return out;
}

std::vector<TMMCut> CutsOf(const TMMCutList& List) {
    std::vector<TMMCut> out;
    for (int32_t i = 0; i < List.Count(); ++i)
        out.push_back(List.Cuts(i));
    return out;
}

std::vector<TMMFadePoint> FadesOf(const TMMFadeList& List) {
    std::vector<TMMFadePoint> out;
    for (int32_t i = 0; i < List.Count(); ++i)
        out.push_back(List.Points(i));
    return out;
}

void SetMarkers(TMMMarkerList& List, const std::vector<TMMMarker>& Markers) {
    TMMUpdateScope update(List);
    // The whole list is replaced, so markers added since the record was made are lost.
    List.Clear();
    // Appended in the order kept: the list order of equal offsets survives.
    for (const TMMMarker& m : Markers)
        List.Add(m);
}

void SetCuts(TMMCutList& List, const std::vector<TMMCut>& Cuts) {
    TMMUpdateScope update(List);
    List.Clear();
    for (const TMMCut& c : Cuts)
        List.Add(c);
}

void SetFades(TMMFadeList& List, const std::vector<TMMFadePoint>& Fades) {
    List.Clear();
    for (const TMMFadePoint& p : Fades)
        List.Add(p);
}

} // namespace cutter
