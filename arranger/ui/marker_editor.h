#pragma once
// TMarkerEditor: the marker editor's dialog over its model
// (arranger/marker_editor_model.h): name, position, comment, freeze, merge
// type and the CD player command. OK replaces the edited marker (a region
// by one marker) in the list. Main thread only.

#include "arranger/marker_editor_model.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QSpinBox;

namespace arranger {

class TMarkerEditor : public QDialog {
public:
    explicit TMarkerEditor(QWidget* Parent = nullptr,
                           const show::TSettings& Settings = show::Settings);

    /// Fills the dialog for the marker at EditedIndex of Markers (-1: a new
    /// one at PopupTime); EditedIndex becomes a region's earlier end.
    void Show(engine::TMMMarkerList& Markers, int32_t& EditedIndex, int32_t PopupTime);
    TMarkerEditorModel& Model() { return m_model; }

    /// OK: the controls into the model, the marker into the list.
    void accept() override;

private:
    void refill();
    void updateEnables();

    TMarkerEditorModel m_model;
    engine::TMMMarkerList* m_markers = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_start = nullptr;
    QPlainTextEdit* m_comment = nullptr;
    QCheckBox* m_fixed = nullptr;
    QRadioButton* m_merge[3] = {};
    QComboBox* m_mode = nullptr;
    QComboBox* m_type = nullptr;
    QSpinBox* m_track = nullptr;
};

} // namespace arranger
