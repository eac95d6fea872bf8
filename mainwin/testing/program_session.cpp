/*
 * Builds small demo show projects on disk and drives the real program against an X display for
 * tests. WriteDemoProject assembles a document in memory (a picture slide, a wait-up slide, a
 * generated two-tone sample and alternating markers) and writes it with its options; MarkerNamesOf
 * and MixedPictureAt read such a file back. The global show::Settings and the slide picture folder
 * are swapped in for this work and put back afterwards. TKaleonSession starts the program with its
 * own home, display and capture file, finds its windows by title, chooses menu items with keys
 * and, on destruction, ends the program while answering its save question.
 */
#include "mainwin/testing/program_session.h"

#include "control/show_file.h"
#include "control/testing/windowless_show_document.h"
#include "mainwin/main_model.h"
#include "show/cue.h"
#include "show/dia.h"
#include "show/sample.h"
#include "show/settings.h"
#include "slides/picture_mixer.h"
#include "slides/slide_collector.h"

#include "platform/testing/run_program.h"
#include "platform/testing/wait_cap.h"
#include "platform/text_encoding.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace mainwin::testing {

namespace fs = std::filesystem;
using platform::testsupport::XWindow;

// Each quarter is 96 x 64 pixels of one colour: pixel (100, 10) takes TopRight and (10, 70) takes
// BottomLeft.
QImage QuarteredPicture(QRgb TopLeft, QRgb TopRight, QRgb BottomLeft, QRgb BottomRight) {
    QImage Picture(192, 128, QImage::Format_RGB32);
    for (int Y = 0; Y < Picture.height(); ++Y)
        for (int X = 0; X < Picture.width(); ++X)
            Picture.setPixel(
                X, Y, Y < 64 ? (X < 96 ? TopLeft : TopRight) : (X < 96 ? BottomLeft : BottomRight));
    return Picture;
}

QImage DemoPicture() {
    // DemoQuarters is read in the order top left, top right, bottom left, bottom right.
    return QuarteredPicture(DemoQuarters[0], DemoQuarters[1], DemoQuarters[2], DemoQuarters[3]);
}

namespace {

/// A slide of the store in (Tray, Slot) whose picture is Bitmap's, written
/// into the picture folder in force.
show::TDiaRef pictureSlide(control::testing::TWindowlessShowDocument& Doc, int32_t Tray,
                           int32_t Slot, const fs::path& Bitmap) {
    auto Dia = std::make_shared<show::TDia>();
    std::string Error;
    // An empty Bitmap leaves the slide without a picture; a failed import throws with the slide's
    // own error text.
    if (!Bitmap.empty() && !Dia->ImportPicture(Bitmap, &Error))
        throw std::runtime_error("the slide's picture: " + Error);
    Doc.SlideStore.SetDia(Tray, Slot, Dia);
    return Dia;
}

void addCue(control::testing::TWindowlessShowDocument& Doc, int32_t Lane, const show::TDiaRef& Dia,
            int32_t Start, int32_t End, bool WaitUp) {
    show::TCue Cue;
    // Start and End are each given twice, so the cue's two start times coincide, as do its two end
    // times.
    Cue.SetTimes(Start, Start, End, End);
    Cue.Dia = Dia;
    Cue.WaitUp = WaitUp;
    // A lane that refuses the cue (for example, because it overlaps another) makes the whole
    // project write throw.
    if (!Doc.Arranger.SlideLane(Lane).AddCue(Cue))
        throw std::runtime_error("a slide cue did not fit its lane");
}

} // namespace

