#pragma once
// The "TOLP/SURN" dialog's rules without a window: a show goes onto a
// CompactFlash card for the two player devices. The card is a folder (a
// mount point). Start checks the tool and the card (an existing, writable
// folder with room for the show), writes the cue file under a temporary
// name on the card, renders the whole show into a new file beside the
// temporary wave and renames it over that wave only when the render is
// complete; 200 ms later the encoder tool starts detached with the argument
// vector [tool, wave, card, "X"], the cue file takes its place and the
// dialog closes. A cancelled or failed export leaves the card as it was (its
// old cue file beside its old MP3) and no temporary file behind; part files
// that a killed export left on the card and beside the wave go at the next
// export's start (and those in the program's folders at the program's).
//
// The main window writes the cue file (TTOLPHost), the whole-show render
// is behind TShowRender, and the dialog shows messages, the Start button
// and its 200 ms timer through TTOLPView. Threads: main thread only.

#include "platform/file_replacement.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mainwin {

/// The cue file's kind: 0 the time-code track file (".qno"), 1 the exchange
/// file (".klx"). Kept for the program's run, never stored. Main thread.
extern uint8_t ExportSignalMode;

/// The whole show rendered offline into a wave file (the mixdowns' render).
class TShowRender {
public:
    enum class Outcome {
        Complete,  ///< the show's end was reached and the file holds all of it
        Failed,    ///< cut short (a full volume, a write or read error)
        Cancelled, ///< ended by Cancel
    };
    /// Called once per render in the main thread; Message says why it failed.
    using Done = std::function<void(Outcome, const std::string& Message)>;

    virtual ~TShowRender() = default;
    /// Starts rendering the whole show into File, which exists and is empty
    /// (created for this render under a unique name; the render may write it
    /// anew under that name), with the cue signal when WithCueSignal. Returns
    /// at once; OnDone reports the end. Raises std::exception when it cannot
    /// start.
    virtual void Start(const std::filesystem::path& File, bool WithCueSignal, Done OnDone) = 0;
    /// Ends a running render; OnDone is not called after this returns.
    virtual void Cancel() = 0;
};

/// What the export needs of the main window.
class TTOLPHost {
public:
    virtual ~TTOLPHost() = default;
    /// Writes the show's cue file as File (which may exist, empty): the
    /// exchange file for SignalMode 1, the time-code track file for 0, as
    /// the menu exports write them. Raises std::exception with the reason.
    virtual void WriteCueFile(const std::filesystem::path& File, int32_t SignalMode) = 0;
    /// The show's length in ms (what the render will hold).
    virtual int64_t ShowLengthMs() const = 0;
    /// How the show places the wave File ("audio lane C (2 samples)");
    /// empty when no sample plays it. The render never goes over such a wave.
    virtual std::string ShowUseOfWave(const std::filesystem::path& File) const = 0;
};

/// What the model shows and asks of its dialog. Texts are UTF-8.
class TTOLPView {
public:
    virtual ~TTOLPView() = default;
    virtual void ShowError(const std::string& Text) = 0;
    virtual void EnableStart(bool Enabled) = 0;
    /// Arms the single-shot timer that calls TTOLPModel::TOLPTimerTimer.
    virtual void StartTimer(int32_t Ms) = 0;
    virtual void StopTimer() = 0;
    /// Closes (and frees) the dialog; the model is freed with it.
    virtual void CloseDialog() = 0;
};

/// The dialog's fields.
struct TTOLPFields {
    std::string TempWavFile;      ///< EditTempWavFile
    std::string SonpressFileName; ///< EditSonpressFileName
    std::string CardFolder;       ///< the card's folder
    int32_t SignalMode = 0;       ///< RGSignalMode: 0 "QNO", 1 "Gildane"
};

/// The captions (language texts).
struct TTOLPCaptions {
    std::string Window, WaveLabel, ToolLabel, CardLabel, Start, Cancel, Close;
    std::string SaveFilter, SaveTitle, OpenTitle;
    std::string SignalModes[2];
};

