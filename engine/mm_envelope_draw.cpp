// The envelope's picture: only the visible part of the point list is drawn,
// with the canvas's direct pixel routines.
#include "engine/mm_envelope_model.h"

#include "engine/dib_grid_dots.h"

#include <algorithm>

namespace engine {

void TMMEnvelopeModel::DrawPoint(TMMDIBCanvas& Canvas, const TRect& Rect, bool Selected) const {
    if (OnDrawPoint)
        OnDrawPoint(const_cast<TMMEnvelopeModel*>(this), Canvas, Rect, Selected);
}

void TMMEnvelopeModel::PaintEnvelope(const TMMBevel* Bevel) {
    TDIBDrawingScope drawing(m_canvas);
    DrawEnvelope(m_canvas);
    if (Bevel) {
        TRect inner;
        Bevel->PaintBevel(m_canvas, {0, 0, Width(), Height()}, inner, true);
    }
    if (RubberBand()) {
        m_canvas.SetDrawColorRGB(clWhite);
        m_canvas.DIBFocusRect(BandRect());
    }
}

void TMMEnvelopeModel::DrawEnvelope(TMMDIBCanvas& Canvas) const {
    const int32_t e = BevelExtent();
    Canvas.SetDrawColor(m_color);
    Canvas.DIBFillRect({0, 0, Width(), Height()});
    TDIBGridDots dots(Canvas);
    if (m_drawMidLine)
        dots.DrawHorzDots(e, Width() - e, ValueToY(BaseY()), ColorToRGB(MidLineColor()));
    PaintGridX(dots, DispMinX(), DispMaxX());
    PaintGridY(dots, DispMinY(), DispMaxY());

    int32_t first, last;
    VisibleIndexes(first, last);
    if (first > last || PointCount() == 0)
        return;
    first = std::max(first, 0);
    last = std::min(last, PointCount() - 1);

    // The pen starts off the canvas; the first visible point lies two points
    // after the last one left of the display, so the line enters from there.
    Canvas.SetDrawColor(LineColor());
    Canvas.DIBMoveTo(-100, -100);
    for (int32_t i = first; i <= last; ++i)
        Canvas.DIBLineTo(ValueToX(at(i).X), ValueToY(at(i).Y));

    // Selected points last, so they lie on top.
    const int32_t h = m_pointSize / 2;
    for (const bool selected : {false, true}) {
        for (int32_t i = first; i <= last; ++i) {
            if (at(i).Selected != selected)
                continue;
            const int32_t px = ValueToX(at(i).X);
            const int32_t py = ValueToY(at(i).Y);
            const TRect box{px - h, py - h, px + h + 1, py + h + 1};
            switch (m_kind) {
            case TMMEnvelopeKind::ekOwnerDraw:
                DrawPoint(Canvas, box, selected);
                break;
            case TMMEnvelopeKind::ekRectangle:
                Canvas.SetDrawColor(selected ? SelectedColor() : PointColor());
                Canvas.DIBFillRect(box);
                if (!selected) {
                    Canvas.SetDrawColor(LineColor());
                    Canvas.DIBFrameRect(box.Left, box.Top, box.Right, box.Bottom);
                }
                break;
            case TMMEnvelopeKind::ekCircle:
                Canvas.SetDrawColor(selected ? SelectedColor() : PointColor());
                Canvas.DIBFillEllipse(px, py, h, h);
                if (!selected) {
                    Canvas.SetDrawColor(LineColor());
                    Canvas.DIBArc(px, py, 0, 360, h, h);
                }
                break;
            }
        }
    }
}

} // namespace engine
