// The envelope's picture: only the visible part of the point list is drawn.
#include "engine/mm_envelope_model.h"

#include <algorithm>

namespace engine {

void TMMEnvelopeModel::DrawPoint(TMMEnvelopeCanvas& Canvas, const TRect& Rect,
                                 bool Selected) const {
    if (OnDrawPoint)
        OnDrawPoint(const_cast<TMMEnvelopeModel*>(this), Canvas, Rect, Selected);
}

void TMMEnvelopeModel::DrawEnvelope(TMMEnvelopeCanvas& Canvas) const {
    const int32_t e = BevelExtent();
    Canvas.FillRect({0, 0, Width(), Height()}, ColorToRGB(m_color));
    if (m_drawMidLine)
        Canvas.DrawHorzDots(e, Width() - e, ValueToY(BaseY()), ColorToRGB(MidLineColor()));
    PaintGridX(Canvas, DispMinX(), DispMaxX());
    PaintGridY(Canvas, DispMinY(), DispMaxY());

    int32_t first, last;
    VisibleIndexes(first, last);
    first = std::max(first, 0);
    last = std::min(last, PointCount() - 1);
    if (first > last)
        return;

    const TColor line = ColorToRGB(LineColor());
    // The pen starts off the canvas, as the first visible point is two
    // points after the last one left of the display.
    std::vector<TPoint> polyline;
    polyline.reserve(std::size_t(last - first + 2));
    polyline.push_back({-100, -100});
    for (int32_t i = first; i <= last; ++i)
        polyline.push_back({ValueToX(at(i).X), ValueToY(at(i).Y)});
    Canvas.Polyline(polyline, line);

    // Selected points last, so they lie on top.
    const int32_t h = m_pointSize / 2;
    for (const bool selected : {false, true}) {
        const TColor fill = ColorToRGB(selected ? SelectedColor() : PointColor());
        for (int32_t i = first; i <= last; ++i) {
            if (at(i).Selected != selected)
                continue;
            const TPoint& p = polyline[std::size_t(i - first + 1)];
            const TRect box{p.X - h, p.Y - h, p.X + h + 1, p.Y + h + 1};
            switch (m_kind) {
            case TMMEnvelopeKind::ekOwnerDraw:
                DrawPoint(Canvas, box, selected);
                break;
            case TMMEnvelopeKind::ekRectangle:
                Canvas.FillRect(box, fill);
                if (!selected)
                    Canvas.FrameRect(box, line);
                break;
            case TMMEnvelopeKind::ekCircle:
                Canvas.FillEllipse(p.X, p.Y, h, h, fill);
                if (!selected)
                    Canvas.Ellipse(p.X, p.Y, h, h, line);
                break;
            }
        }
    }
}

} // namespace engine
