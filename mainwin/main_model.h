#pragma once
// TMainModel: the show program's main window without its window. It keeps
// the program-wide state (the project's name and modified flag, playing,
// rendering, SYNC output, the standing position), owns the controller link
// and the live audio chain (mixer -> ring buffer -> wave output, and the
// offline pump into a wave file), the cue-signal encoder, the controller
// event list while the feed runs, and the four main timers, and it carries
// out what the main window does: the start of the program and its end,
// live playback with the displays and the locator following, SYNC output,
// the controller feed, the automatic save, the play keys, and opening,
// saving and leaving projects with the options applied.
//
// It reaches its window through TMainView, the arranger through
// TMainArranger and the project files through TShowFiles; the displays it
// feeds are the window's level bars and spectrum (models when tests run
// it without a window).
//
// Threads: everything runs on the main thread except the chain's handlers
// that fire in the audio threads (OnBufferFilled: the cue signal; the
// output's OnBufferReady: the heard buffer; the ring buffer's OnEmpty: an
// underrun, posted). Those read only atomics and the encoder and heard
// buffer they own.

#include "arranger/arranger_links.h"
#include "arranger/mixer.h"
#include "control/controller_events.h"
#include "control/cue_signal.h"
#include "control/hardware.h"
#include "engine/mm_hi_timer.h"
#include "engine/mm_ring_buffer.h"
#include "engine/mm_trigger.h"
#include "engine/mm_wave_file.h"
#include "engine/mm_wave_in.h"
#include "engine/mm_wave_out.h"
#include "mainwin/heard_buffer.h"
#include "mainwin/main_arranger.h"
#include "mainwin/main_view.h"
#include "mainwin/mixdown/mixdowns.h"
#include "mainwin/recorder_host.h"
#include "mainwin/show_files.h"

#include "platform/file_stamp.h"
#include "platform/main_thread.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace engine {
class TMMPeakDisplay;
class TMMSpectrumDisplay;
} // namespace engine

namespace mainwin {

/// The application's title (window caption, single-instance guard).
inline constexpr const char* ApplicationTitle = " KALEON  5.23";
/// The name of the single-instance guard.
inline constexpr const char* SingleInstanceName = "SemaphoreName";
inline constexpr const char* HelpFileName = "klx500.hlp";
inline constexpr const char* NoSoundCardText = "Kaleon doesnt run without a soundcard";
/// The registry key of the value LastFile.
inline constexpr const char* EnvironmentKey = "Software\\Velmark\\Kaleon\\5.0\\Environment";
/// The automatic save's file name.
inline constexpr const char* AutoSaveFileName = "autosave.kl5";
/// The wave output's buffers: 200 ms of 16-bit stereo at 44100 Hz.
inline constexpr int32_t OutputBufferSize = 35280;
/// Buffers the wave output queues for SYNC output.
inline constexpr int32_t SyncOutputBuffers = 5;
/// Timer periods (ms).
inline constexpr int32_t DisplayInterval = 50;
inline constexpr int32_t LocatorInterval = 100;
inline constexpr int32_t FeedInterval = 100;
inline constexpr int32_t SlowInterval = 5000;
/// Keys of the play keys.
inline constexpr uint16_t KeySpace = 32;
inline constexpr uint16_t KeyEnter = 13;

/// The name of a cue-signal mode as the status bar shows it.
std::string CueSignalModeName(int32_t Mode);

/// The question before Save replaces a project file that was changed since
/// the show was opened from it or saved into it (Yes replaces it, No saves
/// under another name, Cancel saves nothing).
std::string ChangedProjectFileText(const std::filesystem::path& File);

/// The notice of an opened project whose settings file could not be read
/// (Reason names no file), and the question before a save replaces it (Yes
/// replaces it, No keeps it and saves the show alone, Cancel saves nothing).
std::string UnreadSettingsText(const std::filesystem::path& File, const std::string& Reason);
std::string ReplaceUnreadSettingsText(const std::filesystem::path& File, const std::string& Reason);

/// Why the wave open dialog refuses the file, naming it; empty when it
/// takes it: 16-bit stereo PCM (plain or in an extensible record) of 44100
/// or 48000 Hz, the rates a show plays or converts from, holding at least
/// one sample. Another wave is refused with its format and text 115.
std::string WaveDialogRefusal(const std::filesystem::path& File);

/// The answer to the save question before the project is replaced: the
/// user stays, leaves it saved (or unchanged), or leaves it unsaved (No).
enum class TLeaveAnswer { Stay, Leave, LeaveUnsaved };

class TMainModel : public arranger::TArrangerMainWindow, public TRecorderHost {
public:
    /// The chain as the main window's form declares it; nothing runs yet.
    explicit TMainModel(TMainView& View);
    /// Shutdown, then the controller link goes last.
    ~TMainModel() override;
    /// Stops what runs (FormClose when it has not run), closes the chain
    /// and lets go of the arranger and the project files, so that the
    /// windows over them (and over the controller link) may go before the
    /// rules do. Idempotent.
    void Shutdown();
    TMainModel(const TMainModel&) = delete;
    TMainModel& operator=(const TMainModel&) = delete;

