#include "mainwin/recorder_model.h"

#include "engine/mm_wave.h"
#include "engine/pcm_format.h"

#include "show/language_texts.h"
#include "show/settings.h"

#include "platform/volume.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>

namespace mainwin {

namespace fs = std::filesystem;

namespace {

constexpr int32_t BytesPerFrame = 4; // 16-bit stereo

std::string upperAscii(std::string Text) {
    // Only a..z, as the system always did: other bytes of a UTF-8 name stay.
    for (char& c : Text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return Text;
}

int32_t magnitude(int16_t Peak) {
    return Peak < 0 ? -int32_t{Peak} : Peak;
}

} // namespace

TRecorderMemory& RecorderMemory() {
    static TRecorderMemory memory;
    return memory;
}

// ---------------------------------------------------------------------------
// Texts

TRecorderCaptions TRecorderModel::Captions() {
    TRecorderCaptions c;
    c.Window = " KALEON " + show::LLStr(155);
    c.AutoStart = show::LLStr(156);
    c.SampleRate = " " + show::LLStr(157) + " ";
    c.Insert = show::LLStr(158);
    c.File = show::LLStr(154);
    c.Stop = show::LLStr(152);
    c.Start = show::LLStr(17);
    c.Exit = show::LLStr(153);
    c.Rate44 = "44.1 kHz";
    c.Rate48 = "48 kHz";
    return c;
}

int32_t TRecorderModel::ThresholdOf(int32_t Position) {
    // Rounded half to even, as everywhere in the system.
    return static_cast<int32_t>(std::nearbyint(32767.0L * std::pow(10.0L, Position / 20.0L)));
}

std::string TRecorderModel::LevelText(int32_t Position) {
    char text[32];
    std::snprintf(text, sizeof text, "- %2.2d dB", -Position);
    return text;
}

std::string TRecorderModel::TimeText(int64_t Ms) {
    char text[48];
    std::snprintf(text, sizeof text, "%2lld:%2.2lld", static_cast<long long>(Ms / 60000),
                  static_cast<long long>(Ms % 60000 / 1000));
    return text;
}

std::string TRecorderModel::FreeText(const fs::path& MountPoint, uint64_t FreeBytes) {
    return MountPoint.string() + "  " + std::to_string(FreeBytes / 1048576) + " MB";
}

std::string TRecorderModel::LostText(int64_t LostMs, int64_t Overruns) {
    std::string text;
    if (LostMs > 0)
        text = std::to_string(LostMs) + " ms";
    if (Overruns > 0)
        text += (text.empty() ? "" : ", ") + std::to_string(Overruns) + (Overruns == 1 ? " overrun" : " overruns");
    return text.empty() ? text : "Lost: " + text;
}

// ---------------------------------------------------------------------------
// Creation and closing

TRecorderModel::TRecorderModel(TRecorderDialogs& Dialogs, TRecorderMemory& Memory)
    : m_dialogs(Dialogs), m_memory(Memory) {
    assertMainThread();
    m_waveIn.SetBufferSize(InputBufferSize);
    m_waveIn.SetNumBuffers(InputBuffers);
    m_waveIn.SetMode(engine::mStereo);
    m_waveIn.SetBitLength(engine::b16Bit);
    m_waveIn.SetSampleRate(m_recordRate);
    m_waveIn.SetCallBackMode(engine::cmThread);
    m_waveIn.SetTimeFormat(engine::tfMillisecond);
    m_waveIn.OnBufferReady = [this](engine::TObject*, engine::PWaveHdr) { RecWaveInBufferReady(); };
    // Stops and closes the recorder did not ask for end the recording; the
    // reaction waits until the chain's own handling is over, and is
    // dropped when another file has become the target meanwhile.
    m_waveIn.OnStop = [this](engine::TObject*) {
        if (!m_closingInput && m_inputRunning)
            platform::postToMainThread(m_token, [this, target = m_target] {
                if (target == m_target)
                    recordingEnded(InputStoppedText);
            });
    };
    engine::TMMConnector::SetEnterIdle(false);
    m_queue.SetNumBuffers(QueueEntries);
    m_queue.SetQueueMode(engine::qmWrite);
    m_file.Wave()->SetTimeFormat(engine::tfMillisecond);
    m_file.Wave()->SetFileMustExist(false);
    // A file closes by itself when a write failed or the volume ran short.
    m_file.OnClose = [this](engine::TObject*) {
        if (!m_closingInput)
            platform::postToMainThread(m_token, [this, target = m_target] {
                if (target == m_target)
                    recordingEnded(fileEndedText());
            });
    };
    // The meters' refresh runs in the main thread about every millisecond
    // while the input runs: it shows an automatic start at once, without
    // the input's thread posting (and allocating) anything.
    m_connector.OnTrigger = [this](engine::TObject*) { showAutoStart(); };
    m_waveIn.SetOutput(&m_connector);
    m_connector.SetOutput(&m_queue);
    m_queue.SetOutput(&m_file);

    m_autoStart.store(m_memory.RecAutoStart);
    AutoSliderChange(m_memory.RecTriggerLevel);
    m_waveIn.SetDeviceID(show::Settings.DeviceIDRec);
    engine::TWaveFormatEx rate48{};
    engine::InitPCMFormat(rate48, 16, 2, 48000);
    m_rate48 = m_waveIn.QueryFormat(show::Settings.DeviceIDRec, &rate48);
    m_timerEnabled = true;
    UpdateButtons();
}

TRecorderModel::~TRecorderModel() {
    OnChanged = nullptr;
    m_token.revoke();
    try {
        FormClose();
    } catch (...) {
        // Nobody is left to tell; the file keeps what the chain finished.
    }
}

void TRecorderModel::FormClose() {
    assertMainThread();
    if (m_formClosed)
        return;
    m_formClosed = true;
    m_timerEnabled = false;
    m_memory.RecTriggerLevel = m_position;
    m_memory.RecAutoStart = m_autoStart.load();
    const bool recording = m_switch.On();
    if (recording)
        countOverruns();
    // Closing writes what was queued: all of it was heard before the close.
    closeInput();
    if (recording) {
        m_switch.SetOn(false);
        reportLoss("");
    }
    // What was recorded since the last stop is in the file already; a take
    // that never stopped (the window closed while it ran) takes its place
    // now. Less than a millisecond is no take: the file stays as it was.
    if (m_take && m_file.Wave()->DataSize() >= 1)
        putTakeInPlace();
    m_take.reset();
}

std::string TRecorderModel::fileEndedText() const {
    const int error = m_file.WriteError();
    if (error == 0)
        return FileEndedText;
    return "The recording has ended: " + platform::WriteFailureText(m_fileName, error) +
           ". The file keeps what was recorded until then.";
}

bool TRecorderModel::putTakeInPlace() {
    if (m_take) {
        try {
            m_take->Commit();
        } catch (const platform::ReplaceError& e) {
            m_take.reset();
            m_dialogs.ShowWarning(std::string(e.what()) + ".");
            return false;
        }
        m_take.reset();
    }
    if (OnFileReplaced)
        OnFileReplaced(m_fileName);
    return true;
}

void TRecorderModel::closeInput() {
    m_closingInput = true;
    try {
        m_waveIn.CloseDevice();
    } catch (const std::exception& e) {
        m_dialogs.ShowWarning(e.what());
    }
    m_closingInput = false;
    // Closing writes what was queued; the file may refuse that last part.
    if (m_inputRunning && m_file.WriteFailed())
        recordingEnded(fileEndedText());
}

// ---------------------------------------------------------------------------
// The target

void TRecorderModel::SetTargetFile(const std::string& FileName) {
    assertMainThread();
    closeInput();
    m_inputRunning = false;
    ++m_target;
    m_waveIn.SetOutput(&m_connector);
    m_switch.Reset();
    m_autoStarted.store(false);
    m_ended = false;
    m_insertFile.reset();
    m_lostOverruns = m_reportedOverruns = m_reportedLostBytes = 0;
    m_fileName = FileName;
    m_fileRate = m_recordRate;
    m_inputRunning = startInput();
    m_overrunBase = m_inputRunning ? m_waveIn.Overruns() : 0;
    m_panelFileName = m_inputRunning ? upperAscii(FileName) : std::string();
    m_panelTime = TimeText(0);
    m_panelLost.clear();
    // A failed start never triggers.
    m_autoTriggered.store(!m_inputRunning);
    UpdateButtons();
}

bool TRecorderModel::startInput() {
    m_take.reset();
    try {
        // The take goes beside the file; the file stays as it was until a
        // take takes its place. The chain creates the take's file when it
        // opens.
        m_take = std::make_unique<platform::TFileReplacement>(m_fileName);
        m_file.Wave()->SetFileName("");
        m_file.Wave()->SetFileName(m_take->PartForWriter().string());
        m_waveIn.SetSampleRate(m_recordRate);
        m_waveIn.StartDevice();
        return true;
    } catch (const platform::ReplaceError& e) {
        m_dialogs.ShowWarning(std::string(e.what()) + ".");
    } catch (const engine::EMMWaveError& e) {
        // The file, not the sound card, failed: say so.
        closeInput();
        m_dialogs.ShowWarning(std::string(e.what()) + "\n" + m_fileName);
    } catch (const std::exception&) {
        closeInput();
        m_dialogs.ShowWarning(NoDataText);
    }
    m_take.reset();
    return false;
}

// ---------------------------------------------------------------------------
// State and buttons

int64_t TRecorderModel::bytesToMs(int64_t Bytes) const {
    return Bytes / BytesPerFrame * 1000 / m_fileRate;
}

int64_t TRecorderModel::DataSizeMs() const {
    return bytesToMs(m_switch.WrittenBytes());
}

int64_t TRecorderModel::LostMs() const {
    return bytesToMs(m_switch.LostBytes());
}

void TRecorderModel::changed() {
    if (OnChanged)
        OnChanged();
}

TRecorderButtons RecorderButtons(const TRecorderState& State) {
    TRecorderButtons b;
    b.Start = State.InputRunning && !State.Recording && !State.Ended;
    b.Stop = State.InputRunning && State.Recording;
    b.StartDown = b.Stop;
    b.Exit = b.File = !State.Recording;
    b.Rec = State.Recording;
    b.Insert = State.InputRunning && !State.Recording && State.DataSizeMs > 100;
    // Another rate starts the file over: only while it holds no audio (a
    // recording under way is audio on its way).
    b.SampleRate = State.Rate48Offered && !State.Recording && !State.FileHoldsAudio;
    return b;
}

void TRecorderModel::UpdateButtons() {
    TRecorderState state;
    state.InputRunning = m_inputRunning;
    state.Recording = m_switch.On();
    state.Ended = m_ended;
    state.Rate48Offered = m_rate48;
    state.DataSizeMs = DataSizeMs();
    state.FileHoldsAudio = m_switch.WrittenBytes() > 0;
    m_buttons = RecorderButtons(state);
    changed();
}

void TRecorderModel::AutoSliderChange(int32_t Position) {
    m_position = std::clamp(Position, SliderMin, SliderMax);
    m_lblLevel = LevelText(m_position);
    m_threshold.store(ThresholdOf(m_position));
    changed();
}

void TRecorderModel::CBAutoStartClick(bool Checked) {
    m_autoStart.store(Checked);
    m_autoTriggered.store(false);
    changed();
}

bool TRecorderModel::rateChangeAllowed() const {
    // The buttons may not show an automatic start yet: ask the switch.
    return m_rate48 && !m_switch.On() && m_switch.WrittenBytes() == 0;
}

void TRecorderModel::SampleRateGroupClick(int32_t Item) {
    const int32_t rate = Item == 1 ? 48000 : 44100;
    if (rate == m_recordRate || !rateChangeAllowed()) {
        changed(); // the group shows the rate in force again
        return;
    }
    m_recordRate = rate;
    if (m_fileName.empty())
        changed();
    else
        SetTargetFile(m_fileName);
}

// ---------------------------------------------------------------------------
// Buttons

void TRecorderModel::BtnStartClick() {
    if (!m_buttons.Start)
        return;
    countOverruns();
    m_switch.SetOn(true);
    UpdateButtons();
}

void TRecorderModel::BtnStopClick() {
    if (!m_switch.On())
        return;
    countOverruns();
    m_switch.SetOn(false);
    commitTake();
    UpdateButtons();
    reportLoss("");
}

void TRecorderModel::commitTake() {
    // Everything queued up to the stop goes into the file now, and the file
    // is made whole on disk: a crash before Insert or Close keeps the take.
    bool committed = true;
    try {
        m_queue.FlushQueued([this, &committed] {
            if (m_file.IsOpen() && !m_file.WriteFailed())
                committed = m_file.Wave()->CommitFile();
        });
    } catch (const std::exception&) {
        committed = false;
    }
    if (!committed) {
        recordingEnded(fileEndedText());
        return;
    }
    // The take replaces the file at its first stop with audio in it; a
    // later stop has grown it in place.
    if (m_switch.WrittenBytes() > 0)
        putTakeInPlace();
}

void TRecorderModel::BtnFileClick() {
    if (m_switch.On())
        return;
    if (const std::optional<std::string> name = AskRecordFileName(m_dialogs, ShowUseOfWave))
        SetTargetFile(*name);
}

void TRecorderModel::BtnExitClick(bool Insert) {
    if (m_switch.On())
        return;
    const bool insert = Insert && m_buttons.Insert;
    closeInput();
    if (insert)
        m_insertFile = m_fileName;
    if (OnCloseRequest)
        OnCloseRequest();
}

// ---------------------------------------------------------------------------
// The input's thread

void TRecorderModel::RecWaveInBufferReady() {
    if (OnInputBuffer)
        OnInputBuffer();
    if (m_switch.On() || !m_autoStart.load() || m_autoTriggered.load())
        return;
    // The peaks of the buffer before this one: it has passed the connector.
    int16_t left = 0;
    int16_t right = 0;
    m_connector.GetPeaks(left, right);
    const int32_t threshold = m_threshold.load();
    if (magnitude(left) > threshold || magnitude(right) > threshold) {
        m_switch.SetOn(true);
        m_autoTriggered.store(true);
        m_autoStarted.store(true);
    }
}

// ---------------------------------------------------------------------------
// The tick and lost audio

void TRecorderModel::showAutoStart() {
    if (!m_autoStarted.exchange(false))
        return;
    countOverruns();
    UpdateButtons();
}

void TRecorderModel::Timer1Timer() {
    assertMainThread();
    if (!m_timerEnabled || !m_inputRunning)
        return;
    m_autoStarted.store(false);
    countOverruns();
    const fs::path file(m_fileName);
    const std::optional<platform::DiskSpace> space = platform::diskSpace(file);
    const fs::path mount = platform::mountPoint(file);
    if (space && !mount.empty())
        m_panelFree = FreeText(mount, space->freeBytes);
    m_panelTime = TimeText(DataSizeMs());
    m_panelLost = LostText(LostMs(), m_lostOverruns);
    UpdateButtons();
}

void TRecorderModel::countOverruns() {
    if (!m_waveIn.IsOpen())
        return;
    // Counted by the tick, so an overrun up to one tick before a start
    // counts as lost rather than one after it going unreported.
    const int64_t overruns = m_waveIn.Overruns();
    if (m_switch.On())
        m_lostOverruns += overruns - m_overrunBase;
    m_overrunBase = overruns;
}

void TRecorderModel::reportLoss(std::string Prefix) {
    const int64_t lostBytes = m_switch.LostBytes();
    const int64_t newBytes = lostBytes - m_reportedLostBytes;
    const int64_t overruns = m_lostOverruns - m_reportedOverruns;
    m_reportedLostBytes = lostBytes;
    m_reportedOverruns = m_lostOverruns;
    m_panelLost = LostText(LostMs(), m_lostOverruns);
    std::string what;
    if (newBytes > 0)
        what = std::to_string(bytesToMs(newBytes)) + " ms that the file could not take in time";
    if (overruns > 0)
        what += (what.empty() ? "" : " and ") + std::to_string(overruns) +
                (overruns == 1 ? " overrun" : " overruns") + " of the sound card's input";
    if (what.empty() && Prefix.empty())
        return;
    std::string text = std::move(Prefix);
    if (!what.empty())
        text += (text.empty() ? "" : "\n\n") + std::string("Audio was lost during the recording: ") + what +
                ". The file has gaps there.";
    changed();
    m_dialogs.ShowWarning(text);
}

void TRecorderModel::recordingEnded(const std::string& Why) {
    if (m_ended)
        return;
    countOverruns();
    m_switch.SetOn(false);
    m_ended = true;
    if (!m_file.IsOpen()) {
        // The file is finished; it holds what it holds, whatever was lent.
        if (const engine::TWaveFormatEx* format = m_file.Wave()->GetPWaveFormat())
            m_switch.SetWrittenBytes(int64_t{m_file.Wave()->SampleCount()} * format->nBlockAlign);
        // What was recorded up to the end is the take, whole as far as it went.
        if (m_take && m_switch.WrittenBytes() > 0)
            putTakeInPlace();
    }
    m_panelTime = TimeText(DataSizeMs());
    UpdateButtons();
    reportLoss(Why);
}

} // namespace mainwin
