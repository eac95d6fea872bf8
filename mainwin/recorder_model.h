#pragma once
// The recorder window's rules without a window: its chain (wave input ->
// connector with two meters -> ring buffer in write mode -> wave file), the
// target file, the recording switch by hand and by level, the buttons, the
// level, time, free-space and lost-audio texts, the rate rule and the
// values remembered between openings. The window (mainwin/ui/
// recorder_form.h) forwards clicks, the slider and its 200 ms tick and
// paints what the model holds; questions and warnings go through
// TRecorderDialogs.
//
// Lost audio is counted while recording: buffers the queue drops because
// the file cannot keep up, and overruns of the input device. The window
// shows the time lost, and the user is told when the recording stops, so a
// file with gaps never passes for whole. A failed write or a volume running
// short ends the recording visibly, as does an input that stops by itself.
//
// Threads: main thread, except the input's buffer handling (the automatic
// start), which reads the box, the threshold and the connector's peaks and
// sets the switch and AutoTriggered; the meters' next refresh in the main
// thread (or the 200 ms tick) brings the buttons up to date.

#include "mainwin/recorder_chain.h"
#include "mainwin/recorder_dialogs.h"
#include "mainwin/recorder_switch.h"

#include "engine/mm_connector.h"
#include "engine/mm_wave_in.h"

#include "platform/file_replacement.h"
#include "platform/main_thread.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace mainwin {

/// What the recorder keeps while the program runs (never stored): the
/// slider's position and the automatic start box at the last close.
struct TRecorderMemory {
    int32_t RecTriggerLevel = 0; ///< 0 at start; the slider holds it to -24
    bool RecAutoStart = false;
};
/// The program's one set. Main thread.
TRecorderMemory& RecorderMemory();

/// Which controls are usable, and how the two that show state look.
struct TRecorderButtons {
    bool Start = false;
    bool StartDown = false; ///< BtnStart shown pressed
    bool Stop = false;
    bool Exit = true;
    bool File = true;
    bool Insert = false;
    bool Rec = false;        ///< the red "Rec" light
    bool SampleRate = false; ///< the rate group
    bool operator==(const TRecorderButtons&) const = default;
};

/// What the buttons depend on.
struct TRecorderState {
    bool InputRunning = false; ///< the input started for the current file
    bool Recording = false;    ///< the recording switch
    bool Ended = false;        ///< the recording ended by itself
    bool Rate48Offered = false;
    int64_t DataSizeMs = 0;      ///< what the file holds
    bool FileHoldsAudio = false; ///< any byte of it
};
/// The buttons for a state.
TRecorderButtons RecorderButtons(const TRecorderState& State);

/// The window's captions (language texts; empty without the library).
struct TRecorderCaptions {
    std::string Window, AutoStart, SampleRate, Insert, File, Stop, Start, Exit;
    std::string Rate44, Rate48;
};

class TRecorderModel {
public:
    static constexpr int32_t SliderMin = -90; ///< dB
    static constexpr int32_t SliderMax = -24;
    static constexpr int32_t TimerIntervalMs = 200;
    static constexpr int32_t InputBufferSize = 8192;
    static constexpr int32_t InputBuffers = 50;
    static constexpr int32_t QueueEntries = 50;
    /// The warning for an input that does not start, as the system words it.
    static constexpr const char* NoDataText = "Die Soundkarte sendet keine Daten !";
    /// Why a recording ended by itself.
    static constexpr const char* FileEndedText =
        "The recording has ended: the file could not be written. It keeps what was recorded until then.";
    static constexpr const char* InputStoppedText = "The sound card stopped sending data: the recording has ended.";

    /// The window's creation: 44.1 kHz, input not running, the slider and
    /// the box from Memory, the input on the setting DeviceIDRec, the rate
    /// group offered when that device records 16-bit stereo at 48 kHz, the
    /// tick on.
    explicit TRecorderModel(TRecorderDialogs& Dialogs, TRecorderMemory& Memory = RecorderMemory());
    /// Closes as FormClose does when the window has not.
    ~TRecorderModel();
    TRecorderModel(const TRecorderModel&) = delete;
    TRecorderModel& operator=(const TRecorderModel&) = delete;

    /// After every change of what the window shows.
    std::function<void()> OnChanged;
    /// BtnExit or BtnInsert: the window closes (and then calls FormClose).
    std::function<void()> OnCloseRequest;
    /// How the show places a wave: the question before BtnFile's file
    /// replaces one names it (set by whoever opens the recorder).
    TShowUseOfWave ShowUseOfWave;
    /// A take has taken (or grown in) the place of the named file: what
    /// plays that wave reads it anew (set by whoever opens the recorder).
    std::function<void(const std::string& FileName)> OnFileReplaced;
    /// Tests: runs in the input's thread for every buffer, before the
    /// automatic start looks at it. Set only while the input is closed.
    std::function<void()> OnInputBuffer;

    static TRecorderCaptions Captions();
    /// The threshold for a slider position in dB: Round(32767 x 10^(dB/20)).
    static int32_t ThresholdOf(int32_t Position);
    /// "- 72 dB" for -72.
    static std::string LevelText(int32_t Position);
    /// " 1:05" for 65000 ms.
    static std::string TimeText(int64_t Ms);
    /// "/media/card  1234 MB".
    static std::string FreeText(const std::filesystem::path& MountPoint, uint64_t FreeBytes);
    /// "Lost: 93 ms, 2 overruns"; empty when nothing was lost.
    static std::string LostText(int64_t LostMs, int64_t Overruns);

