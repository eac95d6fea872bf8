/*
 * Puts the program together in a fixed order. InstallProgramHooks sets the Qt platform hooks and
 * loads the language, conversion and cursor libraries. It then resets each replaceable dialog,
 * menu, pointer and help hook to its empty or null value. ComposeProgram runs it before it
 * constructs the main form. StartProgram reports the conversion library's status, creates the form
 * from the arguments and shows it only when creation succeeds.
 */
#include "mainwin/ui/program_start.h"

#include "arranger/ui/editor_dialogs.h"
#include "arranger/ui/input_query.h"
#include "arranger/ui/sample_cutter.h"
#include "cdcopy/ui/cd_form.h"
#include "cutter/ui/cutter_services.h"
#include "engine/acm_converter.h"
#include "engine/ui/avi_save_options_dialog.h"
#include "engine/ui/mm_cursors.h"
#include "engine/ui/pointer_service.h"
#include "engine/ui/popup_service.h"
#include "mainwin/ui/toolbar_tools.h"
#include "show/language_texts.h"
#include "show/ui/show_cursors.h"
#include "slides/ui/print_form.h"

#include "platform/qt_busy_cursor.h"
#include "platform/qt_closed_dialogs.h"
#include "platform/qt_dialogs_above.h"
#include "platform/qt_dialogs_on_screen.h"
#include "platform/qt_main_thread.h"
#include "platform/qt_user_message.h"

#include <QApplication>

namespace mainwin {

void InstallProgramHooks(QApplication& App) {
    platform::installQtMainThread(App);
    platform::installQtUserMessages();
    platform::installQtBusyCursor();
    platform::installDialogsAbove(App);
    platform::installDialogsOnScreen(App);
    platform::installClosedDialogs(App);
    show::LoadLanguageLibrary();
    engine::LoadAcmLibrary();
    show::LoadShowCursors();
    // The multimedia cursors are loaded after the show cursors and are handed
    // show::SetScreenCursor to set the screen's cursor.
    engine::LoadMMCursors(show::SetScreenCursor);
    engine::InstallAVISaveOptionsDialog();
    // The platform's own dialogs, menus, pointer and help: an empty hook
    // or a null service is the platform's.
    engine::SetPopupService(nullptr);
    engine::SetPointerService(nullptr);
    arranger::SetEditorDialogs(nullptr);
    arranger::SetInputQueryHook({});
    arranger::SetSampleCutterFactory({});
    cutter::InstallCutterDialogs();
    cdcopy::ui::TCDForm::SetSaveDialogHook({});
    slides::TPrintForm::Clock = {};
    slides::TPrintForm::AskPdfFile = {};
    TToolbarTools::SetHelpOpener({});
    TMainForm::SetDialogs({});
}

std::unique_ptr<TMainForm> ComposeProgram(QApplication& App) {
    // Hooks go in before the form is constructed, so that hooks the main form installs itself come
    // after these resets rather than being cleared by them.
    InstallProgramHooks(App);
    return std::make_unique<TMainForm>();
}

bool StartProgram(TMainForm& Form, const std::vector<std::string>& Arguments) {
    // A non-empty status text from the conversion library is shown as information before creation;
    // an empty text shows nothing.
    if (const std::string Status = engine::AcmStatusText(); !Status.empty())
        Form.ShowMessage(Status, TMessageKind::Information);
    // When creation fails the window is never shown and the caller gets false.
    if (!Form.FormCreate(Arguments))
        return false;
    Form.ShowMainWindow();
    return true;
}

} // namespace mainwin
