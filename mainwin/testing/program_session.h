#pragma once
// The show program as its users start it, for end-to-end tests: `kaleon`
// started on a display (a private X server of platform/testing/x_session.h)
// with a home of its own, on the virtual sound device capturing what it
// plays, and a project generated for it the way the program writes one.

#include "platform/testing/x_session.h"

#include <QImage>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mainwin::testing {

/// A project with a picture slide on slide lane 0 shown at full brightness
/// from 0 ms, a sample on audio lane 0, a stop cue (a slide cue of
/// projector B that waits at its start) where playing ends and two named
/// markers after it; its settings file names the picture folder and
/// chooses the serial cue-signal mode without time code, so the card plays
/// the mix and nothing else.
struct TDemoProject {
    std::filesystem::path File;     ///< the ".kl5"
    std::filesystem::path Pictures; ///< the picture folder (PicPath)
    std::filesystem::path Wave;     ///< the sample's wave: 16-bit stereo, 44100 Hz
    QImage Picture;                 ///< what the slide shows, 192 x 128
    int32_t SampleStartMs = 500;
    int32_t StopMs = 2000;
    /// The markers' times (ms), named "First" and "Second".
    std::vector<int32_t> MarkerMs{6000, 9000};
    /// The markers' colour (0xRRGGBB), shown nowhere else in the arranger.
    uint32_t MarkerColour = 0xC020C0;
};

/// Four plain quarters of 192 x 128 (top left, top right, bottom left,
/// bottom right), easy to find again after scaling.
QImage QuarteredPicture(QRgb TopLeft, QRgb TopRight, QRgb BottomLeft, QRgb BottomRight);
/// The quarters' colours the desktop tests give their project's picture.
inline constexpr QRgb DemoQuarters[4] = {0xE02020, 0x20C040, 0x3050F0, 0xF0D030};
/// The desktop tests' picture: QuarteredPicture of DemoQuarters.
QImage DemoPicture();

/// Writes the project into Folder (made when missing) through the program's
/// own writers; the wave comes from sox. The process's settings and picture
/// folder are as they were afterwards.
TDemoProject WriteDemoProject(const std::filesystem::path& Folder, const QImage& Picture);

/// The markers' names of a project as the program reads it (UTF-8); none
/// when it does not read.
std::vector<std::string> MarkerNamesOf(const std::filesystem::path& Project);

/// What the picture mixer shows of the project at Ms, the project read by
/// the program's reader and its slides collected by the arranger as the
/// program collects them (the settings' picture area and scale in force).
QImage MixedPictureAt(const TDemoProject& Project, int32_t Ms);

/// `kaleon` started with Arguments on Display: its home in Home (fresh:
/// a first start), the virtual device capturing into Capture(), its output
/// in Log(), with Environment's variables set too (QT_FONT_DPI as a user's
/// larger font). Ended by the destructor (SIGTERM, No to the question
/// whether to save a changed project, then SIGKILL).
class TKaleonSession {
public:
    TKaleonSession(const std::string& Program, const std::string& Display,
                   const std::filesystem::path& Home, const std::vector<std::string>& Arguments,
                   const std::map<std::string, std::string>& Environment = {});
    ~TKaleonSession();

    bool Started() const { return m_program->started(); }
    platform::testsupport::StartedProgram& Process() { return *m_program; }
    const std::string& Display() const { return m_display; }
    std::filesystem::path Capture() const { return m_home / "capture.raw"; }
    std::filesystem::path Log() const { return m_home / "kaleon.log"; }
    std::string LogText() const;

    /// The first viewable window whose title holds Title, once the program
    /// shows one within TimeoutMs.
    std::optional<platform::testsupport::XWindow> WaitForWindow(const std::string& Title,
                                                                int TimeoutMs);
    /// The main window (its title begins with the program's title; so do
    /// the menus', which are no main window).
    std::optional<platform::testsupport::XWindow> WaitForMainWindow(int TimeoutMs);
    /// Whether the layout has placed the windows: the main window and the
    /// window whose title holds Arranger (the arranger's names its
    /// project) stand still, within the wait cap.
    bool WaitForPlacedWindows(const std::string& Arranger);
    /// Whether a menu of the program is open (the main window's or a
    /// popup): a window titled as the main window that places itself past
    /// the window manager.
    bool MenuOpen();
    /// Chooses an item of the main window's menu bar: a click opens its
    /// first menu, Right moves Right menus on (which opens a menu with its
    /// first item chosen), Down moves down as many items, Return takes it.
    /// False when the main window is gone or no menu opened.
    bool ChooseMenuItem(int Right, int Down);
    /// What the card played so far.
    std::vector<uint8_t> Captured() const;

private:
    std::string m_display;
    std::filesystem::path m_home;
    std::unique_ptr<platform::testsupport::StartedProgram> m_program;
};

/// A message box or question of the program: a framed window titled as
/// the main window (boxes take the program's title) that is a dialog to the
/// window manager; nothing while none shows.
std::optional<platform::testsupport::XWindow> MessageBoxShown(const std::string& Display);

} // namespace mainwin::testing
