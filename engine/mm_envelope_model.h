#pragma once
// TMMEnvelopeModel: the envelope panel's rules without a window. An envelope
// is a polyline of points over the marker panel's value range, X ascending,
// the first point on RangeMinX and the last on RangeMaxX. The user adds a
// point by double-clicking empty space, removes one by double-clicking it,
// selects points by clicking, Ctrl-clicking, Shift-clicking or dragging a
// rubber band, and drags the selection with grid snapping and with limits
// that keep the X order and the Y range. Every change reaches the
// observers and OnChange. The wave cutter edits a wave's volume envelope
// with it; the enhanced wave file component follows it as volume fades.
//
// The point list stores itself as an "ENV" object stream (little-endian):
//   0  4  "ENV" and a zero byte
//   4  1  OwnsObjects (1)
//   5 16  RangeMinX, RangeMaxX, RangeMinY, RangeMaxY of the writer
//  21  2  n, the number of points (signed)
//  23 26n per point: name length 16, "TMMEnvelopePoint", X (4), Y (4),
//         Selected (1)
// A reader rescales the points from the writer's ranges to its own.
//
// The model composes its picture in its own DIB canvas with the direct
// pixel routines; the window (engine/ui/mm_envelope.h) forwards the mouse,
// copies the picture in one block and adds the marks. Main thread only.

#include "engine/mm_bevel.h"
#include "engine/mm_dib_canvas.h"
#include "engine/mm_marker_panel_model.h"
#include "engine/mm_observer.h"
#include "engine/object_list.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace engine {

class TMMEnvelopeModel;

class TMMEnvelopePoint : public TPersistent {
public:
    TMMEnvelopePoint() = default;
    TMMEnvelopePoint(int32_t X, int32_t Y, bool Selected) : X(X), Y(Y), Selected(Selected) {}

    std::string ClassName() const override { return "TMMEnvelopePoint"; }
    /// Copies X, Y and Selected from another envelope point.
    void Assign(const TPersistent* Source) override;
    void SetPoint(int32_t NewX, int32_t NewY, bool NewSelected);

    /// X, Y (4 bytes each) and Selected (1 byte), little-endian.
    virtual void WriteData(TStream& Stream) const;
    /// Raises EReadError when the stream ends inside the record; any
    /// non-zero Selected byte reads as true.
    virtual void ReadData(TStream& Stream);

    int32_t X = 0;
    int32_t Y = 0;
    bool Selected = false;
};

/// Registers TMMEnvelopePoint for object streams (once; later calls do
/// nothing). Main thread, at start.
void RegisterEnvelopePoint();

/// The points of one envelope; owns them.
class TMMEnvelopePointList : public TObjectList {
public:
    explicit TMMEnvelopePointList(TMMEnvelopeModel& Envelope);

    TMMEnvelopeModel& Envelope() const { return m_envelope; }
    /// The point at Index (the list-index error outside the list).
    TMMEnvelopePoint* GetPoint(int32_t Index) const;

    /// From another envelope point list (or null, which empties the list):
    /// copies of its points with Selected cleared, as one change. Any other
    /// source raises EConvertError.
    void Assign(const TPersistent* Source) override;

    /// Replaces the points by an "ENV" stream and rescales them from the
    /// stored ranges to the envelope's. A stream that is not one (wrong
    /// signature, cut short, fewer than two points, an empty or reversed
    /// stored range, X going down, an object that is not a point) raises
    /// EStreamError "Invalid Object stream", an unknown class name
    /// EClassNotFound; the points stay as they were then. At most as many
    /// points as the envelope's X range holds values are read.
    void ReadData(TStream& Stream) override;
    void WriteData(TStream& Stream) const override;

private:
    TMMEnvelopeModel& m_envelope;
};

enum class TMMEnvelopeKind : uint8_t { ekRectangle, ekCircle, ekOwnerDraw };

class TMMEnvelopeModel : public TMMMarkerPanelModel {
public:
    /// Draws one point of an ekOwnerDraw envelope into Rect while the canvas
    /// is being drawn.
    using TDrawPointEvent = std::function<void(TObject* Sender, TMMDIBCanvas& Canvas,
                                               const TRect& Rect, bool Selected)>;

    /// 200 x 100 pixels; the two end points at BaseY.
    TMMEnvelopeModel();
    ~TMMEnvelopeModel() override;

