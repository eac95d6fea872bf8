/*
 * Keeps the CD copy window's state and rules apart from any window. The constructor points the
 * host's level displays at the line input, creates the reader, chains reader, trigger and wave
 * file, loads the stored settings and selects a drive. A 500 ms tick (TimerTimer) reads the
 * reader's mode, media, position and track to set the buttons and status panels, and lists the
 * tracks again when the disc identifier changes. A copy runs as a TCopyJob registered in m_job:
 * StartCopy starts the trigger, whose events come back through TriggerStart, TriggerError and
 * TriggerStop, and TriggerStop finishes the target file and ends the job.
 */
#include "cdcopy/cd_copy_model.h"

#include "cdcopy/cd_copy_settings.h"
#include "cdcopy/cd_copy_texts.h"
#include "cdcopy/cd_drive_nodes.h"

#include "show/language_texts.h"

#include "platform/main_thread.h"
#include "platform/user_message.h"

#include <algorithm>
#include <cstdio>

namespace cdcopy {

namespace {

// Language texts of the window.
constexpr int32_t TextTrack = 310;
constexpr int32_t TextTocUnreadable = 314;
constexpr int32_t TextDiscReady = 315;
constexpr int32_t TextNoDisc = 316;
constexpr int32_t TextOnlyAudio = 317;
constexpr int32_t TextChooseTrack = 318;
constexpr int32_t TextPosition = 320;

// The reader as the window places it.
constexpr int32_t kBlockCount = 26;
constexpr int32_t kBufferSize = 35280;

// What the main window's displays show while the window is open.
constexpr TLevelDisplaySettings kLineInDisplays{199, 8, 199, 8, 9, 40};

// The reader's modes (TMMCDReader::GetMode).
constexpr int32_t kModeStopped = 1;
constexpr int32_t kModePlaying = 2;
constexpr int32_t kModeOpen = 5;

} // namespace

TCDCopyModel::TCDCopyModel(TCDCopyHost& Host) : m_host(Host) {
    assertMainThread();
    // Without a sound card the host is left alone, and m_hostChanged stays false so Close restores
    // nothing.
    if (m_host.SoundCardPresent()) {
        m_host.RenewWaveInputDevice();
        m_savedDisplays = m_host.LevelDisplays();
        m_host.SetLevelDisplays(kLineInDisplays);
        m_hostChanged = true;
    }
    try {
        // If this throws, the destructor never runs for the half-built object, so Close restores
        // the host's displays here; it returns before the settings because m_reader is still
        // empty.
        m_reader = std::make_unique<TMMCDReader>();
    } catch (...) {
        Close();
        throw;
    }
    m_reader->SetBlockCount(kBlockCount);
    m_reader->SetCopyMode(cmBurst);
    m_waveFile.Wave()->SetFileMustExist(false);
    m_trigger.SetInput(m_reader.get());
    m_trigger.SetOutput(&m_waveFile);
    m_trigger.SetBufferSize(kBufferSize);
    // The trigger reports back through these; the destructor clears them before closing the
    // trigger.
    m_trigger.OnStart = [this](engine::TObject*) { TriggerStart(); };
    m_trigger.OnStop = [this](engine::TObject*) { TriggerStop(); };
    m_trigger.OnError = [this](engine::TObject*) { TriggerError(); };

    // The defaults are the reader's own state, so a value missing from the store leaves the reader
    // as it was just set up.
    TCDCopySettings defaults;
    defaults.DeviceID = m_reader->DeviceID();
    defaults.BlockCount = kBlockCount;
    defaults.CopyMode = cmBurst;
    for (const TMMCDDevice& d : m_reader->Devices())
        defaults.DeviceTypes.push_back(d.Type);
    const TCDCopySettings stored = ReadCDCopySettings(defaults);
    m_reader->SetBlockCount(stored.BlockCount);
    m_reader->SetCopyMode(CDCopyModeFromOrdinal(stored.CopyMode, cmBurst));
    for (std::size_t i = 0; i < m_reader->Devices().size(); ++i) {
        // stored.DeviceTypes has one entry per device, because ReadCDCopySettings reads exactly
        // one per entry of defaults.DeviceTypes.
        m_reader->SetListedDeviceType(static_cast<int32_t>(i), CDDeviceTypeFromOrdinal(stored.DeviceTypes[i]));
        const TMMCDDevice& d = m_reader->Devices()[i];
        // A disc image that could not be read says why beside its drive;
        // the status only knows "No disc".
        m_driveLines.push_back(CDDriveLine(d.Letter, d.Name, CDDriveNodes().emptyReason(d.Letter)));
    }
    // A stored drive past the list means the last drive; with no drive at
    // all nothing is chosen, and the stored choice stays for later.
    if (!m_driveLines.empty()) {
        // With three drives, a stored -1 selects drive 0 and a stored 7 selects drive 2.
        const int32_t index = std::clamp(stored.DeviceID, 0, static_cast<int32_t>(m_driveLines.size()) - 1);
        DevComboChange(index);
    } else {
        m_status[0] = show::LLStr(TextNoDisc);
    }
    // The tick is enabled only after the drive and its disc are set up.
    m_timerEnabled = true;
}

TCDCopyModel::~TCDCopyModel() {
    // An open progress dialog sees the job as finished and can close.
    if (m_job)
        m_job->m_finished = true;
    // Cleared first, so closing the trigger cannot call back into a model that is being destroyed.
    m_trigger.OnStart = nullptr;
    m_trigger.OnStop = nullptr;
    m_trigger.OnError = nullptr;
    try {
        m_trigger.CloseDevice();
    } catch (...) {
        // The destructor has nobody to tell.
    }
    // Does nothing when the window already called Close.
    Close();
    m_trigger.SetInput(nullptr);
    m_trigger.SetOutput(nullptr);
}

void TCDCopyModel::changed() {
    if (OnChanged)
        OnChanged();
}

// Only std::exception is caught and shown; any other exception passes on to the caller.
void TCDCopyModel::guarded(const std::function<void()>& Action) {
    try {
        Action();
    } catch (const std::exception& e) {
        platform::showUserMessage(e.what());
    }
}

void TCDCopyModel::DevComboChange(int32_t Index) {
    // An index outside the drive list is ignored, and the current drive stays open.
    if (Index < 0 || Index >= static_cast<int32_t>(m_driveLines.size()))
        return;
    try {
        // A failure to close is ignored so that the new device can still be opened.
        m_reader->CloseMCI();
    } catch (const EMMCDDAError&) {
    }
    try {
        m_reader->SetDeviceID(Index);
        m_reader->OpenMCI();
    } catch (const EMMCDDAError&) {
    }
    // Taken from the reader rather than from Index, so a failed SetDeviceID leaves the index on
    // the device the reader really holds.
    m_driveIndex = m_reader->DeviceID();
    DisplayTOC();
}

void TCDCopyModel::DisplayTOC() {
    // The old list and selection go before any read, so a failed read leaves an empty list with no
    // selection.
    m_trackLines.clear();
    m_selected = -1;
    m_discId = -1;
    if (m_reader->DeviceID() >= 0 && m_reader->MediaPresent()) {
        if (!m_reader->ReadTOC()) {
            // The window is repainted with the empty list before the message is shown; m_discId
            // stays -1.
            changed();
            platform::showUserMessage(show::LLStr(TextTocUnreadable));
            return;
        }
        m_discId = m_reader->GetDiscID();
        const TCDTOC& toc = m_reader->Tracks();
        for (int32_t i = 0; i < toc.Count; ++i)
            m_trackLines.push_back(CDTrackLine(toc.Tracks[static_cast<std::size_t>(i)]));
        if (!m_trackLines.empty())
            m_selected = 0;
    }
    changed();
}

void TCDCopyModel::SelectTrack(int32_t Index) {
    // An out-of-range index selects nothing; with three lines, 5 gives -1.
    m_selected = Index >= 0 && Index < static_cast<int32_t>(m_trackLines.size()) ? Index : -1;
    changed();
}

bool TCDCopyModel::IsAudioLine(int32_t Index) const {
    const TCDTOC& toc = m_reader->Tracks();
    // Both the reader's contents and the listed lines bound the index, because the tick can clear
    // the lines while the reader keeps its last contents.
    return Index >= 0 && Index < toc.Count && Index < static_cast<int32_t>(m_trackLines.size()) &&
           toc.Tracks[static_cast<std::size_t>(Index)].Audio;
}

void TCDCopyModel::SetTimerEnabled(bool Value) {
    m_timerEnabled = Value;
    changed();
}

void TCDCopyModel::TimerTimer() {
    // Without an open device the buttons and panels keep what they last showed.
    if (m_reader->DeviceID() < 0)
        return;
    switch (m_reader->GetMode()) {
    case kModeStopped:
        // Stopped: everything but Stop. Playing: only Stop. Mode 0 turns off all but Stop and
        // leaves Stop as it was. Any other mode only turns Eject on.
        m_buttons = {true, true, true, false, true};
        break;
    case kModePlaying:
        m_buttons = {false, false, false, true, false};
        break;
    case 0:
        m_buttons.Prev = m_buttons.Next = m_buttons.Play = m_buttons.Eject = false;
        break;
    default:
        m_buttons.Eject = true;
        break;
    }
    if (!m_reader->MediaPresent()) {
        m_status[0] = show::LLStr(TextNoDisc);
        // The list is cleared only on the first tick after a listed disc is gone.
        if (m_discId != -1) {
            m_trackLines.clear();
            m_selected = -1;
            m_discId = -1;
        }
        m_status[1].clear();
        m_status[2].clear();
    } else {
        m_status[0] = show::LLStr(TextDiscReady);
        // Another disc (or the first one) is in the drive.
        if (m_reader->ReadTOC() && m_reader->GetDiscID() != m_discId)
            DisplayTOC();
        m_status[1] = show::LLStr(TextPosition) + ": " + CDTimeText(m_reader->GetPosition(), false);
        char number[16];
        // "%.2d" pads to at least two digits, so track 3 shows as "03".
        std::snprintf(number, sizeof number, "%.2d", m_reader->GetCurrentTrack());
        m_status[2] = show::LLStr(TextTrack) + ": " + number;
    }
    changed();
}

int32_t TCDCopyModel::currentTrackIndex() {
    const int32_t number = m_reader->GetCurrentTrack();
    const TCDTOC& toc = m_reader->Tracks();
    for (int32_t i = 0; i < toc.Count; ++i)
        if (toc.Tracks[static_cast<std::size_t>(i)].Number == number)
            return i;
    // A current track that is not in the contents counts as the first line.
    return 0;
}

void TCDCopyModel::playFrom(int32_t Index, int32_t Step) {
    const TCDTOC& toc = m_reader->Tracks();
    for (int32_t tried = 0; tried < toc.Count; ++tried) {
        // The double modulo keeps a negative index in range: with Count 5 and Index -1, (-1 % 5 +
        // 5) % 5 is 4, the last track. Each track is tried at most once, walking in the direction
        // of Step.
        const int32_t i = ((Index + tried * Step) % toc.Count + toc.Count) % toc.Count;
        const TCDTrack& t = toc.Tracks[static_cast<std::size_t>(i)];
        if (t.Audio) {
            guarded([&] { m_reader->Play(t.Start, t.Length); });
            return;
        }
    }
}

void TCDCopyModel::PlayClick() {
    if (m_selected < 0) {
        platform::showUserMessage(show::LLStr(TextChooseTrack));
        return;
    }
    // A line that is not an audio track is ignored here without a message, unlike in CopyClick.
    if (!IsAudioLine(m_selected))
        return;
    const TCDTrack& t = m_reader->Tracks().Tracks[static_cast<std::size_t>(m_selected)];
    guarded([&] { m_reader->Play(t.Start, t.Length); });
}

void TCDCopyModel::PrevClick() {
    // The guard is needed because playFrom takes the index modulo Count. From the first track,
    // Prev wraps to the last audio track.
    if (m_reader->Tracks().Count > 0)
        playFrom(currentTrackIndex() - 1, -1);
}

void TCDCopyModel::NextClick() {
    if (m_reader->Tracks().Count > 0)
        playFrom(currentTrackIndex() + 1, 1);
}

void TCDCopyModel::StopClick() {
    guarded([&] { m_reader->StopPlaying(); });
}

void TCDCopyModel::EjectClick() {
    // The argument is whether the reader reports kModeOpen at the moment of the click.
    guarded([&] { m_reader->LoadEject(m_reader->GetMode() == kModeOpen); });
}

bool TCDCopyModel::CopyClick() {
    if (m_selected < 0) {
        platform::showUserMessage(show::LLStr(TextChooseTrack));
        return false;
    }
    if (!IsAudioLine(m_selected)) {
        platform::showUserMessage(show::LLStr(TextOnlyAudio));
        return false;
    }
    return true;
}

std::unique_ptr<TCopyJob> TCDCopyModel::NewCopyJob(const std::string& FileName) {
    // Returns nullptr while another job is registered; the TCopyJob constructor sets m_job to the
    // new job.
    if (!IsAudioLine(m_selected) || m_job)
        return nullptr;
    return std::make_unique<TCopyJob>(*this, m_reader->Tracks().Tracks[static_cast<std::size_t>(m_selected)],
                                      FileName);
}

void TCDCopyModel::TriggerStart() {
    if (!m_job)
        return;
    // The gauge starts to tick only when the trigger has actually started.
    m_job->m_gaugeTimer = true;
    m_job->changed();
}

void TCDCopyModel::TriggerError() {
    // Only marks the job; TriggerStop, which follows, does the closing and reporting.
    if (m_job)
        m_job->m_failed = true;
}

void TCDCopyModel::TriggerStop() {
    // The chain closes here, in the main thread: the wave file is finished
    // (also after an abort or an error) before the dialog goes.
    try {
        // The trigger is closed before the write state is checked, so the wave file is complete
        // when WriteFailed is read.
        m_trigger.CloseDevice();
    } catch (const std::exception& e) {
        if (m_job)
            m_job->m_failed = true;
        platform::showUserMessage(e.what());
    }
    if (!m_job)
        return;
    m_job->m_gaugeTimer = false;
    // The write failure is reported only when no earlier error marked the job, so the user sees
    // one message.
    if (m_waveFile.WriteFailed() && !m_job->m_failed) {
        m_job->m_failed = true;
        platform::showUserMessage(platform::WriteFailureText(m_job->m_fileName, m_waveFile.WriteError()) +
                                  ". The track was not copied.");
    }
    // A whole track takes the file's name; an aborted one only where no
    // file of that name is to be kept (it is a shorter valid wave then).
    if (m_job->m_target && !m_job->m_failed && (!m_job->m_aborted || !m_job->m_target->Replaces())) {
        try {
            m_job->m_target->Commit();
        } catch (const platform::ReplaceError& e) {
            m_job->m_failed = true;
            platform::showUserMessage(std::string(e.what()) + ".");
        }
    }
    m_job->m_target.reset();
    // A job that did not fail shows a full gauge, including one that was aborted.
    if (!m_job->m_failed)
        m_job->m_gaugePosition = m_job->m_gaugeMax;
    m_job->m_finished = true;
    m_job->changed();
}

void TCDCopyModel::Close() {
    // A second call, including the destructor's, returns at once.
    if (m_closed)
        return;
    m_closed = true;
    m_timerEnabled = false;
    if (m_hostChanged) {
        m_host.SetLevelDisplays(m_savedDisplays);
        m_hostChanged = false;
    }
    // Without a reader (its construction failed) no settings are written.
    if (!m_reader)
        return;
    try {
        m_reader->CloseMCI();
    } catch (const EMMCDDAError&) {
    }
    TCDCopySettings s;
    s.DeviceID = m_reader->DeviceID();
    s.BlockCount = m_reader->BlockCount();
    s.CopyMode = m_reader->CopyMode();
    for (const TMMCDDevice& d : m_reader->Devices())
        s.DeviceTypes.push_back(d.Type);
    try {
        // Without a drive the stored choice is kept for the drive's return.
        WriteCDCopySettings(s, s.DeviceID >= 0);
    } catch (const std::exception& e) {
        platform::showUserMessage(e.what());
    }
}

// ---------------------------------------------------------------------------

TCopyJob::TCopyJob(TCDCopyModel& Form, const TCDTrack& Track, std::string FileName)
    : m_form(Form), m_track(Track), m_fileName(std::move(FileName)) {
    // Registers itself as the model's job; NewCopyJob refuses a second while this one is
    // registered.
    m_form.m_job = this;
}

TCopyJob::~TCopyJob() {
    // Unregisters only if the model still points to this job.
    if (m_form.m_job == this)
        m_form.m_job = nullptr;
}

void TCopyJob::changed() {
    if (OnChanged)
        OnChanged();
}

void TCopyJob::StartCopy() {
    // A job starts at most once, and never after it ended.
    if (m_started || m_finished)
        return;
    m_started = true;
    try {
        m_form.m_reader->SetRange(m_track.Start, m_track.Length);
        // The gauge counts frames, from 0 to the track's length converted from MSF.
        m_gaugeMax = MSFToFrames(m_track.Length);
        m_gaugePosition = 0;
        // The track goes beside the file; the wave writer makes the part
        // file itself.
        m_target = std::make_unique<platform::TFileReplacement>(m_fileName);
        // The wave writer gets the replacement's part path, not the final file name.
        m_form.m_waveFile.Wave()->SetFileName(m_target->PartForWriter().string());
        m_form.m_trigger.StartDevice();
    } catch (const std::exception& e) {
        // On a failed start, the target is dropped and the trigger stopped and closed with errors
        // ignored. The job is then marked failed and finished so the dialog closes, and the
        // message comes after the repaint.
        m_target.reset();
        try {
            m_form.m_trigger.StopDevice();
            m_form.m_trigger.CloseDevice();
        } catch (...) {
        }
        m_failed = true;
        m_finished = true;
        m_gaugeTimer = false;
        changed();
        platform::showUserMessage(e.what());
        return;
    }
    changed();
}

void TCopyJob::GaugeTick() {
    if (!m_gaugeTimer)
        return;
    const TMMCDReader& r = *m_form.m_reader;
    // The sectors read so far are NextLBA minus FirstLBA, clamped to the gauge; with FirstLBA
    // 1000, NextLBA 1450 and a maximum of 300, the gauge shows 300.
    m_gaugePosition = std::clamp(r.NextLBA() - r.FirstLBA(), 0, m_gaugeMax);
    changed();
}

bool TCopyJob::CloseQuery() {
    engine::TMMTrigger& trigger = m_form.m_trigger;
    // While the copy runs, the dialog stays open and the trigger is asked to stop. The dialog may
    // close once TriggerStop has set m_finished.
    if (trigger.IsStarted() || trigger.IsPaused()) {
        m_aborted = true;
        trigger.StopDevice();
        return false;
    }
    return true;
}

} // namespace cdcopy
