/*
 * Keeps an envelope as a list of points in X order, with its first and last point at the X range's
 * ends, and edits, evaluates, selects, scales and streams it. Once two points exist, InsertPoint
 * admits only new X values strictly between the ends, and ValueAt reads levels off the straight
 * line between neighbours. Changes of the point list run Changed, which reaches the observers and
 * OnChange unless the model is loading; code that writes points directly calls Changed or only
 * Repaint itself. A stored list carries its ranges, so reading it rescales the points into the
 * current ones.
 */
#include "engine/mm_envelope_model.h"

#include "engine/class_errors.h"
#include "engine/mm_math.h"
#include "engine/mm_mul_div.h"
#include "engine/mm_utils.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace engine {

namespace {

// Opens every stored point list; ReadData refuses a stream whose first four bytes differ.
constexpr std::array<uint8_t, 4> kSignature = {'E', 'N', 'V', 0};

[[noreturn]] void invalidStream() {
    throw EStreamError(std::string(SInvalidObjectStream));
}

// The level at X on the line through p0 and p1 (p0.X != p1.X). Stored
// coordinates may lie 2^32 apart, so the differences and the product are
// formed wide; the result is held to 32 bits.
int32_t lineAt(int64_t X, const TMMEnvelopePoint& p0, const TMMEnvelopePoint& p1) {
    // Example: p0 (0, 0), p1 (100, 1000) and X 25 give 25 * 1000 / 100 + 0 = 250.
    return MulDivAddSaturated(X - p0.X, int64_t{p1.Y} - p0.Y, int64_t{p1.X} - p0.X, p0.Y);
}

// V mapped from OldMin..OldMax onto Min..Max and held there; a value of an
// empty old range is only held.
int32_t rescale(int32_t V, int32_t OldMin, int32_t OldMax, int32_t Min, int32_t Max) {
    // Example: V 50 in 0..100 mapped onto 0..1000 gives 500; V 150 gives 1500 and is held to 1000.
    const int64_t oldSpan = int64_t{OldMax} - OldMin;
    const int32_t mapped =
        oldSpan == 0 ? V
                     : MulDivAddSaturated(int64_t{V} - OldMin, int64_t{Max} - Min, oldSpan, Min);
    return std::clamp(mapped, Min, Max);
}

} // namespace

// ------------------------------------------------------------------ point

void TMMEnvelopePoint::Assign(const TPersistent* Source) {
    if (const auto* point = dynamic_cast<const TMMEnvelopePoint*>(Source)) {
        SetPoint(point->X, point->Y, point->Selected);
        return;
    }
    TPersistent::Assign(Source);
}

void TMMEnvelopePoint::SetPoint(int32_t NewX, int32_t NewY, bool NewSelected) {
    X = NewX;
    Y = NewY;
    Selected = NewSelected;
}

void TMMEnvelopePoint::WriteData(TStream& Stream) const {
    Stream.writeI32(X);
    Stream.writeI32(Y);
    Stream.writeU8(Selected ? 1 : 0);
}

void TMMEnvelopePoint::ReadData(TStream& Stream) {
    const int32_t x = Stream.readI32();
    const int32_t y = Stream.readI32();
    const bool selected = Stream.readU8() != 0;
    SetPoint(x, y, selected);
}

void RegisterEnvelopePoint() {
    RegisterObjectClass<TMMEnvelopePoint>(
        [](TObject& o, TStream& s) { static_cast<TMMEnvelopePoint&>(o).ReadData(s); },
        [](const TObject& o, TStream& s) { static_cast<const TMMEnvelopePoint&>(o).WriteData(s); });
}

// ------------------------------------------------------------------- list

TMMEnvelopePointList::TMMEnvelopePointList(TMMEnvelopeModel& Envelope) : m_envelope(Envelope) {}

TMMEnvelopePoint* TMMEnvelopePointList::GetPoint(int32_t Index) const {
    return static_cast<TMMEnvelopePoint*>(Get(Index));
}