TDemoProject WriteDemoProject(const fs::path& Folder, const QImage& Picture) {
    TDemoProject Project;
    Project.File = Folder / "demo.kl5";
    Project.Pictures = Folder / "pictures";
    Project.Wave = Folder / "tones.wav";
    Project.Picture = Picture;
    fs::create_directories(Project.Pictures);
    // sox writes one second of 44.1 kHz, 16-bit stereo made of 440 Hz and 660 Hz sines at half
    // volume; any nonzero exit throws before anything else is written.
    if (platform::testsupport::runProgram({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16",
                                           Project.Wave.string(), "synth", "1", "sine", "440",
                                           "sine", "660", "vol", "0.5"})
            .exitCode != 0)
        throw std::runtime_error("sox did not make the sample's wave");
    const fs::path Bitmap = Folder / "picture.bmp";
    // The picture goes through a BMP file because the slide takes its picture by importing a file.
    if (!Picture.save(QString::fromStdString(Bitmap.string()), "BMP"))
        throw std::runtime_error("the picture was not written");

    // The picture folder and the settings are global and changed below, so both are saved here and
    // restored on the normal path and before a rethrow alike.
    const fs::path Folder0 = show::TDia::PicFolder();
    const show::TSettings Settings0 = show::Settings;
    try {
        show::TDia::SetPicFolder(Project.Pictures.string());
        control::testing::TWindowlessShowDocument Doc;
        // Lane 0 shows the picture from tray 0, slot 1 for 0 to 10000 ms; lane 1 holds a
        // pictureless slide from tray 1 that waits, lasting 3000 ms from StopMs.
        addCue(Doc, 0, pictureSlide(Doc, 0, 1, Bitmap), 0, 10000, false);
        addCue(Doc, 1, pictureSlide(Doc, 1, 1, {}), Project.StopMs, Project.StopMs + 3000, true);
        show::TSample Sample;
        Sample.SetFileName(Project.Wave.string());
        Sample.SetTimes(Project.SampleStartMs, Project.SampleStartMs, show::UnsetFadeOutStart);
        if (!Doc.Arranger.AudioLane(0).AddSample(Sample))
            throw std::runtime_error("the sample did not fit its lane");
        // Names alternate by index, so three markers would be named First, Second, First.
        const char* const Names[] = {"First", "Second"};
        for (size_t i = 0; i < Project.MarkerMs.size(); ++i) {
            engine::TMMMarker Marker;
            Marker.ID = Doc.Markers.NewID();
            Marker.Offset = Project.MarkerMs[i];
            Marker.Name = Names[i % 2];
            Marker.Color = Project.MarkerColour; // the same in either byte order
            Doc.Markers.AddMarker(Marker);
        }
        control::WriteShowFile(Doc, Project.File, true);

        // These options are written next to the show file for that project only; the global copy
        // is restored right after.
        show::Settings.PicPath = Project.Pictures.string();
        show::Settings.CueSignalMode = 0;
        show::Settings.TcBit16 = false;
        show::WriteOptionsToCfg(Project.File);
    } catch (...) {
        show::Settings = Settings0;
        show::TDia::SetPicFolder(Folder0.string());
        throw;
    }
    show::Settings = Settings0;
    show::TDia::SetPicFolder(Folder0.string());
    return Project;
}

std::vector<std::string> MarkerNamesOf(const fs::path& Project) {
    control::testing::TWindowlessShowDocument Doc;
    // An unreadable or unread file gives no names rather than an error.
    if (control::ReadShowFile(Doc, Project, true, 0).Status != control::TShowFileStatus::Read)
        return {};
    std::vector<std::string> Names;
    for (int32_t I = 0; I < Doc.Markers.Count(); ++I)
        Names.push_back(platform::cp1252ToUtf8(Doc.Markers.Markers(I).Name.view()));
    return Names;
}

QImage MixedPictureAt(const TDemoProject& Project, int32_t Ms) {
    const fs::path Folder0 = show::TDia::PicFolder();
    control::testing::TWindowlessShowDocument Doc;
    // Unlike MarkerNamesOf, a file that does not read throws here, before the picture folder is
    // touched.
    if (control::ReadShowFile(Doc, Project.File, true, 0).Status != control::TShowFileStatus::Read)
        throw std::runtime_error("the project did not read");
    show::TDia::SetPicFolder(Project.Pictures.string());
    // The mixer takes its slides from the collector set globally, so the collector must stay alive
    // until it is unset below.
    slides::TArrangerSlideCollector Collector(Doc.Arranger);
    slides::SetSlideCollector(&Collector);
    slides::TPictureMixer& Mixer = slides::AcquirePictureMixer();
    Mixer.CollectSlides(Ms);
    Mixer.Render();
    // The copy keeps the picture independent of the mixer's bitmap, which is released on the next
    // line.
    const QImage Mixed = Mixer.ScreenBitmap().copy();
    slides::ReleasePictureMixer();
    slides::SetSlideCollector(nullptr);
    show::TDia::SetPicFolder(Folder0.string());
    return Mixed;
}

TKaleonSession::TKaleonSession(const std::string& Program, const std::string& Display,
                               const fs::path& Home, const std::vector<std::string>& Arguments,
                               const std::map<std::string, std::string>& Environment)
    : m_display(Display), m_home(Home) {
    fs::create_directories(Home);
    std::vector<std::string> Args{Program};
    Args.insert(Args.end(), Arguments.begin(), Arguments.end());
    // Entries in Environment override these. Qt is forced onto the X display, with WAYLAND_DISPLAY
    // emptied, and audio is captured into the session's capture file.
    std::map<std::string, std::string> Variables{
        {"KALEON_HOME", Home.string()},
        {"KALEON_AUDIO_DEVICE", "virtual:capture=" + Capture().string()},
        {"QT_QPA_PLATFORM", "xcb"},
        {"DISPLAY", Display},
        {"WAYLAND_DISPLAY", ""}};
    for (const auto& [Name, Value] : Environment)
        Variables[Name] = Value;
    m_program = std::make_unique<platform::testsupport::StartedProgram>(Args, Variables, Log());
}