    /// The window's level bars (left, right) and spectrum; any may be null.
    void SetDisplays(engine::TMMPeakDisplay* Level1, engine::TMMPeakDisplay* Level2,
                     engine::TMMSpectrumDisplay* Spectrum);

    // --- Start and end ------------------------------------------------------

    /// The main window's creation, step by step: captions, the sound card
    /// and colour depth checks, the controller link, arranger and thumbnail
    /// cache, the options from the registry (a registry that cannot be read
    /// is reported and the defaults stay), the options applied, the first
    /// project (the first argument that is not "/G" or "-G", made
    /// absolute, else LastFile), the main timers and the cue signal at 0.
    /// False without a sound card: the message was shown, no project was
    /// opened and no timer started; the program ends with status 1.
    bool FormCreate(const std::vector<std::string>& Arguments);
    /// Playback or a render stops first (its stop state reaches the line):
    /// the save question never stands over a running show. Then closing is
    /// allowed when the save question allows it; a cancelled close leaves
    /// the show stopped and the link as it was.
    bool FormCloseQuery();
    /// Stops playback or a render (and waits for the chain to stop), SYNC
    /// output off, the timers off, the controller taken offline (the state
    /// of the stop, then "Q", each whole on the line), the tool windows
    /// closed, LastFile written (the project's name when AutoLoad is on,
    /// else empty).
    void FormClose();
    bool Created() const { return m_created; }
    bool Closed() const { return m_closed; }

    // --- Program-wide state ---------------------------------------------------

    std::filesystem::path ProjectFileName;
    bool ProjectModified = false;
    /// Live playback runs.
    bool Playing() const override { return m_playing; }
    bool SoundCardPresent = false;
    bool TrueColourDisplay = true;
    uint32_t CueHeaderWord = 0;
    std::string HelpFile;

    /// The locator at the last stop: SYNC output encodes the state there.
    int32_t StandPosition() const { return m_standPosition.load(); }
    void SetStandPosition(int32_t Ms) override;
    void SetProjectModified() override { ProjectModified = true; }
    void SetProjectModified(bool Modified) { ProjectModified = Modified; }

    bool SyncMode() const override { return m_syncMode.load(); }
    bool SyncOutput() const override { return m_syncOutput.load(); }
    bool Rendering() const { return m_rendering.load(); }
    bool RenderWithCue() const { return m_renderWithCue.load(); }
    void SetRenderWithCue(bool Value) { m_renderWithCue = Value; }
    bool SectionRender = false;
    bool AviRender = false;
    bool ExportPending = false;
    /// The file the CompactFlash export's render writes.
    std::filesystem::path ExportWaveFile;
    int32_t RenderStop = 0;
    int32_t PlayPosition = 0;
    int32_t ShownComment = -1;