// A source of another class goes to the base class. The list itself as source changes nothing, and
// null only empties the list. Another point list is copied point by point, with every copy
// unselected.
void TMMEnvelopePointList::Assign(const TPersistent* Source) {
    const auto* other = dynamic_cast<const TMMEnvelopePointList*>(Source);
    if (Source && !other) {
        TObjectList::Assign(Source);
        return;
    }
    if (other == this)
        return;
    TMMUpdateScope update(*this);
    FreeAll();
    if (!other)
        return;
    for (int32_t i = 0; i < other->Count(); ++i) {
        const TMMEnvelopePoint* p = other->GetPoint(i);
        auto copy = std::make_unique<TMMEnvelopePoint>(p->X, p->Y, false);
        Add(copy.get());
        copy.release();
    }
}

// Layout: the signature, the ownership flag as one byte, the envelope's four range bounds, a
// 16-bit count, then each point as a streamed object. The stored ranges let ReadData rescale the
// points into whatever ranges the reading envelope has.
void TMMEnvelopePointList::WriteData(TStream& Stream) const {
    Stream.WriteBuffer(kSignature.data(), int64_t(kSignature.size()));
    Stream.writeU8(OwnsObjects() ? 1 : 0);
    Stream.writeI32(m_envelope.RangeMinX());
    Stream.writeI32(m_envelope.RangeMaxX());
    Stream.writeI32(m_envelope.RangeMinY());
    Stream.writeI32(m_envelope.RangeMaxY());
    Stream.writeI16(Count());
    for (int32_t i = 0; i < Count(); ++i)
        WriteObject(Get(i), Stream);
}

void TMMEnvelopePointList::ReadData(TStream& Stream) {
    TMMUpdateScope update(*this);
    std::array<uint8_t, 4> signature{};
    if (Stream.Read(signature.data(), 4) != 4 || signature != kSignature)
        invalidStream();
    // Everything is read and checked before the points are replaced, so a
    // refused stream leaves the envelope as it was.
    int32_t oldMinX, oldMaxX, oldMinY, oldMaxY;
    int32_t count;
    std::vector<std::unique_ptr<TMMEnvelopePoint>> points;
    try {
        // The envelope always owns its points; the stored flag is not taken
        // over, or every deleted point would be lost memory.
        Stream.readU8();
        oldMinX = Stream.readI32();
        oldMaxX = Stream.readI32();
        oldMinY = Stream.readI32();
        oldMaxY = Stream.readI32();
        count = Stream.readI16();
        if (count < 0)
            invalidStream();
        // A range holds at most as many points as it has values.
        count = int32_t(
            std::min<int64_t>(count, int64_t{m_envelope.RangeMaxX()} - m_envelope.RangeMinX() + 1));
        // WriteData never stores less than two points or an empty range,
        // and nothing can be rescaled from one.
        if (count < 2 || oldMaxX <= oldMinX || oldMaxY <= oldMinY)
            invalidStream();
        if (count > Stream.Remaining())
            invalidStream();
        // Reserved for the full count, so emplace_back below never reallocates and cannot throw
        // between releasing an object and storing it.
        points.reserve(std::size_t(count));
        for (int32_t i = 0; i < count; ++i) {
            std::unique_ptr<TObject> object = ReadObject(Stream);
            auto* point = dynamic_cast<TMMEnvelopePoint*>(object.get());
            // Points must come with non-decreasing X; equal X values pass. Any throw frees the
            // points read so far through the vector.
            if (!point || (i > 0 && point->X < points.back()->X))
                invalidStream();
            object.release();
            points.emplace_back(point);
        }
    } catch (const EReadError&) {
        invalidStream();
    }
    // Only from here on is the envelope changed; the update scope opened at the start covers the
    // freeing, the additions and the rescaling.
    FreeAll();
    if (Capacity() < Count() + count)
        SetCapacity(Count() + count);
    for (auto& point : points) {
        point->Selected = false;
        Add(point.get());
        point.release();
    }
    // Maps the points from the stored ranges onto the envelope's current ones and pins the first
    // and last point to the X range's ends.
    m_envelope.RescalePoints(oldMinX, oldMaxX, oldMinY, oldMaxY);
}

// --------------------------------------------------------------- envelope

TMMEnvelopeModel::TMMEnvelopeModel() : m_points(std::make_unique<TMMEnvelopePointList>(*this)) {
    RegisterEnvelopePoint();
    // True colour, so colours the owner picks are drawn as they are.
    m_canvas.SetBitsPerPixel(24);
    SetBounds(200, 100);
    m_points->OnChange = [this](TObject*) { Changed(); };
    ResetEndPoints();
}

