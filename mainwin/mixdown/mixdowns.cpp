#include "mainwin/mixdown/mixdowns.h"

#include "arranger/audio_panel_model.h"
#include "arranger/wave_use.h"
#include "engine/mm_marker_list.h"
#include "engine/mm_time.h"
#include "show/language_texts.h"
#include "show/sample.h"
#include "show/settings.h"
#include "show/slide_pictures.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>

namespace mixdown {

namespace fs = std::filesystem;

namespace {

constexpr int32_t AudioLanes = 8;

/// The save dialogs as the main window's captions set them.
TSaveDialog waveDialog() {
    return {show::LLStr(83) + " (*.wav)|*.wav", show::LLStr(116), "wav"};
}
TSaveDialog aviDialog() {
    return {"AVI-Files (*.avi)|*.avi", "Save AVI File", "avi"};
}

} // namespace

fs::path SectionFileName(const fs::path& Chosen, int32_t Number) {
    // Only the file name's final extension goes: a folder whose name holds
    // the extension keeps its files.
    fs::path file = Chosen.filename();
    if (file.has_extension())
        file.replace_extension();
    char number[16];
    std::snprintf(number, sizeof number, "%.2d", Number);
    return Chosen.parent_path() / (file.string() + number + ".WAV");
}

int32_t RenderEndOf(int32_t LatestSampleEnd, int32_t ShowEnd, bool HomeMode) {
    const int64_t shows = int64_t{ShowEnd} + (HomeMode ? 10000 : 5000);
    const int64_t end = std::max<int64_t>(LatestSampleEnd, shows);
    // Up to the next multiple of 200 ms, div truncating toward zero.
    return int32_t(std::clamp<int64_t>((end + 199) / 200 * 200, INT32_MIN, INT32_MAX));
}

TMixdowns::TMixdowns(TMixdownHost& Host, arranger::TMixer& Mixer, engine::TMMTrigger& Trigger,
                     engine::TMMWaveFile& MergeFile, control::TCueSignalEncoder& CueSignal)
    : m_host(Host), m_mixer(Mixer), m_trigger(Trigger), m_mergeFile(MergeFile), m_cueSignal(CueSignal) {
    m_trigger.OnBufferReady = [this](engine::TObject*, engine::PWaveHdr Buffer) {
        // The trigger's thread: an AVI render's buffers go to the main
        // thread, which owns the pictures and the file.
        if (m_aviActive.load())
            m_trigger.CallSynchronized([this](engine::TObject*, engine::PWaveHdr B) { WriteAviFrames(B); },
                                       Buffer);
    };
    m_mergeFile.OnClose = [this](engine::TObject*) { mergeFileClosed(); };
}

TMixdowns::~TMixdowns() {
    m_token.revoke();
    m_trigger.OnBufferReady = nullptr;
    m_mergeFile.OnClose = nullptr;
    m_aviActive = false;
    m_audioWriter.reset();
    m_videoWriter.reset();
    m_audioStream.reset();
    m_videoStream.reset();
    if (m_frames)
        m_host.ReleaseFrameSource();
}

// ---------------------------------------------------------------------------
// Rules

int32_t TMixdowns::latestSampleEnd(bool Selected, int32_t* First) const {
    int32_t latest = 0;
    int32_t first = INT32_MAX;
    for (int32_t lane = 0; lane < AudioLanes; ++lane) {
        const arranger::TAudioPanelModel& l = m_host.AudioLane(lane);
        for (int32_t i = 0; i < l.GetCount(); ++i) {
            const show::TSample* s = l.GetSample(i);
            if (!s || s->Muted() || (Selected && !s->Selected()))
                continue;
            latest = std::max(latest, s->GetEndTime());
            first = std::min(first, s->Start());
        }
    }
    if (First)
        *First = first;
    return latest;
}

int32_t TMixdowns::ShowRenderEnd() const {
    return RenderEndOf(latestSampleEnd(false, nullptr), m_host.ShowEnd(), show::Settings.clampedHomeMode() != 0);
}

int32_t TMixdowns::FindNextMarker(int32_t T, uint32_t Mask) const {
    const engine::TMMMarkerList& markers = m_host.ShowMarkers();
    const int32_t from = markers.FindIndex(T);
    if (from < 0)
        return -1;
    for (int32_t i = from; i < markers.Count(); ++i)
        if (markers.Markers(i).Offset > T && (markers.Markers(i).Flags & Mask) != 0)
            return i;
    return -1;
}

bool TMixdowns::endMarkerAt(int32_t T) const {
    const engine::TMMMarkerList& markers = m_host.ShowMarkers();
    for (int32_t i = 0; i < markers.Count(); ++i)
        if (markers.Markers(i).Offset == T && (markers.Markers(i).Flags & SectionEndFlag) != 0)
            return true;
    return false;
}

// ---------------------------------------------------------------------------
// Menu commands

void TMixdowns::MergeAllClick() {
    renderWholeShow(false);
}

void TMixdowns::MergetoAVIClick() {
    renderWholeShow(true);
}

void TMixdowns::renderWholeShow(bool Avi) {
    if (m_host.Playing() || m_host.Rendering())
        return;
    const int32_t end = ShowRenderEnd();
    if (end <= 0) {
        renderNotStarted();
        return;
    }
    // A wave render carries the mode's cue signal; an AVI render keeps the
    // value, which is off after any stop.
    if (!Avi)
        m_host.SetRenderWithCue(show::Settings.clampedCueSignalMode() != 0);
    m_host.SetRenderStop(end);
    m_mixer.SetSelectedOnly(false);
    m_selection = false;
    if (!(Avi ? MergeToAvi(0, end) : MergeToWave(0, end)))
        renderNotStarted();
}

void TMixdowns::MergeSelectNoCueClick() {
    if (m_host.Playing() || m_host.Rendering())
        return;
    int32_t start = 0;
    const int32_t end = latestSampleEnd(true, &start);
    if (start >= end)
        return;
    m_host.SetRenderWithCue(false);
    m_host.SetRenderStop(end);
    m_mixer.SetSelectedOnly(true);
    m_selection = true;
    if (!MergeToWave(start, end))
        renderNotStarted();
}

void TMixdowns::MergeMarkersItemClick() {
    if (m_host.Playing() || m_host.Rendering())
        return;
    const int32_t first = FindNextMarker(-1, SectionStartFlag);
    if (first < 0)
        return;
    SectionIndex = FirstSection = first;
    m_host.SetRenderStop(m_host.ShowMarkers().Markers(first).Offset);
    SectionAtEnd = false;
    m_selection = false;
    m_host.SetSectionRender(true);
    m_sectionName.clear();
    m_lastComplete = true;
    if (!StartNextSection()) {
        // A start that failed was unwound as a section: it still needs the
        // end of the section render.
        const bool attempted = m_renderActive;
        m_host.SetSectionRender(false);
        if (attempted)
            m_host.EndSectionRender();
        renderNotStarted();
    }
}

bool TMixdowns::StartNextSection() {
    int32_t s = m_host.RenderStop();
    if (SectionAtEnd) {
        // A start marker at the very time an end marker closed the last
        // section opens the next one there; only one strictly later counts
        // when the section ended at a start marker with an end marker
        // still ahead (that start marker opens no section).
        const int32_t from = endMarkerAt(s) ? s - 1 : s;
        const int32_t next = FindNextMarker(from, SectionStartFlag);
        if (next < 0)
            return false;
        s = m_host.ShowMarkers().Markers(next).Offset;
    }
    SectionAtEnd = false;
    int32_t e = ShowRenderEnd();
    if (const int32_t end = FindNextMarker(s, SectionEndFlag); end >= 0) {
        e = std::min(e, m_host.ShowMarkers().Markers(end).Offset);
        SectionAtEnd = true;
    }
    if (const int32_t start = FindNextMarker(s, SectionStartFlag); start >= 0)
        e = std::min(e, m_host.ShowMarkers().Markers(start).Offset);
    // A start marker at or past the show's end opens no section.
    if (m_host.RenderStop() >= e || s >= e)
        return false;
    m_host.SetRenderStop(e);
    m_mixer.SetSelectedOnly(false);
    return MergeToWave(s, e);
}

// ---------------------------------------------------------------------------
// Starting a render

bool TMixdowns::MergeToWave(int32_t Start, int32_t End) {
    fs::path name;
    if (m_host.ExportPending()) {
        name = m_host.ExportWaveFileName();
    } else if (m_host.SectionRender() && SectionIndex > FirstSection && !m_sectionName.empty()) {
        name = SectionFileName(m_sectionName, SectionIndex - FirstSection + 1);
    } else {
        const std::optional<fs::path> chosen = askRenderFile(waveDialog(), "mixdown");
        if (!chosen)
            return false;
        name = *chosen;
        if (m_host.SectionRender()) {
            m_sectionName = name;
            name = SectionFileName(m_sectionName, SectionIndex - FirstSection + 1);
        }
    }
    fs::path writeTo = name;
    m_waveFile.reset();
    if (!m_host.ExportPending()) {
        // The render goes beside the name and takes it only when whole: a
        // stop, a failure or a full disk leave the file that was there.
        try {
            m_waveFile = std::make_unique<platform::TFileReplacement>(name);
        } catch (const platform::ReplaceError& e) {
            const std::string text = std::string(e.what()) + ".";
            if (m_renderActive) {
                m_failed = m_failureShown = true;
                m_failure = text;
            }
            m_host.ShowError(text);
            return false;
        }
        // The wave writer makes the file itself.
        writeTo = m_waveFile->PartForWriter();
    }
    m_mergeFile.Wave()->SetFileName(writeTo.string());
    m_fileName = name;
    engine::ProcessWindowMessages();
    ++SectionIndex;
    m_aviRender = false;
    return startRender(Start, End);
}

bool TMixdowns::MergeToAvi(int32_t Start, int32_t End) {
    if (!picturesConfirmed())
        return false;
    const std::optional<fs::path> chosen = askRenderFile(aviDialog(), "AVI export");
    if (!chosen)
        return false;
    // The AVI file is written beside the name: the file there stays as it
    // was until the whole new one takes its place.
    try {
        m_aviFileReplacement = std::make_unique<platform::TFileReplacement>(*chosen);
    } catch (const platform::ReplaceError& e) {
        m_host.ShowError(std::string(e.what()) + ".");
        return false;
    }
    m_aviName = *chosen;
    m_host.SetAviRender(true);
    m_aviFile.SetFileName(m_aviFileReplacement->Part().string());
    m_aviStart = Start;
    m_aviRender = true;
    bool opened = false;
    try {
        opened = OpenAviExport();
    } catch (const std::exception& e) {
        const int error = m_aviFile.WriteError();
        const bool replaces = m_aviFileReplacement && m_aviFileReplacement->Replaces();
        CloseAviExport();
        m_host.SetAviRender(false);
        m_host.ShowError(error ? writeFailureText(m_aviName, error, replaces) : std::string(e.what()));
        return false;
    }
    if (!opened) {
        // Cancelled in the options dialog: no file is left.
        CloseAviExport();
        m_host.SetAviRender(false);
        return false;
    }
    engine::ProcessWindowMessages();
    if (!startRender(Start, End))
        return false;
    m_aviStarted = true;
    return true;
}

bool TMixdowns::picturesConfirmed() {
    // The picture mixer enlarges pictures from the slides' source bitmaps.
    const show::TPictureSource source = show::Settings.clampedPicMixScale() > 1
                                            ? show::TPictureSource::SourceBitmap
                                            : show::TPictureSource::PictureFile;
    const std::vector<show::TSlidePictureFault> faults =
        show::PictureFaults(m_host.ShownSlides(), source);
    if (faults.empty())
        return true;
    return m_host.AskYesNo(
        show::PictureFaultText(
            faults,
            "Slides whose pictures are missing or cannot be read show black in the AVI file:") +
        "\nExport the AVI file all the same?");
}

std::string TMixdowns::placedWaveText(const fs::path& File, const char* Render) const {
    const std::string use = arranger::ShowUseOfWave(
        [this](int32_t N) -> const arranger::TAudioPanelModel& { return m_host.AudioLane(N); },
        File);
    return use.empty() ? std::string() : arranger::PlacedWaveRefusal(File, use, Render);
}

std::optional<fs::path> TMixdowns::askRenderFile(const TSaveDialog& Dialog, const char* Render) {
    // A render writes its file anew while the mixer reads the show's
    // waves: over one of them it would destroy what it plays.
    for (;;) {
        const std::optional<fs::path> chosen = m_host.AskSaveFileName(Dialog);
        if (!chosen)
            return std::nullopt;
        std::string refused;
        if (m_host.SectionRender()) {
            // Every file the sections may write: one per start marker at most.
            const engine::TMMMarkerList& markers = m_host.ShowMarkers();
            int32_t sections = 0;
            for (int32_t i = 0; i < markers.Count(); ++i)
                if (markers.Markers(i).Flags & SectionStartFlag)
                    ++sections;
            for (int32_t n = 1; n <= sections && refused.empty(); ++n)
                refused = placedWaveText(SectionFileName(*chosen, n), Render);
        } else {
            refused = placedWaveText(*chosen, Render);
        }
        if (refused.empty())
            return chosen;
        m_host.ShowError(refused);
    }
}

bool TMixdowns::startRender(int32_t Start, int32_t End) {
    if (!m_renderActive) {
        m_renderActive = true;
        m_failed = false;
        m_failureShown = false;
        m_failure.clear();
    }
    try {
        if (!m_host.StartRender(Start, End)) {
            if (m_aviRender)
                CloseAviExport();
            m_host.SetAviRender(false);
            m_waveFile.reset();
            return false;
        }
    } catch (const std::exception& e) {
        // Playback's stop has unwound the start (and told the end unless a
        // section render goes on); what is left is to say why.
        if (m_aviRender)
            CloseAviExport();
        m_host.SetAviRender(false);
        m_waveFile.reset();
        m_failed = true;
        m_failure = e.what();
        m_failureShown = true;
        m_host.ShowError(m_failure);
        return false;
    }
    return true;
}

void TMixdowns::renderNotStarted() {
    m_host.SetRenderWithCue(false);
    m_mixer.SetSelectedOnly(false);
    if (m_renderActive) {
        finishRender(false);
        return;
    }
    // Nothing ran; an export that waits still hears of it.
    if (m_host.ExportPending()) {
        m_host.SetExportPending(false);
        if (OnRenderDone)
            OnRenderDone(false);
    }
}

void TMixdowns::StartRenderChain(int32_t BufferSize) {
    const show::TSettings& s = show::Settings;
    m_cueMode = s.clampedCueSignalMode();
    // A selection render goes back into shows as sound: no time code either.
    m_timeCode = s.TcBit16 && !m_selection;
    m_withCue = m_host.RenderWithCue();
    m_bufferSize = BufferSize;
    m_mixer.SetOffline(true);
    m_trigger.SetBufferSize(BufferSize);
    m_trigger.SetTimeFormat(engine::tfMillisecond);
    m_trigger.SetInput(&m_mixer);
    m_trigger.SetOutput(m_host.AviRender() ? nullptr : &m_mergeFile);
    m_trigger.StartDevice();
}

void TMixdowns::EncodeRenderBuffer(std::span<uint8_t> Buffer) {
    if (int64_t(Buffer.size()) != m_bufferSize.load())
        return;
    if (m_timeCode.load())
        m_cueSignal.EncodeLtcFrames(Buffer);
    if (!m_withCue.load())
        return;
    switch (m_cueMode.load()) {
    case 1:
        m_cueSignal.EncodeCueWords(Buffer);
        break;
    case 2:
        m_cueSignal.EncodeStatePackets(Buffer);
        break;
    default:
        // Mode 3's track frames would replace the mix's left channel.
        break;
    }
}

// ---------------------------------------------------------------------------
// The end of a render

void TMixdowns::fail(const std::string& Text) {
    if (m_failed)
        return;
    m_failed = true;
    m_failure = Text;
    // Not from inside the call that failed: the chain may be in it.
    platform::postToMainThread(m_token, [this] {
        if (m_host.Rendering())
            m_host.StopPlayback();
    });
}

std::string TMixdowns::writeFailureText(const fs::path& File, int Error, bool Replaces) const {
    // The CompactFlash export names its own file (this one is its part
    // file) and says what became of it.
    if (m_host.ExportPending())
        return platform::WriteErrorCause(Error ? Error : ENOSPC);
    return platform::WriteFailureText(File, Error ? Error : ENOSPC) +
           (Replaces ? ". The file of that name is kept as it was." : ". No file was made.");
}

void TMixdowns::mergeFileClosed() {
    if (m_host.Rendering() && !m_aviRender && m_mergeFile.WriteFailed())
        fail(writeFailureText(m_fileName, m_mergeFile.WriteError(), m_waveFile && m_waveFile->Replaces()));
}

void TMixdowns::putWaveInPlace(bool Complete) {
    if (!m_waveFile)
        return;
    // A render whose start failed made no file.
    std::error_code ec;
    if (!fs::exists(m_waveFile->Part(), ec)) {
        m_waveFile.reset();
        return;
    }
    // Finished now (the chain's close comes later and then finds it closed),
    // so that it is whole before it takes the name.
    m_mergeFile.Close();
    if (m_mergeFile.WriteFailed() && !m_failed) {
        m_failed = true;
        m_failure = writeFailureText(m_fileName, m_mergeFile.WriteError(), m_waveFile->Replaces());
    }
    // A stopped render keeps the file it replaces; under a new name it is
    // a shorter mixdown, whole as far as it went.
    if (!m_failed && (Complete || !m_waveFile->Replaces())) {
        try {
            m_waveFile->Commit();
        } catch (const platform::ReplaceError& e) {
            m_failed = true;
            m_failure = std::string(e.what()) + ".";
        }
    }
    m_waveFile.reset();
}

void TMixdowns::RenderStopped() {
    if (!m_renderActive)
        return;
    if (!m_aviRender && m_mergeFile.WriteFailed() && !m_failed) {
        m_failed = true;
        m_failure = writeFailureText(m_fileName, m_mergeFile.WriteError(), m_waveFile && m_waveFile->Replaces());
    }
    m_lastComplete = !m_failed && m_mixer.Position() >= m_mixer.EndPosition();
    if (!m_aviRender) {
        putWaveInPlace(m_lastComplete);
        m_lastComplete = m_lastComplete && !m_failed;
    }
    if (m_host.RenderWithCue()) {
        if (m_lastComplete)
            m_host.Beep();
        m_host.SetRenderWithCue(false);
    }
    if (!m_host.SectionRender())
        finishRender(m_lastComplete);
}

void TMixdowns::WMNextSection() {
    if (!m_renderActive)
        return;
    if (!m_host.SectionRender() || m_host.Playing() || m_host.Rendering()) {
        // Stopped, or playback started, between two sections.
        m_host.SetSectionRender(false);
        finishRender(false);
        return;
    }
    if (m_lastComplete && !m_failed && StartNextSection())
        return;
    const bool complete = m_lastComplete && !m_failed;
    m_host.SetSectionRender(false);
    m_host.EndSectionRender();
    finishRender(complete);
}

void TMixdowns::finishRender(bool Complete) {
    if (!m_renderActive)
        return;
    m_renderActive = false;
    m_aviRender = false;
    m_selection = false;
    m_waveFile.reset();
    m_mixer.SetSelectedOnly(false);
    // The export that waits says it in its own words.
    if (m_failed && !m_failureShown && !m_host.ExportPending()) {
        m_failureShown = true;
        m_host.ShowError(m_failure);
    }
    m_host.SetExportPending(false);
    if (OnRenderDone)
        OnRenderDone(Complete && !m_failed);
}

// ---------------------------------------------------------------------------
// AVI

bool TMixdowns::OpenAviExport() {
    m_aviFile.AccessMode = engine::amWrite;
    m_aviFile.ShareMode = engine::smWrite;
    m_aviFile.OpenFile();
    AviFps = show::Settings.clampedAviRate();
    const engine::PWaveFormat mixFormat = m_mixer.GetPWaveFormat();
    if (!mixFormat)
        engine::CheckAVIError(engine::AVIERR_BADFORMAT);
    m_aviBytesPerSec = int32_t(mixFormat->Format.nAvgBytesPerSec);

    engine::TMMAVICompressor compressor;
    m_videoStream.reset(m_aviFile.CreateVideoStream(AviFps, "Video"));
    compressor.AddStream(m_videoStream.get());
    {
        // The dialog offers the sound formats for the mixer's format.
        engine::TAVIRef<engine::TMMAVIStream> temp(engine::CreateTempAudioStream(*mixFormat));
        compressor.AddStream(temp.get());
    }
    compressor.ChooseKeyFrame = true;
    compressor.ChooseDataRate = true;
    if (!compressor.Execute())
        return false;

    const engine::WaveFormatBlock chosen = engine::WaveFormatFromBytes(compressor.GetOptions(1)->Format);
    m_audioStream.reset(m_aviFile.CreateAudioStream(chosen, "Audio"));
    m_audioWriter = std::make_unique<engine::TMMAVIAudioWorker>(m_audioStream.get(), mixFormat);
    m_audioWriter->BeginWrite(m_audioStream->GetAVIStreamStart(), RenderBufferBytes);
    m_videoWriter = std::make_unique<engine::TMMAVIVideoWorker>(m_videoStream.get(), compressor.GetOptions(0));
    compressor.Clear();
    AviFrame = 0;
    AviTime = 0;
    m_aviSoundBytes = 0;
    m_frames = &m_host.AcquireFrameSource();
    // The first picture gives the picture stream its format now (opening
    // the compressor for its size), so that a file stopped before its first
    // frame still describes its pictures, and a compressor that cannot
    // work ends the export before anything is written.
    m_firstFrame = m_frames->FrameAt(m_aviStart);
    if (m_firstFrame)
        m_videoWriter->Prepare(m_firstFrame.get());
    m_aviActive = true;
    return true;
}

void TMixdowns::CloseAviExport() {
    m_aviActive = false;
    if (!m_aviFile.IsOpen() && !m_frames) {
        m_aviFileReplacement.reset();
        return;
    }
    m_host.SetAviRender(false);
    try {
        if (m_audioWriter)
            m_audioWriter->EndWrite();
        // The pictures a compressor still holds belong to the file.
        if (m_videoWriter && m_aviStarted)
            m_videoWriter->EndWrite();
    } catch (const std::exception& e) {
        aviFailed(e);
    }
    // A compressor that failed leaves no file that looks finished.
    const bool discard = !m_aviStarted || (m_videoWriter && m_videoWriter->CompressorFailed());
    m_audioWriter.reset();
    m_audioStream.reset();
    m_videoWriter.reset();
    m_videoStream.reset();
    m_firstFrame.reset();
    bool whole = false;
    if (m_aviFile.IsOpen()) {
        if (!discard) {
            try {
                m_aviFile.EndRecord();
                m_aviFile.CloseFile();
                // Stopped over an existing file, it leaves that file;
                // under a new name it is an export whole as far as it went.
                whole = !m_failed && (m_mixer.Position() >= m_mixer.EndPosition() ||
                                      !(m_aviFileReplacement && m_aviFileReplacement->Replaces()));
            } catch (const std::exception& e) {
                aviFailed(e);
            }
        } else {
            m_aviFile.DiscardFile();
        }
    }
    putAviInPlace(whole);
    m_aviStarted = false;
    if (m_frames) {
        m_frames = nullptr;
        m_host.ReleaseFrameSource();
    }
}

void TMixdowns::WriteAviFrames(engine::PWaveHdr Buffer) {
    // A hand-over that waited while the export closed finds nothing to do.
    if (!m_aviActive.load() || m_failed || !Buffer)
        return;
    try {
        const auto bytes = int32_t(Buffer->dwBytesRecorded);
        m_audioWriter->Write(Buffer->lpData, bytes);
        m_aviSoundBytes += bytes;
        // Frame k shows the pictures at k x 1000 div fps and goes in while
        // that moment lies before the end of the sound written, so the
        // pictures keep to the sound at every rate.
        while (int64_t{AviFrame} * m_aviBytesPerSec < m_aviSoundBytes * AviFps) {
            AviTime = int32_t(std::min<int64_t>(m_aviStart + int64_t{AviFrame} * 1000 / AviFps, INT32_MAX));
            const engine::TPackedDIB dib = AviFrame == 0 && m_firstFrame ? std::move(m_firstFrame)
                                                                          : m_frames->FrameAt(AviTime);
            if (dib)
                m_videoWriter->WriteFrame(AviFrame, dib.get());
            ++AviFrame;
        }
    } catch (const std::exception& e) {
        aviFailed(e);
    }
}

void TMixdowns::aviFailed(const std::exception& Error) {
    // A write the system refused is said with the file and its cause.
    const int error = m_aviFile.WriteError();
    fail(error ? writeFailureText(m_aviName, error, m_aviFileReplacement && m_aviFileReplacement->Replaces())
               : std::string(Error.what()));
}

void TMixdowns::putAviInPlace(bool Whole) {
    if (!m_aviFileReplacement)
        return;
    if (Whole) {
        try {
            m_aviFileReplacement->Commit();
        } catch (const platform::ReplaceError& e) {
            fail(std::string(e.what()) + ".");
        }
    }
    m_aviFileReplacement.reset();
}

} // namespace mixdown
