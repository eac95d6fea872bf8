#include "arranger/ui/aux_editor.h"

#include "arranger/ui/editor_widgets.h"
#include "engine/ui/mm_speed_button.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

namespace arranger {

namespace {

/// Group: each button is a group of its own (GroupBase + bit) that may be
/// up, so it toggles alone.
engine::TMMSpeedButton* toggleButton(QWidget* Parent, const TAuxButton& Button, int32_t GroupBase,
                                     const QString& Name) {
    auto* b = Named(new engine::TMMSpeedButton(Parent), Name);
    b->SetCaption(QString(QLatin1Char(Button.Caption)));
    b->SetGroupIndex(GroupBase + Button.Bit);
    b->SetAllowAllUp(true);
    b->SetDownColor(engine::clSilver);
    b->Tag = 1 << Button.Bit;
    b->setGeometry(Button.X, Button.Y, TAuxEditorModel::ButtonSize, TAuxEditorModel::ButtonSize);
    return b;
}

} // namespace

TAuxEditor::TAuxEditor(QWidget* Parent, const show::TSettings& Settings)
    : QDialog(Parent), m_model(Settings) {
    setObjectName(QStringLiteral("AuxEditor"));
    setWindowTitle(QString::fromStdString(TAuxEditorModel::Caption()));
    setFixedSize(336, 217);

    for (int32_t i = 0; i < TAuxEditorModel::RelayButtons; ++i) {
        m_relays[std::size_t(i)] = toggleButton(this, TAuxEditorModel::RelayButton(i), 100,
                                                QStringLiteral("Relay%1").arg(i));
    }
    for (int32_t j = 0; j < TAuxEditorModel::DimmerButtons; ++j) {
        m_dimmers[std::size_t(j)] = toggleButton(this, TAuxEditorModel::DimmerButton(j), 200,
                                                 QStringLiteral("Dimmer%1").arg(j));
        m_dimmers[std::size_t(j)]->setEnabled(m_model.DimmersEnabled());
    }
    auto* relayLabel = Named(new QLabel(LanguageText(389), this), QStringLiteral("Label1"));
    relayLabel->setGeometry(20, 8, 80, 16);
    auto* dimmerLabel = Named(new QLabel(LanguageText(151), this), QStringLiteral("Label2"));
    dimmerLabel->setGeometry(128, 8, 100, 16);

    auto* command =
        Named(new QGroupBox(" " + LanguageText(390) + " ", this), QStringLiteral("RGCommand"));
    command->setGeometry(236, 8, 92, 60);
    auto* commandLayout = new QVBoxLayout(command);
    m_on = Named(new QRadioButton(LanguageText(24), command), QStringLiteral("RGCommandOn"));
    m_off = Named(new QRadioButton(LanguageText(25), command), QStringLiteral("RGCommandOff"));
    commandLayout->addWidget(m_on);
    commandLayout->addWidget(m_off);

    m_level = Named(new QSlider(Qt::Horizontal, this), QStringLiteral("Slider10V"));
    m_level->setRange(0, TAuxEditorModel::LevelSliderMax);
    m_level->setGeometry(236, 76, 92, 20);
    m_levelLabel = Named(new QLabel(this), QStringLiteral("Lbl10V"));
    m_levelLabel->setGeometry(236, 96, 92, 16);
    m_rate = Named(new QSlider(Qt::Horizontal, this), QStringLiteral("SliderRate"));
    m_rate->setRange(0, TAuxEditorModel::RateSliderMax);
    m_rate->setGeometry(236, 114, 92, 20);
    m_rateLabel = Named(new QLabel(this), QStringLiteral("LblRate"));
    m_rateLabel->setGeometry(236, 134, 92, 16);
    for (QWidget* w : {static_cast<QWidget*>(m_level), static_cast<QWidget*>(m_rate),
                       static_cast<QWidget*>(m_levelLabel)})
        w->setEnabled(m_model.DimmersEnabled());

    m_title = Named(new QLineEdit(this), QStringLiteral("Edit1"));
    m_title->setGeometry(20, 135, 200, 22);
    m_freezed = Named(new QCheckBox(LanguageText(15), this), QStringLiteral("CBFreezed"));
    m_freezed->setGeometry(20, 162, 200, 20);
    auto* ok = Named(new QPushButton(QStringLiteral("Ok"), this), QStringLiteral("BtnOk"));
    ok->setGeometry(170, 185, 75, 25);
    ok->setDefault(true);
    auto* cancel = Named(new QPushButton(LanguageText(19), this), QStringLiteral("BtnCancel"));
    cancel->setGeometry(253, 185, 75, 25);

    connect(m_level, &QSlider::valueChanged, this, [this](int value) {
        m_model.LevelPosition = value;
        m_levelLabel->setText(QString::fromStdString(m_model.LevelText()));
    });
    connect(m_rate, &QSlider::valueChanged, this, [this](int value) {
        m_model.RatePosition = value;
        m_rateLabel->setText(QString::fromStdString(m_model.RateText()));
    });
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TAuxEditor::Show(TAuxPanelModel& Lane, int32_t Index) {
    if (!m_model.Show(Lane, Index))
        return false;
    refill();
    return true;
}

void TAuxEditor::refill() {
    for (int32_t i = 0; i < TAuxEditorModel::RelayButtons; ++i)
        m_relays[std::size_t(i)]->SetDown(m_model.RelayDown[std::size_t(i)]);
    for (int32_t j = 0; j < TAuxEditorModel::DimmerButtons; ++j)
        m_dimmers[std::size_t(j)]->SetDown(m_model.DimmerDown[std::size_t(j)]);
    (m_model.CommandIndex == 0 ? m_on : m_off)->setChecked(true);
    m_title->setText(QString::fromStdString(m_model.Title));
    m_freezed->setChecked(m_model.Freezed);
    {
        const QSignalBlocker level(m_level);
        const QSignalBlocker rate(m_rate);
        m_level->setValue(m_model.LevelPosition);
        m_rate->setValue(m_model.RatePosition);
    }
    m_levelLabel->setText(QString::fromStdString(m_model.LevelText()));
    m_rateLabel->setText(QString::fromStdString(m_model.RateText()));
}

void TAuxEditor::accept() {
    for (int32_t i = 0; i < TAuxEditorModel::RelayButtons; ++i)
        m_model.RelayDown[std::size_t(i)] = m_relays[std::size_t(i)]->Down();
    for (int32_t j = 0; j < TAuxEditorModel::DimmerButtons; ++j)
        m_model.DimmerDown[std::size_t(j)] = m_dimmers[std::size_t(j)]->Down();
    m_model.CommandIndex = m_on->isChecked() ? 0 : 1;
    m_model.Title = m_title->text().toStdString();
    m_model.Freezed = m_freezed->isChecked();
    m_model.LevelPosition = m_level->value();
    m_model.RatePosition = m_rate->value();
    m_model.Apply();
    QDialog::accept();
}

} // namespace arranger