TKaleonSession::~TKaleonSession() {
    // After SIGTERM the program gets at most 20 seconds, checked every 200 ms; any dialog shown
    // meanwhile is answered with n.
    m_program->signal(SIGTERM);
    // The close asks whether to save a changed project: No, as a user who
    // ends the program without saving answers, so that it ends at once
    // rather than at the end of the wait.
    const auto Guard = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!m_program->wait(200) && std::chrono::steady_clock::now() < Guard)
        if (const std::optional<XWindow> Question = MessageBoxShown(m_display))
            platform::testsupport::pressKeys(m_display, *Question, {"n"});
}

std::optional<XWindow> MessageBoxShown(const std::string& Display) {
    using namespace platform::testsupport;
    for (const XWindow& W : findWindows(Display, ApplicationTitle)) {
        // Only windows whose title is exactly ApplicationTitle and that have a frame are
        // considered; the window type then tells a dialog from the main window.
        if (W.title != ApplicationTitle || !frameOf(Display, W))
            continue;
        const ProgramResult Type = runProgram(
            {"xprop", "-display", Display, "-id", std::to_string(W.id), "_NET_WM_WINDOW_TYPE"});
        if (Type.out.find("_NET_WM_WINDOW_TYPE_DIALOG") != std::string::npos)
            return W;
    }
    return std::nullopt;
}

std::string TKaleonSession::LogText() const {
    std::ifstream In(Log());
    // The whole log is returned as one string, which is empty when the file cannot be opened.
    return std::string(std::istreambuf_iterator<char>(In), {});
}

std::optional<XWindow> TKaleonSession::WaitForWindow(const std::string& Title, int TimeoutMs) {
    // A TimeoutMs of 0 gives exactly one look. The loop also stops once the program has ended,
    // rather than waiting out the timeout.
    const auto Guard = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    for (;;) {
        const std::vector<XWindow> Found = platform::testsupport::findWindows(m_display, Title);
        if (!Found.empty())
            return Found.front();
        if (std::chrono::steady_clock::now() > Guard || m_program->wait(0))
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

std::optional<XWindow> TKaleonSession::WaitForMainWindow(int TimeoutMs) {
    // The arranger's caption holds the title too, but does not begin with it.
    const auto Guard = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
    for (;;) {
        // Override-redirect windows, which MenuOpen counts as open menus, are skipped so a popup
        // is never taken for the main window.
        for (const XWindow& W : platform::testsupport::findWindows(m_display, ApplicationTitle))
            if (W.title.starts_with(ApplicationTitle) &&
                !platform::testsupport::isOverrideRedirect(m_display, W))
                return W;
        if (std::chrono::steady_clock::now() > Guard || m_program->wait(0))
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

bool TKaleonSession::WaitForPlacedWindows(const std::string& Arranger) {
    std::optional<XWindow> Main, Lanes;
    return platform::testsupport::untilDone(
        [&] {
            const std::optional<XWindow> NowMain = WaitForMainWindow(0);
            const std::optional<XWindow> NowLanes = WaitForWindow(Arranger, 0);
            // Still is true only when two successive looks, 300 ms apart, find both windows in the
            // same place and the arranger at the same width; a missing window resets the
            // comparison.
            const bool Still = NowMain && NowLanes && Main && Lanes &&
                               NowMain->left == Main->left && NowMain->top == Main->top &&
                               NowLanes->left == Lanes->left && NowLanes->top == Lanes->top &&
                               NowLanes->width == Lanes->width;
            Main = NowMain;
            Lanes = NowLanes;
            return Still;
        },
        [] { std::this_thread::sleep_for(std::chrono::milliseconds(300)); });
}

bool TKaleonSession::MenuOpen() {
    for (const XWindow& W : platform::testsupport::findWindows(m_display, ApplicationTitle))
        if (platform::testsupport::isOverrideRedirect(m_display, W))
            return true;
    return false;
}

bool TKaleonSession::ChooseMenuItem(int Right, int Down) {
    const std::optional<XWindow> Main = WaitForMainWindow(0);
    // The menu bar's first menu begins at the main window's inside.
    if (!Main || !platform::testsupport::clickAt(m_display, Main->left + 15, Main->top + 8))
        return false;
    // Keys before the menu is open would go to the main window.
    const auto Until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!MenuOpen()) {
        if (std::chrono::steady_clock::now() > Until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // For example, Right = 2 and Down = 3 send Right, Right, Down, Down, Down, Return.
    std::vector<std::string> Keys(size_t(Right), "Right");
    Keys.insert(Keys.end(), size_t(Down), "Down");
    Keys.push_back("Return");
    return platform::testsupport::pressKeys(m_display, Keys);
}

std::vector<uint8_t> TKaleonSession::Captured() const {
    std::ifstream In(Capture(), std::ios::binary);
    // These are the raw bytes the virtual audio device wrote; the result is empty while the file
    // does not exist.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(In), {});
}

} // namespace mainwin::testing