    // --- Components -------------------------------------------------------------

    /// Created by FormCreate.
    control::THardware* Hardware() const { return m_hardware.get(); }
    TMainArranger* Arranger() const { return m_arranger; }
    TShowFiles* Files() const { return m_files; }
    arranger::TMixer WaveMixer;
    engine::TMMRingBuffer MMRingBuffer1;
    engine::TMMWaveOut MMWaveOut1;
    engine::TMMTrigger MMTrigger1;
    engine::TMMWaveFile MergeFile;
    engine::TMMWaveIn MMWaveIn1;
    engine::TMMHiTimer DisplayTimer;
    engine::TMMHiTimer LocatorTimer;
    engine::TMMHiTimer Timer100;
    engine::TMMHiTimer SlowTimer;
    control::TCueSignalEncoder CueSignal;
    /// The date and time the header packets carry (null: the system's).
    void SetLocalClock(const control::TLocalClock* Clock) { m_localClock = Clock; }
    /// The compiled show while the feed runs; null otherwise.
    control::TKlx3List* ControllerEvents() const { return m_controllerEvents.get(); }

    // --- Live playback --------------------------------------------------------

    /// The start button: when playing it only stays down.
    void BtnStartClick() override;
    /// The stop button: stops playback or a render (no further section).
    void BtnStopClick() override;
    /// Plays from the locator (or renders, with Rendering set beforehand).
    void StartPlayback() override;
    /// The next live start ends at Ms at the latest (the marker list plays
    /// a region so); the first stop cue still stops it earlier.
    void SetMixerEndTime(int32_t Ms) override { m_requestedEnd = Ms; }
    /// Stops and unwinds playback or a render. Idempotent.
    void StopPlayback();
    void StartAudioChain();
    void StopAudioChain();
    /// SYNC output on or off: the cue signal of the standing show through
    /// the sound card. Errors go on to the caller (SYNC output is then off).
    void SetSyncOutput(bool On) override;
    void LockControls();
    void UnlockControls();
    /// Live playback ends at the first stop cue after T: the earliest wait
    /// time after T over the 16 cue lists, else MaxArrangerTime.
    int32_t FindAutoStop(int32_t T) const;
    /// Renders Start..End (ms) into FileName through the offline pump; with
    /// WithCue the cue signal of the mode goes in (not mode 3) and the end
    /// beeps. False when a render or playback runs.
    bool MergeToWave(int32_t Start, int32_t End, const std::filesystem::path& FileName, bool WithCue);
    /// The renders: the mixdown menu commands, the AVI export, the
    /// section chain.
    mixdown::TMixdowns& Mixdowns() { return *m_mixdowns; }
    /// After the last file of a section render: the stop's unwind as after
    /// any run, then SYNC output again when the user's SYNC choice is on.
    void EndSectionRender();

    /// The display timer's work: the play position, the OVER lamp, the
    /// lane peaks, the level bars and the spectrum from the heard buffer.
    void UpdateDisplays();
    /// The locator timer's work: the arranger follows the play position.
    void UpdateLocator();
    /// How often each ran (tests wait for the timers' deliveries).
    int64_t DisplayUpdates() const { return m_displayUpdates; }
    int64_t LocatorUpdates() const { return m_locatorUpdates; }

    // --- Controller feed, SYNC switch, timers, keys ----------------------------

