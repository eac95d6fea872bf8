/*
 * Builds the aux cue editor dialog over TAuxEditorModel: fields of relay and dimmer toggle buttons
 * placed at the model's coordinates, the on/off command, level and rate sliders with their texts,
 * the title and the freeze box. Show loads the model for one element of a lane and refill copies
 * it into the widgets. While the dialog is open only the sliders write to the model; accept copies
 * every other widget back and then calls Apply. The dimmer controls are enabled once at
 * construction from the settings.
 */
#include "arranger/ui/aux_editor.h"

#include "arranger/ui/editor_widgets.h"
#include "engine/ui/mm_speed_button.h"
#include "show/stored_texts.h"

#include "platform/qt_stored_text.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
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
/// Placed at the model's place less Origin, the top left of its field.
engine::TMMSpeedButton* toggleButton(QWidget* Parent, const TAuxButton& Button, int32_t GroupBase,
                                     const QString& Name, QPoint Origin) {
    // Tag holds the button's bit as a mask.
    auto* b = Named(new engine::TMMSpeedButton(Parent), Name);
    b->SetCaption(QString(QLatin1Char(Button.Caption)));
    // Each button gets its own group index, so with all-up allowed it toggles on its own; relays
    // start at 100 and dimmers at 200, apart as long as bits stay below 100.
    b->SetGroupIndex(GroupBase + Button.Bit);
    b->SetAllowAllUp(true);
    b->SetDownColor(engine::clSilver);
    b->Tag = 1 << Button.Bit;
    // Coordinates are the model's less the field's origin, so they are relative to the field
    // widget.
    b->setGeometry(Button.X - Origin.x(), Button.Y - Origin.y(), TAuxEditorModel::ButtonSize,
                   TAuxEditorModel::ButtonSize);
    return b;
}

} // namespace

