#pragma once
// The lens calculator's info box: a few lines about the program, the switch
// between metric and feet/inch display, and an Ok button. The switch takes
// effect at once, while the box is open.

#include <QDialog>

class QCheckBox;

namespace calc {

class LensorInfoDialog : public QDialog {
    Q_OBJECT
public:
    LensorInfoDialog(bool feet, QWidget* parent = nullptr);

signals:
    void feetChanged(bool feet);

private:
    void showFeet(bool feet);

    QCheckBox* m_feet;
};

} // namespace calc
