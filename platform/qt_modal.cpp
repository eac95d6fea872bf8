#include "platform/qt_modal.h"

#include <QDialog>

namespace platform {

void openModal(QDialog& Dialog) {
    Dialog.setWindowModality(Qt::ApplicationModal);
    // As open() and exec() begin: a dialog shown again starts unanswered.
    Dialog.setResult(0);
    Dialog.show();
    Dialog.raise();
    Dialog.activateWindow();
}

} // namespace platform