TMMEnvelopeModel::~TMMEnvelopeModel() {
    // Cleared before the members are destroyed, so nothing the point list does while it goes
    // reaches Changed on a model that is being torn down.
    m_points->OnChange = nullptr;
}

void TMMEnvelopeModel::SetBounds(int32_t Width, int32_t Height) {
    const bool changed = Width != this->Width() || Height != this->Height();
    TMMMarkerPanelModel::SetBounds(Width, Height);
    if (changed && Width >= 1 && Height >= 1) {
        m_canvas.SetSize(Width, Height);
        Repaint();
    }
}

void TMMEnvelopeModel::SetPoints(const TMMEnvelopePointList& List) {
    if (&List != m_points.get())
        m_points->Assign(&List);
}

void TMMEnvelopeModel::Changed() {
    TMMMarkerPanelModel::Changed();
    if (Loading())
        return;
    m_observable.NotifyObservers(this);
    if (OnChange)
        OnChange(this);
}

void TMMEnvelopeModel::RangeChanged() {
    if (!Loading() && OnRangeChanged)
        OnRangeChanged(this, DispMinX(), DispMaxX());
    View().RepaintNow();
}

void TMMEnvelopeModel::ResetEndPoints() {
    // The X range's ends at the base level; with fewer than two points CanInsertPoint accepts
    // each, and both are appended.
    InsertPoint(TMMEnvelopePoint(RangeMinX(), BaseY(), false), false);
    InsertPoint(TMMEnvelopePoint(RangeMaxX(), BaseY(), false), false);
}

// Returns the first index whose X exceeds X, the count when X lies beyond the last point, the last
// index when X equals the last point's X, and -1 when the list is empty. Example with 0, 100, 200:
// X 50 gives 1, X 100 and X 200 give 2, X 300 gives 3.
int32_t TMMEnvelopeModel::findIndex(int64_t X) const {
    const int32_t count = PointCount();
    if (count == 0)
        return -1;
    if (X > at(count - 1).X)
        return count;
    int32_t lo = 0;
    int32_t hi = count - 1;
    int32_t mid = hi / 2;
    while (hi > lo) {
        if (at(mid).X > X)
            hi = mid;
        else
            lo = mid + 1;
        mid = (lo + hi) / 2;
    }
    return mid;
}

int32_t TMMEnvelopeModel::FindIndex(int32_t X) const {
    return findIndex(X);
}

bool TMMEnvelopeModel::CanInsertPoint(const TMMEnvelopePoint& Point) const {
    const int32_t count = PointCount();
    // Below two points anything goes in. Otherwise X must lie strictly between the end points and
    // repeat no point's X, so the ends stay where they are.
    if (count < 2)
        return true;
    if (Point.X <= at(0).X || Point.X >= at(count - 1).X)
        return false;
    // Equal X values lie just before the first greater one.
    const int32_t i = findIndex(Point.X);
    return at(i - 1).X != Point.X;
}

bool TMMEnvelopeModel::InsertPoint(const TMMEnvelopePoint& Point, bool Interpolate) {
    if (!CanInsertPoint(Point))
        return false;
    auto point = std::make_unique<TMMEnvelopePoint>(Point.X, Point.Y, Point.Selected);
    const int32_t i = findIndex(Point.X);
    // With two points or more, CanInsertPoint keeps X strictly inside the ends, so i lies in
    // 1..count - 1 and the point goes between its neighbours; only with fewer points is it
    // appended.
    if (i <= 0 || i >= PointCount()) {
        m_points->Add(point.get());
    } else {
        if (Interpolate)
            point->Y = lineAt(point->X, at(i - 1), at(i));
        m_points->Insert(i, point.get());
    }
    point.release();
    return true;
}

void TMMEnvelopeModel::DeletePoint(int32_t Index) {
    if (Index <= 0 || Index >= PointCount() - 1)
        return;
    m_points->FreeAndDelete(Index);
    m_points->Pack();
}

