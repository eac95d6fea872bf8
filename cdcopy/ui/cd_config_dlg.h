#pragma once
// TCDConfigDlg: the drive settings: the drive's line, its command set (not
// for drives the kernel's controls reach), the copy mode and the sectors per
// read. OK gives them to the reader.

#include "cdcopy/cd_config_model.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QRadioButton;
class QSpinBox;

namespace cdcopy::ui {

class TCDConfigDlg : public QDialog {
    Q_OBJECT
public:
    TCDConfigDlg(TMMCDReader& Reader, QWidget* Parent = nullptr);

    /// What the controls hold.
    TCDConfigValues Values() const;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void FormShow();
    void FormClose(int Result);

    TCDConfigModel m_model;
    QLabel* m_panelCDName;
    QComboBox* m_deviceType;
    QRadioButton* m_modes[3];
    QSpinBox* m_blockCount;
};

} // namespace cdcopy::ui
