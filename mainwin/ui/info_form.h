#pragma once
// TInfoForm: the about box. Its caption is the application's title and
// "  Info"; its first line the title, " - " and the build date; then the
// maker's lines; "Ok" closes it. Main thread only.

#include <QDialog>

class QLabel;

namespace mainwin {

class TInfoForm : public QDialog {
public:
    explicit TInfoForm(QWidget* Parent = nullptr);
    QLabel& TitleLabel() const { return *m_title; }

private:
    QLabel* m_title = nullptr;
};

} // namespace mainwin
