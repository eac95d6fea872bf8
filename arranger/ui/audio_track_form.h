#pragma once
// TAudioTrackForm: the audio track dialog over its model
// (arranger/audio_track_model.h): a vertical volume fader on the lane
// header's logarithmic scale, the pan slider, the two sides' levels, mute,
// title and reset. OK sets the lane and its header. Main thread only.

#include "arranger/audio_track_model.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QSlider;

namespace arranger {

class TAudioTrackForm : public QDialog {
public:
    /// Pixel steps of the volume fader; the volume itself is kept exactly.
    static constexpr int32_t VolumeTravel = 1000;

    explicit TAudioTrackForm(QWidget* Parent = nullptr);

    /// Takes the lane's values (Header may be null).
    void Show(TAudioPanelModel& Lane, TAudioStatusModel* Header);
    TAudioTrackModel& Model() { return m_model; }

    /// OK: the model sets the lane and the header.
    void accept() override;

private:
    void refill();

    TAudioTrackModel m_model;
    QSlider* m_volume = nullptr;
    QSlider* m_pan = nullptr;
    QLabel* m_levels = nullptr;
    QCheckBox* m_mute = nullptr;
    QLineEdit* m_title = nullptr;
};

} // namespace arranger
