// sonpress: encodes rendered shows into MP3 files with frame index files,
// copies other files beside them, by a work list or by the command line.
// It is a window program also when its command line runs the batch: the
// batch shows its errors in boxes and waits for Cancel. Without a display
// (and no Qt platform chosen) it says so and ends with 1, as kaleon does;
// QT_QPA_PLATFORM=offscreen runs it without one.
#include "encoder/kodra_binding.h"
#include "encoder/ui/sonpress_main_form.h"

#include "platform/display_session.h"
#include "platform/main_thread.h"
#include "platform/qt_main_thread.h"
#include "platform/user_message.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>

int main(int argc, char** argv) {
    if (!platform::DisplayReachable(argc, argv)) {
        std::fprintf(stderr, "sonpress: there is no display to show its window on (DISPLAY is not set; "
                             "QT_QPA_PLATFORM=offscreen runs it without one)\n");
        return 1;
    }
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
        if (result == 0)
            result = form.ExitStatus();
    }
    encoder::FreeCodecLibrary();
    return result;
}
