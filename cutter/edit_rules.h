#pragma once
// What the cutter's destructive edits do to the lists that ride along with
// the audio: markers, volume fade points (positions in samples, Q14 levels)
// and cuts. Each rule takes the lists of the wave before the edit and
// builds those of the new wave, whose samples are:
//   Copy/Trim S..E   the samples S .. E - 1
//   Delete S..E      the wave without S .. E - 1 (d = E - S)
//   Paste at P       the samples before P, the clip's C samples, the rest
// Pure list work; main thread.

#include "engine/mm_cut_list.h"
#include "engine/mm_fade_list.h"
#include "engine/mm_marker_list.h"

#include <cstdint>

namespace cutter {

inline constexpr engine::TColor PlainMarkerColor = 65535;

/// A positive ID that no marker of List has and that differs from Except:
/// two IDs drawn for one pair in the same millisecond would otherwise
/// coincide.
int32_t NewIDExcept(const engine::TMMMarkerList& List, int32_t Except);

/// Copy and Trim: Dst receives every marker with S <= Offset <= E at
/// Offset - S; a copy whose region partner stays behind becomes a plain
/// marker (NextID 0, yellow).
void CarryMarkers(const engine::TMMMarkerList& Src, int32_t S, int32_t E,
                  engine::TMMMarkerList& Dst);
/// Copy and Trim: (0, level at S) and (Length, level at E), then the
/// points of S..E moved by -S between them.
void CarryFades(const engine::TMMFadeList& Src, int32_t S, int32_t E, int32_t Length,
                engine::TMMFadeList& Dst);

/// Delete: markers with S <= Offset <= E go with their region partners;
/// those after E move by -(E - S).
void DeleteMarkers(engine::TMMMarkerList& Markers, int32_t S, int32_t E);
/// Delete: the curve keeps its levels on both sides of the joint (points
/// at S - 1 and E + 1 where they are needed), the points of S..E go and
/// those after E move by -(E - S). DataLength is the wave's length before.
void DeleteFades(engine::TMMFadeList& Fades, int32_t S, int32_t E, int32_t DataLength);
/// Delete: a cut that overlaps S..E - 1 keeps its parts outside it (the
/// part after E moved to S), cuts inside it go, cuts after it move by
/// -(E - S). No skipped audio becomes audible.
void DeleteCuts(engine::TMMCutList& Cuts, int32_t S, int32_t E);

/// Paste: markers after P move by +C; the clip's markers join at Offset +
/// P with new IDs, region pairs as pairs.
void PasteMarkers(engine::TMMMarkerList& Markers, const engine::TMMMarkerList& Clip, int32_t P,
                  int32_t C);
/// Paste: points after P move by +C; the clip's curve joins through the
/// boundary points (P, B), (P + 1, clip start), (P + C, clip end),
/// (P + C + 1, B), B being the level at P; a boundary point that adds
/// nothing to the curve is left out.
void PasteFades(engine::TMMFadeList& Fades, const engine::TMMFadeList& Clip, int32_t P, int32_t C);
/// Paste: a cut around P is split so that the pasted audio is not skipped;
/// cuts at or after P move by +C.
void PasteCuts(engine::TMMCutList& Cuts, int32_t P, int32_t C);

} // namespace cutter