    /// Compiles the show and locates it at the locator; in cue-signal mode
    /// 0 with the link online the located state goes out.
    void StartControllerFeed();
    /// Sends what falls due at the play position. In cue-signal mode 0 the
    /// show keeps the time: the feed follows the sound, and nothing the
    /// controller reports moves it. A link that has come online since the
    /// feed last sent its state (the show was started while it went online,
    /// a lost controller was found again) first gets the state of the play
    /// position.
    void FeedController();
    /// After a live run the controllers get the state of the stop (the
    /// locator's); after a render nothing goes on the line.
    void StopControllerFeed(bool AfterLiveRun = true);
    /// Where the show is now (ms): what the sound device has played from
    /// the play start, while it plays.
    int32_t LivePosition();
    /// In cue-signal mode 0 SYNC switches the link: offline when the link
    /// is not (online, asked, looked for), else online.
    void BtnSyncClick();
    void SetSyncMode(bool On);
    void SetControllerOnline(bool On);
    /// The link's step (the answer awaited, silence noticed, a lost
    /// controller looked for), the feed while the show plays, and what the
    /// window shows of both.
    void Timer100Timer();
    void SlowTimerTimer();
    /// Saves a copy as "autosave.kl5" beside the project (in the user data
    /// folder for an unnamed one); the project keeps its name, modified
    /// flag, pictures and slide lists.
    void AutoSave();
    int32_t AutoSaveSeconds = 0;
    /// Space plays or stops (stops a render), Enter sets a marker at the
    /// locator; a handled key becomes 0.
    void HandlePlayKeys(uint16_t& Key) override;

    // --- What the arranger asks -------------------------------------------------

    void ShowTime(int32_t Ms) override;
    /// The comment panel shows the comment of the last marker at or before T.
    void ShowMarkerComment(int32_t T) override;
    /// The start button is enabled (not while rendering).
    bool StartEnabled() const override { return !Rendering(); }
    void BringToFront() override { m_view.BringToFront(); }
    void LocatorMoved() override {}
    void ClearMixerOverload() override { PeakButtonClick(); }
    void SetEditModeButton(bool Down) override { m_view.SetEditModeButton(Down); }
    /// The "OVER" lamp's click: the mixer's overload forgotten, the lamp off.
    void PeakButtonClick();

    /// The wave open dialog, which takes only the waves WaveDialogRefusal
    /// does not refuse:
    /// another is refused with a message and the dialog stays open.
    void OpenWaveDialog(std::function<void(const std::string& File)> Done) override;
    /// Where a converted copy of File goes.
    void SaveWaveDialog(const std::string& File, std::function<void(const std::string& Name)> Done) override;
    bool SaveProjectFile() override { return SaveProject(ProjectFileName); }
    /// SYNC output off while another part uses the sound card, and back on
    /// afterwards when the user's SYNC choice is on.
    void SuspendSyncOutput() override;
    void ResumeSyncOutput() override;

    // --- What the recorder asks -----------------------------------------------

    void SetRecordButtonDown(bool Down) override { m_view.SetRecordDown(Down); }
    /// The recorded file goes to the arranger window, which lets the user
    /// drop it on a lane; without that window it becomes a sample at the
    /// locator on the first audio lane with room there (the user is told
    /// when no lane has room).
    void InsertWaveFile(const std::string& FileName) override;
    std::string ShowUseOfWave(const std::string& FileName) const override;
    void WaveFileReplaced(const std::string& FileName) override;

    // --- Projects ---------------------------------------------------------------

