#pragma once
// TMixdowns: the show rendered offline, faster than real time, into files:
// the whole show into one wave file with its cue signal, the selected
// samples without it, one wave file per marker section ("01.WAV", ...), or
// an AVI file of the virtual screen's pictures with the show's sound.
//
// Every render is a run of live playback with Rendering set: the main
// window's mixer feeds the trigger (35280-byte buffers, no pause between
// them), whose thread writes each buffer into the wave file MergeFile or,
// for an AVI render, hands it to the main thread, where its sound and the
// pictures that fall into it go into the AVI file. The main window calls:
//   - the four menu commands (MergeAllClick, MergeSelectNoCueClick,
//     MergeMarkersItemClick, MergetoAVIClick) and, for the CompactFlash
//     export, MergeAllClick with ExportPending set;
//   - StartRenderChain from its chain start while Rendering;
//   - EncodeRenderBuffer from the trigger's OnBufferFilled while Rendering;
//   - CloseAviExport from its chain stop while AviRender;
//   - RenderStopped from its stop's unwind after a render (in place of the
//     beep and the CompactFlash export's signal);
//   - WMNextSection, posted by its stop handler while SectionRender.
//
// A render that stops short (a write that failed, a full disk, a start
// that failed, the stop button) gives no success beep; a failure is shown,
// and OnRenderDone tells whoever waits (the CompactFlash export encodes
// only a whole render).
//
// Threads: main thread, except EncodeRenderBuffer (the trigger's thread).

#include "mainwin/mixdown/frame_source.h"
#include "mainwin/mixdown/mixdown_host.h"

#include "arranger/mixer.h"
#include "control/cue_signal.h"
#include "engine/mm_avi.h"
#include "engine/mm_trigger.h"
#include "engine/mm_wave_file.h"

#include "platform/file_replacement.h"
#include "platform/main_thread.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace mixdown {

/// Marker flags of sections.
inline constexpr uint32_t SectionStartFlag = 1;
inline constexpr uint32_t SectionEndFlag = 2;

/// The wave output's buffer size a render uses: 200 ms at 44100 Hz.
inline constexpr int32_t RenderBufferBytes = 35280;

/// The name of section Number (1, 2, ...): the chosen name without its
/// final extension, then the number in at least two digits and ".WAV".
std::filesystem::path SectionFileName(const std::filesystem::path& Chosen, int32_t Number);

/// The end of a render of the whole show: the later of the latest end of an
/// unmuted sample and ShowEnd + 10000 (home mode on) or + 5000, raised to a
/// multiple of 200 ms.
int32_t RenderEndOf(int32_t LatestSampleEnd, int32_t ShowEnd, bool HomeMode);

class TMixdowns {
public:
    /// The main window's chain parts: the mixer, the trigger and the wave
    /// file the renders go through. The trigger's OnBufferReady and the
    /// wave file's OnClose are the renders' own.
    TMixdowns(TMixdownHost& Host, arranger::TMixer& Mixer, engine::TMMTrigger& Trigger,
              engine::TMMWaveFile& MergeFile, control::TCueSignalEncoder& CueSignal);
    ~TMixdowns();
    TMixdowns(const TMixdowns&) = delete;
    TMixdowns& operator=(const TMixdowns&) = delete;

    // --- Menu commands ----------------------------------------------------------

    /// The whole show with the cue signal (none in mode 0).
    void MergeAllClick();
    /// The selected samples, without cue signal or time code.
    void MergeSelectNoCueClick();
    /// One file per marker section.
    void MergeMarkersItemClick();
    /// The whole show into an AVI file.
    void MergetoAVIClick();

    /// Starts a wave render of Start..End (ms) into the file the save dialog
    /// (or the CompactFlash export, or the section render) names. False when
    /// the dialog was cancelled or the start failed (shown).
    bool MergeToWave(int32_t Start, int32_t End);
    /// Starts an AVI render of Start..End (ms). Slides it would show black
    /// (pictures missing or not readable) are named first, with the question
    /// whether to go on. False when that was declined, a dialog was
    /// cancelled (no file is left) or the start failed (shown).
    bool MergeToAvi(int32_t Start, int32_t End);

