#include "arranger/ui/audio_track_form.h"

#include "arranger/ui/editor_widgets.h"
#include "engine/mm_slider_scale.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>

namespace arranger {

namespace {

int32_t volumeOffset(int32_t Volume) {
    return engine::SliderPositionToOffset(Volume, 0, TAudioTrackModel::VolumeMax,
                                          TAudioTrackForm::VolumeTravel, true);
}

} // namespace

TAudioTrackForm::TAudioTrackForm(QWidget* Parent) : QDialog(Parent) {
    setObjectName(QStringLiteral("AudioTrackForm"));
    setFixedSize(225, 193);

    m_volume = Named(new QSlider(Qt::Vertical, this), "VolSlider");
    m_volume->setRange(0, VolumeTravel);
    m_volume->setGeometry(10, 10, 30, 140);
    m_pan = Named(new QSlider(Qt::Horizontal, this), "PanSlider");
    m_pan->setRange(TAudioTrackModel::PanMin, TAudioTrackModel::PanMax);
    m_pan->setGeometry(50, 10, 165, 24);
    m_levels = Named(new QLabel(this), "LblVolumes");
    m_levels->setGeometry(50, 40, 165, 18);
    m_mute = Named(new QCheckBox(QStringLiteral("Mute"), this), "CBMute");
    m_mute->setGeometry(50, 64, 165, 20);
    m_title = Named(new QLineEdit(this), "EditTitle");
    m_title->setGeometry(50, 90, 165, 22);
    auto* reset = Named(new QPushButton(QStringLiteral("0"), this), "BtnReset");
    reset->setGeometry(10, 156, 30, 25);
    auto* ok = Named(new QPushButton(QStringLiteral("OK"), this), "BtnOK");
    ok->setGeometry(60, 156, 75, 25);
    ok->setDefault(true);
    auto* cancel = Named(new QPushButton(LanguageText(19), this), "BtnCancel");
    cancel->setGeometry(140, 156, 75, 25);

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
    m_model.Apply();
    QDialog::accept();
}

} // namespace arranger
