// sonpress: encodes rendered shows into MP3 files with frame index files,
// copies other files beside them, by a work list or by the command line.
#include "encoder/kodra_binding.h"
#include "encoder/ui/sonpress_main_form.h"

#include "platform/main_thread.h"
#include "platform/qt_main_thread.h"
#include "platform/user_message.h"

#include <QApplication>
#include <QMessageBox>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Sonpress Encoder");
    platform::installQtMainThread(app);
    // Messages are UTF-8: file names and the texts built around them.
    platform::setUserMessageHandler([](std::string_view text) {
        QMessageBox::critical(nullptr, "Sonpress Encoder",
                              QString::fromUtf8(text.data(), qsizetype(text.size())));
    });
    int result = 0;
    {
        encoder::TMainForm form(encoder::SettingsFile(), encoder::LanguageFile());
        form.show();
        // Arguments arrive as a vector: a path with blanks is one argument.
        std::vector<std::string> args(argv + 1, argv + argc);
        form.ApplyCommandLine(args);
        result = app.exec();
    }
    encoder::FreeCodecLibrary();
    return result;
}
