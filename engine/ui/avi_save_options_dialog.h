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
class QFormLayout;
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
    /// A checked value of a picture page: key frames, data rate.
    struct TRateRow {
        const char* Name;
        QString Caption;
        const char* ValueName;
        QString Suffix;
        int Minimum;
        int Maximum;
        bool On;
        int Value;
        bool Usable;
        void (TAVISaveOptionsModel::*SetOn)(int32_t, bool);
        void (TAVISaveOptionsModel::*SetValue)(int32_t, int32_t);
    };

    /// A stream's page with its one list: the compressor or the format.
    QWidget* choicePage(int32_t Stream, const char* Name, const QString& Caption,
                        const std::vector<std::string>& Items, int32_t Current,
                        void (TAVISaveOptionsModel::*Choose)(int32_t, int32_t));
    QWidget* videoPage(int32_t Stream);
    void addRateRow(QWidget* Page, QFormLayout* Form, int32_t Stream, const TRateRow& Row);
    QWidget* audioPage(int32_t Stream);

    TAVISaveOptionsModel m_model;
    QComboBox* m_streams = nullptr;
    QStackedWidget* m_pages = nullptr;
};

/// Installs the dialog as the handler of TMMAVICompressor::Execute.
void InstallAVISaveOptionsDialog();

} // namespace engine