TAuxEditor::TAuxEditor(QWidget* Parent, const show::TSettings& Settings)
    : QDialog(Parent), m_model(Settings) {
    setObjectName(QStringLiteral("AuxEditor"));
    setWindowTitle(QString::fromStdString(TAuxEditorModel::Caption()));
    // Laid out by the texts at the user's font; a dialog border, not
    // sizeable. The button fields keep the model's places within them.
    auto* grid = new QGridLayout(this);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    const int side = TAuxEditorModel::ButtonSize;
    // Relay button 0's place is the origin, so it sits at the field's top left.
    const QPoint relayOrigin(TAuxEditorModel::RelayButton(0).X, TAuxEditorModel::RelayButton(0).Y);
    auto* relays = Named(new QWidget(this), QStringLiteral("RelayField"));
    // Three columns wide and RelayButtons / 3 rows high.
    relays->setFixedSize(3 * side, TAuxEditorModel::RelayButtons / 3 * side);
    for (int32_t i = 0; i < TAuxEditorModel::RelayButtons; ++i) {
        m_relays[std::size_t(i)] = toggleButton(relays, TAuxEditorModel::RelayButton(i), 100,
                                                QStringLiteral("Relay%1").arg(i), relayOrigin);
    }
    // Rounded up to whole rows of four: 6 dimmer buttons give (6 + 3) / 4 = 2 rows.
    const int dimmerRows = (TAuxEditorModel::DimmerButtons + 3) / 4;
    // Moving the origin up by all rows but one puts dimmer button 0 on the bottom row: with 2 rows
    // and a side of 20, a button at button 0's Y lands at y 20.
    const QPoint dimmerOrigin(TAuxEditorModel::DimmerButton(0).X,
                              TAuxEditorModel::DimmerButton(0).Y - (dimmerRows - 1) * side);
    auto* dimmers = Named(new QWidget(this), QStringLiteral("DimmerField"));
    dimmers->setFixedSize(4 * side, dimmerRows * side);
    for (int32_t j = 0; j < TAuxEditorModel::DimmerButtons; ++j) {
        m_dimmers[std::size_t(j)] = toggleButton(dimmers, TAuxEditorModel::DimmerButton(j), 200,
                                                 QStringLiteral("Dimmer%1").arg(j), dimmerOrigin);
        // Set once here; Show and refill do not change it.
        m_dimmers[std::size_t(j)]->setEnabled(m_model.DimmersEnabled());
    }
    grid->addWidget(Named(new QLabel(LanguageText(389), this), QStringLiteral("Label1")), 0, 0);
    grid->addWidget(Named(new QLabel(LanguageText(151), this), QStringLiteral("Label2")), 0, 1);
    grid->addWidget(relays, 1, 0, Qt::AlignTop | Qt::AlignLeft);
    // The dimmer field is aligned to the bottom, matching its button 0 on the bottom row.
    grid->addWidget(dimmers, 1, 1, Qt::AlignBottom | Qt::AlignLeft);

    auto* right = new QVBoxLayout;
    auto* command =
        Named(new QGroupBox(" " + LanguageText(390) + " ", this), QStringLiteral("RGCommand"));
    auto* commandLayout = new QVBoxLayout(command);
    m_on = Named(new QRadioButton(LanguageText(24), command), QStringLiteral("RGCommandOn"));
    m_off = Named(new QRadioButton(LanguageText(25), command), QStringLiteral("RGCommandOff"));
    commandLayout->addWidget(m_on);
    commandLayout->addWidget(m_off);
    right->addWidget(command);
    m_level = Named(new QSlider(Qt::Horizontal, this), QStringLiteral("Slider10V"));
    m_level->setRange(0, TAuxEditorModel::LevelSliderMax);
    m_levelLabel = Named(new QLabel(this), QStringLiteral("Lbl10V"));
    m_rate = Named(new QSlider(Qt::Horizontal, this), QStringLiteral("SliderRate"));
    m_rate->setRange(0, TAuxEditorModel::RateSliderMax);
    m_rateLabel = Named(new QLabel(this), QStringLiteral("LblRate"));
    for (QWidget* w : std::initializer_list<QWidget*>{m_level, m_levelLabel, m_rate, m_rateLabel})
        right->addWidget(w);
    right->addStretch();
    grid->addLayout(right, 0, 2, 4, 1);
    for (QWidget* w : std::initializer_list<QWidget*>{m_level, m_rate, m_levelLabel})
        w->setEnabled(m_model.DimmersEnabled());

    m_title = Named(new QLineEdit(this), QStringLiteral("Edit1"));
    platform::KeepStorable(*m_title, show::AuxTitleField);
    grid->addWidget(m_title, 2, 0, 1, 2);
    m_freezed = Named(new QCheckBox(LanguageText(15), this), QStringLiteral("CBFreezed"));
    grid->addWidget(m_freezed, 3, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    auto* ok = Named(new QPushButton(QStringLiteral("Ok"), this), QStringLiteral("BtnOk"));
    ok->setDefault(true);
    auto* cancel = Named(new QPushButton(LanguageText(19), this), QStringLiteral("BtnCancel"));
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 4, 0, 1, 3);

    // The level slider writes its position straight into the model and refreshes its label.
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
    // When the model declines the element, the widgets keep their old contents and the caller gets
    // false.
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
        // Blocked so refill does not run the slider lambdas; the labels are set explicitly just
        // after.
        const QSignalBlocker level(m_level);
        const QSignalBlocker rate(m_rate);
        m_level->setValue(m_model.LevelPosition);
        m_rate->setValue(m_model.RatePosition);
    }
    m_levelLabel->setText(QString::fromStdString(m_model.LevelText()));
    m_rateLabel->setText(QString::fromStdString(m_model.RateText()));
}

void TAuxEditor::accept() {
    // Buttons, command, title and freeze are read back only here; the slider positions are copied
    // again though the lambdas already wrote them.
    for (int32_t i = 0; i < TAuxEditorModel::RelayButtons; ++i)
        m_model.RelayDown[std::size_t(i)] = m_relays[std::size_t(i)]->Down();
    for (int32_t j = 0; j < TAuxEditorModel::DimmerButtons; ++j)
        m_model.DimmerDown[std::size_t(j)] = m_dimmers[std::size_t(j)]->Down();
    m_model.CommandIndex = m_on->isChecked() ? 0 : 1;
    m_model.Title = m_title->text().toStdString();
    m_model.Freezed = m_freezed->isChecked();
    m_model.LevelPosition = m_level->value();
    m_model.RatePosition = m_rate->value();
    // Apply runs only after every widget is copied, so it sees the dialog's final state.
    m_model.Apply();
    QDialog::accept();
}

} // namespace arranger
