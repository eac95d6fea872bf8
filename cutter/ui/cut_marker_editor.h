#pragma once
// TCutMarkerEditor: the window of the cutter's marker editor ("Edit
// Marker/Region"); its rules are TCutMarkerEditorModel's. The window shows
// the model, passes every change of a control to it and shows the result.
// It opens modal without a loop of its own (platform/qt_modal.h); the
// cutter applies it when it finishes with OK.
// Main thread.

#include "cutter/cut_marker_editor_model.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace cutter {

class TCutMarkerEditor : public QDialog {
    Q_OBJECT
public:
    explicit TCutMarkerEditor(QWidget* Parent = nullptr);

    TCutMarkerEditorModel& Editor() { return m_editor; }
    /// Shows what the model holds (after the cutter filled it).
    void ShowModel();

protected:
    void done(int Result) override;

private:
    void fieldLeft(TCutMarkerEditorModel::TField Field);
    void spinMoved(TCutMarkerEditorModel::TField Field, int Value);

    TCutMarkerEditorModel m_editor;
    bool m_showing = false;
    QLineEdit* m_name = nullptr;
    QRadioButton* m_radioMarker = nullptr;
    QRadioButton* m_radioRegion = nullptr;
    QCheckBox* m_fixed = nullptr;
    QCheckBox* m_visible = nullptr;
    QLineEdit* m_fields[3] = {};
    QSpinBox* m_spins[3] = {};
    QLabel* m_labels[3] = {};
    QPlainTextEdit* m_comment = nullptr;
};

} // namespace cutter
