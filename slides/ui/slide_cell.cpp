/*
 * Paints one cell of a slide grid. drawFrame lays down the button-face frame, then DrawSlideCell
 * draws the cached thumbnail if it can; otherwise it draws a raised placeholder with the place and
 * the title, or the bare place when there is no slide. Last, it outlines a selected slide in red.
 */
#include "slides/ui/slide_cell.h"

#include "show/ui/dia_cache.h"

#include "engine/mm_color.h"
#include "engine/ui/font_substitutes.h"
#include "engine/ui/qt_color.h"

#include "platform/text_encoding.h"

#include <QPainter>

namespace slides {

namespace {

const engine::TColor cl3DLight = engine::clSystemColor | 22;

QColor scheme(engine::TColor Colour) { return engine::toQColor(Colour); }

/// The empty cell: button face with a sunken edge.
void drawFrame(QPainter& P, const TCellStyle& S, const QRect& R) {
    P.fillRect(R, scheme(engine::clBtnFace));
    // Shadow on the top and left with highlight on the right and bottom gives the sunken edge.
    P.setPen(scheme(engine::clBtnShadow));
    P.drawLine(R.left(), R.top(), R.right(), R.top());
    P.drawLine(R.left(), R.top(), R.left(), R.bottom());
    P.setPen(scheme(engine::clBtnHighlight));
    P.drawLine(R.right(), R.top(), R.right(), R.bottom());
    // With RowGap, a cell at y 0 has bottom 37: the highlight line sits at 34, and rows 36 and 37
    // are refilled with button face as the gap to the next row.
    const int Bottom = S.RowGap ? R.bottom() - 3 : R.bottom();
    P.drawLine(R.left(), Bottom, R.right(), Bottom);
    if (S.RowGap)
        P.fillRect(QRect(R.left(), R.bottom() - 1, R.width(), 2), scheme(engine::clBtnFace));
}

} // namespace

const TCellStyle& TrayCellStyle() {
    // Inner runs from (2,2) to (49,33), a 48 x 32 rectangle inside the 52 x 38 cell.
    static const TCellStyle Style{QSize(52, 38), QRect(QPoint(2, 2), QPoint(49, 33)), 15, true};
    return Style;
}

const TCellStyle& LightTableCellStyle() {
    // There is no row gap here, so the bottom highlight stays on the cell's last row.
    static const TCellStyle Style{QSize(50, 34), QRect(QPoint(2, 2), QPoint(47, 31)), 13, false};
    return Style;
}

void DrawSlideCell(QPainter& P, const TCellStyle& S, const QPoint& Cell, const show::TDia* Dia, const QString& Place) {
    const QRect Whole(Cell, S.Size);
    drawFrame(P, S, Whole);
    const QRect Inner = S.Inner.translated(Cell);
    // Built once, on the first cell drawn, and shared by both grids.
    static const QFont Font = engine::SubstituteFont("Small Fonts", 7);
    P.setFont(Font);
    // Drawn stays false when there is no cache or when the cache does not draw this slide.
    const bool Drawn = show::DiaCache && show::DiaCache->DrawThumb(Dia, P, Inner);
    if (!Drawn && Dia) {
        const QRect Raised = Inner.adjusted(1, 1, -1, -1);
        P.fillRect(Raised, scheme(cl3DLight));
        P.setPen(scheme(engine::clBtnHighlight));
        P.drawLine(Raised.topLeft(), Raised.topRight());
        P.drawLine(Raised.topLeft(), Raised.bottomLeft());
        P.setPen(Qt::black);
        P.drawLine(Raised.topRight(), Raised.bottomRight());
        P.drawLine(Raised.bottomLeft(), Raised.bottomRight());
        const QRect Text = Raised.adjusted(1, 1, -1, -1);
        // Save and restore keep the clip to the text rectangle from cutting off the selection
        // frame drawn below.
        P.save();
        P.setClipRect(Text);
        P.setPen(scheme(engine::clBtnText));
        // The title is stored as CP-1252 and converted to UTF-8 for QString; it starts TitleTop
        // pixels below the place line.
        P.drawText(QRect(Text.left() + 1, Text.top() + S.TitleTop, Text.width() - 1, Text.height()),
                   Qt::AlignLeft | Qt::AlignTop, QString::fromStdString(platform::cp1252ToUtf8(Dia->Title)));
        P.drawText(QRect(Text.left() + 1, Text.top(), Text.width() - 1, Text.height()), Qt::AlignLeft | Qt::AlignTop,
                   Place);
        P.restore();
    } else if (!Drawn) {
        P.setPen(scheme(engine::clBtnText));
        P.drawText(QRect(Inner.left() + 2, Inner.top() + 2, Inner.width() - 2, Inner.height() - 2),
                   Qt::AlignLeft | Qt::AlignTop, Place);
    }
    if (Dia && Dia->Selected) {
        P.setPen(Qt::red);
        P.setBrush(Qt::NoBrush);
        P.drawRect(Inner.adjusted(-1, -1, 0, 0)); // a stroked QRect covers one more pixel
    }
}

} // namespace slides
