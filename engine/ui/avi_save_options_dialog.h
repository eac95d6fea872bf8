#pragma once
// The AVI compression options dialog: a list of the streams, and for the
// chosen stream its page (the picture compressor with key frames and data
// rate, or the sound format). The rules are TAVISaveOptionsModel's; OK
// writes them into the request, Cancel leaves it as it was. The window
// programs install Run as the AVI unit's options handler. Main thread.

#include "engine/avi_save_options_model.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QSpinBox;
class QStackedWidget;

namespace engine {

class TAVISaveOptionsDialog : public QDialog {
    Q_OBJECT
public:
    /// The request must outlive the dialog.
    explicit TAVISaveOptionsDialog(TAVISaveOptionsRequest& Request, QWidget* Parent = nullptr);

    TAVISaveOptionsModel& Model() { return m_model; }
    /// Applies the choices, then closes.
    void accept() override;

    /// Shows the dialog modally over the active window; true on OK.
    static bool Run(TAVISaveOptionsRequest& Request);

private:
    QWidget* videoPage(int32_t Stream);
    QWidget* audioPage(int32_t Stream);

    TAVISaveOptionsModel m_model;
    QComboBox* m_streams = nullptr;
    QStackedWidget* m_pages = nullptr;
};

/// Installs the dialog as the handler of TMMAVICompressor::Execute.
void InstallAVISaveOptionsDialog();

} // namespace engine
