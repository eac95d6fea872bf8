#pragma once
// TAuxEditor: the aux cue editor's dialog over its model
// (arranger/aux_editor_model.h): 12 relay and 16 dimmer toggle buttons, the
// relay command, level and fade rate sliders with their labels, title and
// freeze. OK writes the cue back into its lane. Main thread only.

#include "arranger/aux_editor_model.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSlider;

namespace engine {
class TMMSpeedButton;
}

namespace arranger {

class TAuxEditor : public QDialog {
public:
    explicit TAuxEditor(QWidget* Parent = nullptr,
                        const show::TSettings& Settings = show::Settings);

    /// Takes cue Index of Lane; false for an index outside the lane.
    bool Show(TAuxPanelModel& Lane, int32_t Index);
    TAuxEditorModel& Model() { return m_model; }

    engine::TMMSpeedButton& RelayButton(int32_t I) const { return *m_relays[std::size_t(I)]; }
    engine::TMMSpeedButton& DimmerButton(int32_t J) const { return *m_dimmers[std::size_t(J)]; }

    /// OK: the controls into the model, the model into the lane.
    void accept() override;

private:
    void refill();

    TAuxEditorModel m_model;
    std::array<engine::TMMSpeedButton*, TAuxEditorModel::RelayButtons> m_relays{};
    std::array<engine::TMMSpeedButton*, TAuxEditorModel::DimmerButtons> m_dimmers{};
    QRadioButton* m_on = nullptr;
    QRadioButton* m_off = nullptr;
    QLineEdit* m_title = nullptr;
    QCheckBox* m_freezed = nullptr;
    QSlider* m_level = nullptr;
    QSlider* m_rate = nullptr;
    QLabel* m_levelLabel = nullptr;
    QLabel* m_rateLabel = nullptr;
};

} // namespace arranger
