#pragma once
// The CD copy window's rules without a window: the drive list and the
// track list of the disc in the chosen drive, the player buttons and the
// status panels that a 500 ms tick keeps up to date, and the copy of one
// audio track through the chain CD reader -> trigger -> wave file, which
// the progress dialog (TCopyJob) follows. The window (TCDForm) forwards the
// user's actions here and paints what the model holds.
//
// While the model lives it has changed the main window's level displays
// (through TCDCopyHost); Close, or the destructor when Close did not run,
// gives them back and writes the drive settings.
//
// Threads: main thread only; the copy runs in the trigger's thread and
// reports back through the trigger's events in the main thread.

#include "cdcopy/cd_copy_host.h"
#include "cdcopy/mm_cd_reader.h"

#include "engine/mm_trigger.h"
#include "engine/mm_wave_file.h"

#include "platform/file_replacement.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace cdcopy {

class TCopyJob;

/// Which player buttons are enabled.
struct TCDButtons {
    bool Prev = false;
    bool Next = false;
    bool Play = false;
    bool Stop = false;
    bool Eject = true;
    bool operator==(const TCDButtons&) const = default;
};

class TCDCopyModel {
public:
    /// The window's creation: the main window's displays set for the line
    /// input (when there is a sound card), the stored drive settings taken
    /// into the reader, the drive list filled, the stored drive (clamped to
    /// the list) selected and its disc listed. Raises EMMCDDAError when the
    /// access layer cannot be opened.
    explicit TCDCopyModel(TCDCopyHost& Host);
    ~TCDCopyModel();
    TCDCopyModel(const TCDCopyModel&) = delete;
    TCDCopyModel& operator=(const TCDCopyModel&) = delete;

    /// Fired after every change of what the window shows.
    std::function<void()> OnChanged;

    TMMCDReader& Reader() { return *m_reader; }
    engine::TMMTrigger& Trigger() { return m_trigger; }
    engine::TMMWaveFile& WaveFile() { return m_waveFile; }

    const std::vector<std::string>& DriveLines() const { return m_driveLines; }
    /// The drive chosen in the list, -1 for none.
    int32_t DriveIndex() const { return m_driveIndex; }
    /// Chooses a drive: its player device opened, its disc listed (a step
    /// that fails is skipped).
    void DevComboChange(int32_t Index);

    /// Lists the disc's tracks (nothing without a disc); a table of
    /// contents that cannot be read shows language text 314.
    void DisplayTOC();
    const std::vector<std::string>& TrackLines() const { return m_trackLines; }
    /// The line chosen, -1 for none.
    int32_t SelectedTrack() const { return m_selected; }
    void SelectTrack(int32_t Index);
    bool CopyEnabled() const { return m_selected >= 0; }
    /// Whether the line is an audio track (false outside the list).
    bool IsAudioLine(int32_t Index) const;
    /// The disc identifier of the list, -1 without a disc.
    int32_t DiscID() const { return m_discId; }

    const TCDButtons& Buttons() const { return m_buttons; }
    /// The three status panels.
    const std::array<std::string, 3>& Status() const { return m_status; }

    /// Whether the 500 ms tick runs (it pauses while a copy runs).
    bool TimerEnabled() const { return m_timerEnabled; }
    void SetTimerEnabled(bool Value);
    /// The 500 ms tick: buttons by the drive's mode, status panels, and the
    /// list rebuilt when another disc is in the drive.
    void TimerTimer();

    void PlayClick();
    void PrevClick();
    void NextClick();
    void StopClick();
    void EjectClick();

    /// The first step of a copy: true when the chosen line is an audio
    /// track, else language text 317 (318 without a line) is shown.
    bool CopyClick();
    /// The copy of the chosen track into FileName, for the progress dialog.
    std::unique_ptr<TCopyJob> NewCopyJob(const std::string& FileName);

    /// The window closes: the player device closed, the main window's
    /// displays given back, the settings written. Once; later calls do
    /// nothing.
    void Close();

private:
    friend class TCopyJob;

    void changed();
    void TriggerStart();
    void TriggerStop();
    void TriggerError();
    /// Plays the track at Index, or the next audio track from it in the
    /// direction Step; nothing without an audio track.
    void playFrom(int32_t Index, int32_t Step);
    int32_t currentTrackIndex();
    /// Runs an action on the reader; its failure is shown to the user.
    void guarded(const std::function<void()>& Action);

    TCDCopyHost& m_host;
    bool m_hostChanged = false;
    TLevelDisplaySettings m_savedDisplays;

    std::unique_ptr<TMMCDReader> m_reader;
    engine::TMMWaveFile m_waveFile;
    engine::TMMTrigger m_trigger;

    std::vector<std::string> m_driveLines;
    int32_t m_driveIndex = -1;
    std::vector<std::string> m_trackLines;
    int32_t m_selected = -1;
    int32_t m_discId = -1;
    TCDButtons m_buttons;
    std::array<std::string, 3> m_status;
    bool m_timerEnabled = false;
    bool m_closed = false;
    TCopyJob* m_job = nullptr;
};

/// One copy, as the progress dialog runs it: started by the dialog's first
/// tick, followed by a gauge of the sectors read, ended by the trigger's
/// stop. Main thread.
class TCopyJob {
public:
    TCopyJob(TCDCopyModel& Form, const TCDTrack& Track, std::string FileName);
    ~TCopyJob();
    TCopyJob(const TCopyJob&) = delete;
    TCopyJob& operator=(const TCopyJob&) = delete;

    /// Fired when the gauge timer starts or stops and when the job ends.
    std::function<void()> OnChanged;

    const std::string& FileName() const { return m_fileName; }
    /// Starts the copy: the reader's range, the gauge from 0 to the track's
    /// frames, the trigger started on a file beside the target, which takes
    /// the target's place when the whole track is copied (an abort, an
    /// error or a full disk leave a file of that name as it was; an abort
    /// where none was leaves the shorter wave). A start that fails shows
    /// its message and ends the job.
    void StartCopy();
    int32_t GaugeMax() const { return m_gaugeMax; }
    int32_t GaugePosition() const { return m_gaugePosition; }
    /// Whether the gauge's 70 ms tick runs.
    bool GaugeTimerEnabled() const { return m_gaugeTimer; }
    /// The 70 ms tick: the gauge shows the sectors read so far.
    void GaugeTick();
    /// Whether the dialog may close now; while the copy runs it asks the
    /// trigger to stop instead (the job ends at the stop).
    bool CloseQuery();
    bool Started() const { return m_started; }
    /// The copy ended (completed, aborted or failed): the dialog closes.
    bool Finished() const { return m_finished; }
    /// The copy ended with an error; the trigger has shown it.
    bool Failed() const { return m_failed; }

private:
    friend class TCDCopyModel;
    void changed();

    TCDCopyModel& m_form;
    TCDTrack m_track;
    std::string m_fileName;
    int32_t m_gaugeMax = 0;
    int32_t m_gaugePosition = 0;
    bool m_gaugeTimer = false;
    bool m_started = false;
    bool m_finished = false;
    bool m_failed = false;
    bool m_aborted = false;
    std::unique_ptr<platform::TFileReplacement> m_target; ///< the copy beside the file until whole
};

} // namespace cdcopy
