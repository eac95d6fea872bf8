#pragma once
// The cutter's undo records: what an edit changed, kept so that Undo can
// put it back. At most 50 records; the oldest goes when a 51st comes.
// Main thread.

#include "engine/mm_cut_list.h"
#include "engine/mm_fade_list.h"
#include "engine/mm_marker_list.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace cutter {

enum TUndoType : int32_t {
    utMarkerA = 1,    ///< A: the old marker A
    utMarkerB = 2,    ///< B: the old marker B
    utMarkers = 3,    ///< A and B
    utMarkerList = 4, ///< Markers
    utEnvelope = 5,   ///< Envelope
    utCutList = 6,    ///< Cuts
    utWave = 7,       ///< Wave: a whole wave, reloaded by Undo
};

/// One envelope point as a record keeps it.
struct TEnvelopeXY {
    int32_t X = 0;
    int32_t Y = 0;
    bool operator==(const TEnvelopeXY&) const = default;
};

/// A whole wave as the cutter shows it.
struct TWaveState {
    std::string FileName;
    int32_t StartPos = 0;
    int32_t EndPos = 0;
    int32_t Position = 0;
    std::vector<engine::TMMMarker> Markers;
    std::vector<engine::TMMCut> Cuts;
    std::vector<engine::TMMFadePoint> Fades;
};

struct TUndoRecord {
    TUndoType Type = utMarkerA;
    int32_t A = -1;
    int32_t B = -1;
    std::vector<engine::TMMMarker> Markers;
    std::vector<TEnvelopeXY> Envelope;
    std::vector<engine::TMMCut> Cuts;
    TWaveState Wave;
    bool Modified = false; ///< the modified flag when the record was made
};

class TUndoStack {
public:
    static constexpr int32_t MaxRecords = 50;

    /// Appends Record; with MaxRecords already kept, the oldest leaves and
    /// is returned, so its owner can let go of what it holds.
    std::optional<TUndoRecord> Push(TUndoRecord Record);
    /// The newest record, taken off; none when the stack is empty.
    std::optional<TUndoRecord> Pop();
    void Clear() { m_records.clear(); }
    int32_t Count() const { return int32_t(m_records.size()); }
    bool Empty() const { return m_records.empty(); }
    const std::deque<TUndoRecord>& Records() const { return m_records; }
    /// Whether a wave record names the file (by name, as written).
    bool RefersTo(const std::string& FileName) const;

private:
    std::deque<TUndoRecord> m_records; // oldest first
};

// Copies of the lists as records keep them.
std::vector<engine::TMMMarker> MarkersOf(const engine::TMMMarkerList& List);
std::vector<engine::TMMCut> CutsOf(const engine::TMMCutList& List);
std::vector<engine::TMMFadePoint> FadesOf(const engine::TMMFadeList& List);
void SetMarkers(engine::TMMMarkerList& List, const std::vector<engine::TMMMarker>& Markers);
void SetCuts(engine::TMMCutList& List, const std::vector<engine::TMMCut>& Cuts);
void SetFades(engine::TMMFadeList& List, const std::vector<engine::TMMFadePoint>& Fades);

} // namespace cutter
