/*
 * Opens and closes the slide windows for the main window. A non-null global pointer means that
 * tool window is open, so the command closes it instead of opening a second copy. The screen
 * designer and the print dialog are created on m_owner, deleted on close and opened through
 * platform::openModal.
 */
#include "slides/ui/slide_windows.h"

#include "slides/ui/design_screen.h"
#include "slides/ui/dia_pult_form.h"
#include "slides/ui/print_form.h"
#include "slides/ui/tray_form.h"
#include "slides/ui/tray_title_form.h"

#include "platform/qt_after_return.h"
#include "platform/qt_modal.h"

#include <QTableView>

namespace slides {

TSlideWindows::TSlideWindows(TSlideWindowHost& Host, QWidget* Owner) : m_host(Host), m_owner(Owner) {}

void TSlideWindows::ShowOrCloseTrayForm() {
    // TrayForm is set by the form's constructor and cleared by its destructor, and closing frees
    // the form, so after the close the pointer is null again.
    if (TrayForm) {
        TrayForm->close();
        return;
    }
    (new TTrayForm(m_host, m_owner))->show();
}

void TSlideWindows::ShowOrCloseLightTable() {
    if (DiaPultForm) {
        DiaPultForm->close();
        return;
    }
    (new TDiaPultForm(m_host, m_owner))->show();
}

void TSlideWindows::ShowOrCloseTitleEditor() {
    if (TrayTitleForm) {
        TrayTitleForm->close();
        return;
    }
    (new TTrayTitleForm(m_host, m_owner))->show();
}

void TSlideWindows::ShowScreenDesigner(std::function<void(bool Accepted)> Done) {
    auto* Designer = new TDesignScreen(m_owner);
    Designer->setAttribute(Qt::WA_DeleteOnClose);
    // Done learns whether the result was Accepted, called through runAfterDialogReturns on the
    // owner. The lambda captures this, so this object must outlive the dialog.
    QObject::connect(Designer, &QDialog::finished, Designer, [this, Done = std::move(Done)](int Result) {
        platform::runAfterDialogReturns(m_owner, [Done, Accepted = Result == QDialog::Accepted] {
            if (Done)
                Done(Accepted);
        });
    });
    platform::openModal(*Designer);
}

void TSlideWindows::ShowPrintForm(const std::string& ProjectFileName) {
    auto* Print = new TPrintForm(ProjectFileName, m_owner);
    // Deleted when it closes, so no pointer to it is kept.
    Print->setAttribute(Qt::WA_DeleteOnClose);
    platform::openModal(*Print);
}

void TSlideWindows::RefreshAll() {
    if (TrayForm)
        TrayForm->InvalidateGrid();
    if (DiaPultForm)
        DiaPultForm->RefreshAll();
    if (TrayTitleForm)
        TrayTitleForm->TitleGrid()->viewport()->update();
}

} // namespace slides