    engine::TMMWaveIn& RecWaveIn() { return m_waveIn; }
    engine::TMMConnector& MMConnector() { return m_connector; }
    TRecordQueue& WavRingBuffer() { return m_queue; }
    TRecordWaveFile& RecWaveFile() { return m_file; }
    const TRecordSwitch& Switch() const { return m_switch; }

    /// Makes FileName the target and starts the input; a failure shows the
    /// warning and leaves the input stopped. The take is written beside
    /// the file and takes its place at the first Stop that leaves audio in
    /// it (or when the recording ends by itself); until then a file of that
    /// name stays as it was, and one that had no take stays so.
    void SetTargetFile(const std::string& FileName);
    /// Brings the buttons up to date.
    void UpdateButtons();
    const TRecorderButtons& Buttons() const { return m_buttons; }

    void AutoSliderChange(int32_t Position);
    int32_t SliderPosition() const { return m_position; }
    const std::string& LblLevel() const { return m_lblLevel; }
    int32_t RecordThreshold() const { return m_threshold.load(); }

    bool AutoStartChecked() const { return m_autoStart.load(); }
    /// The box was clicked to Checked: the automatic start is armed again.
    void CBAutoStartClick(bool Checked);

    int32_t RecordRate() const { return m_recordRate; }
    /// 0 for 44.1 kHz, 1 for 48 kHz.
    int32_t RateItem() const { return m_recordRate == 48000 ? 1 : 0; }
    /// The input device records 16-bit stereo at 48 kHz.
    bool Rate48Offered() const { return m_rate48; }
    /// Another rate starts over on the same file; only while the group is
    /// usable (the file holds no audio).
    void SampleRateGroupClick(int32_t Item);

    void BtnStartClick();
    void BtnStopClick();
    void BtnFileClick();
    /// BtnExit (Insert false) and BtnInsert: the input closes (the file is
    /// finished), the window is asked to close; for BtnInsert the file is
    /// then to go to the arranger (InsertFileName).
    void BtnExitClick(bool Insert);
    /// The file BtnInsert chose for the arranger.
    const std::optional<std::string>& InsertFileName() const { return m_insertFile; }

    /// The 200 ms tick.
    void Timer1Timer();
    bool TimerEnabled() const { return m_timerEnabled; }
    /// The window closes: the tick off, the slider and box remembered, the
    /// input closed, a take of less than 1 ms dropped (the file of that
    /// name stays as it was). Runs once.
    void FormClose();

    bool InputRunning() const { return m_inputRunning; }
    bool Recording() const { return m_switch.On(); }
    bool AutoTriggered() const { return m_autoTriggered.load(); }
    /// The recording ended by itself (write failure, full volume, input
    /// stopped): the file takes nothing more.
    bool Ended() const { return m_ended; }
    const std::string& FileName() const { return m_fileName; }
    /// The recorded length in ms (what the file holds so far).
    int64_t DataSizeMs() const;
    /// Audio lost inside the recording of this file: ms dropped, overruns.
    int64_t LostMs() const;
    int64_t LostOverruns() const { return m_lostOverruns; }

    const std::string& PanelFileName() const { return m_panelFileName; }
    const std::string& PanelTime() const { return m_panelTime; }
    const std::string& PanelFree() const { return m_panelFree; }
    const std::string& PanelLost() const { return m_panelLost; }

private:
    void RecWaveInBufferReady();
    /// Brings the buttons up to date after an automatic start. Main thread.
    void showAutoStart();
    void changed();
    void closeInput();
    bool startInput();
    void countOverruns();
    /// Tells the user what was lost since the last report (nothing when
    /// nothing was). Prefix leads the message.
    void reportLoss(std::string Prefix);
    void recordingEnded(const std::string& Why);
    /// After a stop: the file takes what was queued before it and is made
    /// whole on disk.
    void commitTake();
    /// A take that holds audio takes the target's place (once; later
    /// stops only grow it there) and what plays the target hears of it.
    /// False when it could not (the recording has ended then).
    bool putTakeInPlace();
    /// The text for a recording whose file failed.
    std::string fileEndedText() const;
    bool rateChangeAllowed() const;
    int64_t bytesToMs(int64_t Bytes) const;

    TRecorderDialogs& m_dialogs;
    TRecorderMemory& m_memory;

    TRecordSwitch m_switch;
    TRecordWaveFile m_file{m_switch};
    TRecordQueue m_queue{m_switch};
    engine::TMMConnector m_connector;
    engine::TMMWaveIn m_waveIn;

    // Read by the input's thread.
    std::atomic<bool> m_autoStart{false};
    std::atomic<bool> m_autoTriggered{false};
    std::atomic<int32_t> m_threshold{0};
    std::atomic<bool> m_autoStarted{false}; ///< an automatic start the buttons do not show yet

    int32_t m_position = SliderMax;
    std::string m_lblLevel;
    int32_t m_recordRate = 44100;
    int32_t m_fileRate = 44100; ///< the rate the current file records at
    bool m_rate48 = false;
    bool m_inputRunning = false;
    bool m_ended = false;
    bool m_closingInput = false;
    bool m_timerEnabled = false;
    bool m_formClosed = false;
    uint64_t m_target = 0; ///< counts targets, so a late notice of an old one is dropped
    std::string m_fileName;
    /// The take beside m_fileName until it takes its place.
    std::unique_ptr<platform::TFileReplacement> m_take;
    std::optional<std::string> m_insertFile;
    TRecorderButtons m_buttons;
    std::string m_panelFileName, m_panelTime, m_panelFree, m_panelLost;

    int64_t m_overrunBase = 0;
    int64_t m_lostOverruns = 0;
    int64_t m_reportedLostBytes = 0;
    int64_t m_reportedOverruns = 0;

    platform::MainThreadToken m_token;
};

} // namespace mainwin
