#include "platform/testing/x_session.h"

#include "platform/testing/run_program.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace platform::testsupport {

StartedProgram::StartedProgram(const std::vector<std::string>& Args,
                               const std::map<std::string, std::string>& Changes,
                               const std::filesystem::path& Log, int KeepFd) {
    std::vector<std::string> Env;
    for (char** E = environ; *E; ++E) {
        const std::string Entry(*E);
        if (!Changes.count(Entry.substr(0, Entry.find('='))))
            Env.push_back(Entry);
    }
    for (const auto& [Key, Value] : Changes)
        Env.push_back(Key + "=" + Value);
    std::vector<char*> Argv, Envp;
    for (const std::string& A : Args)
        Argv.push_back(const_cast<char*>(A.c_str()));
    Argv.push_back(nullptr);
    for (const std::string& E : Env)
        Envp.push_back(const_cast<char*>(E.c_str()));
    Envp.push_back(nullptr);
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_addopen(&Actions, 1, Log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&Actions, 1, 2);
    if (KeepFd >= 0)
        posix_spawn_file_actions_adddup2(&Actions, KeepFd, 3);
    if (posix_spawnp(&m_pid, Argv[0], &Actions, nullptr, Argv.data(), Envp.data()) != 0)
        m_pid = -1;
    posix_spawn_file_actions_destroy(&Actions);
}

StartedProgram::~StartedProgram() {
    if (m_pid > 0 && !m_status) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
}

void StartedProgram::signal(int Number) {
    if (m_pid > 0 && !m_status)
        ::kill(m_pid, Number);
}

