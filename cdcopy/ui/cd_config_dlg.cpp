/*
 * Builds the drive settings dialog over a TCDConfigModel that wraps the reader: a panel with the
 * drive's line, a combo of command sets, three copy-mode radio buttons and a spin box for sectors
 * per read. FormShow fills every text from the language table and loads the model's values into
 * the controls, both in the constructor and on each show. Values reads the controls back, and
 * FormClose, run on finished, hands them to the model only when the dialog was accepted.
 */
#include "cdcopy/ui/cd_config_dlg.h"

#include "show/language_texts.h"

#include "platform/user_message.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace cdcopy::ui {

namespace {

// Looks up a numbered text in the program's language table and converts it for Qt.
QString text(int32_t Number) {
    return QString::fromStdString(show::LLStr(Number));
}

} // namespace

TCDConfigDlg::TCDConfigDlg(TMMCDReader& Reader, QWidget* Parent) : QDialog(Parent), m_model(Reader) {
    setObjectName("CDConfigDlg");
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    m_panelCDName = new QLabel(this);
    m_panelCDName->setObjectName("PanelCDName");
    m_panelCDName->setFrameShape(QFrame::Panel);
    m_panelCDName->setFrameShadow(QFrame::Sunken);
    m_deviceType = new QComboBox(this);
    m_deviceType->setObjectName("comboDeviceType");
    auto* group = new QGroupBox(this);
    group->setObjectName("radioCopyMode");
    auto* groupLayout = new QVBoxLayout(group);
    // The button order is the copy mode order: FormShow checks m_modes[CopyMode] and Values maps
    // index 2 to cmSync and 1 to cmBurst, so the two must agree.
    const char* names[] = {"radioNormal", "radioBurst", "radioSectorsync"};
    for (int i = 0; i < 3; ++i) {
        m_modes[i] = new QRadioButton(group);
        m_modes[i]->setObjectName(names[i]);
        groupLayout->addWidget(m_modes[i]);
    }
    // The number edit carries its own spin buttons.
    m_blockCount = new QSpinBox(this);
    m_blockCount->setObjectName("edBlockCount");
    // The spin box clamps input to the model's limits, so Values never returns a count outside
    // them.
    m_blockCount->setRange(TCDConfigModel::kMinBlockCount, TCDConfigModel::kMaxBlockCount);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName("OkBtn");
    buttons->button(QDialogButtonBox::Cancel)->setObjectName("CancelBtn");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // finished fires for OK, Cancel and the close button alike, so FormClose must check the result
    // itself.
    connect(this, &QDialog::finished, this, &TCDConfigDlg::FormClose);

    auto* form = new QFormLayout;
    form->addRow(new QLabel(this), m_panelCDName);
    form->addRow(new QLabel(this), m_deviceType);
    form->addRow(group);
    form->addRow(new QLabel(this), m_blockCount);
    // The labels are named only after they are added so FormShow can find them with findChild. Row
    // 2 is the group box spanning the whole row, so it has no label and is skipped.
    form->itemAt(0, QFormLayout::LabelRole)->widget()->setObjectName("LblCDROM");
    form->itemAt(1, QFormLayout::LabelRole)->widget()->setObjectName("LblMaker");
    form->itemAt(3, QFormLayout::LabelRole)->widget()->setObjectName("LblSectors");
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    // Filling the controls here makes Values meaningful even before the dialog is first shown.
    FormShow();
}

void TCDConfigDlg::showEvent(QShowEvent* Event) {
    QDialog::showEvent(Event);
    FormShow();
}

void TCDConfigDlg::FormShow() {
    setWindowTitle(text(328));
    findChild<QLabel*>("LblCDROM")->setText(text(309) + ":");
    findChild<QLabel*>("LblMaker")->setText(text(329) + ":");
    findChild<QLabel*>("LblSectors")->setText(text(330));
    findChild<QGroupBox*>("radioCopyMode")->setTitle(" " + text(331) + " ");
    m_modes[0]->setText(text(332));
    m_modes[1]->setText(text(333));
    m_modes[2]->setText(text(334));
    findChild<QPushButton*>("CancelBtn")->setText(text(19));
    // Clearing first keeps repeated shows from adding the names twice.
    m_deviceType->clear();
    for (const std::string& name : TCDConfigModel::DeviceTypeNames())
        m_deviceType->addItem(QString::fromStdString(name));
    const TCDConfigValues v = m_model.Values();
    // The combo index is the device type's ordinal; Values turns it back with
    // CDDeviceTypeFromOrdinal.
    m_deviceType->setCurrentIndex(v.DeviceType);
    m_deviceType->setEnabled(m_model.DeviceTypeEnabled());
    m_modes[v.CopyMode]->setChecked(true);
    m_blockCount->setValue(v.BlockCount);
    m_panelCDName->setText(QString::fromStdString(m_model.DriveLine()));
}

TCDConfigValues TCDConfigDlg::Values() const {
    TCDConfigValues v;
    v.DeviceType = CDDeviceTypeFromOrdinal(m_deviceType->currentIndex());
    // Sync is tested before burst; any other state, such as none checked, gives cmNormal.
    v.CopyMode = m_modes[2]->isChecked() ? cmSync : m_modes[1]->isChecked() ? cmBurst : cmNormal;
    v.BlockCount = m_blockCount->value();
    return v;
}

void TCDConfigDlg::FormClose(int Result) {
    if (Result != QDialog::Accepted)
        return;
    // Any std::exception from Apply is shown to the user as a message rather than escaping the
    // finished signal; the dialog closes either way.
    try {
        m_model.Apply(Values());
    } catch (const std::exception& e) {
        platform::showUserMessage(e.what());
    }
}

} // namespace cdcopy::ui