void TMMEnvelopeModel::ClearPoints() {
    {
        TMMUpdateScope update(*m_points);
        // From the end down, so each index still names the point it named before; the update scope
        // closes before FlattenPoints announces the change.
        for (int32_t i = PointCount() - 2; i >= 1; --i)
            m_points->FreeAndDelete(i);
        m_points->Pack();
    }
    FlattenPoints();
}

void TMMEnvelopeModel::FlattenPoints() {
    // Levels are written straight into the points, which the list does not see, so Changed is
    // called here.
    for (int32_t i = 0; i < PointCount(); ++i)
        at(i).Y = BaseY();
    Changed();
}

int32_t TMMEnvelopeModel::ValueAt(int32_t X) const {
    const int32_t count = PointCount();
    if (count < 2)
        raiseListIndexError();
    // Points assigned from elsewhere need not reach the range's ends; the
    // end segments' lines go on there as they do beyond the range.
    const int32_t i = std::clamp(FindIndex(std::clamp(X, RangeMinX(), RangeMaxX())), 1, count - 1);
    const TMMEnvelopePoint& p0 = at(i - 1);
    const TMMEnvelopePoint& p1 = at(i);
    if (p1.X == p0.X)
        return p1.Y;
    return lineAt(X, p0, p1);
}

void TMMEnvelopeModel::VisibleIndexes(int32_t& First, int32_t& Last) const {
    // Both indexes may lie outside the list: First can be as low as -3 and Last as high as the
    // count, so callers clamp them. First stands two points before the first point at or right of
    // DispMinX.
    First = findIndex(int64_t{DispMinX()} - 1) - 2;
    Last = findIndex(DispMaxX());
}