    /// The panel's size; the canvas follows it.
    void SetBounds(int32_t Width, int32_t Height) override;

    // Points.

    TMMEnvelopePointList& Points() { return *m_points; }
    const TMMEnvelopePointList& Points() const { return *m_points; }
    /// Copies List's points (Assign), unless List is the own list.
    void SetPoints(const TMMEnvelopePointList& List);
    int32_t PointCount() const { return m_points->Count(); }
    const TMMEnvelopePoint& Point(int32_t Index) const { return *m_points->GetPoint(Index); }

    /// Adds (RangeMinX, BaseY) and (RangeMaxX, BaseY).
    void ResetEndPoints();
    /// -1 without points; Count when X lies beyond the last point; else the
    /// first index whose X is greater, or Count - 1 for X on the last point.
    int32_t FindIndex(int32_t X) const;
    /// True with fewer than two points; else only strictly between the end
    /// points at an X no point has.
    bool CanInsertPoint(const TMMEnvelopePoint& Point) const;
    /// Inserts a copy of Point in X order, with Interpolate at the level of
    /// the line it lands on; false (nothing changes) when refused.
    bool InsertPoint(const TMMEnvelopePoint& Point, bool Interpolate);
    /// Only inner points; other indexes are ignored.
    void DeletePoint(int32_t Index);
    /// Deletes every inner point, then FlattenPoints.
    void ClearPoints();
    /// Every point's Y becomes BaseY.
    void FlattenPoints();
    /// The level at X on the polyline; outside the range the end segment's
    /// line goes on (held to 32 bits). A segment of no width gives its right
    /// point. Raises the list-index error with fewer than two points.
    int32_t ValueAt(int32_t X) const;
    /// The point drawn under the pixel (X, Y), -1 for none; only the
    /// visible part of the envelope is searched. The mouse presses and the
    /// pointer's shape use it, so an envelope with other hit rules
    /// replaces it.
    virtual int32_t PointAtPos(int32_t X, int32_t Y) const;

    // Scaling.

    /// Maps every point from the given ranges to the present ones; the end
    /// points land on RangeMinX and RangeMaxX. Observers hear of every point.
    void RescalePoints(int32_t OldMinX, int32_t OldMaxX, int32_t OldMinY, int32_t OldMaxY);
    /// Multiplies the movable points' Y by Factor, limited so that every
    /// one stays inside the Y range (about 0, not BaseY); nothing when the
    /// limited factor is 1 or not a number.
    void ScalePoints(float Factor);
    /// Swaps reversed pairs, sets the ranges and rescales the points.
    void SetRange(int32_t MinX, int32_t MaxX, int32_t MinY, int32_t MaxY, int32_t BaseY) override;

    // Selection and moves.

    bool IsPointSelected(int32_t Index) const;
    /// Only points of the movable range.
    void SelectPoint(int32_t Index, bool Value);
    void SelectRange(int32_t From, int32_t To, bool Value);
    void SelectAll(bool Value);
    /// Points whose pixel lies inside Rect (inclusive, corners in either order).
    void SelectInRect(const TRect& Rect, bool Value);
    int32_t SelectedCount() const;
    /// Every selected inner point.
    void DeleteSelected();
    /// Narrows the travel of the point at Index so that it stays inside the
    /// Y range and strictly between unselected neighbours; end points do not
    /// move sideways. Values stay on their side of 0.
    void LimitMove(int32_t Index, int64_t& LeastDX, int64_t& MostDX, int64_t& LeastDY,
                   int64_t& MostDY) const;
    /// The travel the whole selection allows.
    void LimitSelectionMove(int64_t& LeastDX, int64_t& MostDX, int64_t& LeastDY,
                            int64_t& MostDY) const;
    /// Moves every selected point (no change notice: the drag tells once at
    /// its end).
    void MoveSelected(int64_t DX, int64_t DY);
    /// First and last index that may be selected and moved.
    int32_t FirstMovable() const { return m_moveFirstPoint ? 0 : 1; }
    int32_t LastMovable() const { return PointCount() - (m_moveLastPoint ? 1 : 2); }

    // Look.

