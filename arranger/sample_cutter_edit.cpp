/*
 * Two steps around the wave cutter: PrepareSampleForCutter runs before it opens and returns the
 * sample's end time and play length, and ApplyCutterEdit takes that origin on OK. ApplyCutterEdit
 * replaces the cut list and volume curve, sets the play range, resets the fades if the length
 * changed, and returns where redrawing ends.
 */
#include "arranger/sample_cutter_edit.h"

#include "engine/mm_utils.h"

#include <algorithm>
#include <climits>

namespace arranger {

TCutterOrigin PrepareSampleForCutter(show::TSample& Sample) {
    TCutterOrigin origin;
    origin.EndTime = Sample.GetEndTime();
    origin.PlayLength = Sample.GetEndPosMs() - Sample.GetStartPosMs();
    Sample.SetStartPosMs(Sample.GetStartPosMs());
    Sample.SetEndPosMs(Sample.GetEndPosMs());
    return origin;
}

int32_t ApplyCutterEdit(show::TSample& Sample, const TCutterEdit& Edit, const TCutterOrigin& Origin) {
    // Clamped to 32 bits, then sent through milliseconds and back, so each position lands where
    // the sample's millisecond grid puts it.
    const auto convert = [&Sample](int64_t Position) {
        const int32_t p = int32_t(std::clamp<int64_t>(Position, INT32_MIN, INT32_MAX));
        return Sample.MsToSamples(Sample.SamplesToMs(p));
    };

    engine::TMMCutList cuts;
    for (const engine::TMMCut& cut : Edit.Cuts) {
        engine::TMMCut converted;
        converted.Start = convert(cut.Start);
        // Taken as converted end minus converted start, floored at 0 so rounding never makes a
        // negative length.
        converted.Length =
            std::max(0, convert(int64_t{cut.Start} + cut.Length) - converted.Start);
        cuts.AddCut(converted);
    }
    Sample.SetCutList(&cuts);

    engine::TMMFadeList curve;
    for (const engine::TMMFadePoint& point : Edit.Envelope) {
        engine::TMMFadePoint converted;
        converted.Position = convert(point.Position);
        // Points that collide after conversion move one past the previous, e.g. 100, 100, 100
        // become 100, 101, 102.
        if (curve.Count() > 0 && converted.Position <= curve.Last().Position)
            converted.Position = engine::SaturateInt32(int64_t{curve.Last().Position} + 1);
        converted.Level = point.Level;
        converted.LeftGain = point.Level;
        converted.RightGain = point.Level;
        converted.Selected = false;
        curve.Add(converted);
    }
    Sample.SetFadeList(&curve);

    // The range is set from a start of 0, so neither end is held by the
    // other's old value.
    Sample.SetStartPos(0);
    Sample.SetEndPos(Edit.EndPos);
    Sample.SetStartPos(Edit.StartPos);
    if (Sample.GetEndPosMs() - Sample.GetStartPosMs() != Origin.PlayLength)
        Sample.SetTimes(-1, Sample.Start(), Sample.GetEndTime());
    Sample.BuildEnvelope();
    // The later end, so the redraw covers both a shrunk and a grown sample.
    return std::max(Origin.EndTime, Sample.GetEndTime());
}

} // namespace arranger
