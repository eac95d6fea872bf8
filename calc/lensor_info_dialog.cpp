/*
 * Builds the info box: the program lines with the first in bold, the feet checkbox and an Ok
 * button, fixed in size by its layout. Each toggle of the checkbox relabels it and emits
 * feetChanged at once, so the window can recalculate while the box stays open.
 */
#include "calc/lensor_info_dialog.h"

#include "calc/lensor_texts.h"
#include "calc/qt_text.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace calc {

LensorInfoDialog::LensorInfoDialog(bool feet, QWidget* parent)
    : QDialog(parent), m_feet(new QCheckBox(this)) {
    setObjectName("infoDialog");
    setWindowTitle(qtText(kInfoCaption));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);

    auto* layout = new QVBoxLayout(this);
    for (size_t i = 0; i < kInfoLines.size(); ++i) {
        auto* line = new QLabel(qtText(kInfoLines[i]), this);
        if (i == 0) {
            QFont bold = line->font();
            bold.setBold(true);
            line->setFont(bold);
        }
        layout->addWidget(line);
    }
    layout->addSpacing(8);

    m_feet->setObjectName("feetCheck");
    m_feet->setChecked(feet);
    // The toggled connection is made only below, so the first caption is set here and setChecked
    // emits no feetChanged.
    showFeet(feet);
    layout->addWidget(m_feet);
    connect(m_feet, &QCheckBox::toggled, this, [this](bool checked) {
        showFeet(checked);
        emit feetChanged(checked);
    });

    auto* ok = new QPushButton(qtText(kInfoOk), this);
    ok->setObjectName("okButton");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void LensorInfoDialog::showFeet(bool feet) {
    m_feet->setText(qtText(feet ? kFeetCheckedCaption : kFeetUncheckedCaption));
}

} // namespace calc
