#pragma once
// A sample edited in the wave cutter: what the arranger does to the sample
// before the cutter opens on it and with what the cutter hands back on OK.
// The cutter counts samples of its own wave; cuts and volume points come
// back into the sample through milliseconds, the play range as it stands.
// Main thread only.

#include "engine/mm_cut_list.h"
#include "engine/mm_fade_list.h"
#include "show/sample.h"

#include <cstdint>
#include <vector>

namespace arranger {

/// What the cutter hands back on OK, in its wave's sample positions.
struct TCutterEdit {
    std::vector<engine::TMMCut> Cuts;
    /// The volume envelope's points (Position, Level).
    std::vector<engine::TMMFadePoint> Envelope;
    /// The cutter wave's play range.
    int32_t StartPos = 0;
    int32_t EndPos = 0;
};

/// The sample as it was when the cutter opened.
struct TCutterOrigin {
    int32_t EndTime = 0;    ///< ms on the time line
    int32_t PlayLength = 0; ///< ms of its play range
};

/// The sample's play range set to its own start and end positions (so they
/// lie where the cutter can show them); what to remember is returned.
TCutterOrigin PrepareSampleForCutter(show::TSample& Sample);

/// The cutter's edit into the sample: its cut list replaced by the
/// cutter's cuts and its volume curve by the cutter's envelope (positions
/// through milliseconds, the points' positions made strictly increasing,
/// none selected), the play range taken over; when the play length
/// changed, the fade-in ends at the start and the fade-out starts at the
/// end again. The envelope is rebuilt. Returns the end of the span to
/// redraw (the later of the old and the new end time).
int32_t ApplyCutterEdit(show::TSample& Sample, const TCutterEdit& Edit,
                        const TCutterOrigin& Origin);

} // namespace arranger
