#pragma once
// The main window's project commands (mainwin/project_commands.h) on its
// menu items and tool button: New standard project, Open version-4
// project, the block menu's Load block, Load block at locator and Save
// block, Import, and the memory dialog (menu and MemButton). It is the
// commands' host: the arranger window's lanes, its standard project
// dialog, and the controller memory dialog over the main window. The
// memory dialog goes before the rules it shows do. Main thread.

#include "mainwin/project_commands.h"

#include <QPointer>

#include <functional>
#include <memory>

class QWidget;

namespace arranger {
class TArrangerForm;
}
namespace control {
class TMemForm;
}

namespace mainwin {

class TMainForm;

class TProjectMenu : public TProjectCommandHost {
public:
    /// Dialogs open over Owner through OpenModal (a window-modal child).
    TProjectMenu(TMainModel& Model, TMainView& View, QWidget* Owner, std::function<void(QWidget*)> OpenModal);
    ~TProjectMenu() override;
    TProjectMenu(const TProjectMenu&) = delete;
    TProjectMenu& operator=(const TProjectMenu&) = delete;

    /// The commands reach the arranger once it exists.
    void Attach(arranger::TArrangerForm& Arranger, arranger::TShowDocument& Document);
    /// The menu items and the tool button call the commands.
    void Connect(TMainForm& Form);

    TProjectCommands& Commands() { return *m_commands; }
    /// The open memory dialog; null when none.
    control::TMemForm* MemoryDialog() const;

    // TProjectCommandHost
    arranger::TArrangerModel* ArrangerModel() override;
    arranger::TShowDocument* Document() override { return m_document; }
    void AskStandardProject(std::function<void(const TStandardProject&)> Done) override;
    void ShowMemoryDialog(control::TMemTransfer& Transfer, std::function<void()> Closed) override;

private:
    QWidget* m_owner;
    std::function<void(QWidget*)> m_openModal;
    arranger::TArrangerForm* m_arranger = nullptr;
    arranger::TShowDocument* m_document = nullptr;
    std::unique_ptr<TProjectCommands> m_commands;
    QPointer<control::TMemForm> m_memForm;
};

} // namespace mainwin
