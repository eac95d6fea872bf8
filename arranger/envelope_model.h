#pragma once
// TEnvelopeModel: the arranger's envelope control without its window, a
// polyline of points over a fixed value range that the curve window shapes
// the user curves with. Its point operations, selection, drags, scaling
// and drawing are the engine envelope's (engine/mm_envelope_model.h); what
// is its own is the hit rule (the nearest point within PointSize - 1
// pixels) and its point stream, the object-list "OBJ" stream with the
// class name "TEnvelopePoint" (little-endian):
//   0  4  "OBJ" and a zero byte
//   4  1  OwnsObjects (1)
//   5 16  RangeMinX, RangeMaxX, RangeMinY, RangeMaxY of the writer
//  21  2  n, the number of points (signed)
//  23 24n per point: name length 14, "TEnvelopePoint", X (4), Y (4),
//         Selected (1)
// Two end points stream as 71 bytes. A reader rescales the points from the
// writer's ranges to its own. Main thread only.

#include "engine/mm_envelope_model.h"
#include "engine/mm_stream.h"

#include <cstdint>
#include <functional>

namespace arranger {

/// A point of the envelope control as its stream names it.
class TEnvelopePoint : public engine::TMMEnvelopePoint {
public:
    using TMMEnvelopePoint::TMMEnvelopePoint;
    std::string ClassName() const override { return "TEnvelopePoint"; }
};

/// Registers TEnvelopePoint for object streams (once). Main thread.
void RegisterEnvelopeControlPoint();

class TEnvelopeModel : public engine::TMMEnvelopeModel {
public:
    TEnvelopeModel();

    /// The nearest point (first on a tie) to the pixel among those from two
    /// before the first shown point to the last shown one; -1 when it lies
    /// farther than PointSize - 1 pixels.
    int32_t HitPoint(int32_t Column, int32_t Row) const;
    /// The mouse presses use HitPoint.
    int32_t PointAtPos(int32_t X, int32_t Y) const override { return HitPoint(X, Y); }

    /// Multiplies the movable points' Y, limited to the Y range; a factor
    /// limited to exactly 1 does nothing.
    void ScaleY(float Factor) { ScalePoints(Factor); }
    /// Deletes the inner points; every point at BaseY.
    void Reset() { ClearPoints(); }
    bool DrawBaseLine() const { return DrawMidLine(); }
    void SetDrawBaseLine(bool Value) { SetDrawMidLine(Value); }

    /// The point a left press grabbed for dragging, -1 when none.
    int32_t GrabbedPoint() const { return m_grabbed; }
    /// The mouse moved while a point is grabbed (after the point moved).
    std::function<void()> OnGrabbedPointMoved;

    /// Writes the "OBJ" point stream.
    void WritePoints(engine::TStream& Stream) const;
    /// Replaces the points by an "OBJ" point stream and rescales them from
    /// the stored ranges to this envelope's. At most as many points as the
    /// X range holds values are read. A stream that is not one (wrong
    /// signature, cut short, fewer than two points, an empty stored range,
    /// X going down, an object that is not a TEnvelopePoint) raises
    /// EStreamError "Invalid Object stream", an unknown class
    /// EClassNotFound; the points stay as they were then.
    void ReadPoints(engine::TStream& Stream);

protected:
    void MouseDown(engine::TMouseButton Button, engine::TShiftState Shift, int32_t X,
                   int32_t Y) override;
    void MouseMove(engine::TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseUp(engine::TMouseButton Button, engine::TShiftState Shift, int32_t X,
                 int32_t Y) override;

private:
    int32_t m_grabbed = -1;
};

} // namespace arranger
