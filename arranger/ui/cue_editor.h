#pragma once
// TCueEditor: the slide cue editor's dialog. It shows the model
// (arranger/cue_editor_model.h) in its controls and forwards every edit:
// time fields as they change (and, when left, all controls are filled
// again), check boxes, sliders, lists, the pulse edits' digits and popups,
// the slide's title and fixed flag, and the picture buttons, which act on
// the slide at once. OK writes the working cue into the lane. Main thread.

#include "arranger/cue_editor_model.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSlider;

namespace arranger {

class TCueEditor : public QDialog {
public:
    /// Made with the settings' time format and curve names.
    explicit TCueEditor(QWidget* Parent = nullptr,
                        const show::TSettings& Settings = show::Settings);

    /// Takes cue Index of Lane; false for an index outside the lane.
    bool Show(TDiaPanelModel& Lane, int32_t Index);
    TCueEditorModel& Model() { return m_model; }

    /// The curve button ("Kurven Editor") opens the curve window.
    std::function<void()> OnCurveEditor;

    /// OK: the model writes the cue back, then the dialog closes accepted.
    void accept() override;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void buildControls();
    /// Every control from the model.
    void refill();
    void drawPicture();
    void importPicture();
    void deletePicture();
    QMenu* pulseMenu(bool On, const char* Name);

    TCueEditorModel m_model;
    QLabel* m_image = nullptr;
    QLabel* m_adr = nullptr;
    QLabel* m_pos = nullptr;
    QLineEdit* m_title = nullptr;
    QCheckBox* m_fixed = nullptr;
    QLineEdit* m_start = nullptr;
    QLineEdit* m_up = nullptr;
    QLineEdit* m_stand = nullptr;
    QLineEdit* m_down = nullptr;
    QSlider* m_startHell = nullptr;
    QSlider* m_maxHell = nullptr;
    QSlider* m_endHell = nullptr;
    QCheckBox* m_active = nullptr;
    QCheckBox* m_freezed = nullptr;
    QCheckBox* m_connect = nullptr;
    QCheckBox* m_pulse = nullptr;
    QLineEdit* m_pulseOn = nullptr;
    QLineEdit* m_pulseOff = nullptr;
    QMenu* m_popupOn = nullptr;
    QMenu* m_popupOff = nullptr;
    QComboBox* m_curveUp = nullptr;
    QComboBox* m_curveDown = nullptr;
    QCheckBox* m_snapIn = nullptr;
    QCheckBox* m_snapOut = nullptr;
    QCheckBox* m_waitUp = nullptr;
    QCheckBox* m_waitDown = nullptr;
};

} // namespace arranger
