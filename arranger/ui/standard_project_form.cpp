#include "arranger/ui/standard_project_form.h"

#include "arranger/ui/editor_widgets.h"

#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

namespace arranger {

TStProForm::TStProForm(QWidget* Parent) : QDialog(Parent) {
    setObjectName(QStringLiteral("StProForm"));
    setWindowTitle(QString::fromStdString(TStProModel::Caption()));
    setFixedSize(360, 238);

    struct Slider {
        QSlider** slider;
        const char* name;
        const char* label;
        int32_t text, min, max, position;
    };
    const Slider sliders[] = {
        {&m_start, "SliderStart", "Label1", 164, TStProModel::StartMin, TStProModel::StartMax,
         m_model.StartPosition()},
        {&m_stand, "SliderStand", "Label2", 165, TStProModel::StandMin, TStProModel::StandMax,
         m_model.StandPosition()},
        {&m_dissolve, "SliderUe", "Label3", 166, TStProModel::DissolveMin, TStProModel::DissolveMax,
         m_model.DissolvePosition()},
    };
    int32_t y = 10;
    for (std::size_t i = 0; i < 3; ++i) {
        const Slider& s = sliders[i];
        Named(new QLabel(LanguageText(s.text), this), s.label)->setGeometry(10, y, 120, 20);
        *s.slider = Named(new QSlider(Qt::Horizontal, this), s.name);
        (*s.slider)->setRange(s.min, s.max);
        (*s.slider)->setValue(s.position);
        (*s.slider)->setGeometry(130, y, 150, 20);
        m_labels[i] = new QLabel(this);
        m_labels[i]->setObjectName(QStringLiteral("Value%1").arg(i + 1));
        m_labels[i]->setGeometry(290, y, 60, 20);
        connect(*s.slider, &QSlider::valueChanged, this, [this] { recompute(); });
        y += 34;
    }
    Named(new QLabel(LanguageText(167), this), "Label4")->setGeometry(10, y, 120, 20);
    m_slides = Named(new QLineEdit(QString::fromStdString(m_model.SlidesText), this), "EditDia");
    m_slides->setGeometry(130, y, 60, 22);
    connect(m_slides, &QLineEdit::editingFinished, this, [this] { recompute(); });
    y += 34;
    Named(new QLabel(LanguageText(162), this), "Label5")->setGeometry(10, y, 120, 20);
    auto* group = new QButtonGroup(this);
    for (int32_t i = 0; i < 3; ++i) {
        auto* button = new QPushButton(QString::number(i + 2), this);
        button->setObjectName(QStringLiteral("Btn%1").arg(i + 2));
        button->setCheckable(true);
        button->setGeometry(130 + i * 30, y, 25, 25);
        group->addButton(button, i + 2);
        m_projectors[std::size_t(i)] = button;
    }
    m_projectors[0]->setChecked(true);
    connect(group, &QButtonGroup::idClicked, this, [this] { recompute(); });

    auto* start = Named(new QPushButton(LanguageText(17), this), "BtnStart");
    start->setGeometry(110, 200, 75, 25);
    start->setDefault(true);
    auto* cancel = Named(new QPushButton(LanguageText(19), this), "BtnCancel");
    cancel->setGeometry(190, 200, 75, 25);
    auto* help = Named(new QPushButton(LanguageText(18), this), "BtnHelp");
    help->setGeometry(270, 200, 75, 25);
    help->hide();
    connect(start, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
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
    m_model.Compute();
    const int32_t positions[] = {m_model.StartPosition(), m_model.StandPosition(),
                                 m_model.DissolvePosition()};
    for (std::size_t i = 0; i < 3; ++i)
        m_labels[i]->setText(QString::fromStdString(TStProModel::SecondsText(positions[i])));
}

void TStProForm::accept() {
    recompute();
    QDialog::accept();
}

} // namespace arranger
