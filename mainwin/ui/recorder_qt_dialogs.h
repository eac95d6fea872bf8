#pragma once
// The recorder's dialogs on the screen: the save dialog and message boxes
// over the window that is modal at the time (else the given parent). The
// program installs one; tests answer TRecorderDialogs themselves.

#include "mainwin/recorder_dialogs.h"

#include <QPointer>
#include <QWidget>

namespace mainwin::ui {

class TRecorderQtDialogs : public TRecorderDialogs {
public:
    explicit TRecorderQtDialogs(QWidget* Parent = nullptr) : m_parent(Parent) {}

    std::optional<std::string> AskSaveFileName(const std::filesystem::path& Folder) override;
    bool AskYesNo(const std::string& Text) override;
    void ShowWarning(const std::string& Text) override;

private:
    QWidget* parent() const;

    QPointer<QWidget> m_parent;
};

} // namespace mainwin::ui
