/*
 * Extends the engine's envelope model with tracking of the point grabbed by the mouse and with
 * reading and writing of its points on a stream. Each mouse handler calls the base first.
 * MouseDown records the nearest point within reach only when a point drag begins, MouseMove
 * reports moves while a point is grabbed, and MouseUp forgets the point once the drag has ended.
 * WritePoints writes a signature, the ownership flag, the four range bounds, a 16-bit count and
 * each point as a registered object. ReadPoints reads the same layout back and rescales the points
 * from the stored ranges into the current ones.
 */
#include "arranger/envelope_model.h"

#include "engine/class_errors.h"
#include "engine/object_list.h"

#include <array>
#include <memory>
#include <vector>

namespace arranger {

namespace {

constexpr std::array<uint8_t, 4> kSignature = {'O', 'B', 'J', 0};

[[noreturn]] void invalidStream() {
    throw engine::EStreamError(std::string(engine::SInvalidObjectStream));
}

} // namespace

void RegisterEnvelopeControlPoint() {
    engine::RegisterObjectClass<TEnvelopePoint>(
        [](engine::TObject& o, engine::TStream& s) { static_cast<TEnvelopePoint&>(o).ReadData(s); },
        [](const engine::TObject& o, engine::TStream& s) {
            static_cast<const TEnvelopePoint&>(o).WriteData(s);
        });
}

TEnvelopeModel::TEnvelopeModel() {
    // Each envelope registers the point class so that ReadObject in ReadPoints can build
    // TEnvelopePoint objects.
    RegisterEnvelopeControlPoint();
}

// Only visible points are tested, with the indexes clamped to valid ones. The squared pixel
// distance is computed in 64 bits, and the nearest point wins, the first one on a tie. A PointSize
// of 5 gives a reach of 4, so a point 3 across and 3 down (18 > 16) misses.
int32_t TEnvelopeModel::HitPoint(int32_t Column, int32_t Row) const {
    int32_t first, last;
    VisibleIndexes(first, last);
    first = std::max(first, 0);
    last = std::min(last, PointCount() - 1);
    int32_t best = -1;
    int64_t bestDistance = 0;
    for (int32_t i = first; i <= last; ++i) {
        const engine::TMMEnvelopePoint& p = Point(i);
        const int64_t dx = int64_t{Column} - ValueToX(p.X);
        const int64_t dy = int64_t{Row} - ValueToY(p.Y);
        const int64_t d = dx * dx + dy * dy;
        if (best < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    const int64_t reach = PointSize() - 1;
    return best >= 0 && bestDistance <= reach * reach ? best : -1;
}

void TEnvelopeModel::MouseDown(engine::TMouseButton Button, engine::TShiftState Shift, int32_t X,
                               int32_t Y) {
    // Tracking is read before the base runs, so only a press that begins a drag picks the grabbed
    // point.
    const bool wasTracking = Tracking();
    engine::TMMEnvelopeModel::MouseDown(Button, Shift, X, Y);
    if (!wasTracking && PointDrag())
        m_grabbed = HitPoint(X, Y);
}

void TEnvelopeModel::MouseMove(engine::TShiftState Shift, int32_t X, int32_t Y) {
    engine::TMMEnvelopeModel::MouseMove(Shift, X, Y);
    if (m_grabbed >= 0 && OnGrabbedPointMoved)
        OnGrabbedPointMoved();
}

void TEnvelopeModel::MouseUp(engine::TMouseButton Button, engine::TShiftState Shift, int32_t X,
                             int32_t Y) {
    engine::TMMEnvelopeModel::MouseUp(Button, Shift, X, Y);
    // The grabbed point is kept while the base still reports a point drag.
    if (!PointDrag())
        m_grabbed = -1;
}

void TEnvelopeModel::WritePoints(engine::TStream& Stream) const {
    Stream.WriteBuffer(kSignature.data(), int64_t(kSignature.size()));
    Stream.writeU8(Points().OwnsObjects() ? 1 : 0);
    Stream.writeI32(RangeMinX());
    Stream.writeI32(RangeMaxX());
    Stream.writeI32(RangeMinY());
    Stream.writeI32(RangeMaxY());
    Stream.writeI16(int16_t(PointCount()));
    for (int32_t i = 0; i < PointCount(); ++i) {
        const engine::TMMEnvelopePoint& p = Point(i);
        // Each point is copied into a TEnvelopePoint so that it is written under the registered
        // class.
        const TEnvelopePoint named(p.X, p.Y, p.Selected);
        engine::WriteObject(&named, Stream);
    }
}

void TEnvelopeModel::ReadPoints(engine::TStream& Stream) {
    std::array<uint8_t, 4> signature{};
    if (Stream.Read(signature.data(), 4) != 4 || signature != kSignature)
        invalidStream();
    // Everything is read and checked before the points are replaced, so a
    // refused stream leaves the envelope as it was.
    int32_t oldMinX, oldMaxX, oldMinY, oldMaxY;
    std::vector<std::unique_ptr<TEnvelopePoint>> points;
    try {
        // The envelope always owns its points; the stored flag is not taken.
        Stream.readU8();
        oldMinX = Stream.readI32();
        oldMaxX = Stream.readI32();
        oldMinY = Stream.readI32();
        oldMaxY = Stream.readI32();
        int32_t count = Stream.readI16();
        // The count is capped at the width of the current X range, so 0..11 allows 12 points. A
        // count below two (a negative one included), a stored range that is empty or reversed, or
        // more points than bytes left is refused.
        count = int32_t(std::min<int64_t>(count, int64_t{RangeMaxX()} - RangeMinX() + 1));
        if (count < 2 || oldMaxX <= oldMinX || oldMaxY <= oldMinY || count > Stream.Remaining())
            invalidStream();
        points.reserve(std::size_t(count));
        for (int32_t i = 0; i < count; ++i) {
            std::unique_ptr<engine::TObject> object = engine::ReadObject(Stream);
            auto* point = dynamic_cast<TEnvelopePoint*>(object.get());
            // The points must come in non-decreasing X.
            if (!point || (i > 0 && point->X < points.back()->X))
                invalidStream();
            // Ownership passes to the vector only after the checks, so a refused object is still
            // freed by its unique_ptr.
            object.release();
            points.emplace_back(point);
        }
    } catch (const engine::EReadError&) {
        // Read errors become the same invalid-stream error as the failed checks.
        invalidStream();
    }
    engine::TMMEnvelopePointList& list = Points();
    {
        engine::TMMUpdateScope update(list);
        list.FreeAll();
        for (auto& point : points) {
            // The points arrive unselected. The list takes each point, and the vector releases it
            // after Add.
            point->Selected = false;
            list.Add(point.get());
            point.release();
        }
    }
    // The points read in the stored ranges are scaled into the envelope's current ranges.
    RescalePoints(oldMinX, oldMaxX, oldMinY, oldMaxY);
}

} // namespace arranger
