/*
 * Builds and runs the audio track dialog as a view over TAudioTrackModel. Show loads the model
 * from the lane and its header, and refill copies the model into the widgets. Each widget writes
 * back to the model as the user changes it, Reset reloads through the model, and OK applies the
 * model before closing. The volume fader works in slider offsets that volumeOffset and
 * SliderOffsetToPosition convert to and from the model's volume.
 */
#include "arranger/ui/audio_track_form.h"

#include "arranger/ui/editor_widgets.h"
#include "engine/mm_slider_scale.h"
#include "show/stored_texts.h"

#include "platform/qt_stored_text.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

namespace arranger {

namespace {

// Maps a volume in 0..VolumeMax to a fader offset in 0..VolumeTravel; the trailing true is passed
// in both directions so the two conversions match.
int32_t volumeOffset(int32_t Volume) {
    return engine::SliderPositionToOffset(Volume, 0, TAudioTrackModel::VolumeMax,
                                          TAudioTrackForm::VolumeTravel, true);
}

} // namespace

TAudioTrackForm::TAudioTrackForm(QWidget* Parent) : QDialog(Parent) {
    setObjectName(QStringLiteral("AudioTrackForm"));
    // Laid out by the texts at the user's font; a dialog border, not sizeable.
    auto* grid = new QGridLayout(this);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    m_volume = Named(new QSlider(Qt::Vertical, this), "VolSlider");
    // The fader's range is offsets, not volumes; the lambda below converts each offset.
    m_volume->setRange(0, VolumeTravel);
    m_volume->setMinimumHeight(140);
    grid->addWidget(m_volume, 0, 0, Qt::AlignHCenter);
    auto* right = new QVBoxLayout;
    m_pan = Named(new QSlider(Qt::Horizontal, this), "PanSlider");
    m_pan->setRange(TAudioTrackModel::PanMin, TAudioTrackModel::PanMax);
    m_pan->setMinimumWidth(165);
    m_levels = Named(new QLabel(this), "LblVolumes");
    m_mute = Named(new QCheckBox(QStringLiteral("Mute"), this), "CBMute");
    m_title = Named(new QLineEdit(this), "EditTitle");
    platform::KeepStorable(*m_title, show::LaneTitleField);
    for (QWidget* w : std::initializer_list<QWidget*>{m_pan, m_levels, m_mute, m_title})
        right->addWidget(w);
    right->addStretch();
    grid->addLayout(right, 0, 1);
    auto* reset = Named(new QPushButton(QStringLiteral("0"), this), "BtnReset");
    reset->setFixedWidth(reset->fontMetrics().horizontalAdvance(QStringLiteral("00")) + 16);
    grid->addWidget(reset, 1, 0);
    auto* buttons = new QHBoxLayout;
    auto* ok = Named(new QPushButton(QStringLiteral("OK"), this), "BtnOK");
    ok->setDefault(true);
    auto* cancel = Named(new QPushButton(LanguageText(19), this), "BtnCancel");
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 1, 1);

    // Each fader move sets the volume and refreshes the levels label, which depends on both volume
    // and panning.
    connect(m_volume, &QSlider::valueChanged, this, [this](int offset) {
        m_model.SetVolume(engine::SliderOffsetToPosition(offset, 0, TAudioTrackModel::VolumeMax,
                                                         VolumeTravel, true));
        m_levels->setText(QString::fromStdString(m_model.LevelText()));
    });
    connect(m_pan, &QSlider::valueChanged, this, [this](int pan) {
        m_model.SetPanning(pan);
        m_levels->setText(QString::fromStdString(m_model.LevelText()));
    });
    // Mute and title live in the model as the user changes them, so a
    // refill (Reset) shows them as they are, not as Show found them.
    connect(m_mute, &QCheckBox::toggled, this, [this](bool on) { m_model.Muted = on; });
    connect(m_title, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_model.Title = text.toStdString(); });
    // Reset restores the model first, then refill shows every field from it, mute and title
    // included.
    connect(reset, &QPushButton::clicked, this, [this] {
        m_model.Reset();
        refill();
    });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TAudioTrackForm::Show(TAudioPanelModel& Lane, TAudioStatusModel* Header) {
    m_model.Show(Lane, Header);
    setWindowTitle(QString::fromStdString(m_model.Caption()));
    refill();
}

void TAudioTrackForm::refill() {
    {
        // Blocking keeps setValue from running the lambdas, which would convert the offset back
        // and replace the exact volume with a rounded one; the blockers end before mute and title,
        // whose handlers only write the same values back.
        const QSignalBlocker volume(m_volume);
        const QSignalBlocker pan(m_pan);
        m_volume->setValue(volumeOffset(m_model.Volume));
        m_pan->setValue(m_model.Panning);
    }
    m_mute->setChecked(m_model.Muted);
    m_title->setText(QString::fromStdString(m_model.Title));
    m_levels->setText(QString::fromStdString(m_model.LevelText()));
}

void TAudioTrackForm::accept() {
    // Apply runs before the base accept, so lane and header are set before the dialog closes.
    m_model.Apply();
    QDialog::accept();
}

} // namespace arranger