    /// Opens the project (an empty name starts a new one): lanes cleared,
    /// the layout and options from its settings file (or the registry),
    /// the options applied, the file read. A file the reader refuses
    /// leaves a new unnamed project.
    void LoadProject(const std::filesystem::path& Name);
    /// True when the project may be left: unmodified, saved (Yes), or not
    /// saved (No: the pictures written since the last save are deleted,
    /// but not those of slides the saved project holds). Cancel, or a save
    /// that failed, gives false. For leaving at once (close, New).
    bool AskSaveProject();
    /// The save question before a command that asks the user something
    /// more (a file, a dialog) before it replaces the project: No lets
    /// nothing go yet. The command hands the answer to LeaveProject once
    /// the user has chosen what comes next; a cancel on the way leaves the
    /// project open as it was, changed, its pictures with it.
    TLeaveAnswer AskLeaveProject();
    /// The project is replaced now: after No, what was made since the last
    /// save goes (pictures written since deleted, pictures imported over
    /// those of saved slides put back).
    void LeaveProject(TLeaveAnswer Answer);
    /// The save question, then the open dialog Dialog makes (made after the
    /// question: a save on the way may give the project its name); once the
    /// dialog names a file, the project is left for it (LeaveProject).
    /// Nothing when the user stays or cancels the dialog.
    std::optional<std::filesystem::path>
    AskLeaveForFile(const std::function<TFileDialog()>& Dialog);
    /// Saves under Name (asking for one when empty, or when Name is the
    /// damaged file the project was read from); the settings file, the
    /// layout and the window settings beside it; the pictures of the
    /// slides deleted since are deleted. A failed save shows its error and
    /// gives false.
    bool SaveProject(const std::filesystem::path& Name);
    /// Pushes the options into the windows, lanes, chain and controller link.
    void ApplyOptions();
    void LoadWindowSettings(const std::filesystem::path& ProjectName);
    void SaveWindowSettings(const std::filesystem::path& ProjectName);
    /// New project: after the save question, an empty unnamed one.
    void FileNew();
    /// Open: after the save question, the project the open dialog names;
    /// a cancelled dialog leaves the open project as it was.
    void FileOpen();
    /// Save under the project's name (asking for one when it has none).
    void FileSave() { SaveProject(ProjectFileName); }
    /// Save as: the save dialog's name becomes the project's.
    void FileSaveAs();

private:
    void setUpChain();
    void onOutputStart();
    /// Output: the wave output or the trigger, whichever stopped.
    void onOutputStop(const engine::TObject* Output);
    void onBufferFilled(engine::PWaveHdr Header);
    void onBufferReady(engine::PWaveHdr Header);
    void onRingEmpty();
    void underrun(uint64_t Run);
    void nextSection();
    void unwindPlayback();
    void showError(const std::string& Text);
    /// Writes the project and everything beside it; false (shown) on failure.
    bool writeProject(const std::filesystem::path& Name, bool AutoSave,
                      std::filesystem::path* Written = nullptr);
    void showCaptions();
    /// Notes the state of the project file as the show was read from it or
    /// saved into it (an empty name: no file).
    void stampProjectFile(const std::filesystem::path& Name);
    /// Before a save over Name: Yes when it may be replaced (unchanged
    /// since it was read or saved here, or the user says so), No when the
    /// user would rather save under another name, Cancel to save nothing.
    TAnswer askReplaceChangedFile(const std::filesystem::path& Name);
    /// An opened project: which of its slides had pictures (its settings
    /// file's list), and one message naming the slides whose pictures are
    /// missing or cannot be read.
    void checkSlidePictures(const std::filesystem::path& ProjectName);
    /// One message, Lead first, naming the slides of the store whose
    /// pictures are missing or cannot be read in the picture folders; none
    /// when every picture reads.
    void showPictureFaults(const std::string& Lead);
    /// Before a save writes the settings file SettingsFile: Yes to write
    /// it, No to keep it as it is (the user keeps a file the opening could
    /// not read), Cancel to save nothing.
    TAnswer askReplaceUnreadSettings(const std::filesystem::path& SettingsFile);
    void enableMainTimers(bool On);
    /// Stops playback or a render and waits for the chain's stop. Idempotent.
    void stopForClose();
    /// The window shows the link as it is: the status under SYNC, the SYNC
    /// button (mode 0), the notice.
    void showLink();
    void showFeed(control::TFeedState State);
    void setHiTimers(bool On);
    control::TCueSignalSources cueSources() const;
    /// The located state of Events goes out whole, in place of what waits
    /// on the line; the feed notes the link's online count it went to.
    void sendWholeState(control::TKlx3List& Events);
    /// The show's time (ms) after Played ms from the play start.
    int32_t positionFromStart(int64_t Played) const;

