#include "mainwin/main_model.h"

#include "mainwin/main_mixdowns.h"
#include "mainwin/tolp_export.h"

#include "engine/frequency_displays.h"
#include "engine/mm_display.h"
#include "engine/mm_time.h"
#include "engine/pcm_format.h"
#include "engine/pcm_scan.h"
#include "engine/peak_displays.h"
#include "engine/reg_value.h"
#include "engine/wave_format.h"
#include "engine/wave_io.h"
#include "show/cue_list.h"
#include "show/dia.h"
#include "show/dias.h"
#include "show/language_texts.h"
#include "show/sample.h"
#include "show/show_snapshot.h"

#include "arranger/audio_panel_model.h"
#include "arranger/replaced_wave.h"
#include "arranger/wave_use.h"

#include "platform/clock.h"
#include "platform/error_text.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "platform/text_encoding.h"
#include "platform/wave_device.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <span>
#include <stdexcept>

namespace mainwin {
namespace fs = std::filesystem;

std::string CueSignalModeName(int32_t Mode) {
    switch (Mode) {
    case 0:
        return "Gildane";
    case 1:
        return "digital Gildane";
    case 2:
        return "Quintalo";
    case 3:
        return "Quintalo analog";
    default:
        return std::string();
    }
}

namespace {

int64_t nowMs() {
    return platform::currentClock().milliseconds();
}

} // namespace

TMainModel::TMainModel(TMainView& View) : m_view(View) {
    setUpChain();
    m_mixdownHost = std::make_unique<TMainMixdownHost>(*this, m_view);
    m_mixdowns = std::make_unique<mixdown::TMixdowns>(*m_mixdownHost, WaveMixer, MMTrigger1, MergeFile, CueSignal);
}

TMainModel::~TMainModel() {
    Shutdown();
    m_token.revoke();
    if (m_hardware)
        m_hardware->OnLinkChange = nullptr;
    m_hardware.reset();
}

void TMainModel::Shutdown() {
    if (m_created && !m_closed)
        FormClose();
    // The chain stops before anything it reads goes.
    DisplayTimer.SetEnabled(false);
    LocatorTimer.SetEnabled(false);
    Timer100.SetEnabled(false);
    SlowTimer.SetEnabled(false);
    try {
        MMWaveOut1.CloseDevice();
        MMTrigger1.CloseDevice();
    } catch (const std::exception&) {
        // The device's error was reported by the device; nothing more to free.
    }
    WaveMixer.ClearTracks();
    m_controllerEvents.reset();
    m_token.revoke();
    m_arranger = nullptr;
    m_files = nullptr;
}

void TMainModel::setUpChain() {
    WaveMixer.SetDetectPeaks(true);
    MMRingBuffer1.SetQueueMode(engine::qmRead);
    MMRingBuffer1.SetInput(&WaveMixer);
    MMRingBuffer1.OnEmpty = [this](engine::TObject*) { onRingEmpty(); };
    MMWaveOut1.SetInput(&MMRingBuffer1);
    MMWaveOut1.SetBufferSize(OutputBufferSize);
    MMWaveOut1.SetTimeFormat(engine::tfMillisecond);
    MMWaveOut1.SetCallBackMode(engine::cmThread);
    MMWaveOut1.OnStart = [this](engine::TObject*) { onOutputStart(); };
    MMWaveOut1.OnStop = [this](engine::TObject* Output) { onOutputStop(Output); };
    MMWaveOut1.OnBufferFilled = [this](engine::TObject*, engine::PWaveHdr H) { onBufferFilled(H); };
    MMWaveOut1.OnBufferReady = [this](engine::TObject*, engine::PWaveHdr H) { onBufferReady(H); };

    MMTrigger1.SetBufferSize(OutputBufferSize);
    MMTrigger1.SetInterval(0);
    MMTrigger1.SetTimeFormat(engine::tfMillisecond);
    MMTrigger1.OnStart = [this](engine::TObject*) { onOutputStart(); };
    MMTrigger1.OnStop = [this](engine::TObject* Output) { onOutputStop(Output); };
    MMTrigger1.OnBufferFilled = [this](engine::TObject*, engine::PWaveHdr H) { onBufferFilled(H); };
    MergeFile.Wave()->SetFileMustExist(false);

    m_heard.Allocate(OutputBufferSize);

    const auto timer = [](engine::TMMHiTimer& Timer, int32_t Interval, engine::TMMCBMode Mode,
                          engine::TNotifyEvent Event) {
        Timer.SetEnabled(false);
        Timer.SetCallBackMode(Mode);
        Timer.SetSynchronize(true);
        Timer.SetInterval(Interval);
        Timer.SetOnTimer(std::move(Event));
    };
    timer(DisplayTimer, DisplayInterval, engine::cmThread, [this](engine::TObject*) { UpdateDisplays(); });
    timer(LocatorTimer, LocatorInterval, engine::cmThread, [this](engine::TObject*) { UpdateLocator(); });
    LocatorTimer.SetWaitForTerminate(true);
    timer(Timer100, FeedInterval, engine::cmWindow, [this](engine::TObject*) { Timer100Timer(); });
    timer(SlowTimer, SlowInterval, engine::cmWindow, [this](engine::TObject*) { SlowTimerTimer(); });
}

void TMainModel::SetDisplays(engine::TMMPeakDisplay* Level1, engine::TMMPeakDisplay* Level2,
                             engine::TMMSpectrumDisplay* Spectrum) {
    m_level1 = Level1;
    m_level2 = Level2;
    m_spectrum = Spectrum;
}

// ---------------------------------------------------------------------------
// Start and end

bool TMainModel::FormCreate(const std::vector<std::string>& Arguments) {
    assertMainThread();
    m_view.LocalizeCaptions();
    HelpFile = (platform::programDir() / HelpFileName).string();
    ProjectModified = false;
    ShownComment = -1;
    SoundCardPresent = platform::waveOutGetNumDevs() > 0;

    const int32_t Depth = m_view.ScreenColorDepth();
    TrueColourDisplay = Depth >= 15;
    if (!TrueColourDisplay)
        m_view.ShowMessage(show::LLStr(109) + "\r" + show::LLStr(110), TMessageKind::Information);

    m_hardware = std::make_unique<control::THardware>();
    // In cue-signal mode 0 the show keeps the time: the controller's clock
    // changes steer nothing (OnClockChange stays unbound). The window shows
    // the link's life as it goes, and a line lost, a controller silent or
    // not answering is told without stopping anyone's hands.
    m_hardware->OnLinkChange = [this] { showLink(); };
    const TMainWindows Windows = m_view.CreateWindows(*m_hardware, *this);
    m_arranger = Windows.Arranger;
    m_files = Windows.Files;
    m_view.CreateDiaCache(TrueColourDisplay);

    CueHeaderWord = 0;
    m_view.SetCaption(ApplicationTitle);
    m_heard.Clear();
    m_levelPending = false;
    m_spectrumPending = false;
    m_syncOutput = false;
    m_syncMode = false;
    SectionRender = false;
    // The system timer's resolution: this platform's timers keep their
    // millisecond deadlines without being asked.

    ProjectModified = false;
    m_files->ResetUserCurves();
    try {
        show::ReadOptionsFromRegistry();
    } catch (const platform::ERegistryException& E) {
        m_view.ShowMessage(E.what(), TMessageKind::Error);
    }
    // A CompactFlash export that was killed left its part files (a wave of
    // the whole show among them); no copy of the program holds them now.
    RemoveLeftoverExportFiles(show::Settings.TempWavName);
    m_arranger->SetSlideTrayLimit(16);

    if (!SoundCardPresent) {
        m_view.ShowMessage(NoSoundCardText, TMessageKind::Error);
        return false;
    }

    ApplyOptions();

    std::string Name;
    try {
        Name = engine::RegReadValue(platform::HKEY_CURRENT_USER, EnvironmentKey, "LastFile",
                                    engine::RegVariant::fromString(""))
                   .text;
    } catch (const platform::ERegistryException&) {
        Name.clear(); // another kind of value: no last file
    }
    for (const std::string& Argument : Arguments) {
        if (Argument == "/G" || Argument == "-G" || Argument == "/g" || Argument == "-g")
            continue;
        std::error_code Ec;
        const fs::path Absolute = fs::absolute(fs::path(Argument), Ec);
        Name = (Ec ? fs::path(Argument) : Absolute.lexically_normal()).string();
        break;
    }
    LoadProject(Name);

    enableMainTimers(true);
    m_cueMode = show::Settings.clampedCueSignalMode();
    CueSignal.StartCueSignal(0, control::CueSignalSlots(OutputBufferSize), cueSources());
    m_created = true;
    return true;
}

bool TMainModel::FormCloseQuery() {
    // The question is modal: over a running show it would hold Stop while
    // the feed goes on.
    stopForClose();
    return AskSaveProject();
}

void TMainModel::stopForClose() {
    // A render reads the lanes too: it stops before they go, like playback.
    if (!m_playing && !Rendering())
        return;
    m_stoppedForClose = true;
    SectionRender = false;
    try {
        StopPlayback();
    } catch (const std::exception& E) {
        showError(E.what());
    }
    // A stop that waits for an output's running buffer is carried out
    // here once that buffer is done: the loop it would be posted to
    // runs no more before the lanes go.
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    const auto Left = [&Deadline] {
        const auto Ms = std::chrono::duration_cast<std::chrono::milliseconds>(Deadline -
                                                                             std::chrono::steady_clock::now());
        return static_cast<int>(std::max<int64_t>(0, Ms.count()));
    };
    bool Stopped = true;
    try {
        Stopped = MMWaveOut1.StopDeviceAndWait(Left()) && MMTrigger1.StopDeviceAndWait(Left());
    } catch (const std::exception& E) {
        showError(E.what());
    }
    if (!Stopped)
        showError("The sound output did not stop within 10 seconds.");
}

void TMainModel::FormClose() {
    assertMainThread();
    if (m_closed)
        return;
    m_closed = true;
    stopForClose();
    if (SyncOutput()) {
        try {
            SetSyncOutput(false);
        } catch (const std::exception& E) {
            showError(E.what());
        }
    }
    setHiTimers(false);
    enableMainTimers(false);
    // The controller goes offline before the program ends: with the state
    // of the stop (sent by the stop when the show played), then "Q", so the
    // projectors do not stay lit and the controller's clock stops.
    if (m_hardware) {
        if (m_hardware->Online() && !m_stoppedForClose) {
            m_hardware->ResetSentState();
            m_hardware->SendProjectorState();
        }
        m_hardware->SetOnline(false);
    }
    m_view.CloseToolWindows();
    try {
        engine::RegWriteValue(platform::HKEY_CURRENT_USER, EnvironmentKey, "LastFile",
                              engine::RegVariant::fromString(show::Settings.AutoLoad ? ProjectFileName.string()
                                                                                     : std::string()));
    } catch (const platform::ERegistryException& E) {
        showError(E.what());
    }
}

void TMainModel::SetStandPosition(int32_t Ms) {
    m_standPosition = Ms;
    CueSignal.StandPosition = Ms;
}

void TMainModel::enableMainTimers(bool On) {
    Timer100.SetEnabled(On);
    SlowTimer.SetEnabled(On);
}

void TMainModel::setHiTimers(bool On) {
    DisplayTimer.SetEnabled(On);
    LocatorTimer.SetEnabled(On);
}

void TMainModel::showError(const std::string& Text) {
    m_view.ShowMessage(Text, TMessageKind::Error);
}

control::TCueSignalSources TMainModel::cueSources() const {
    control::TCueSignalSources Sources;
    Sources.Markers = m_arranger ? &m_arranger->ShowMarkers() : nullptr;
    // The cue words go through the list event by event, and so does the
    // serial feed: handed to the words while the feed sends from it, their
    // start would take the events due at the start position from the feed,
    // and the controllers would never get them.
    Sources.Events = m_cueMode.load() == 1 ? m_controllerEvents.get() : nullptr;
    Sources.CueHeaderWord = CueHeaderWord;
    Sources.LocalClock = m_localClock;
    Sources.SampleRate = show::Settings.clampedSampleFreq();
    return Sources;
}

// ---------------------------------------------------------------------------
// Live playback

void TMainModel::BtnStartClick() {
    if (!m_arranger)
        return;
    if (m_playing) {
        m_view.SetStartDown(true);
        return;
    }
    StartPlayback();
}

void TMainModel::BtnStopClick() {
    if (m_playing || Rendering()) {
        SectionRender = false;
        StopPlayback();
    }
}

void TMainModel::StartPlayback() {
    assertMainThread();
    // An end asked for holds for this start only.
    struct TEndRequestGone {
        std::optional<int32_t>& Request;
        ~TEndRequestGone() { Request.reset(); }
    } EndRequestGone{m_requestedEnd};
    m_runActive = true;
    LockControls();
    m_view.SetOverLamp(false);
    m_arranger->SetPlayStart(m_arranger->Locator());
    m_arranger->ScrollToShow(m_arranger->PlayStart());
    PlayPosition = m_arranger->PlayStart();
    // The audio threads read these from now on.
    m_cueMode = show::Settings.clampedCueSignalMode();
    m_tcBit16 = show::Settings.TcBit16;
    const int32_t Mode = m_cueMode.load();
    // SYNC output's thread writes the standing show through the encoder:
    // it ends before the run sets the feed and the encoder up.
    const bool WasSyncOutput = SyncOutput();
    if (WasSyncOutput) {
        try {
            SetSyncOutput(false);
        } catch (...) {
            StopPlayback();
            throw;
        }
    }
    // The controller clock stands at the play start before anything is
    // sent; nothing the controller reported in a run before carries over.
    m_hardware->StartClockAt(m_arranger->PlayStart());
    const bool Live = !Rendering();
    // Live in mode 0 the show is compiled whether or not the link is online
    // yet (going online waits for the controller, and the user may start
    // meanwhile): the feed follows as soon as it is. A render makes a file:
    // the link sends nothing of it (at a venue it would move the projectors).
    if (!Live || Mode == 0)
        m_hardware->SetShowRuns(true);
    if ((Mode == 0 && Live) || ((WasSyncOutput || RenderWithCue()) && Mode == 1))
        StartControllerFeed();
    CueSignal.StartCueSignal(m_arranger->PlayStart(), control::CueSignalSlots(OutputBufferSize), cueSources());
    StartAudioChain();
    SlowTimer.SetEnabled(false);
    if (!Rendering())
        m_playing = true;
}

void TMainModel::StartAudioChain() {
    if (!Rendering() && !SoundCardPresent)
        return;
    if (SyncOutput())
        SetSyncOutput(false);
    try {
        if (!MMWaveOut1.IsStarted() && !MMTrigger1.IsStarted()) {
            WaveMixer.SetSilent(false);
            WaveMixer.ClearTracks();
            WaveMixer.SetStartTime(m_arranger->PlayStart());
            for (int32_t Lane = 0; Lane < 8; ++Lane)
                if (m_arranger->AudioLane(Lane).GetCount() > 0)
                    WaveMixer.AddTrack(&m_arranger->AudioLane(Lane));
        }
        if (!Rendering()) {
            const show::TSettings& S = show::Settings;
            WaveMixer.SetSelectedOnly(false);
            WaveMixer.SetOffline(false);
            int32_t End = S.IgnoreStop ? S.clampedMaxArrangerTime() : FindAutoStop(m_arranger->PlayStart() + 200);
            // A region the marker list plays ends at its other end, unless a
            // stop cue comes first.
            if (m_requestedEnd)
                End = std::min(End, *m_requestedEnd);
            WaveMixer.SetEndTime(End);
            MMWaveOut1.SetNumBuffers(S.clampedPreRollSize());
            MMRingBuffer1.SetNumBuffers(2 * MMWaveOut1.NumBuffers());
            arranger::MaxMixBufferSize = MMWaveOut1.BufferSize() * MMWaveOut1.NumBuffers();
            MMRingBuffer1.SetInput(&WaveMixer);
            MMWaveOut1.SetInput(&MMRingBuffer1);
            m_liveRun = ++m_runTag;
            m_emptyPosted = false;
            m_firstHeardPending = true;
            MMWaveOut1.StartDevice();
        } else {
            m_mixdowns->StartRenderChain(MMWaveOut1.BufferSize());
        }
    } catch (...) {
        m_levelPending = false;
        m_spectrumPending = false;
        StopPlayback();
        throw;
    }
    m_levelPending = false;
    m_spectrumPending = false;
}

void TMainModel::StopAudioChain() {
    if (SyncOutput())
        return;
    if (MMWaveOut1.IsStarted() && DisplayTimer.Enabled()) {
        setHiTimers(false);
        MMWaveOut1.StopDevice();
    }
    if (MMTrigger1.IsStarted()) {
        setHiTimers(false);
        MMTrigger1.StopDevice();
    }
    // An AVI export closes with its render.
    if (AviRender)
        m_mixdowns->CloseAviExport();
    AviRender = false;
}

void TMainModel::StopPlayback() {
    assertMainThread();
    StopAudioChain();
    if (!m_runActive)
        return;
    // A stop the chain carries out later (a buffer was being handled): the
    // unwind waits for it, since the encoder may still read the event list.
    if ((MMWaveOut1.IsStarted() && !SyncOutput()) || MMTrigger1.IsStarted())
        return;
    unwindPlayback();
}

void TMainModel::unwindPlayback() {
    m_runActive = false;
    const bool WasRendering = Rendering();
    if (WasRendering)
        m_arranger->SetLocator(RenderStop);
    m_playing = false;
    m_rendering = false;
    AviRender = false;
    m_view.SetStartDown(false);
    m_hardware->RunClock(false);
    // The link sends its own state again (the stop's); a controller lost
    // during the show is still looked for.
    m_hardware->SetShowRuns(false);
    if (!SectionRender) {
        StopControllerFeed(!WasRendering);
        SetStandPosition(m_arranger->Locator());
        SlowTimer.SetEnabled(true);
        UnlockControls();
    }
    // The renders' end: the success beep, a failure's message, the export
    // that waits for it.
    if (WasRendering)
        m_mixdowns->RenderStopped();
}

void TMainModel::onOutputStart() {
    if (SyncOutput())
        return;
    setHiTimers(true);
}

void TMainModel::onOutputStop(const engine::TObject* Output) {
    // Only the stop of the output that carries the run ends it: a late or
    // repeated stop of the other output leaves the run, and the mixer it
    // holds open, alone.
    const bool RunsTheRun = Rendering() ? Output == &MMTrigger1 : Output == &MMWaveOut1;
    if (SyncOutput() || !m_runActive || !RunsTheRun)
        return;
    setHiTimers(false);
    m_arranger->SetStatusText(StatusHover, std::string());
    for (engine::TMMDisplay* Display :
         {static_cast<engine::TMMDisplay*>(m_level1), static_cast<engine::TMMDisplay*>(m_level2),
          static_cast<engine::TMMDisplay*>(m_spectrum)})
        if (Display)
            Display->ResetData();
    m_arranger->ResetTrackPeakMeters();
    StopPlayback();
    try {
        MMWaveOut1.CloseDevice();
        MMTrigger1.CloseDevice();
    } catch (const std::exception& E) {
        showError(E.what());
    }
    if (SectionRender) {
        platform::postToMainThread(m_token, [this] { nextSection(); });
    } else if (SyncMode() && !m_closed) {
        // SYNC output comes back after a run, but not for a window that
        // closes: its close waits for the outputs to stop.
        try {
            SetSyncOutput(true);
        } catch (const std::exception& E) {
            showError(E.what());
        }
    }
}

void TMainModel::nextSection() {
    m_mixdowns->WMNextSection();
}

void TMainModel::EndSectionRender() {
    // The sections' unwinds left the controls locked and the feed running.
    StopControllerFeed(false);
    SetStandPosition(m_arranger->Locator());
    SlowTimer.SetEnabled(true);
    UnlockControls();
    if (SyncMode()) {
        try {
            SetSyncOutput(true);
        } catch (const std::exception& E) {
            showError(E.what());
        }
    }
}

void TMainModel::onBufferFilled(engine::PWaveHdr Header) {
    // The wave output's thread, the trigger's, or (the first buffers of a
    // start) the main thread; one at a time.
    if (m_firstHeardPending.exchange(false) && !SyncOutput())
        m_heard.Publish(reinterpret_cast<const uint8_t*>(Header->lpData), Header->dwBytesRecorded, nowMs());
    if (Header->dwBytesRecorded != uint32_t(OutputBufferSize))
        return;
    const std::span<uint8_t> Buffer(reinterpret_cast<uint8_t*>(Header->lpData), Header->dwBytesRecorded);
    const int32_t Mode = m_cueMode.load();
    if (SyncOutput()) {
        const int32_t Stand = m_standPosition.load();
        switch (Mode) {
        case 1:
            CueSignal.EncodeCueWordsAt(Buffer, Stand);
            break;
        case 2:
            CueSignal.EncodeStatePacketsAt(Buffer, Stand);
            break;
        case 3:
            CueSignal.EncodeQuintaloFramesAt(Buffer, false, Stand);
            break;
        default:
            break;
        }
        return;
    }
    if (Rendering()) {
        m_mixdowns->EncodeRenderBuffer(Buffer);
        return;
    }
    if (m_tcBit16.load())
        CueSignal.EncodeLtcFrames(Buffer);
    // Live, the user's SYNC choice writes the mode's signal; a render writes
    // it when asked to, and never the track frames, which would replace the
    // mixdown's left channel.
    const bool Render = Rendering();
    if (!(Render ? RenderWithCue() : SyncMode()))
        return;
    switch (Mode) {
    case 1:
        CueSignal.EncodeCueWords(Buffer);
        break;
    case 2:
        CueSignal.EncodeStatePackets(Buffer);
        break;
    case 3:
        if (!Render)
            CueSignal.EncodeQuintaloFrames(Buffer, false);
        break;
    default:
        break;
    }
}

void TMainModel::onBufferReady(engine::PWaveHdr Header) {
    // The wave output's thread: Header came back played; the one the card
    // plays now is stable until it comes back too.
    if (SyncOutput())
        return;
    const engine::PWaveHdr Heard = Header->PlayingBuffer;
    if (Heard)
        m_heard.Publish(reinterpret_cast<const uint8_t*>(Heard->lpData), Heard->dwBufferLength, nowMs());
    m_levelPending = m_levelVisible.load();
    m_spectrumPending = m_spectrumVisible.load();
}

void TMainModel::onRingEmpty() {
    // The thread that read the empty queue: one report per run.
    if (SyncOutput() || m_emptyPosted.exchange(true))
        return;
    const uint64_t Run = m_runTag.load();
    platform::postToMainThread(m_token, [this, Run] { underrun(Run); });
}

void TMainModel::underrun(uint64_t Run) {
    if (Run != m_liveRun || !m_playing || SyncOutput() || Rendering())
        return;
    StopPlayback();
    m_view.Beep(BeepExclamation);
    m_view.ShowMessage(show::LLStr(113) + "\n\r" + show::LLStr(114), TMessageKind::Error);
}

void TMainModel::SetSyncOutput(bool On) {
    assertMainThread();
    if (On == SyncOutput() || !SoundCardPresent)
        return;
    if (!On) {
        // The output's thread encodes the standing show until the buffer it
        // handles is done, and its stop is SYNC output's, not a run's: a run
        // that follows sets the encoder and the mixer up anew, so the output
        // is closed before the switch is off.
        if (MMWaveOut1.IsOpen() && !MMWaveOut1.CloseDeviceAndWait(engine::DeviceWaitMs()))
            throw std::runtime_error("The SYNC output did not stop in time.");
        m_syncOutput = false;
        return;
    }
    if (MMWaveOut1.IsStarted()) {
        m_syncOutput = true;
        return;
    }
    m_cueMode = show::Settings.clampedCueSignalMode();
    WaveMixer.SetSilent(true);
    WaveMixer.ClearTracks();
    WaveMixer.SetStartTime(0);
    MMWaveOut1.SetNumBuffers(SyncOutputBuffers);
    MMWaveOut1.SetInput(&WaveMixer);
    m_syncOutput = true;
    try {
        MMWaveOut1.StartDevice();
    } catch (...) {
        m_syncOutput = false;
        try {
            MMWaveOut1.CloseDevice();
        } catch (const std::exception&) {
        }
        throw;
    }
}

void TMainModel::LockControls() {
    m_view.LockControls(Rendering());
}

void TMainModel::UnlockControls() {
    m_view.UnlockControls();
}

int32_t TMainModel::FindAutoStop(int32_t T) const {
    const int32_t Max = show::Settings.clampedMaxArrangerTime();
    if (Max < T)
        return Max;
    int32_t Result = Max;
    for (int32_t P = 0; P < show::ProjectorCount; ++P) {
        const show::TCueList& List = m_arranger->ProjectorCueList(P);
        for (int32_t i = 0; i < List.Count(); ++i) {
            const show::TCue& Cue = *List.GetCue(i);
            int32_t Candidate = -1;
            if (Cue.WaitUp && Cue.Start > T)
                Candidate = Cue.Start;
            else if (Cue.WaitDown && Cue.FadeOutStart > T)
                Candidate = Cue.FadeOutStart;
            if (Candidate >= 0) {
                Result = std::min(Result, Candidate);
                break;
            }
        }
    }
    return Result;
}

bool TMainModel::MergeToWave(int32_t Start, int32_t End, const fs::path& FileName, bool WithCue) {
    assertMainThread();
    if (m_playing || Rendering() || End <= Start)
        return false;
    MergeFile.Wave()->SetFileName(FileName.string());
    engine::ProcessWindowMessages();
    RenderStop = End;
    m_renderWithCue = WithCue;
    m_rendering = true;
    m_arranger->SetLocator(Start);
    WaveMixer.SetEndTime(End);
    StartPlayback();
    return true;
}

void TMainModel::UpdateDisplays() {
    ++m_displayUpdates;
    PlayPosition =
        positionFromStart(Rendering() ? MMTrigger1.GetPosition() : MMWaveOut1.GetPosition());
    if (WaveMixer.Overload())
        m_view.SetOverLamp(true);
    if (!Rendering() && WaveMixer.DetectPeaks()) {
        std::array<int32_t, 8> Peaks{};
        WaveMixer.GetPeaks(PlayPosition, Peaks);
        m_arranger->ShowTrackPeaks(Peaks);
    }
    if (Rendering())
        return;
    m_levelVisible = m_view.LevelPanelVisible();
    m_spectrumVisible = m_view.SpectrumPanelVisible();
    const engine::PWaveFormat Format = MMWaveOut1.GetPWaveFormat();
    if (!Format || (!m_levelPending && !m_spectrumPending))
        return;
    m_heard.Take();
    const engine::TWaveFormatEx* Wfx = &Format->Format;
    const int64_t Since = std::max<int64_t>(nowMs() - m_heard.Time(), 0);
    const int64_t Offset = (int64_t(engine::MsToBytes(Wfx, int32_t(std::min<int64_t>(Since, 60000)))) / 4) * 4;
    const int64_t End = m_heard.Bytes();
    if (m_levelPending) {
        const int64_t N = engine::MsToBytes(Wfx, DisplayInterval);
        if (Offset + N < End) {
            int16_t Left = 0, Right = 0;
            engine::FindPCMPeaks(Wfx, m_heard.Data() + Offset, int32_t(N), Left, Right);
            if (m_level1)
                m_level1->SetValue(std::abs(int32_t(Left)));
            if (m_level2)
                m_level2->SetValue(std::abs(int32_t(Right)));
        } else {
            m_levelPending = false;
        }
    }
    if (m_spectrumPending) {
        if (m_spectrum) {
            m_spectrum->SetPCMWaveFormat(Wfx);
            if (Offset + m_spectrum->NumBytes() < End)
                m_spectrum->RefreshPCMData(m_heard.Data() + Offset);
            else
                m_spectrumPending = false;
        } else {
            m_spectrumPending = false;
        }
    }
}

void TMainModel::UpdateLocator() {
    ++m_locatorUpdates;
    m_arranger->ScrollToShow(PlayPosition);
    m_arranger->SetLocator(PlayPosition);
}

// ---------------------------------------------------------------------------
// Controller feed, SYNC switch, main timers and play keys

void TMainModel::StartControllerFeed() {
    m_feedOnlineCount.reset();
    try {
        std::array<const show::TCueList*, 16> Lists{};
        for (int32_t P = 0; P < 16; ++P)
            Lists[size_t(P)] = &m_arranger->ProjectorCueList(P);
        auto Events =
            std::make_unique<control::TKlx3List>(Lists, m_arranger->AuxList(), &m_arranger->ShowMarkers());
        Events->Locate(m_arranger->Locator());
        if (m_cueMode.load() == 0 && m_hardware->Online())
            sendWholeState(*Events);
        m_controllerEvents = std::move(Events);
        showFeed(m_controllerEvents->FeedState);
    } catch (const std::exception& E) {
        // Playback goes on without the controllers; the user is told.
        m_controllerEvents.reset();
        showError(E.what());
    }
}

void TMainModel::sendWholeState(control::TKlx3List& Events) {
    // What waits on the line (the state the link sent for the locator a
    // moment before the start) is superseded by the whole state: sent
    // first, it would make the show's first commands late.
    m_hardware->ClearSendQueue();
    Events.SendInitialState(*m_hardware);
    m_feedOnlineCount = m_hardware->OnlineCount();
}

int32_t TMainModel::LivePosition() {
    if (!m_arranger || !MMWaveOut1.IsStarted() || SyncOutput() || Rendering())
        return PlayPosition;
    return positionFromStart(MMWaveOut1.GetPosition());
}

int32_t TMainModel::positionFromStart(int64_t Played) const {
    return int32_t(std::clamp<int64_t>(m_arranger->PlayStart() + Played, INT32_MIN, INT32_MAX));
}

void TMainModel::FeedController() {
    if (!m_controllerEvents)
        return;
    const int32_t Now = LivePosition();
    if (m_feedOnlineCount != m_hardware->OnlineCount()) {
        // The controller now on the line has had no state of this show (or
        // a state sent to a line since lost): it takes the play position's.
        m_controllerEvents->Locate(Now);
        sendWholeState(*m_controllerEvents);
    }
    m_controllerEvents->SendAhead(*m_hardware, Now);
    showFeed(m_controllerEvents->FeedState);
}

void TMainModel::StopControllerFeed(bool AfterLiveRun) {
    if (AfterLiveRun) {
        // What the feed queued ahead is dropped whatever the link's state: a
        // silent controller may still listen, and the show goes no further
        // on it after the stop. An online controller gets the stop's state;
        // one found later gets it as it comes online.
        m_hardware->ClearSendQueue();
        if (m_hardware->Online()) {
            m_hardware->ResetSentState();
            m_hardware->SendProjectorState();
        }
    }
    if (m_controllerEvents) {
        // A failure stays in sight after the stop; a feed that went well
        // is no longer following anything.
        const control::TFeedState State = m_controllerEvents->FeedState;
        const bool Failed = State == control::TFeedState::PortClosed || State == control::TFeedState::Stalled;
        showFeed(Failed ? State : control::TFeedState::Idle);
    }
    m_controllerEvents.reset();
    m_feedOnlineCount.reset();
}

void TMainModel::Timer100Timer() {
    if (m_hardware) {
        // The link's life goes on whether the show plays or stands: the
        // answer awaited, a controller fallen silent, one lost looked for.
        m_hardware->LinkStep();
        if (m_playing && m_cueMode.load() == 0 && m_hardware->Online())
            FeedController();
        // Whatever switched the link (a lost line, a controller found again,
        // the memory dialog's own use of it), the window shows it.
        showLink();
    }
    // Show snapshots replaced while a reader held them are freed here.
    show::ShowSnapshots.CollectRetired();
}

void TMainModel::showFeed(control::TFeedState State) {
    m_feedShown = State;
    m_view.ShowFeedState(State);
    showLink();
}

void TMainModel::showLink() {
    if (!m_hardware)
        return;
    const int32_t Mode = show::Settings.clampedCueSignalMode();
    // The feed's failure speaks only while a feed runs.
    const control::TFeedState Feed = m_controllerEvents ? m_feedShown : control::TFeedState::Idle;
    const TLinkStatus Status = LinkStatusOf(*m_hardware, Mode, Feed);
    if (Status != m_linkStatusShown) {
        m_linkStatusShown = Status;
        m_view.ShowLinkStatus(Status);
    }
    // SYNC stays down while the operator wants the controller: asked,
    // online, silent or looked for.
    const bool Wanted = m_hardware->Wanted();
    if (Mode == 0 && Wanted != m_linkShownOnline) {
        m_linkShownOnline = Wanted;
        m_view.SetSyncDown(Wanted);
    }
    const std::string Notice = m_hardware->NoticeText();
    if (Notice != m_noticeShown) {
        m_noticeShown = Notice;
        if (Notice.empty())
            m_view.HideNotice();
        else
            m_view.ShowNotice(Notice);
    }
}

void TMainModel::BtnSyncClick() {
    if (show::Settings.clampedCueSignalMode() != 0)
        SetSyncMode(!SyncOutput());
    else
        SetControllerOnline(!m_hardware->Wanted());
}

void TMainModel::SetSyncMode(bool On) {
    SetSyncOutput(On);
    m_view.SetSyncDown(On);
    m_syncMode = On;
}

void TMainModel::SetControllerOnline(bool On) {
    m_hardware->SetOnline(On);
    // The button shows what the link did, whatever the click left it at.
    m_linkShownOnline = m_hardware->Wanted();
    m_view.SetSyncDown(m_linkShownOnline);
    showLink();
    if (!On || !m_hardware->Online())
        return;
    // While the show plays its feed sends the state of the play position
    // (the link came online after the start); standing, the locator's.
    if (m_playing && m_cueMode.load() == 0)
        FeedController();
    else
        m_arranger->SendStateAtLocator();
}

void TMainModel::SlowTimerTimer() {
    if (!show::Settings.AutoSaveMode)
        return;
    AutoSaveSeconds += SlowInterval / 1000;
    if (AutoSaveSeconds >= show::Settings.clampedAutoSaveTime()) {
        AutoSaveSeconds = 0;
        AutoSave();
    }
}

void TMainModel::AutoSave() {
    // The timer goes on while a message box is up: a project half read, or
    // a save whose failure is being shown, is not saved (again) meanwhile.
    if (m_loading || m_autoSaving || platform::AsciiLowerCase(ProjectFileName.filename().string()) == AutoSaveFileName)
        return;
    m_autoSaving = true;
    const bool Modified = ProjectModified;
    const fs::path Folder = ProjectFileName.empty() ? platform::userDataDir() : ProjectFileName.parent_path();
    writeProject(Folder / AutoSaveFileName, true);
    ProjectModified = Modified;
    m_autoSaving = false;
}

void TMainModel::HandlePlayKeys(uint16_t& Key) {
    if (!m_arranger)
        return;
    if (Key == KeySpace) {
        try {
            if (m_playing)
                StopPlayback();
            else if (Rendering())
                BtnStopClick();
            else
                StartPlayback();
        } catch (const std::exception& E) {
            showError(E.what());
        }
        Key = 0;
        return;
    }
    if (Key == KeyEnter) {
        engine::TMMMarkerList& Markers = m_arranger->ShowMarkers();
        const int32_t T = m_arranger->Locator();
        if (!Markers.OffsetFree(T))
            return;
        engine::TMMMarker Marker;
        Marker.ID = Markers.NewID();
        Marker.NextID = 0;
        Marker.Offset = T;
        Marker.Name = platform::utf8ToCp1252(show::LLStr(108)).substr(0, 80);
        Marker.Fixed = false;
        Marker.Visible = true;
        Marker.Color = 255;
        Markers.AddMarker(Marker);
        ProjectModified = true;
        Key = 0;
    }
}

// ---------------------------------------------------------------------------
// What the arranger asks

void TMainModel::ShowTime(int32_t Ms) {
    m_view.ShowTime(Ms);
}

void TMainModel::ShowMarkerComment(int32_t T) {
    if (!m_arranger)
        return;
    const engine::TMMMarkerList& Markers = m_arranger->ShowMarkers();
    const int32_t I = T < 0 ? -1 : Markers.FindIndex(T) - 1;
    if (I < 0 || I >= Markers.Count()) {
        ShownComment = -1;
        m_view.ShowComment(std::string());
        return;
    }
    if (I != ShownComment) {
        ShownComment = I;
        m_view.ShowComment(platform::cp1252ToUtf8(Markers.Markers(I).Comment.str()));
    }
}

void TMainModel::PeakButtonClick() {
    WaveMixer.ClearOverload();
    m_view.SetOverLamp(false);
}

std::string WaveDialogRefusal(const fs::path& File) {
    const std::string Name = "\"" + File.string() + "\"";
    std::error_code Error;
    if (!fs::is_regular_file(File, Error))
        return Name + " is no file.";
    engine::PWaveIOInfo Info;
    if (engine::OpenWaveInfo(Info, File.string(), engine::WaveModeFile) != engine::WaveIOOk) {
        // Not RIFF WAVE with a format and samples: an MP3 file named ".wav",
        // a damaged file, or one this user may not read.
        if (!std::ifstream(File, std::ios::binary))
            return Name + " cannot be opened: " + platform::systemErrorText(errno) + ".";
        return Name + " is no wave file the program reads.";
    }
    const engine::TWaveFormatEx F = Info->Format;
    const bool Pcm = engine::IsPCMRecord(&F, Info->FormatExtra);
    const int32_t Samples = Info->SampleCount;
    engine::FreeWaveInfo(Info);
    // The show's rate, or the other one the converter makes it from.
    if (!Pcm || F.wBitsPerSample != 16 || F.nChannels != 2 || F.nBlockAlign != 4 ||
        (F.nSamplesPerSec != 44100 && F.nSamplesPerSec != 48000)) {
        const std::string Format = Pcm ? std::to_string(F.nChannels) + (F.nChannels == 1 ? " channel" : " channels") +
                                             " of " + std::to_string(F.wBitsPerSample) + " bits at " +
                                             std::to_string(F.nSamplesPerSec) + " Hz"
                                       : "samples coded in format " + std::to_string(F.wFormatTag);
        return Name + " (" + Format + "): " + show::LLStr(115);
    }
    if (Samples <= 0)
        return show::WaveHoldsNoSampleText(File.string());
    return {};
}

void TMainModel::OpenWaveDialog(std::function<void(const std::string& File)> Done) {
    // A refused wave keeps the dialog open (it is asked again at the same
    // file) until the user picks one the lanes take or cancels.
    fs::path Previous;
    for (;;) {
        const std::optional<fs::path> Name =
            m_view.AskOpenName(TFileDialog{show::LLStr(83) + " (*.wav)|*.wav", show::LLStr(88), "wav", Previous});
        if (!Name) {
            Done({});
            return;
        }
        const std::string Refusal = WaveDialogRefusal(*Name);
        if (Refusal.empty()) {
            Done(Name->string());
            return;
        }
        showError(Refusal);
        Previous = *Name;
    }
}

void TMainModel::SaveWaveDialog(const std::string& File, std::function<void(const std::string& Name)> Done) {
    const std::optional<fs::path> Name =
        m_view.AskSaveName(TFileDialog{show::LLStr(83) + " (*.wav)|*.wav", show::LLStr(116), "wav", fs::path(File)});
    Done(Name ? Name->string() : std::string());
}

void TMainModel::SuspendSyncOutput() {
    try {
        SetSyncOutput(false);
    } catch (const std::exception& E) {
        showError(E.what());
    }
}

void TMainModel::ResumeSyncOutput() {
    if (!SyncMode() || m_playing || Rendering())
        return;
    try {
        SetSyncOutput(true);
    } catch (const std::exception& E) {
        showError(E.what());
    }
}

std::string TMainModel::ShowUseOfWave(const std::string& FileName) const {
    if (!m_arranger)
        return {};
    return arranger::ShowUseOfWave(
        [this](int32_t N) -> const arranger::TAudioPanelModel& { return m_arranger->AudioLane(N); },
        FileName);
}

void TMainModel::WaveFileReplaced(const std::string& FileName) {
    assertMainThread();
    if (!m_arranger)
        return;
    const int32_t Changed = arranger::ReadReplacedWave(
        [this](int32_t N) -> arranger::TAudioPanelModel& { return m_arranger->AudioLane(N); }, FileName,
        [this](engine::TMMWave& Wave) { m_arranger->BuildWaveOverview(Wave); });
    if (Changed > 0)
        ProjectModified = true;
}

void TMainModel::InsertWaveFile(const std::string& FileName) {
    if (!m_arranger)
        return;
    if (m_arranger->InsertWaveFile(FileName))
        return;
    try {
        show::TSample Sample;
        Sample.SetFileName(FileName);
        const int32_t T = m_arranger->Locator();
        Sample.SetTimes(T, T, show::UnsetFadeOutStart);
        for (int32_t Lane = 0; Lane < 8; ++Lane)
            if (m_arranger->AudioLane(Lane).AddSample(Sample)) {
                ProjectModified = true;
                return;
            }
        showError(FileName + ": no audio lane has room at the locator.");
    } catch (const std::exception& E) {
        showError(E.what());
    }
}

void TMainModel::showCaptions() {
    const show::TSettings& S = show::Settings;
    const std::string Name = ProjectFileName.string();
    m_arranger->SetStatusText(StatusProject, Name);
    m_arranger->SetCaption(" KALEON :  " + platform::cp1252ToUtf8(S.ProjectTitle) + "   < " + Name + " >");
    m_arranger->SetStatusText(StatusSignal, CueSignalModeName(S.clampedCueSignalMode()));
}

void TMainModel::ApplyOptions() {
    assertMainThread();
    show::TSettings& S = show::Settings;
    if (SyncOutput()) {
        try {
            SetSyncOutput(false);
        } catch (const std::exception& E) {
            showError(E.what());
        }
    }
    m_view.ApplyOptions(S);
    showCaptions();
    m_arranger->ApplyOptions(S);

    // Audio.
    try {
        MMWaveOut1.SetDeviceID(S.DeviceIDPlay);
        MMWaveIn1.SetDeviceID(S.DeviceIDRec);
        WaveMixer.SetSampleRate(S.clampedSampleFreq());
        WaveMixer.SetEndTime(S.clampedMaxArrangerTime());
        WaveMixer.SetDetectPeaks(true);
        WaveMixer.SetIgnoreVolume(S.IgnoreVolume);
        MMWaveOut1.SetNumBuffers(S.clampedPreRollSize());
        MMRingBuffer1.SetNumBuffers(2 * S.clampedPreRollSize());
    } catch (const std::exception& E) {
        showError(E.what());
    }

    // Controller link.
    m_hardware->SetAddress(S.TcTol);
    m_hardware->SetPort(S.clampedComPort() + 1);
    S.ComPort = m_hardware->GetPort() - 1;

    // Tray slides show on their projector's screen.
    for (int32_t Tray = 0; Tray < show::TDias::TrayCount; ++Tray)
        for (int32_t Slot = 0; Slot < show::TDias::TraySlots; ++Slot)
            if (const show::TDiaRef Dia = show::Dias.GetDia(Tray, Slot))
                Dia->Screen = S.ProjectorSettings[size_t(Tray)].clampedProScreen();

    const int32_t Mode = S.clampedCueSignalMode();
    // The operator's SYNC choice holds in mode 0 (online, or asked for);
    // a cue-signal mode takes the link offline.
    const bool LinkWanted = m_hardware->Wanted();
    if (Mode != 0 || !LinkWanted || m_hardware->Online())
        SetControllerOnline(Mode == 0 && LinkWanted);
    else
        showLink();
    try {
        SetSyncMode(Mode != 0 && SyncMode());
    } catch (const std::exception& E) {
        showError(E.what());
    }
    // In mode 0 SYNC is the link's, not the SYNC output's that was just
    // switched off: it shows whether the operator wants the controller.
    if (Mode == 0) {
        m_linkShownOnline = m_hardware->Wanted();
        m_view.SetSyncDown(m_linkShownOnline);
    }

    if (!m_picPathsApplied || S.PicPath != m_appliedPicPath || S.AltPicPath != m_appliedAltPicPath) {
        // The user chose other folders (not a project being opened, whose
        // pictures are checked once it is read): the slides show the
        // pictures of the new folders, and those missing there are named.
        const bool Chosen = m_picPathsApplied && !m_loading;
        m_picPathsApplied = true;
        m_appliedPicPath = S.PicPath;
        m_appliedAltPicPath = S.AltPicPath;
        show::TDia::SetPicFolder(S.PicPath);
        show::TDia::SetAltPicFolder(S.AltPicPath);
        m_view.ClearDiaCache();
        m_view.PictureFoldersChanged();
        m_arranger->RepaintSlideLanes();
        if (Chosen)
            showPictureFaults("The picture folders changed. Slides whose pictures are missing there or "
                              "cannot be read show black on the virtual screen and in AVI files:");
    }

    const bool WaveFoldersChanged =
        !m_wavePathsApplied || S.WavPath != m_appliedWavPath || S.AltWavPath != m_appliedAltWavPath;
    const bool Reread = m_wavePathsApplied && WaveFoldersChanged && !m_loading && !ProjectFileName.empty();
    m_appliedWavPath = S.WavPath;
    m_appliedAltWavPath = S.AltWavPath;
    m_wavePathsApplied = true;
    if (Reread)
        m_files->ReadMissingAudio(ProjectFileName);
}

} // namespace mainwin
