#pragma once
// What the renders ask of the main window: the show they render, the
// main window's render flags (the fields live playback reads too), the
// start and stop of a run, the save dialogs and what the user is told.
// The main window implements it over its own state; tests implement it
// over the real chain with a small stand-in for live playback.
// Every call is made on the main thread.

#include "show/dia.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace arranger {
class TAudioPanelModel;
}
namespace engine {
class TMMMarkerList;
}

namespace mixdown {

class TFrameSource;

/// A save dialog: filter ("Wave files (*.wav)|*.wav"), title, default
/// extension (UTF-8).
struct TSaveDialog {
    std::string Filter;
    std::string Title;
    std::string DefaultExt;
};

class TMixdownHost {
public:
    virtual ~TMixdownHost() = default;

    // --- The show ---------------------------------------------------------

    /// Audio lane N (0..7).
    virtual arranger::TAudioPanelModel& AudioLane(int32_t N) = 0;
    /// The cue lists' ShowEnd (ms): the end of the latest slide cue.
    virtual int32_t ShowEnd() const = 0;
    virtual const engine::TMMMarkerList& ShowMarkers() const = 0;

    // --- The main window's state --------------------------------------------

    virtual bool Playing() const = 0;
    virtual bool Rendering() const = 0;
    /// The render's end (ms); the locator goes there when it stops.
    virtual int32_t RenderStop() const = 0;
    virtual void SetRenderStop(int32_t Ms) = 0;
    /// The render writes the cue signal and beeps at its end. Read by the
    /// trigger's thread while a render runs.
    virtual bool RenderWithCue() const = 0;
    virtual void SetRenderWithCue(bool Value) = 0;
    /// One file per marker section: the stop of a section posts the next.
    virtual bool SectionRender() const = 0;
    virtual void SetSectionRender(bool Value) = 0;
    /// The render goes into an AVI file (the trigger has no output).
    virtual bool AviRender() const = 0;
    virtual void SetAviRender(bool Value) = 0;
    /// The CompactFlash export waits for this render.
    virtual bool ExportPending() const = 0;
    virtual void SetExportPending(bool Value) = 0;

    // --- Runs -----------------------------------------------------------------

    /// Starts a render of Start..End (ms) into the file the wave file
    /// component names: Rendering set, RenderStop End, the locator to Start,
    /// the mixer's end time End, then live playback's start with the render
    /// chain (TMixdowns::StartRenderChain). False, starting nothing, while
    /// another run is active or for an empty range; raises what the start
    /// raised, after playback's stop unwound it.
    virtual bool StartRender(int32_t Start, int32_t End) = 0;
    /// Playback's stop (Rendering: the render's end and unwind).
    virtual void StopPlayback() = 0;
    /// The section render is over (SectionRender already off): playback's
    /// stop as after any run (controls unlocked, the controller feed ended,
    /// the standing position), then SYNC output again when the user's SYNC
    /// choice is on.
    virtual void EndSectionRender() = 0;

    // --- Pictures ---------------------------------------------------------------

    /// The shared picture mixer for an AVI export, held until released.
    virtual TFrameSource& AcquireFrameSource() = 0;
    virtual void ReleaseFrameSource() = 0;
    /// The slides the show's slide cues show (the cue lists as last built).
    virtual std::vector<show::TDiaRef> ShownSlides() const = 0;

    // --- Asking and telling -------------------------------------------------------

    /// The save dialog; nothing when the user cancelled.
    virtual std::optional<std::filesystem::path> AskSaveFileName(const TSaveDialog& Dialog) = 0;
    /// The CompactFlash export's temporary wave file.
    virtual std::filesystem::path ExportWaveFileName() const = 0;
    /// An error box.
    virtual void ShowError(const std::string& Text) = 0;
    /// A question with Yes and No: true for Yes.
    virtual bool AskYesNo(const std::string& Text) = 0;
    /// The system's default sound.
    virtual void Beep() = 0;
};

} // namespace mixdown
