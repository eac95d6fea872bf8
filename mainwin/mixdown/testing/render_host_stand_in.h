#pragma once
// A main window for the render tests and benchmarks: the real chain (mixer, trigger, wave
// file, cue-signal encoder) and TMixdowns over it, with live playback's
// start and stop cut down to what a render uses (the render branch of the
// chain's start, the stop handler that posts the next section, the unwind
// that moves the locator to RenderStop). Dialogs are answered from a queue;
// errors, beeps and the pictures asked for are recorded.

#include "mainwin/mixdown/frame_source.h"
#include "mainwin/mixdown/mixdowns.h"

#include "arranger/audio_panel_model.h"
#include "arranger/mixer.h"
#include "control/cue_signal.h"
#include "engine/mm_marker_list.h"
#include "show/show_snapshot.h"

#include <array>
#include <deque>
#include <functional>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mixdowntest {

/// The eight audio lanes, numbered as the arranger numbers them.
struct TLanes {
    std::array<std::unique_ptr<arranger::TAudioPanelModel>, 8> lane;
    TLanes();
    arranger::TAudioPanelModel& operator[](int32_t N) { return *lane[size_t(N)]; }
    /// Lists every lane that holds a sample, as the main window does.
    void listIn(arranger::TMixer& Mixer);
};

namespace fs = std::filesystem;

/// Pictures that tell their time: every pixel's blue, green, red hold the
/// time's low, middle and high byte, on Width x Height.
class TClockFrames : public mixdown::TFrameSource {
public:
    int32_t Width = 24;
    int32_t Height = 16;
    std::vector<int32_t> Times; ///< every time asked for
    engine::TPackedDIB FrameAt(int32_t TimeMs) override;
    /// The picture FrameAt gives for TimeMs, top-down bgr24.
    std::vector<uint8_t> Pixels(int32_t TimeMs) const;
};

class TRenderHostStandIn : public mixdown::TMixdownHost {
public:
    TRenderHostStandIn();
    ~TRenderHostStandIn() override;

    // --- The show --------------------------------------------------------------
    TLanes Lanes;
    engine::TMMMarkerList Markers;
    int32_t ShowEndMs = 0;
    show::TShowSnapshotStore Show;
    /// The header packets' date and time (null: the system's).
    const control::TLocalClock* LocalClock = nullptr;

    // --- The chain and the renders ------------------------------------------------
    arranger::TMixer Mixer;
    engine::TMMTrigger Trigger;
    engine::TMMWaveFile MergeFile;
    control::TCueSignalEncoder CueSignal;
    std::unique_ptr<mixdown::TMixdowns> Mixdowns;

    // --- Answers and records -------------------------------------------------------
    std::deque<std::optional<fs::path>> SaveAnswers;
    /// The slides the show's cues show (ShownSlides).
    std::vector<show::TDiaRef> Slides;
    /// Yes/No answers, taken in turn (none left: Yes); the questions asked.
    std::deque<bool> YesNoAnswers;
    std::vector<std::string> Questions;
    std::vector<std::string> DialogFilters;
    fs::path ExportName;
    std::vector<std::string> Errors;
    int32_t Beeps = 0;
    int32_t SectionEnds = 0;
    int32_t Starts = 0;
    bool Locked = false;
    int32_t Locator = 0;
    TClockFrames Frames;
    mixdown::TFrameSource* FrameSourceOverride = nullptr; ///< in place of Frames
    int32_t FrameHolds = 0;
    std::vector<bool> Done; ///< OnRenderDone's answers
    /// Keep the posted next section in HeldSection instead of posting it.
    bool HoldSections = false;
    std::function<void()> HeldSection;

    /// The stop button: no further section, the run stops.
    void BtnStopClick();
    /// Runs posted work until no render runs and nothing is pending.
    void WaitForRenders();

    // --- TMixdownHost ---------------------------------------------------------------
    arranger::TAudioPanelModel& AudioLane(int32_t N) override { return Lanes[N]; }
    int32_t ShowEnd() const override { return ShowEndMs; }
    const engine::TMMMarkerList& ShowMarkers() const override { return Markers; }
    bool Playing() const override { return false; }
    bool Rendering() const override { return m_rendering; }
    int32_t RenderStop() const override { return m_renderStop; }
    void SetRenderStop(int32_t Ms) override { m_renderStop = Ms; }
    bool RenderWithCue() const override { return m_renderWithCue; }
    void SetRenderWithCue(bool Value) override { m_renderWithCue = Value; }
    bool SectionRender() const override { return m_sectionRender; }
    void SetSectionRender(bool Value) override { m_sectionRender = Value; }
    bool AviRender() const override { return m_aviRender; }
    void SetAviRender(bool Value) override { m_aviRender = Value; }
    bool ExportPending() const override { return m_exportPending; }
    void SetExportPending(bool Value) override { m_exportPending = Value; }
    bool StartRender(int32_t Start, int32_t End) override;
    void StopPlayback() override;
    void EndSectionRender() override;
    mixdown::TFrameSource& AcquireFrameSource() override;
    void ReleaseFrameSource() override { --FrameHolds; }
    std::vector<show::TDiaRef> ShownSlides() const override { return Slides; }
    bool AskYesNo(const std::string& Text) override;
    std::optional<fs::path> AskSaveFileName(const mixdown::TSaveDialog& Dialog) override;
    fs::path ExportWaveFileName() const override { return ExportName; }
    void ShowError(const std::string& Text) override { Errors.push_back(Text); }
    void Beep() override { ++Beeps; }

private:
    void startPlayback();
    void stopAudioChain();
    void unwind();
    void onStop();

    bool m_rendering = false;
    bool m_runActive = false;
    bool m_renderWithCue = false;
    int32_t m_renderStop = 0;
    bool m_sectionRender = false;
    bool m_aviRender = false;
    bool m_exportPending = false;
    platform::MainThreadToken m_token;
};

} // namespace mixdowntest
