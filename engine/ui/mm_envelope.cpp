/*
 * Draws the envelope by having its model paint itself, with the panel's bevel, into the model's
 * own canvas, then copying that canvas into the frame. The panel's colour is copied into the model
 * whenever the look changes.
 */
#include "engine/ui/mm_envelope.h"

#include "engine/ui/dib_canvas_image.h"

#include <QPainter>

namespace engine {

TMMEnvelope::TMMEnvelope(QWidget* Parent)
    : TMMEnvelope(std::make_unique<TMMEnvelopeModel>(), Parent) {}

TMMEnvelope::TMMEnvelope(std::unique_ptr<TMMEnvelopeModel> Model, QWidget* Parent)
    : TMMCustomMarkerPanel(std::move(Model), Parent) {
    resize(200, 100);
    Envelope().SetColor(Color());
}

QImage TMMEnvelope::ComposeFrame() {
    TMMEnvelopeModel& envelope = Envelope();
    // The model paints first, so the canvas is current before the copy.
    envelope.PaintEnvelope(&Bevel());
    QImage frame(size(), QImage::Format_RGB32);
    QPainter painter(&frame);
    CopyToDC(painter, envelope.Canvas(), {0, 0, width(), height()}, 0, 0);
    return frame;
}

void TMMEnvelope::Changed() {
    Envelope().SetColor(Color());
    // The colour is set before the base repaints.
    TMMCustomMarkerPanel::Changed();
}

} // namespace engine