    TMMEnvelopeKind Kind() const { return m_kind; }
    void SetKind(TMMEnvelopeKind Value);
    /// Even, 4..20; 6 by default.
    int32_t PointSize() const { return m_pointSize; }
    void SetPointSize(int32_t Value);
    bool DrawMidLine() const { return m_drawMidLine; }
    void SetDrawMidLine(bool Value);
    enum TEnvelopeColorIndex : int32_t {
        ciMidLine = 0,
        ciLine = 1,
        ciPoint = 2,
        ciSelected = 3,
    };
    TColor GetEnvelopeColor(int32_t Index) const;
    void SetEnvelopeColor(int32_t Index, TColor Value);
    TColor MidLineColor() const { return m_envColors[ciMidLine]; }
    TColor LineColor() const { return m_envColors[ciLine]; }
    TColor PointColor() const { return m_envColors[ciPoint]; }
    TColor SelectedColor() const { return m_envColors[ciSelected]; }
    /// The panel's background (the button face by default).
    TColor Color() const { return m_color; }
    void SetColor(TColor Value);
    bool MoveFirstPoint() const { return m_moveFirstPoint; }
    bool MoveLastPoint() const { return m_moveLastPoint; }
    void SetMoveFirstPoint(bool Value) { m_moveFirstPoint = Value; }
    void SetMoveLastPoint(bool Value) { m_moveLastPoint = Value; }

    /// The envelope's picture, as large as the panel (24 bits per pixel).
    TMMDIBCanvas& Canvas() { return m_canvas; }
    /// Composes the picture in Canvas: DrawEnvelope, then Bevel (none for
    /// no bevel) with its border band, then the rubber band's focus frame.
    /// The window copies it in one block and adds the marks.
    void PaintEnvelope(const TMMBevel* Bevel);
    /// The envelope on Canvas, which is being drawn: background, mid line,
    /// grids, the visible part of the polyline and its points, the
    /// unselected first.
    void DrawEnvelope(TMMDIBCanvas& Canvas) const;
    /// First and last index drawn and hit-tested (may lie outside the list).
    void VisibleIndexes(int32_t& First, int32_t& Last) const;
    /// A rubber band is being dragged; BandRect is its normalised rectangle.
    bool RubberBand() const { return m_tracking && !m_pointDrag; }
    TRect BandRect() const;
    bool Tracking() const { return m_tracking; }
    bool PointDrag() const { return m_pointDrag; }

    // Observers.

    void AddObserver(TMMObserver* Observer) { m_observable.AddObserver(Observer); }
    void RemoveObserver(TMMObserver* Observer) { m_observable.RemoveObserver(Observer); }

    TNotifyEvent OnChange;
    TDrawPointEvent OnDrawPoint;

    /// Repaints, then (unless loading) tells the observers and OnChange.
    void Changed() override;

protected:
    void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
    void RangeChanged() override;
    virtual void DrawPoint(TMMDIBCanvas& Canvas, const TRect& Rect, bool Selected) const;

private:
    TMMEnvelopePoint& at(int32_t Index) const { return *m_points->GetPoint(Index); }
    int32_t findIndex(int64_t X) const;
    void pressPoint(TShiftState Shift, int32_t X, int32_t Y);
    void dragPoints(TShiftState Shift, int32_t X, int32_t Y);

    TMMDIBCanvas m_canvas;
    std::unique_ptr<TMMEnvelopePointList> m_points;
    TMMEnvelopePoint m_scratch;
    TMMEnvelopeKind m_kind = TMMEnvelopeKind::ekRectangle;
    int32_t m_pointSize = 6;
    int32_t m_rangeAnchor = 0;
    int32_t m_pressedPoint = -1;
    bool m_selectOnRelease = false;
    int64_t m_dragX = 0;
    int64_t m_dragY = 0;
    // How far the selection may still move from where it is. 64 bits: they
    // start at the 32-bit limits and shrink by every step of the drag.
    int64_t m_leastDX = 0;
    int64_t m_mostDX = 0;
    int64_t m_leastDY = 0;
    int64_t m_mostDY = 0;
    TMouseButton m_pressButton = TMouseButton::mbLeft;
    TPoint m_bandAnchor;
    TRect m_bandRect;
    bool m_tracking = false;
    bool m_pointDrag = false;
    bool m_drawMidLine = true;
    TColor m_envColors[4] = {0, 0, 16777215, 0};
    TColor m_color = clBtnFace;
    bool m_moveFirstPoint = true;
    bool m_moveLastPoint = true;
    TMMObservable m_observable;
};

} // namespace engine
