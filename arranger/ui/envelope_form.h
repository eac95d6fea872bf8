#pragma once
// The curve window and its envelope control.
//
// TEnvelope is the envelope control's window: the engine envelope's window
// over the control's model (arranger/envelope_model.h).
//
// TEnvelopeForm is the curve window over its model
// (arranger/envelope_form_model.h): one tab per user curve, the envelope,
// the curve's name, the scale and reset buttons, OK and Cancel. Cancel
// after a change asks through the editor dialog service whether to keep
// the changes; the window stays open when the user cancels that question.
// Main thread only.

#include "arranger/envelope_form_model.h"
#include "engine/ui/mm_envelope.h"

#include <QDialog>

#include <memory>

class QLineEdit;
class QTabBar;

namespace arranger {

class TEnvelope : public engine::TMMEnvelope {
public:
    explicit TEnvelope(QWidget* Parent = nullptr);

    TEnvelopeModel& Envelope() { return static_cast<TEnvelopeModel&>(Model()); }
};

class TEnvelopeForm : public QDialog {
public:
    /// Loads the program's curves; Host (null: none) follows the preview
    /// and hears of the written curves.
    explicit TEnvelopeForm(TEditorHost* Host, QWidget* Parent = nullptr,
                           show::TCurveTable& Curves = show::CurveTable);
    ~TEnvelopeForm() override;

    TEnvelopeFormModel& Model() { return *m_model; }
    TEnvelope& EnvelopeControl() { return *m_envelope; }
    QTabBar& Tabs() { return *m_tabs; }

    /// OK: the curves are written back.
    void accept() override;
    /// Cancel (also the window's close button): closes at once without a
    /// change, else asks first.
    void reject() override;

private:
    void showName();

    TEnvelope* m_envelope = nullptr;
    std::unique_ptr<TEnvelopeFormModel> m_model;
    QTabBar* m_tabs = nullptr;
    QLineEdit* m_name = nullptr;
    bool m_asking = false;
};

} // namespace arranger