int32_t TMMEnvelopeModel::PointAtPos(int32_t X, int32_t Y) const {
    int32_t first, last;
    VisibleIndexes(first, last);
    first = std::max(first, 0);
    last = std::min(last, PointCount() - 1);
    // Rectangles accept a point only within half the point size on both axes; circles consider
    // every visible point and test the distance afterwards. The smallest squared distance wins,
    // the first one on a tie.
    const int64_t h = m_pointSize / 2;
    int32_t best = -1;
    int64_t bestDistance = 0;
    for (int32_t i = first; i <= last; ++i) {
        const TMMEnvelopePoint& p = at(i);
        const int64_t dx = int64_t{X} - ValueToX(p.X);
        const int64_t dy = int64_t{Y} - ValueToY(p.Y);
        if (m_kind != TMMEnvelopeKind::ekCircle && (std::abs(dx) > h || std::abs(dy) > h))
            continue;
        const int64_t d = dx * dx + dy * dy;
        if (best < 0 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    // The nearest point must lie closer than the radius: with a point size of 8, a squared
    // distance of 16 is already refused.
    if (m_kind == TMMEnvelopeKind::ekCircle && best >= 0 &&
        bestDistance >= int64_t{m_pointSize} * m_pointSize / 4)
        return -1;
    return best;
}

// ---------------------------------------------------------------- scaling

void TMMEnvelopeModel::RescalePoints(int32_t OldMinX, int32_t OldMaxX, int32_t OldMinY,
                                     int32_t OldMaxY) {
    const int32_t count = PointCount();
    for (int32_t i = 0; i < count; ++i) {
        TMMEnvelopePoint& p = at(i);
        // The first and last point are pinned to the new X range's ends; inner X values and every
        // Y are mapped proportionally and held inside the new ranges.
        if (i == 0)
            p.X = RangeMinX();
        else if (i == count - 1)
            p.X = RangeMaxX();
        else
            p.X = rescale(p.X, OldMinX, OldMaxX, RangeMinX(), RangeMaxX());
        p.Y = rescale(p.Y, OldMinY, OldMaxY, RangeMinY(), RangeMaxY());
        Changed();
    }
}

void TMMEnvelopeModel::ScalePoints(float Factor) {
    if (std::isnan(Factor))
        return;
    const int32_t first = std::max(FirstMovable(), 0);
    const int32_t last = std::min(LastMovable(), PointCount() - 1);
    // The factor's limits, in 32-bit floats as the factor itself.
    float upper = 2147483648.0f;
    float lower = -2147483648.0f;
    // Each nonzero point narrows the factor to values that keep its product inside the Y range; a
    // zero stays zero under any factor. Example: Y range 0..32768 and one point at 16384 give the
    // limits 0 and 2, so a factor of 3 is held to 2 and the point becomes 32768.
    for (int32_t i = first; i <= last; ++i) {
        const int32_t y = at(i).Y;
        if (y == 0)
            continue;
        const float a = float(RangeMinY()) / float(y);
        const float b = float(RangeMaxY()) / float(y);
        upper = detail::limitRange(upper, a, b);
        lower = detail::limitRange(lower, a, b);
    }
    Factor = detail::limitRange(Factor, lower, upper);
    if (Factor == 1.0f)
        return;
    for (int32_t i = first; i <= last; ++i) {
        TMMEnvelopePoint& p = at(i);
        // The limits keep every product inside the Y range; holding it there
        // only absorbs the floats' last bit.
        p.Y = NearestIntClamped(double(p.Y) * double(Factor), RangeMinY(), RangeMaxY());
    }
    Changed();
}

void TMMEnvelopeModel::SetRange(int32_t MinX, int32_t MaxX, int32_t MinY, int32_t MaxY,
                                int32_t BaseY) {
    if (MinX > MaxX)
        std::swap(MinX, MaxX);
    if (MinY > MaxY)
        std::swap(MinY, MaxY);
    if (MinX == RangeMinX() && MaxX == RangeMaxX() && MinY == RangeMinY() && MaxY == RangeMaxY() &&
        BaseY == this->BaseY())
        return;
    const int32_t oldMinX = RangeMinX();
    const int32_t oldMaxX = RangeMaxX();
    const int32_t oldMinY = RangeMinY();
    const int32_t oldMaxY = RangeMaxY();
    TMMMarkerPanelModel::SetRange(MinX, MaxX, MinY, MaxY, BaseY);
    // Points keep their place relative to the ranges: with X going from 0..1000 to 0..2000, a
    // point at 250 moves to 500.
    RescalePoints(oldMinX, oldMaxX, oldMinY, oldMaxY);
    Repaint();
}

// -------------------------------------------------------------- selection

bool TMMEnvelopeModel::IsPointSelected(int32_t Index) const {
    return Index >= 0 && Index < PointCount() && at(Index).Selected;
}

void TMMEnvelopeModel::SelectPoint(int32_t Index, bool Value) {
    if (PointCount() == 0 || Index < FirstMovable() || Index > LastMovable())
        return;
    if (at(Index).Selected == Value)
        return;
    at(Index).Selected = Value;
    Repaint();
}

void TMMEnvelopeModel::SelectRange(int32_t From, int32_t To, bool Value) {
    if (PointCount() == 0)
        return;
    if (From > To)
        std::swap(From, To);
    // Held to the movable range, so an end point that may not move is never
    // selected, also by a range that lies wholly outside it.
    From = std::max(From, FirstMovable());
    To = std::min(To, LastMovable());
    for (int32_t i = From; i <= To; ++i)
        at(i).Selected = Value;
    Repaint();
}

void TMMEnvelopeModel::SelectAll(bool Value) {
    SelectRange(0, PointCount() - 1, Value);
}

void TMMEnvelopeModel::SelectInRect(const TRect& Rect, bool Value) {
    if (PointCount() > 0) {
        // FindIndex gives the first point past the left edge's value, so a point at that value
        // sits at i0 - 1. The indexes are widened by one on each side and held to the movable
        // range, and only the pixel test below decides.
        int32_t i0 = FindIndex(XToValue(Rect.Left));
        int32_t i1 = FindIndex(XToValue(Rect.Right));
        if (i0 > i1)
            std::swap(i0, i1);
        i0 = std::max(i0 - 1, FirstMovable());
        i1 = std::min(i1 + 1, LastMovable());
        for (int32_t i = i0; i <= i1; ++i) {
            TMMEnvelopePoint& p = at(i);
            if (InRangeIntRange(ValueToX(p.X), Rect.Left, Rect.Right) &&
                InRangeIntRange(ValueToY(p.Y), Rect.Top, Rect.Bottom))
                p.Selected = Value;
        }
    }
    Repaint();
}

int32_t TMMEnvelopeModel::SelectedCount() const {
    int32_t n = 0;
    for (int32_t i = 0; i < PointCount(); ++i)
        n += at(i).Selected ? 1 : 0;
    return n;
}

void TMMEnvelopeModel::DeleteSelected() {
    // From the end down, so each deletion leaves the indexes still to visit unchanged; DeletePoint
    // keeps the end points even when they are selected.
    for (int32_t i = PointCount() - 1; i >= 0; --i)
        if (at(i).Selected)
            DeletePoint(i);
}

void TMMEnvelopeModel::LimitMove(int32_t Index, int64_t& LeastDX, int64_t& MostDX, int64_t& LeastDY,
                                 int64_t& MostDY) const {
    if (Index < 0 || Index >= PointCount())
        return;
    // Each limit holds the travel between the bound and 0.
    const auto limit = [](int64_t& travel, int64_t bound) {
        travel = LimitInt64Range(travel, bound, 0);
    };
    const TMMEnvelopePoint& p = at(Index);
    // Example: a point at Y 100 in a range 0..1000 may move down by at most 100 and up by at most
    // 900.
    limit(LeastDY, int64_t{RangeMinY()} - p.Y);
    limit(MostDY, int64_t{RangeMaxY()} - p.Y);
    if (Index == 0 || Index == PointCount() - 1) {
        LeastDX = 0;
        MostDX = 0;
        return;
    }
    // Selected neighbours move along and set no limit.
    const TMMEnvelopePoint& left = at(Index - 1);
    const TMMEnvelopePoint& right = at(Index + 1);
    // An unselected neighbour stays put, so the point must stay at least one X apart from it: with
    // the left neighbour at 100 and the point at 150, LeastDX is held to -49 or above.
    if (left.Selected != p.Selected)
        limit(LeastDX, int64_t{left.X} + 1 - p.X);
    if (right.Selected != p.Selected)
        limit(MostDX, int64_t{right.X} - (int64_t{p.X} + 1));
}

void TMMEnvelopeModel::LimitSelectionMove(int64_t& LeastDX, int64_t& MostDX, int64_t& LeastDY,
                                          int64_t& MostDY) const {
    for (int32_t i = 0; i < PointCount(); ++i)
        if (at(i).Selected)
            LimitMove(i, LeastDX, MostDX, LeastDY, MostDY);
}

void TMMEnvelopeModel::MoveSelected(int64_t DX, int64_t DY) {
    for (int32_t i = 0; i < PointCount(); ++i) {
        TMMEnvelopePoint& p = at(i);
        if (p.Selected) {
            // Moves by the given amounts, only saturated to 32 bits; X order and the ranges hold
            // only for moves inside LimitSelectionMove's bounds.
            p.X = SaturateInt32(p.X + DX);
            p.Y = SaturateInt32(p.Y + DY);
        }
    }
    Repaint();
}

// ------------------------------------------------------------------- look

void TMMEnvelopeModel::SetKind(TMMEnvelopeKind Value) {
    setLook(m_kind, Value);
}

void TMMEnvelopeModel::SetPointSize(int32_t Value) {
    if (Value == m_pointSize)
        return;
    // The size is made even and held to 4..20: 7 becomes 6, 3 becomes 4, and 25 becomes 20.
    m_pointSize = std::clamp(Value & 65534, 4, 20);
    Repaint();
}

void TMMEnvelopeModel::SetDrawMidLine(bool Value) {
    setLook(m_drawMidLine, Value);
}

TColor TMMEnvelopeModel::GetEnvelopeColor(int32_t Index) const {
    return Index >= 0 && Index <= ciSelected ? m_envColors[Index] : 0;
}

void TMMEnvelopeModel::SetEnvelopeColor(int32_t Index, TColor Value) {
    if (Index < 0 || Index > ciSelected || m_envColors[Index] == Value)
        return;
    m_envColors[Index] = Value;
    Repaint();
}

void TMMEnvelopeModel::SetColor(TColor Value) {
    setLook(m_color, Value);
}

TRect TMMEnvelopeModel::BandRect() const {
    return TRect{
        std::min(m_bandRect.Left, m_bandRect.Right), std::min(m_bandRect.Top, m_bandRect.Bottom),
        std::max(m_bandRect.Left, m_bandRect.Right), std::max(m_bandRect.Top, m_bandRect.Bottom)};
}

} // namespace engine
