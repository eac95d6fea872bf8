// The show program: kaleon [PROJECT.kl5]. One copy runs per user; a second
// start brings the first one's window forward and ends. Without a window:
//   kaleon --version        the program, its language texts and time-code library
//   kaleon --sound-devices  the wave output devices, one a line (none: no card)
// SIGTERM and SIGINT close the main window as its close button does.
// Without a display (and no Qt platform chosen) it says so and ends with 1.
// On a Wayland desktop that offers X11 it shows its windows on X11, where
// the window layouts can place them.

#include "control/quinta/quinta.h"
#include "mainwin/display_platform.h"
#include "mainwin/main_model.h"
#include "mainwin/single_instance.h"
#include "mainwin/ui/main_form.h"
#include "mainwin/ui/program_start.h"
#include "show/language_texts.h"

#include "platform/display_session.h"
#include "platform/main_thread.h"
#include "platform/qt_main_thread.h"
#include "platform/wave_device.h"

#include <QApplication>
#include <QSocketNotifier>

#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

int g_signalPipe[2] = {-1, -1};
bool g_endDuringStart = false;

void onSignal(int) {
    const char Byte = 1;
    [[maybe_unused]] const ssize_t Written = ::write(g_signalPipe[1], &Byte, 1);
}

int printVersion() {
    const bool Texts = show::LoadLanguageLibrary();
    std::printf("%s\n", mainwin::ApplicationTitle + 1);
    std::printf("language texts: %s\n", Texts ? "loaded" : "missing");
    std::printf("time-code library: version %u\n", unsigned(quinta_version()));
    return 0;
}

int printSoundDevices() {
    const int32_t Count = platform::waveOutGetNumDevs();
    for (int32_t Id = 0; Id < Count; ++Id) {
        platform::WaveCaps Caps;
        if (platform::waveOutGetDevCaps(Id, Caps) == platform::MMSYSERR_NOERROR)
            std::printf("%s\n", Caps.productName.c_str());
    }
    return 0;
}

std::string env(const char* Name) {
    const char* Value = std::getenv(Name);
    return Value ? Value : "";
}

} // namespace

int main(int argc, char** argv) {
    platform::setMainThread();
    if (argc == 2 && std::string(argv[1]) == "--version")
        return printVersion();
    if (argc == 2 && std::string(argv[1]) == "--sound-devices")
        return printSoundDevices();

    // Caught from the first moment: a signal that comes while Qt and the
    // windows start waits in the pipe until the loop can close the window.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) == 0) {
        std::signal(SIGTERM, onSignal);
        std::signal(SIGINT, onSignal);
    }

    if (!platform::DisplayReachable(argc, argv)) {
        std::fprintf(stderr, "kaleon: there is no display to show its windows on (DISPLAY is not set; "
                             "QT_QPA_PLATFORM=offscreen runs it without one)\n");
        return 1;
    }

    // The layouts place the windows, which Wayland does not let a program
    // do: on a Wayland desktop with X11 beside it, the windows go to X11.
    if (const std::optional<std::string> Platform = mainwin::PreferredPlatform(env, platform::HasPlatformArgument(argc, argv)))
        ::setenv("QT_QPA_PLATFORM", Platform->c_str(), 1);

    QApplication App(argc, argv);
    QApplication::setApplicationDisplayName(QString(mainwin::ApplicationTitle));
    App.setQuitOnLastWindowClosed(false);
    platform::installQtMainThread(App);

    // The guard before any window: a later copy shows none.
    mainwin::TSingleInstance Guard(mainwin::SingleInstanceName, mainwin::ApplicationTitle);
    if (Guard.Check() == mainwin::TSingleInstance::TOutcome::Handed)
        return 0;

    std::vector<std::string> Arguments;
    for (int i = 1; i < App.arguments().size(); ++i)
        Arguments.push_back(App.arguments()[i].toStdString());

    // Every hook the program installs, then the main window: the same
    // composition its tests start.
    const std::unique_ptr<mainwin::TMainForm> Window = mainwin::ComposeProgram(App);
    mainwin::TMainForm& Form = *Window;
    Guard.OnActivate = [&Form] { Form.BringToFront(); };

    if (g_signalPipe[0] >= 0) {
        auto* Notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &App);
        QObject::connect(Notifier, &QSocketNotifier::activated, &Form, [&Form] {
            char Byte = 0;
            [[maybe_unused]] const ssize_t Read = ::read(g_signalPipe[0], &Byte, 1);
            // Before the start has finished (a message of the start is up)
            // the program just ends.
            if (Form.Model().Created()) {
                Form.close();
            } else {
                g_endDuringStart = true;
                QApplication::exit(1);
            }
        });
    }

    if (!mainwin::StartProgram(Form, Arguments) || g_endDuringStart)
        return 1;
    return App.exec();
}
