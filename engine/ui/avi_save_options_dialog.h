#pragma once
// The AVI compression options dialog: a list of the streams, and for the
// chosen stream its page (the picture compressor with key frames, data rate
// and quality, greyed where the compressor takes none; or the sound format
// by format and attributes). The rules are TAVISaveOptionsModel's; OK
// writes them into the request, Cancel leaves it as it was. The window
// programs install Run as the AVI unit's options handler. Main thread.

#include "engine/avi_save_options_model.h"

#include <QDialog>

#include <vector>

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
    /// A value of a picture page (key frames, data rate, quality), with the
    /// check box that switches it on where it has one.
    struct TRateRow {
        const char* Name; ///< of the check box; null for a row without one
        QString Caption;
        const char* ValueName;
        QString Suffix;
        int Minimum;
        int Maximum;
        bool On;
        int Value;
        bool (TAVISaveOptionsModel::*Usable)(int32_t) const;
        void (TAVISaveOptionsModel::*SetOn)(int32_t, bool);
        void (TAVISaveOptionsModel::*SetValue)(int32_t, int32_t);
        /// The value shown anew for each compressor chosen, if any.
        int32_t (TAVISaveOptionsModel::*Shown)(int32_t) const = nullptr;
    };

    QWidget* videoPage(int32_t Stream);
    void addRateRow(QWidget* Page, QFormLayout* Form, int32_t Stream, const TRateRow& Row);
    /// Greys the page's rows the chosen compressor does not take.
    void updateRows(int32_t Stream);
    QWidget* audioPage(int32_t Stream);
    /// The attributes of the chosen kind of sound format.
    void fillAttributes(int32_t Stream, QComboBox* Attributes);

    TAVISaveOptionsModel m_model;
    QComboBox* m_streams = nullptr;
    QStackedWidget* m_pages = nullptr;
    /// Per picture page: its rows' widgets and which rule makes them usable.
    struct TRowWidgets {
        int32_t Stream;
        QWidget* On;
        QSpinBox* Value;
        bool (TAVISaveOptionsModel::*Usable)(int32_t) const;
        /// The value shown anew for each compressor (its default quality).
        int32_t (TAVISaveOptionsModel::*Shown)(int32_t) const;
    };
    std::vector<TRowWidgets> m_rows;
};

/// Installs the dialog as the handler of TMMAVICompressor::Execute.
void InstallAVISaveOptionsDialog();

} // namespace engine
