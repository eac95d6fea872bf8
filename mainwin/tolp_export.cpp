/*
 * Exports a show onto a card folder in steps driven by the dialog. Start checks the tool, the wave
 * path, the card's folder and its room, writes the cue file as a part file and starts an
 * asynchronous render into a part file beside the temporary wave. renderDone commits the render
 * over the wave and arms the view's timer; TOLPTimerTimer then starts the encoder detached,
 * commits the cue file and closes. The model moves from Idle through Rendering and Waiting to
 * Closed, and Start, renderDone, TOLPTimerTimer, Cancel and Close each check the state first, so
 * late or repeated calls do nothing. Failure, Cancel and Close go through abandon, which ends the
 * render and drops both pending replacements.
 */
#include "mainwin/tolp_export.h"

#include "arranger/wave_use.h"

#include "show/language_texts.h"
#include "show/settings.h"

#include "platform/detached_program.h"
#include "platform/error_text.h"
#include "platform/file_replacement.h"
#include "platform/paths.h"
#include "platform/temp_file.h"
#include "platform/volume.h"

#include <algorithm>
#include <cctype>
#include <fcntl.h>
#include <unistd.h>
#include <cstdio>
#include <system_error>

namespace mainwin {

uint8_t ExportSignalMode = 0;

namespace {

namespace fs = std::filesystem;

// Armed by renderDone once the render is committed; the tool starts only when this timer fires.
constexpr int32_t ToolStartDelayMs = 200;
constexpr const char* DefaultWaveName = "temp.wav";
// The tool's highest bit rate, so the estimate never falls short.
constexpr int64_t HighestMp3BitsPerSecond = 128000;
// Frames of 1152 samples at 44100 Hz, one index entry per 50 frames.
constexpr int64_t FramesPerHour = 3600LL * 44100 / 1152 + 1;
constexpr int64_t MfiHeaderBytes = 38;
// Room for the cue file and the file system's own blocks.
constexpr int64_t CueFileAllowance = 1 << 20;

// Compares from the end with case folded, so "SHOW.WAV" matches ".wav"; a name shorter than the
// extension never matches.
bool endsWith(std::string_view Name, std::string_view Extension) {
    return Name.size() >= Extension.size() &&
           std::equal(Extension.rbegin(), Extension.rend(), Name.rbegin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

bool isWave(std::string_view Name) {
    return endsWith(Name, ".wav");
}

bool isCueFile(std::string_view Name) {
    return endsWith(Name, ".qno") || endsWith(Name, ".klx");
}

// A missing or unreadable file counts as 0 bytes, so an absent old file adds no room in Start.
int64_t sizeOrZero(const fs::path& Path) {
    std::error_code ec;
    const auto size = fs::file_size(Path, ec);
    return ec ? 0 : int64_t(size);
}

// Write and search permission on a folder are both needed to create entries in it; AT_EACCESS
// checks with the effective ids.
bool isWritableFolder(const fs::path& Folder) {
    std::error_code ec;
    return fs::is_directory(Folder, ec) &&
           ::faccessat(AT_FDCWD, Folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

bool isProgram(const fs::path& File) {
    std::error_code ec;
    return fs::is_regular_file(File, ec) &&
           ::faccessat(AT_FDCWD, File.c_str(), X_OK, AT_EACCESS) == 0;
}

std::string quoted(const fs::path& Path) {
    return "\"" + Path.string() + "\"";
}

// Decimal megabytes with one decimal: 2008798 bytes gives "2.0 MB".
std::string megabytes(int64_t Bytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", double(Bytes) / 1e6);
    return text;
}

} // namespace

fs::path ResolvedTempWave(const std::string& Stored) {
    if (Stored.empty())
        return platform::privateTempDir() / DefaultWaveName;
    return platform::translateStoredPath(Stored);
}

fs::path ResolvedCardFolder(const std::string& Stored) {
    return platform::translateStoredPath(Stored);
}

// Only a final ".wav" in any case is recognised: "show.WAV" gives "show.wav", "show.mp3" gives
// "show.mp3.wav", and an empty name stays empty.
std::string WithLowerCaseWavExtension(const std::string& Name) {
    if (Name.empty())
        return Name;
    const fs::path path(Name);
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    if (extension == ".wav")
        return Name.substr(0, Name.size() - 4) + ".wav";
    return Name + ".wav";
}

// Any mode other than 1 gives ".qno": card "/media/card", wave "/tmp/show.wav" and mode 1 give
// "/media/card/show.klx".
fs::path CueFileName(const fs::path& Card, const fs::path& Wave, int32_t SignalMode) {
    return Card / (Wave.stem().string() + (SignalMode == 1 ? ".klx" : ".qno"));
}

// Worked example for 60000 ms: mp3 = 60000 * 16000 / 1000 = 960000; FramesPerHour is 137813, so
// frames = 2296 + 1 = 2297; index = 38 + 4 * 46 = 222; total 960000 + 222 + 1048576 = 2008798
// bytes. A negative length counts as 0.
int64_t CardBytesNeeded(int64_t ShowMs) {
    const int64_t ms = std::max<int64_t>(ShowMs, 0);
    const int64_t mp3 = ms * (HighestMp3BitsPerSecond / 8) / 1000;
    const int64_t frames = ms * FramesPerHour / 3600000 + 1;
    const int64_t index = MfiHeaderBytes + 4 * ((frames + 49) / 50);
    return mp3 + index + CueFileAllowance;
}

std::vector<fs::path> SuggestedCardFolders() {
    std::vector<fs::path> folders;
    // Removable volumes are kept once each, in the order the mount points come.
    for (const fs::path& mount : platform::mountPoints())
        if (platform::volumeKind(mount) == platform::VolumeKind::Removable &&
            std::find(folders.begin(), folders.end(), mount) == folders.end())
            folders.push_back(mount);
    return folders;
}

void RemoveLeftoverExportFiles(const std::string& TempWavName) {
    try {
        // Every part file in the private folder may be removed; beside the wave only part files of
        // waves, since that folder can be shared.
        platform::RemoveLeftoverPartFiles(platform::privateTempDir(),
                                          [](std::string_view) { return true; });
        platform::RemoveLeftoverPartFiles(ResolvedTempWave(TempWavName).parent_path(), isWave);
    } catch (const std::exception&) {
        // No private folder: nothing of ours can be in it.
    }
}

TTOLPModel::TTOLPModel(TTOLPView& View, TTOLPHost& Host, TShowRender& Render)
    : m_view(View), m_host(Host), m_render(Render) {
    const show::TSettings& s = show::Settings;
    m_fields.TempWavFile = ResolvedTempWave(s.TempWavName).string();
    m_fields.SonpressFileName = platform::translateStoredPath(s.SonpressFileName).string();
    m_fields.CardFolder = ResolvedCardFolder(s.MP3OutPath).string();
    // Any stored mode other than 1 becomes 0, so the field holds only the two values the radio
    // group offers.
    m_fields.SignalMode = ExportSignalMode == 1 ? 1 : 0;
}

TTOLPModel::~TTOLPModel() {
    // The dialog is going: nothing may reach it any more.
    m_alive.reset();
    // TellView is false: the view is being destroyed and must not be asked to stop its timer.
    abandon(false);
}

// Static and rebuilt from the language texts on each call; the two signal-mode captions are fixed
// strings.
TTOLPCaptions TTOLPModel::Captions() {
    TTOLPCaptions c;
    c.Window = show::LLStr(422);
    c.WaveLabel = show::LLStr(419);
    c.ToolLabel = show::LLStr(420);
    c.CardLabel = show::LLStr(421);
    c.Start = show::LLStr(17);
    c.Cancel = show::LLStr(19);
    c.Close = show::LLStr(319);
    c.SaveFilter = show::LLStr(83);
    c.SaveTitle = show::LLStr(89);
    c.OpenTitle = show::LLStr(420);
    c.SignalModes[0] = "QNO";
    c.SignalModes[1] = "Gildane";
    return c;
}

void TTOLPModel::StoreFields() {
    show::TSettings& s = show::Settings;
    const std::string wave = WithLowerCaseWavExtension(m_fields.TempWavFile);
    // The default place stays the default, wherever this user's folder is.
    s.TempWavName = wave == ResolvedTempWave({}).string() ? std::string() : wave;
    // Writing the resolved name back makes the field show the normalised name that Start then
    // uses.
    m_fields.TempWavFile = ResolvedTempWave(s.TempWavName).string();
    s.SonpressFileName = m_fields.SonpressFileName;
    s.MP3OutPath = m_fields.CardFolder;
    ExportSignalMode = m_fields.SignalMode == 1 ? 1 : 0;
    // The user's own values: a project's settings file never gives them
    // back, so they are kept for the next start here.
    try {
        show::WriteSonpressOptionsToRegistry();
    } catch (const std::exception& e) {
        m_view.ShowError(std::string("The export's settings could not be stored: ") + e.what());
    }
}

bool TTOLPModel::Start() {
    if (m_state != State::Idle)
        return false;
    // Stores first, so the checks below and CueFileName see the normalised wave name and the
    // chosen ExportSignalMode.
    StoreFields();
    const fs::path tool(m_fields.SonpressFileName);
    m_wave = fs::path(m_fields.TempWavFile);
    m_card = fs::path(m_fields.CardFolder);
    if (!tool.is_absolute() || !isProgram(tool)) {
        m_view.ShowError("The encoder tool " + quoted(tool) +
                         " is missing or cannot be run; give its full path.");
        return false;
    }
    if (!m_wave.is_absolute()) {
        m_view.ShowError("The temporary wave file " + quoted(m_wave) + " needs a full path.");
        return false;
    }
    // The render takes the wave's place when it is whole: over a wave the
    // show plays it would replace the user's audio by the mix.
    if (const std::string use = m_host.ShowUseOfWave(m_wave); !use.empty()) {
        m_view.ShowError(arranger::PlacedWaveRefusal(m_wave, use, "temporary wave"));
        return false;
    }
    if (m_fields.CardFolder.empty() || !isWritableFolder(m_card)) {
        m_view.ShowError("The card folder " + quoted(m_card) +
                         " does not exist or cannot be written.");
        return false;
    }
    m_cueFile = CueFileName(m_card, m_wave, ExportSignalMode);
    // What the export replaces on the card frees its room again.
    const fs::path mp3 = m_card / (m_wave.stem().string() + ".mp3");
    const fs::path mfi = m_card / (m_wave.stem().string() + ".mfi");
    const int64_t needed = CardBytesNeeded(m_host.ShowLengthMs());
    // When the volume's space cannot be read, the check is skipped rather than refusing the
    // export.
    if (const std::optional<platform::DiskSpace> space = platform::diskSpace(m_card)) {
        // The free bytes are capped at INT64_MAX / 2 so that adding three file sizes cannot
        // overflow.
        const int64_t room = int64_t(std::min<uint64_t>(space->freeBytes, INT64_MAX / 2)) +
                             sizeOrZero(mp3) + sizeOrZero(mfi) + sizeOrZero(m_cueFile);
        if (room < needed) {
            m_view.ShowError("The card " + quoted(m_card) + " has " + megabytes(room) +
                             " free; the show needs about " + megabytes(needed) + ".");
            return false;
        }
    }

    // What an export that was killed left on the card and beside the wave
    // goes before this one makes its own.
    platform::RemoveLeftoverPartFiles(m_card, isCueFile);
    platform::RemoveLeftoverPartFiles(m_wave.parent_path(), isWave);

    // The cue file first, so a card that fails stops the export before the
    // render; beside its name until the tool starts.
    try {
        m_cue.emplace(m_cueFile);
    } catch (const platform::ReplaceError& e) {
        // Nothing has been created yet, so only the message is shown; later failures go through
        // fail to drop the part files.
        m_view.ShowError(std::string(e.what()) + ".");
        return false;
    }
    try {
        m_host.WriteCueFile(m_cue->Part(), ExportSignalMode);
    } catch (const std::exception& e) {
        fail("Cannot write the cue file " + quoted(m_cueFile) + ": " + e.what());
        return false;
    }
    // A host that returns without writing anything would leave an empty cue file; it is refused
    // like a write error.
    if (sizeOrZero(m_cue->Part()) == 0) {
        fail("Cannot write the cue file " + quoted(m_cueFile) + ": nothing was written.");
        return false;
    }

    try {
        m_renderFile.emplace(m_wave);
    } catch (const platform::ReplaceError& e) {
        fail(std::string(e.what()) + ".");
        return false;
    }
    // Disabled before the render starts; fail enables it again on every refusal after this point.
    m_view.EnableStart(false);
    m_state = State::Rendering;
    const std::weak_ptr<int> alive = m_alive;
    try {
        // The callback captures this but runs only while the guard lives, since the render may
        // report after the model is gone.
        m_render.Start(m_renderFile->Part(), show::Settings.clampedCueSignalMode() != 0,
                       [this, alive](TShowRender::Outcome Result, const std::string& Message) {
                           if (!alive.expired())
                               renderDone(Result, Message);
                       });
    } catch (const std::exception& e) {
        fail("The show cannot be rendered: " + std::string(e.what()));
        return false;
    }
    return true;
}

void TTOLPModel::renderDone(TShowRender::Outcome Result, const std::string& Message) {
    // A report after Cancel, a failure or the model's closing finds another state and is ignored.
    if (m_state != State::Rendering)
        return;
    if (Result == TShowRender::Outcome::Cancelled) {
        // Ended by someone else than this dialog: nothing is exported.
        fail("The render of the show was stopped; nothing was put on the card.");
        return;
    }
    if (Result == TShowRender::Outcome::Failed) {
        fail("The show was not rendered completely into " + quoted(m_wave) + ": " + Message);
        return;
    }
    try {
        m_renderFile->Commit();
    } catch (const platform::ReplaceError& e) {
        fail("Cannot put the rendered show in place: " + std::string(e.what()) + ".");
        return;
    }
    // The render file is no longer pending, so abandon in a later failure cannot remove the
    // committed wave.
    m_renderFile.reset();
    m_state = State::Waiting;
    m_view.StartTimer(ToolStartDelayMs);
}

void TTOLPModel::TOLPTimerTimer() {
    // Stopped first so a second tick cannot start the tool twice; the state check below covers a
    // tick after Cancel.
    m_view.StopTimer();
    if (m_state != State::Waiting)
        return;
    const fs::path tool(m_fields.SonpressFileName);
    const platform::DetachedStart started =
        platform::startDetachedProgram({tool.string(), m_wave.string(), m_card.string(), "X"});
    if (started.Error != 0) {
        fail("Cannot start " + quoted(tool) + ": " + platform::systemErrorText(started.Error));
        return;
    }
    m_toolId = started.Id;
    // The tool writes the MP3 now; the cue file for it takes its place.
    try {
        // A failed commit is only reported: the tool already runs, so the export is not taken
        // back.
        m_cue->Commit();
    } catch (const platform::ReplaceError& e) {
        m_view.ShowError("The encoder tool runs, but the cue file could not be put in place: " +
                         std::string(e.what()) + ".");
    }
    // finish runs last because closing the dialog frees the model.
    finish();
}

void TTOLPModel::Cancel() {
    if (m_state == State::Closed)
        return;
    abandon();
    finish();
}

void TTOLPModel::Close() {
    if (m_state == State::Closed)
        return;
    // Fields are stored only while editable; once Start has run they were stored already.
    if (m_state == State::Idle)
        StoreFields();
    abandon();
    finish();
}

void TTOLPModel::fail(const std::string& Message) {
    // Called while m_state still holds the old state, so abandon can still cancel the render or
    // stop the timer.
    abandon();
    m_state = State::Idle;
    m_view.ShowError(Message);
    m_view.EnableStart(true);
}

void TTOLPModel::abandon(bool TellView) {
    // The render is ended before its part file is dropped, so it does not write into a file being
    // removed.
    if (m_state == State::Rendering)
        m_render.Cancel();
    if (m_state == State::Waiting && TellView)
        m_view.StopTimer();
    m_renderFile.reset();
    m_cue.reset();
}

void TTOLPModel::finish() {
    m_renderFile.reset();
    m_cue.reset();
    m_state = State::Closed;
    // Must be the last step: the dialog frees the model with it, so no member may be touched
    // afterwards.
    m_view.CloseDialog();
}

} // namespace mainwin