    // --- Rules ---------------------------------------------------------------------

    /// The end of a render of the whole show (ms); 0 or less renders nothing.
    int32_t ShowRenderEnd() const;
    /// The first marker after T (a strictly later offset) whose flags share
    /// a bit with Mask; -1 when none.
    int32_t FindNextMarker(int32_t T, uint32_t Mask) const;
    /// The next section's render; false when there is none.
    bool StartNextSection();

    // --- What the main window calls ---------------------------------------------------

    /// The render's part of the chain's start: the trigger (BufferSize
    /// bytes a buffer, no pause) pulls the mixer offline into MergeFile, or
    /// into nothing for an AVI render, and starts.
    void StartRenderChain(int32_t BufferSize);
    /// The cue signal of a render buffer (the trigger's thread): time code
    /// when the option asks for it (never in a selection render), then,
    /// with RenderWithCue, cue words or state packets (never the track
    /// frames, which would replace the left channel). Only full buffers.
    void EncodeRenderBuffer(std::span<uint8_t> Buffer);
    /// The trigger stopped and playback's stop unwound a render: success
    /// beep (a whole render with the cue signal), failure message,
    /// OnRenderDone (unless another section follows).
    void RenderStopped();
    /// The posted call after a section's stop: the next section, or the
    /// end of the section render.
    void WMNextSection();

    // --- AVI ---------------------------------------------------------------------------

    /// Opens the AVI file, its streams and writers after the options
    /// dialog; false when the dialog was cancelled.
    bool OpenAviExport();
    /// Ends writing and closes the file (a cancelled or failed start leaves
    /// no file). Nothing when no export is open.
    void CloseAviExport();
    /// One pumped buffer (main thread): its sound, then every frame whose
    /// time lies before the end of the sound written so far.
    void WriteAviFrames(engine::PWaveHdr Buffer);
    bool AviExportOpen() const { return m_aviFile.IsOpen(); }
    /// The export's file (tests lower its part size from the options hook).
    engine::TMMAVIFile& AviFile() { return m_aviFile; }

    // --- State ---------------------------------------------------------------------------

    /// Section render: the marker index the first section starts at, the
    /// section counter (advanced at each start), and whether the last
    /// section ended at an end marker.
    int32_t FirstSection = 0;
    int32_t SectionIndex = 0;
    bool SectionAtEnd = false;
    /// AVI render: frames per second, frames written, the last frame's time.
    int32_t AviFps = 5;
    int32_t AviFrame = 0;
    int32_t AviTime = 0;
    /// The file the running (or last) wave render writes.
    const std::filesystem::path& RenderFileName() const { return m_fileName; }

