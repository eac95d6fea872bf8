/*
 * Paints an aux lane's cues into its canvas. DrawElements picks the cues whose boxes can reach the
 * shown range, and drawCue paints each one in turn: body, relay symbol, channel letters, group
 * line, title and outline. The two relay symbols are drawn once with QPainter on first use, then
 * shared by every panel and blitted with their background colour keyed out.
 */
#include "arranger/ui/aux_panel.h"

#include "arranger/time_mapping.h"
#include "engine/ui/canvas_painter.h"
#include "engine/ui/qt_color.h"
#include "platform/text_encoding.h"

#include <QPainter>
#include <algorithm>

namespace arranger {

using engine::TColor;
using engine::TRect;

namespace {

constexpr int32_t Box = show::TAuxCue::BoxWidth;

/// A relay symbol of our own: a switch between two contacts, closed in
/// green for On, open in red for Off, on the transparent background.
QImage relaySymbol(bool On) {
    QImage image(24, 20, QImage::Format_RGB32);
    image.fill(engine::toQColor(TAuxPanel::SymbolTransparent));
    QPainter p(&image);
    // Antialiasing stays off so every pixel is either an exact drawing colour or the exact
    // transparent colour; blended edge pixels would match neither and would show as a fringe once
    // the background is keyed out.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(Qt::black, 1));
    p.drawLine(1, 14, 6, 14);   // lead in
    p.drawLine(18, 14, 22, 14); // lead out
    p.fillRect(QRect(5, 13, 3, 3), Qt::black);
    p.fillRect(QRect(17, 13, 3, 3), Qt::black);
    const QColor lever = On ? QColor(0, 128, 0) : QColor(192, 0, 0);
    p.setPen(QPen(lever, 2));
    if (On)
        p.drawLine(7, 13, 18, 13);
    else
        p.drawLine(7, 13, 17, 4);
    p.end();
    return image;
}

} // namespace

const QImage& TAuxPanel::AuxOnSymbol() {
    // Built on the first call and kept for the program's life; every panel shares this one image.
    static const QImage symbol = relaySymbol(true);
    return symbol;
}

const QImage& TAuxPanel::AuxOffSymbol() {
    static const QImage symbol = relaySymbol(false);
    return symbol;
}

TAuxPanel::TAuxPanel(QWidget* Parent) : TLanePanel(std::make_unique<TAuxPanelModel>(), 8, Parent) {}

void TAuxPanel::RedrawRange(int32_t, int32_t) {
    TLanePanel::RedrawRange(Lane().DispMin(), Lane().DispMax());
}

void TAuxPanel::DrawElements(engine::TMMCanvasPainter& Painter, int32_t, int32_t) {
    const TAuxPanelModel& lane = Aux();
    // The cue just before the shown range is included, because its box runs Box columns to the
    // right of its time. With cues at 0, 100 and 200, DispMin 150 and DispMax 400: the first index
    // at or after 151 is 2, so first is 1; the first at or after 400 is 3, so last is 2.
    // SaturateInt32 keeps DispMin + 1 from overflowing.
    const int32_t first =
        std::max(lane.FirstIndexAtOrAfter(SaturateInt32(int64_t{lane.DispMin()} + 1)) - 1, 0);
    const int32_t last = lane.FirstIndexAtOrAfter(lane.DispMax()) - 1;
    for (int32_t i = first; i <= last && i < lane.GetCount(); ++i)
        drawCue(Painter, i);
}

void TAuxPanel::drawCue(engine::TMMCanvasPainter& Painter, int32_t Index) {
    const TAuxPanelModel& lane = Aux();
    const show::TAuxCue& cue = *lane.GetCue(Index);
    engine::TMMDIBCanvas& canvas = Canvas();
    const int32_t h = canvas.Height();
    const int32_t innerHeight = h - 2;
    const int32_t x = X(cue.Time);
    const TRect box{x, 1, x + Box, h - 1};
    // While cues are being moved, a selected cue shows only as a white outline with nothing inside
    // it.
    if (lane.Moving() && cue.Selected) {
        FrameRect(box, engine::clWhite);
        return;
    }
    const bool off = !cue.Active || lane.InActive();
    const TColor body = off ? LaneGrey : LaneSilver;
    const TColor light = off ? LaneSilver : engine::clWhite;
    canvas.SetDrawColor(body);
    canvas.DIBFillRect(box);
    const QImage& symbol = cue.RelayOn ? AuxOnSymbol() : AuxOffSymbol();
    Painter.DrawTransparentBitmap(x + (Box - symbol.width()) / 2, 13, symbol, SymbolTransparent);
    if (cue.Group != 0) {
        canvas.SetDrawColor(engine::clBlack);
        canvas.DIBHorzLine(x + 1, x + Box - 1, h - 6);
    }
    Painter.SetFont("Small Fonts", 7);
    Painter.SetTextColor(engine::clBlack);
    Painter.SetTextBackground(std::nullopt);
    // Letters and title are drawn only when a line of the small font plus 2 pixels fits inside the
    // box's height.
    if (Painter.TextHeight(QStringLiteral("W")) + 2 <= innerHeight) {
        const auto widthOf = [&](const std::string& text) {
            return Painter.TextWidth(QString::fromStdString(text));
        };
        const std::string letters = AuxRelayCaption(cue.RelayMask, Box - 2, widthOf);
        const QString text = QString::fromStdString(letters);
        if (letters == "...")
            Painter.TextOut(x + 10, 3, text);
        else
            Painter.TextOut(x + (Box - Painter.TextWidth(text)) / 2, 3, text);
        Painter.SetFont("MS Sans Serif", 8);
        const QString title =
            QStringLiteral(" ") + QString::fromStdString(platform::cp1252ToUtf8(cue.Title)) + QStringLiteral(" ");
        const QSize size = Painter.TextExtent(title);
        // The title, padded by a space on each side, is drawn only if it fits the box's width and
        // leaves 6 pixels of height; it sits 2 pixels above the inner bottom.
        if (size.width() <= Box - 2 && size.height() < innerHeight - 6)
            Painter.TextOut(x + 1 + (Box - 2 - size.width()) / 2, h - 2 - 2 - size.height(), title);
    }
    if (cue.Selected)
        FrameRect(box, LaneRed);
    else
        DrawEdge(Painter, box, light, LaneGrey);
}

} // namespace arranger
