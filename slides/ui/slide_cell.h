#pragma once
// One cell of a slide grid (the tray window's 52 x 38, the light table's
// 50 x 34): the thumbnail from the thumbnail cache, or a raised
// placeholder with the place and the title, or the place on the empty
// frame, and a red frame round a selected slide. Main thread.

#include "show/dia.h"

#include <QRect>
#include <QString>

class QPainter;

namespace slides {

/// How a grid's cells look.
struct TCellStyle {
    QSize Size;
    /// The thumbnail's rectangle within the cell.
    QRect Inner;
    /// Where the title goes below the place, from the placeholder's top.
    int TitleTop = 15;
    /// The tray frame leaves two rows of button face as the gap between rows.
    bool RowGap = true;
};

/// The tray window's and the light table's cells.
const TCellStyle& TrayCellStyle();
const TCellStyle& LightTableCellStyle();

/// Draws the cell of Place (its text, "C 07" or "12") at Cell's top left.
void DrawSlideCell(QPainter& Painter, const TCellStyle& Style, const QPoint& Cell, const show::TDia* Dia,
                   const QString& Place);

} // namespace slides
