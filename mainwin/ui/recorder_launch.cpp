#include "mainwin/ui/recorder_launch.h"

#include "mainwin/recorder_command.h"
#include "mainwin/ui/recorder_form.h"
#include "platform/qt_after_return.h"
#include "platform/qt_modal.h"

#include <memory>

namespace mainwin::ui {

TRecordForm* BtnRecordClick(TRecorderHost& Host, TRecorderDialogs& Dialogs, QWidget* MainWindow) {
    auto command = std::make_shared<TRecordCommand>(Host, Dialogs);
    const std::optional<std::string> file = command->Begin();
    if (!file)
        return nullptr;
    auto* form = new TRecordForm(Dialogs, MainWindow);
    form->Model().ShowUseOfWave = [&Host](const std::string& File) {
        return Host.ShowUseOfWave(File);
    };
    form->Model().OnFileReplaced = [&Host](const std::string& File) { Host.WaveFileReplaced(File); };
    QObject::connect(form, &QDialog::finished, form, [form, command, MainWindow] {
        // The window has closed its input and finished the file.
        const std::optional<std::string> insert = form->Model().InsertFileName();
        form->deleteLater();
        // Inserting the take processes events before its drag starts.
        platform::runAfterDialogReturns(MainWindow, [command, insert] { command->Finish(insert); });
    });
    form->SetTargetFile(*file);
    // Nothing else may start playback while the input records.
    platform::openModal(*form);
    return form;
}

} // namespace mainwin::ui