    /// A render (all sections of a section render) ended; Complete when it
    /// reached its end with every buffer written. A failure of a render the
    /// CompactFlash export waits for is left to the export to report.
    std::function<void(bool Complete)> OnRenderDone;
    /// Why the last render failed; empty when it did not (a stop is no failure).
    std::string Failure() const { return m_failed ? m_failure : std::string(); }

private:
    /// MergeAllClick and MergetoAVIClick: 0 to the show's end.
    void renderWholeShow(bool Avi);
    /// Slides the AVI file would show black (pictures missing or not
    /// readable) are named and the user asked whether to go on; true to go on.
    bool picturesConfirmed();
    /// The save dialog until the name it gives (or, in a section render,
    /// none of the section files it stands for) is a wave the show places:
    /// such a name is refused with a message and the dialog asked again.
    /// Nothing when the user cancels.
    std::optional<std::filesystem::path> askRenderFile(const TSaveDialog& Dialog,
                                                       const char* Render);
    /// Why File cannot take a render: the show plays it; empty when it can.
    std::string placedWaveText(const std::filesystem::path& File, const char* Render) const;
    /// Starts the run of a render whose file is settled; false when the
    /// start raised (the reason is kept for the end's message).
    bool startRender(int32_t Start, int32_t End);
    /// A command's render did not start: the flags it set are undone and
    /// whoever waits hears of it.
    void renderNotStarted();
    /// A write failed during the render: remembered, and the render stops
    /// (posted: the chain may be inside the call that failed).
    void fail(const std::string& Text);
    /// The wave file closed itself: a recording that lost buffers.
    void mergeFileClosed();
    /// Why writing File failed (the system's error number), and that the
    /// file of that name stays as it was.
    std::string writeFailureText(const std::filesystem::path& File, int Error, bool Replaces) const;
    /// The wave render's file takes its name when it was written whole and
    /// the render is Complete, or was stopped with no file of that name to
    /// keep; else it goes, and the old file of that name is left as it was.
    void putWaveInPlace(bool Complete);
    /// The AVI file takes its name when Whole (complete, or stopped where no
    /// file of that name was); else it goes.
    void putAviInPlace(bool Whole);
    /// An AVI write or close raised Error: the render fails with it.
    void aviFailed(const std::exception& Error);
    /// The render (every section of it) is over.
    void finishRender(bool Complete);
    /// Whether an end marker stands at T (ms).
    bool endMarkerAt(int32_t T) const;
    /// The latest end (ms) of the unmuted samples of the 8 lanes; Selected:
    /// only selected ones, and the earliest start into First.
    int32_t latestSampleEnd(bool Selected, int32_t* First) const;

    TMixdownHost& m_host;
    arranger::TMixer& m_mixer;
    engine::TMMTrigger& m_trigger;
    engine::TMMWaveFile& m_mergeFile;
    control::TCueSignalEncoder& m_cueSignal;

    std::filesystem::path m_fileName;    ///< the running wave render's file
    /// The file the running render writes beside its name (a wave render
    /// of the menus, an AVI render); none while the CompactFlash export,
    /// which names a part file of its own, renders.
    std::unique_ptr<platform::TFileReplacement> m_waveFile, m_aviFileReplacement;
    std::filesystem::path m_aviName; ///< the AVI file's name
    std::filesystem::path m_sectionName; ///< the name the first section's dialog gave
    bool m_renderActive = false;         ///< a render began and OnRenderDone is due
    bool m_selection = false;            ///< the render holds the selected samples only
    bool m_aviRender = false;            ///< the render goes into the AVI file
    bool m_lastComplete = false;         ///< the last run reached its end whole
    bool m_failed = false;
    bool m_failureShown = false;
    std::string m_failure;

    // What the trigger's thread reads, set at each start.
    std::atomic<bool> m_timeCode{false};
    std::atomic<bool> m_withCue{false};
    std::atomic<int32_t> m_cueMode{0};
    std::atomic<int64_t> m_bufferSize{RenderBufferBytes};
    std::atomic<bool> m_aviActive{false};

    // The AVI export.
    engine::TMMAVIFile m_aviFile;
    engine::TAVIRef<engine::TMMAVIStream> m_videoStream;
    engine::TAVIRef<engine::TMMAVIStream> m_audioStream;
    std::unique_ptr<engine::TMMAVIAudioWorker> m_audioWriter;
    std::unique_ptr<engine::TMMAVIVideoWorker> m_videoWriter;
    TFrameSource* m_frames = nullptr;
    engine::TPackedDIB m_firstFrame; ///< frame 0, taken at the opening
    bool m_aviStarted = false;    ///< the render started: the file is kept
    int64_t m_aviSoundBytes = 0;  ///< source bytes written
    int32_t m_aviStart = 0;       ///< show time of frame 0
    int32_t m_aviBytesPerSec = 0; ///< of the mixer's format

    platform::MainThreadToken m_token;
};

} // namespace mixdown
