/*
 * Routes the main form's project menu items and memory toolbar button to TProjectCommands, which
 * the menu owns and which gets the menu back as its host. Attach supplies the arranger form and
 * document; until then AskStandardProject does nothing and ArrangerModel returns null. The memory
 * dialog is made on each request, deletes itself when closed and is reached through m_memForm,
 * which ShowMemoryDialog sets and which the destructor deletes through.
 */
#include "mainwin/ui/project_menu.h"

#include "arranger/ui/arranger_editors.h"
#include "arranger/ui/arranger_form.h"
#include "arranger/ui/arranger_form_editing.h"
#include "arranger/ui/standard_project_form.h"
#include "control/mem_form.h"
#include "engine/ui/mm_speed_button.h"
#include "mainwin/ui/main_form.h"
#include "platform/qt_modal.h"

#include <QAction>


namespace mainwin {

TProjectMenu::TProjectMenu(TMainModel& Model, TMainView& View, QWidget* Owner,
                           std::function<void(QWidget*)> OpenModal)
    : m_owner(Owner), m_openModal(std::move(OpenModal)),
      m_commands(std::make_unique<TProjectCommands>(Model, View, *this)) {}

TProjectMenu::~TProjectMenu() {
    // The dialog shows the commands' transfer over the controller link:
    // it goes while both are still there.
    delete m_memForm.data();
}

void TProjectMenu::Attach(arranger::TArrangerForm& Arranger, arranger::TShowDocument& Document) {
    m_arranger = &Arranger;
    m_document = &Document;
}

void TProjectMenu::Connect(TMainForm& Form) {
    // Turns a TProjectCommands member into a no-argument callable that runs it inside
    // Form.Guarded, so menu items and the toolbar button take the same guarded path.
    auto Guarded = [&Form, Commands = m_commands.get()](void (TProjectCommands::*Command)()) {
        return [&Form, Command, Commands] { Form.Guarded([Command, Commands] { (Commands->*Command)(); }); };
    };
    // Menu item names paired with their commands; "MemFuncs" and the MemButton below both run
    // MemoryfuncsClick.
    const std::pair<const char*, void (TProjectCommands::*)()> Items[] = {
        {"NeuesStandardProjekt", &TProjectCommands::NeuesStandardProjektClick},
        {"MenuOpen427", &TProjectCommands::MenuOpen427Click},
        {"LoadBlock1", &TProjectCommands::LoadBlock1Click},
        {"LoadBlockat", &TProjectCommands::LoadBlockatClick},
        {"SaveBlockMenu", &TProjectCommands::SaveBlockMenuClick},
        {"ImportItem", &TProjectCommands::ImportItemClick},
        {"MemFuncs", &TProjectCommands::MemoryfuncsClick},
    };
    for (const auto& [Name, Command] : Items)
        QObject::connect(&Form.MenuItem(Name), &QAction::triggered, &Form, Guarded(Command));
    // The button passes itself to OnClick; the callable ignores it.
    Form.ToolButton("MemButton").OnClick = [Click = Guarded(&TProjectCommands::MemoryfuncsClick)](
                                               engine::TMMSpeedButton*) { Click(); };
}

control::TMemForm* TProjectMenu::MemoryDialog() const {
    return m_memForm.data();
}

arranger::TArrangerModel* TProjectMenu::ArrangerModel() {
    return m_arranger ? &m_arranger->Model() : nullptr;
}

void TProjectMenu::AskStandardProject(std::function<void(const TStandardProject&)> Done) {
    // Without an attached arranger, Done is never called.
    if (!m_arranger)
        return;
    m_arranger->Editing().Editors().ShowStandardProject(
        [Done = std::move(Done)](const arranger::TStProModel& Dialog) {
            // The dialog's values are copied into a TStandardProject only when the editor calls
            // back, so Done sees the user's entries.
            TStandardProject Project;
            Project.StartTime = Dialog.StartTime;
            Project.StandTime = Dialog.StandTime;
            Project.DissolveTime = Dialog.DissolveTime;
            Project.Slides = Dialog.Slides;
            Project.Projectors = Dialog.Projectors;
            Done(Project);
        });
}

void TProjectMenu::ShowMemoryDialog(control::TMemTransfer& Transfer, std::function<void()> Closed) {
    auto* Form = new control::TMemForm(Transfer, m_owner);
    // Closing destroys the form, which emits destroyed and so runs Closed.
    Form->setAttribute(Qt::WA_DeleteOnClose);
    // Emitted after the dialog's own destructor has let go of the transfer.
    QObject::connect(Form, &QObject::destroyed, [Closed = std::move(Closed)] { Closed(); });
    // Stored before opening, so MemoryDialog returns the dialog while it is open.
    m_memForm = Form;
    // An OpenModal given to the constructor takes the place of platform::openModal; an empty one
    // falls back to it.
    if (m_openModal)
        m_openModal(Form);
    else
        platform::openModal(*Form);
}

} // namespace mainwin