    TMainView& m_view;
    TShowFiles* m_files = nullptr;
    TMainArranger* m_arranger = nullptr;
    std::unique_ptr<control::THardware> m_hardware;
    std::unique_ptr<control::TKlx3List> m_controllerEvents;
    const control::TLocalClock* m_localClock = nullptr;

    engine::TMMPeakDisplay* m_level1 = nullptr;
    engine::TMMPeakDisplay* m_level2 = nullptr;
    engine::TMMSpectrumDisplay* m_spectrum = nullptr;

    bool m_created = false;
    bool m_closed = false;
    bool m_loading = false;
    /// The project file the show was read from when it was damaged: saves
    /// ask for a name until the project is saved somewhere.
    std::filesystem::path m_damagedFile;
    /// The project file as the show was last read from it or saved into it:
    /// a save asks before it replaces a file someone changed since.
    std::filesystem::path m_stampedFile;
    platform::TFileStamp m_stamp;
    /// The project's settings file when opening could not read it (its
    /// options came from the registry), and why: a save asks before it
    /// puts the options in force in its place; kept after No.
    std::filesystem::path m_unreadSettings;
    std::string m_unreadReason;
    bool m_keepUnreadSettings = false;
    bool m_playing = false;
    /// The end the marker list asked for the next live start.
    std::optional<int32_t> m_requestedEnd;
    bool m_autoSaving = false;
    /// The SYNC button shows the controller link switched on (mode 0).
    bool m_linkShownOnline = false;
    /// What the status under SYNC shows; nothing before it was first shown.
    std::optional<TLinkStatus> m_linkStatusShown;
    control::TFeedState m_feedShown = control::TFeedState::Idle;
    std::string m_noticeShown;
    /// The close's stop sent the state of the stop already.
    bool m_stoppedForClose = false;
    /// The link's online count when the feed last sent its whole state;
    /// none while it has sent none.
    std::optional<uint32_t> m_feedOnlineCount;
    /// A run (playback or render) began and is not unwound yet.
    bool m_runActive = false;
    std::atomic<bool> m_syncMode{false};
    std::atomic<bool> m_syncOutput{false};
    std::atomic<bool> m_rendering{false};
    std::atomic<bool> m_renderWithCue{false};
    std::atomic<int32_t> m_standPosition{0};
    // What the audio threads read of the options, copied at each start.
    std::atomic<bool> m_tcBit16{false};
    std::atomic<int32_t> m_cueMode{0};

    // The heard buffer for the displays.
    THeardBuffer m_heard;
    std::atomic<bool> m_firstHeardPending{false};
    std::atomic<bool> m_levelPending{false};
    std::atomic<bool> m_spectrumPending{false};
    std::atomic<bool> m_levelVisible{true};
    std::atomic<bool> m_spectrumVisible{true};

    // Underruns: one report per live run.
    uint64_t m_liveRun = 0;
    std::atomic<uint64_t> m_runTag{0};
    std::atomic<bool> m_emptyPosted{false};

    int64_t m_displayUpdates = 0;
    int64_t m_locatorUpdates = 0;

    /// The wave folders the project reader was last given.
    std::string m_appliedWavPath;
    std::string m_appliedAltWavPath;
    bool m_wavePathsApplied = false;
    /// The picture folders applied last.
    std::string m_appliedPicPath;
    std::string m_appliedAltPicPath;
    bool m_picPathsApplied = false;
    /// The slides the project held when it was last read or saved.
    std::set<uint32_t> m_savedSlideIDs;

    platform::MainThreadToken m_token;

    // The renders, over the chain above (they go before it).
    std::unique_ptr<mixdown::TMixdownHost> m_mixdownHost;
    std::unique_ptr<mixdown::TMixdowns> m_mixdowns;
};

} // namespace mainwin
