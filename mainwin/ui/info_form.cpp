/*
 * Builds the about dialog in a vertical layout: a title label, two fixed lines, and an Ok button
 * wired to accept.
 */
#include "mainwin/ui/info_form.h"

#include "mainwin/main_model.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace mainwin {

namespace {
constexpr const char* BuildDate = "28-DEC-2002";
}

TInfoForm::TInfoForm(QWidget* Parent) : QDialog(Parent) {
    setObjectName("InfoForm");
    setWindowTitle(QString(ApplicationTitle) + "  Info");
    auto* Layout = new QVBoxLayout(this);
    // The title label is kept in m_title so that TitleLabel can return it.
    m_title = new QLabel(QString(ApplicationTitle) + " - " + BuildDate, this);
    m_title->setObjectName("Label1");
    Layout->addWidget(m_title);
    for (const char* Line : {"Velmark", "Slide shows with sound for up to 16 projectors"})
        Layout->addWidget(new QLabel(Line, this));
    auto* Ok = new QPushButton("Ok", this);
    Ok->setObjectName("OkButton");
    // Ok accepts the dialog, so a modal exec returns Accepted.
    connect(Ok, &QPushButton::clicked, this, &QDialog::accept);
    Layout->addWidget(Ok);
}

} // namespace mainwin
