#pragma once
// TMMEnvelope: the window of an envelope panel (the wave cutter's volume
// view). Its model (engine/mm_envelope_model.h) holds the points and every
// rule and composes the picture in its own drawing canvas; the window
// forwards the mouse, copies the picture in one block and adds the marks.
// Main thread.

#include "engine/mm_envelope_model.h"
#include "engine/ui/mm_marker_panel.h"

#include <memory>

namespace engine {

class TMMEnvelope : public TMMCustomMarkerPanel {
public:
    /// 200 x 100 pixels in the button face colour.
    explicit TMMEnvelope(QWidget* Parent = nullptr);

    /// Points, ranges, marks, events and properties of the envelope.
    TMMEnvelopeModel& Envelope() { return static_cast<TMMEnvelopeModel&>(Model()); }
    const TMMEnvelopeModel& Envelope() const {
        return static_cast<const TMMEnvelopeModel&>(Model());
    }

protected:
    /// For envelopes with a model of their own (a descendant of the
    /// envelope model).
    TMMEnvelope(std::unique_ptr<TMMEnvelopeModel> Model, QWidget* Parent);

    /// The envelope's picture with the bevel, copied from its canvas.
    QImage ComposeFrame() override;
    /// The panel's colour is the envelope's background.
    void Changed() override;
};

} // namespace engine