std::optional<int> StartedProgram::wait(int TimeoutMs) {
    const auto Guard = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    while (m_pid > 0 && !m_status) {
        int Status = 0;
        if (::waitpid(m_pid, &Status, WNOHANG) == m_pid)
            m_status = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
        else if (std::chrono::steady_clock::now() >= Guard)
            break;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return m_status;
}

bool xToolsInstalled() {
    for (const char* Tool : {"Xvfb", "xwininfo", "xdotool", "ffmpeg"})
        if (runProgram({"which", Tool}).exitCode != 0)
            return false;
    return true;
}

XServer::XServer(const std::filesystem::path& Log, const std::string& Screen) : m_log(Log) {
    int Pipe[2];
    if (::pipe(Pipe) != 0)
        return;
    // The server writes its display number to descriptor 3 once it listens.
    m_server = std::make_unique<StartedProgram>(
        // No lock file: a stale one, left by a killed server whose number a
        // busy machine has given to another process, would make the server
        // give up after it named its display; the sockets alone keep two
        // servers apart. No reset when the last client leaves, so a client
        // coming in right after another left finds the server serving.
        std::vector<std::string>{"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-nolock", "-noreset", "-screen",
                                 "0", Screen},
        std::map<std::string, std::string>{}, Log, Pipe[1]);
    ::close(Pipe[1]);
    std::string Number;
    char C = 0;
    while (m_server->started() && ::read(Pipe[0], &C, 1) == 1 && C != '\n')
        Number += C;
    ::close(Pipe[0]);
    if (Number.empty())
        return;
    // The server names its display once it listens; a client is let in a
    // moment later on a busy machine. The display is handed out only when
    // a client got in, so a program started on it does not fail to connect.
    const auto Guard = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (runProgram({"xwininfo", "-display", ":" + Number, "-root"}).exitCode != 0) {
        if (std::chrono::steady_clock::now() > Guard || m_server->wait(0))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    m_display = ":" + Number;
}

std::string XServer::state() {
    std::ifstream In(m_log);
    const std::string Log((std::istreambuf_iterator<char>(In)), {});
    const bool Running = m_server && m_server->started() && !m_server->wait(0);
    return std::string("X server ") + (Running ? "running" : "ended") + ", its log: " + Log;
}

XServer::~XServer() {
    if (m_server && m_server->started()) {
        m_server->signal(SIGTERM);
        m_server->wait(10000);
    }
}

namespace {

/// "0x400007 "Title": ("res" "class")  300x200+10+20  +10+20" of xwininfo's tree.
std::optional<XWindow> windowOfLine(const std::string& Line) {
    const size_t Id = Line.find("0x");
    const size_t Open = Line.find(" \"", Id);
    if (Id == std::string::npos || Open == std::string::npos)
        return std::nullopt;
    const size_t Close = Line.find("\":", Open + 2);
    if (Close == std::string::npos)
        return std::nullopt;
    XWindow W;
    W.id = uint32_t(std::stoul(Line.substr(Id, Open - Id), nullptr, 16));
    W.title = Line.substr(Open + 2, Close - Open - 2);
    // The last "+X+Y" is the place on the screen, the "WxH" before it the size.
    const size_t Size = Line.find_first_of("0123456789", Line.find(')', Close));
    if (Size == std::string::npos ||
        std::sscanf(Line.c_str() + Size, "%dx%d", &W.width, &W.height) != 2)
        return std::nullopt;
    const size_t Absolute = Line.rfind("  +");
    if (Absolute == std::string::npos || std::sscanf(Line.c_str() + Absolute + 2, "%d%d", &W.left, &W.top) != 2)
        return std::nullopt;
    return W;
}

bool viewable(const std::string& Display, uint32_t Id) {
    const ProgramResult Info = runProgram({"xwininfo", "-display", Display, "-id", std::to_string(Id)});
    return Info.exitCode == 0 && Info.out.find("IsViewable") != std::string::npos;
}

} // namespace

std::vector<XWindow> findWindows(const std::string& Display, const std::string& Title) {
    std::vector<XWindow> Found;
    std::istringstream Tree(runProgram({"xwininfo", "-display", Display, "-root", "-tree"}).out);
    for (std::string Line; std::getline(Tree, Line);)
        if (const std::optional<XWindow> W = windowOfLine(Line);
            W && W->title.find(Title) != std::string::npos && W->width > 1 && viewable(Display, W->id))
            Found.push_back(*W);
    return Found;
}

uint32_t WindowPixels::at(int32_t X, int32_t Y) const {
    const size_t I = (size_t(Y) * size_t(width) + size_t(X)) * 3;
    return uint32_t(rgb[I]) << 16 | uint32_t(rgb[I + 1]) << 8 | rgb[I + 2];
}

std::optional<WindowPixels> grabWindow(const std::string& Display, const XWindow& Window) {
    // The size xwininfo gave when the window was found may be stale: a
    // layout placed after the first showing resizes it, and ffmpeg grabs
    // what the window measures now.
    const ProgramResult Info = runProgram({"xwininfo", "-display", Display, "-id", std::to_string(Window.id)});
    WindowPixels P;
    const size_t Width = Info.out.find("Width:");
    const size_t Height = Info.out.find("Height:");
    if (Info.exitCode != 0 || Width == std::string::npos || Height == std::string::npos ||
        std::sscanf(Info.out.c_str() + Width, "Width: %d", &P.width) != 1 ||
        std::sscanf(Info.out.c_str() + Height, "Height: %d", &P.height) != 1)
        return std::nullopt;
    const ProgramResult Grab =
        runProgram({"ffmpeg", "-v", "error", "-f", "x11grab", "-draw_mouse", "0", "-window_id",
                    std::to_string(Window.id), "-i", Display, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt",
                    "rgb24", "-"});
    if (Grab.exitCode != 0 || Grab.out.size() != size_t(P.width) * size_t(P.height) * 3)
        return std::nullopt;
    P.rgb.assign(Grab.out.begin(), Grab.out.end());
    return P;
}

bool focusWindow(const std::string& Display, const XWindow& Window) {
    return runProgram({"env", "DISPLAY=" + Display, "xdotool", "windowfocus", "--sync", std::to_string(Window.id)})
               .exitCode == 0;
}

bool pressKeys(const std::string& Display, const XWindow& Window, const std::vector<std::string>& Keys) {
    return focusWindow(Display, Window) && pressKeys(Display, Keys);
}

bool pressKeys(const std::string& Display, const std::vector<std::string>& Keys) {
    std::vector<std::string> Press{"env", "DISPLAY=" + Display, "xdotool", "key", "--clearmodifiers", "--delay", "30"};
    Press.insert(Press.end(), Keys.begin(), Keys.end());
    return runProgram(Press).exitCode == 0;
}

bool clickAt(const std::string& Display, int32_t X, int32_t Y, int Button, int Count) {
    // No --sync: it waits for a motion that never comes when the pointer
    // stands there already (15 s). The server takes the move before the
    // click in any case.
    return runProgram({"env", "DISPLAY=" + Display, "xdotool", "mousemove", std::to_string(X), std::to_string(Y),
                       "click", "--repeat", std::to_string(Count), "--delay", "80", std::to_string(Button)})
               .exitCode == 0;
}

bool dragAt(const std::string& Display, int32_t X, int32_t Y, int32_t ToX, int32_t ToY, int Button,
            const std::vector<std::string>& Keys, int HoldMs) {
    std::vector<std::string> Drag{"env",       "DISPLAY=" + Display, "xdotool",
                                  "mousemove", std::to_string(X),    std::to_string(Y)};
    for (const std::string& Key : Keys)
        Drag.insert(Drag.end(), {"keydown", Key});
    Drag.insert(Drag.end(), {"mousedown", std::to_string(Button)});
    constexpr int Steps = 8;
    for (int Step = 1; Step <= Steps; ++Step)
        Drag.insert(Drag.end(), {"sleep", "0.05", "mousemove", std::to_string(X + (ToX - X) * Step / Steps),
                                 std::to_string(Y + (ToY - Y) * Step / Steps)});
    Drag.insert(Drag.end(), {"sleep", std::to_string(HoldMs / 1000.0), "mouseup", std::to_string(Button)});
    for (const std::string& Key : Keys)
        Drag.insert(Drag.end(), {"keyup", Key});
    return runProgram(Drag).exitCode == 0;
}

bool typeText(const std::string& Display, const std::string& Text) {
    return runProgram({"env", "DISPLAY=" + Display, "xdotool", "type", "--delay", "12", Text}).exitCode == 0;
}

std::optional<uint32_t> focusedWindow(const std::string& Display) {
    const ProgramResult Focus = runProgram({"env", "DISPLAY=" + Display, "xdotool", "getwindowfocus"});
    unsigned long Id = 0;
    if (Focus.exitCode != 0 || std::sscanf(Focus.out.c_str(), "%lu", &Id) != 1)
        return std::nullopt;
    return uint32_t(Id);
}

bool isOverrideRedirect(const std::string& Display, const XWindow& Window) {
    const ProgramResult Info = runProgram({"xwininfo", "-display", Display, "-id", std::to_string(Window.id)});
    return Info.exitCode == 0 && Info.out.find("Override Redirect State: yes") != std::string::npos;
}

std::optional<XWindow> frameOf(const std::string& Display, const XWindow& Window) {
    // The window manager states the frame's borders around the window:
    // "_NET_FRAME_EXTENTS(CARDINAL) = left, right, top, bottom".
    const ProgramResult Extents =
        runProgram({"xprop", "-display", Display, "-id", std::to_string(Window.id), "_NET_FRAME_EXTENTS"});
    const size_t Values = Extents.out.find(" = ");
    int32_t Left = 0, Right = 0, Top = 0, Bottom = 0;
    if (Extents.exitCode != 0 || Values == std::string::npos ||
        std::sscanf(Extents.out.c_str() + Values + 3, "%d, %d, %d, %d", &Left, &Right, &Top, &Bottom) != 4)
        return std::nullopt;
    XWindow Frame = Window;
    Frame.left -= Left;
    Frame.top -= Top;
    Frame.width += Left + Right;
    Frame.height += Top + Bottom;
    return Frame;
}

bool windowManagerRunning(const std::string& Display) {
    // A window manager that follows the common hints names its check
    // window on the root once it manages the screen.
    const ProgramResult Root = runProgram({"xprop", "-display", Display, "-root", "_NET_SUPPORTING_WM_CHECK"});
    return Root.exitCode == 0 && Root.out.find("window id") != std::string::npos;
}

} // namespace platform::testsupport