/// The temporary wave the settings name: an empty name stands for
/// "temp.wav" in the user's private temporary folder; a stored drive letter
/// goes through the drive mapping.
std::filesystem::path ResolvedTempWave(const std::string& Stored);
/// The card folder MP3OutPath names (a stored drive letter, "e:", through
/// the drive mapping).
std::filesystem::path ResolvedCardFolder(const std::string& Stored);
/// The wave's name as stored: a ".wav" extension in any case becomes lower
/// case ("SHOW.WAV" -> "SHOW.wav"), any other gets ".wav" appended, since
/// the tool encodes only names ending in ".wav".
std::string WithLowerCaseWavExtension(const std::string& Name);
/// The cue file on the card: Card / (the wave's base name + ".klx" for
/// mode 1, ".qno" for mode 0).
std::filesystem::path CueFileName(const std::filesystem::path& Card,
                                  const std::filesystem::path& Wave, int32_t SignalMode);
/// Bytes the card needs for a show of ShowMs: its MP3 at the tool's highest
/// bit rate (128 kbit/s), the frame index and room for the cue file.
int64_t CardBytesNeeded(int64_t ShowMs);
/// The mounted volumes the volume layer calls removable: the card folders
/// the "..." button suggests.
std::vector<std::filesystem::path> SuggestedCardFolders();

/// Removes what killed exports left in the program's folders: every part
/// file in the private temporary folder and the part files of waves beside
/// the temporary wave TempWavName names (as stored). For the program's
/// start, when no copy of it holds those folders.
void RemoveLeftoverExportFiles(const std::string& TempWavName);

class TTOLPModel {
public:
    enum class State {
        Idle,      ///< the fields can be edited; Start is enabled
        Rendering, ///< the render runs
        Waiting,   ///< the render is complete; the timer will start the tool
        Closed,    ///< the tool started, or Cancel or Close: nothing more happens
    };

    /// The fields come from the settings and ExportSignalMode (FormCreate).
    TTOLPModel(TTOLPView& View, TTOLPHost& Host, TShowRender& Render);
    /// Ends a running render and removes what it left (the dialog went away).
    ~TTOLPModel();
    TTOLPModel(const TTOLPModel&) = delete;
    TTOLPModel& operator=(const TTOLPModel&) = delete;

    static TTOLPCaptions Captions();

    TTOLPFields& Fields() { return m_fields; }
    State GetState() const { return m_state; }
    /// The process id of the started tool (0 before), for callers that wait.
    int64_t ToolId() const { return m_toolId; }

    /// The fields into TempWavName, SonpressFileName, MP3OutPath (also
    /// into the registry: they are the user's) and ExportSignalMode.
    void StoreFields();
    /// BtnStartClick: the checks, the cue file, then the render. False when
    /// refused (its message shown, Start still enabled).
    bool Start();
    /// The 200 ms timer after a complete render: starts the tool, puts the
    /// cue file in place and closes the dialog; a failed start is reported
    /// and Start enabled again.
    void TOLPTimerTimer();
    /// BtnCancelClick: ends the render, leaves the card alone, closes.
    void Cancel();
    /// BtnCloseClick and every other way of closing: the fields are stored,
    /// a running export ends as with Cancel.
    void Close();

private:
    void renderDone(TShowRender::Outcome Result, const std::string& Message);
    /// Back to Idle after a failure: message, temporary files gone, Start enabled.
    void fail(const std::string& Message);
    /// Ends the render (if any) and removes the temporary files; TellView
    /// stops the dialog's timer too.
    void abandon(bool TellView = true);
    void finish();

    TTOLPView& m_view;
    TTOLPHost& m_host;
    TShowRender& m_render;
    TTOLPFields m_fields;
    State m_state = State::Idle;
    std::filesystem::path m_wave;       ///< TempWavName as a path
    std::filesystem::path m_card;       ///< the card folder
    std::filesystem::path m_cueFile;    ///< where the cue file goes
    /// The cue file beside its name until the tool starts, and the render
    /// beside the temporary wave until it is complete.
    std::optional<platform::TFileReplacement> m_cue, m_renderFile;
    int64_t m_toolId = 0;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0); ///< guards the render's callback
};

} // namespace mainwin
