/*
 * Builds a dialog over a TStProModel with three sliders, a slide count field and three exclusive
 * projector buttons. Each change runs recompute, which copies every control into the model, lets
 * the model compute, and shows the model's start, stand and dissolve positions as seconds beside
 * the sliders. OK runs recompute once more before closing.
 */
#include "arranger/ui/standard_project_form.h"

#include "arranger/ui/editor_widgets.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

namespace arranger {

TStProForm::TStProForm(QWidget* Parent) : QDialog(Parent) {
    setObjectName(QStringLiteral("StProForm"));
    setWindowTitle(QString::fromStdString(TStProModel::Caption()));
    // Laid out by the texts at the user's font; a dialog border, not sizeable.
    auto* grid = new QGridLayout(this);
    grid->setSizeConstraint(QLayout::SetFixedSize);

    struct Slider {
        QSlider** slider;
        const char* name;
        const char* label;
        int32_t text, min, max, position;
    };
    // One row per slider: where to store the widget, its object and label names, the label's text
    // number, and the range and starting position taken from the model.
    const Slider sliders[] = {
        {&m_start, "SliderStart", "Label1", 164, TStProModel::StartMin, TStProModel::StartMax,
         m_model.StartPosition()},
        {&m_stand, "SliderStand", "Label2", 165, TStProModel::StandMin, TStProModel::StandMax,
         m_model.StandPosition()},
        {&m_dissolve, "SliderUe", "Label3", 166, TStProModel::DissolveMin, TStProModel::DissolveMax,
         m_model.DissolvePosition()},
    };
    int row = 0;
    for (std::size_t i = 0; i < 3; ++i, ++row) {
        const Slider& s = sliders[i];
        grid->addWidget(Named(new QLabel(LanguageText(s.text), this), s.label), row, 0);
        *s.slider = Named(new QSlider(Qt::Horizontal, this), s.name);
        (*s.slider)->setRange(s.min, s.max);
        (*s.slider)->setValue(s.position);
        (*s.slider)->setMinimumWidth(150);
        grid->addWidget(*s.slider, row, 1, 1, 3);
        m_labels[i] = new QLabel(this);
        m_labels[i]->setObjectName(QStringLiteral("Value%1").arg(i + 1));
        // Room for the longest value, so the dialog keeps its size.
        m_labels[i]->setMinimumWidth(m_labels[i]->fontMetrics().horizontalAdvance(
            QString::fromStdString(TStProModel::SecondsText(s.max))));
        grid->addWidget(m_labels[i], row, 4);
        // Connected only after setValue, because recompute reads every control, and the later
        // sliders, their labels and the slide field do not exist yet.
        connect(*s.slider, &QSlider::valueChanged, this, [this] { recompute(); });
    }
    // After the loop, row is 3: the slide field takes row 3, the projector buttons row 4, and the
    // action buttons row 5 across all five columns.
    grid->addWidget(Named(new QLabel(LanguageText(167), this), "Label4"), row, 0);
    m_slides = Named(new QLineEdit(QString::fromStdString(m_model.SlidesText), this), "EditDia");
    // Wide enough for five zeros plus 12 pixels.
    m_slides->setMaximumWidth(m_slides->fontMetrics().horizontalAdvance(QStringLiteral("00000")) +
                              12);
    grid->addWidget(m_slides, row++, 1);
    // The slide count is taken only when editing finishes, not on each keystroke.
    connect(m_slides, &QLineEdit::editingFinished, this, [this] { recompute(); });
    grid->addWidget(Named(new QLabel(LanguageText(162), this), "Label5"), row, 0);
    auto* group = new QButtonGroup(this);
    auto* projectors = new QHBoxLayout;
    for (int32_t i = 0; i < 3; ++i) {
        // The buttons read 2, 3 and 4, the same numbers as their ids; recompute reads the number
        // back from the button's text.
        auto* button = new QPushButton(QString::number(i + 2), this);
        button->setObjectName(QStringLiteral("Btn%1").arg(i + 2));
        button->setCheckable(true);
        // Square, at least 25 pixels and ten more than the font's line height.
        const int side = std::max(25, button->fontMetrics().height() + 10);
        button->setFixedSize(side, side);
        group->addButton(button, i + 2);
        projectors->addWidget(button);
        m_projectors[std::size_t(i)] = button;
    }
    projectors->addStretch();
    grid->addLayout(projectors, row++, 1, 1, 3);
    // Projector 2 is checked at the start; the exclusive group keeps one checked from then on.
    m_projectors[0]->setChecked(true);
    connect(group, &QButtonGroup::idClicked, this, [this] { recompute(); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* start = Named(new QPushButton(LanguageText(17), this), "BtnStart");
    start->setDefault(true);
    auto* cancel = Named(new QPushButton(LanguageText(19), this), "BtnCancel");
    auto* help = Named(new QPushButton(LanguageText(18), this), "BtnHelp");
    // Hidden, but it stays in the layout.
    help->hide();
    for (QPushButton* button : {start, cancel, help})
        buttons->addWidget(button);
    grid->addLayout(buttons, row, 0, 1, 5);
    connect(start, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Fills the value labels and brings the model in line with the controls before the dialog is
    // shown.
    recompute();
}

void TStProForm::recompute() {
    m_model.SetStartPosition(m_start->value());
    m_model.SetStandPosition(m_stand->value());
    m_model.SetDissolvePosition(m_dissolve->value());
    m_model.SlidesText = m_slides->text().toStdString();
    for (QPushButton* button : m_projectors)
        if (button->isChecked())
            m_model.ProjectorButton = button->text().toInt();
    // The labels show the model's positions after Compute, not the raw slider values.
    m_model.Compute();
    const int32_t positions[] = {m_model.StartPosition(), m_model.StandPosition(),
                                 m_model.DissolvePosition()};
    for (std::size_t i = 0; i < 3; ++i)
        m_labels[i]->setText(QString::fromStdString(TStProModel::SecondsText(positions[i])));
}

void TStProForm::accept() {
    // Takes the controls once more, so the model holds their final values when the dialog closes.
    recompute();
    QDialog::accept();
}

} // namespace arranger
