/*
 * Runs the real render chain of mixer, trigger, merge wave and cue-signal encoder under TMixdowns,
 * with a host whose dialogs answer from queues and whose calls are counted. TLanes lists only the
 * lanes that hold a sample into the mixer, and TClockFrames paints each picture from its time's
 * bytes. A render goes StartRender, then startPlayback, and the trigger's buffers reach TMixdowns
 * through OnBufferFilled. When the trigger stops, onStop runs StopPlayback, which unwinds, and for
 * a section render it posts or holds the next section. WaitForRenders pumps posted tasks until
 * nothing runs or waits.
 */
#include "mainwin/mixdown/testing/render_host_stand_in.h"

#include "engine/tests/avi_fixtures.h"
#include "show/settings.h"

#include "platform/main_thread.h"

namespace mixdowntest {

// Each lane's Tag is its index, so lane 5 carries Tag 5.
TLanes::TLanes() {
    for (size_t i = 0; i < lane.size(); ++i) {
        lane[i] = std::make_unique<arranger::TAudioPanelModel>();
        lane[i]->Tag = int32_t(i);
    }
}

void TLanes::listIn(arranger::TMixer& Mixer) {
    // Clearing first means each call lists only the lanes that hold a sample at that moment, and
    // an empty lane never reaches the mixer.
    Mixer.ClearTracks();
    for (auto& l : lane)
        if (l->GetCount() > 0)
            Mixer.AddTrack(l.get());
}

engine::TPackedDIB TClockFrames::FrameAt(int32_t TimeMs) {
    // Every request is recorded in order, so the tests can compare the times asked for with the
    // times they expect.
    Times.push_back(TimeMs);
    return avitest::paintedPicture(Width, Height, [TimeMs](int32_t, int32_t, uint8_t* P) {
        // For TimeMs 1000 (0x3E8) the three bytes are 0xE8, 0x03 and 0x00; anything above 24 bits
        // is dropped.
        P[0] = uint8_t(TimeMs);
        P[1] = uint8_t(TimeMs >> 8);
        P[2] = uint8_t(TimeMs >> 16);
    });
}

// Builds the same bytes FrameAt paints without recording a time; at 24 x 16 that is 384 pixels of
// 3 bytes, 1152 bytes in all.
std::vector<uint8_t> TClockFrames::Pixels(int32_t TimeMs) const {
    std::vector<uint8_t> out;
    for (int32_t i = 0; i < Width * Height; ++i) {
        out.push_back(uint8_t(TimeMs));
        out.push_back(uint8_t(TimeMs >> 8));
        out.push_back(uint8_t(TimeMs >> 16));
    }
    return out;
}

TRenderHostStandIn::TRenderHostStandIn() {
    // The rate is read once here, so a test that changes SampleFreq afterwards must also set the
    // mixer's rate itself.
    Mixer.SetSampleRate(show::Settings.clampedSampleFreq());
    MergeFile.Wave()->SetFileMustExist(false);
    Trigger.OnStop = [this](engine::TObject*) { onStop(); };
    Trigger.OnBufferFilled = [this](engine::TObject*, engine::PWaveHdr H) {
        // Each filled buffer's recorded bytes go to TMixdowns as one span; the callback only runs
        // once playback has started, by which point Mixdowns exists.
        Mixdowns->EncodeRenderBuffer({reinterpret_cast<uint8_t*>(H->lpData), H->dwBytesRecorded});
    };
    // TMixdowns keeps the chain members passed to it, and these are all constructed before this
    // body runs.
    Mixdowns = std::make_unique<mixdown::TMixdowns>(*this, Mixer, Trigger, MergeFile, CueSignal);
    Mixdowns->OnRenderDone = [this](bool Complete) { Done.push_back(Complete); };
}

TRenderHostStandIn::~TRenderHostStandIn() {
    // The token that onStop's posted next-section tasks carry is revoked before anything they
    // touch is torn down.
    m_token.revoke();
    if (Trigger.IsStarted())
        StopPlayback();
    WaitForRenders();
    Mixdowns.reset();
    Trigger.CloseDevice();
    Trigger.SetInput(nullptr);
    Trigger.SetOutput(nullptr);
}

bool TRenderHostStandIn::StartRender(int32_t Start, int32_t End) {
    // A start during a render is refused, and so is an empty or reversed range: Start 1000 with
    // End 1000 returns false and leaves Starts unchanged.
    if (m_rendering || End <= Start)
        return false;
    m_rendering = true;
    Locator = Start;
    Mixer.SetEndTime(End);
    ++Starts;
    startPlayback();
    return true;
}

void TRenderHostStandIn::startPlayback() {
    m_runActive = true;
    Locked = true;
    control::TCueSignalSources sources;
    sources.Show = &Show;
    sources.Markers = &Markers;
    sources.SampleRate = show::Settings.clampedSampleFreq();
    sources.LocalClock = LocalClock;
    // The cue signal starts at the locator before the mixer is given its start time and lanes.
    CueSignal.StartCueSignal(Locator, control::CueSignalSlots(mixdown::RenderBufferBytes), sources);
    try {
        Mixer.SetSilent(false);
        Mixer.SetStartTime(Locator);
        Lanes.listIn(Mixer);
        Mixdowns->StartRenderChain(mixdown::RenderBufferBytes);
    } catch (...) {
        // If any step throws, StopPlayback unwinds what was set, and the exception still reaches
        // the caller.
        StopPlayback();
        throw;
    }
}

void TRenderHostStandIn::stopAudioChain() {
    if (Trigger.IsStarted())
        Trigger.StopDevice();
    if (m_aviRender)
        Mixdowns->CloseAviExport();
}

void TRenderHostStandIn::StopPlayback() {
    stopAudioChain();
    // While the trigger runs, unwinding waits for onStop after the current cycle; with no active
    // run there is nothing to unwind, so a second call does nothing.
    if (!m_runActive || Trigger.IsStarted())
        return; // the stop ends after the running cycle, in onStop
    unwind();
}

void TRenderHostStandIn::unwind() {
    m_runActive = false;
    // The locator moves to the render stop only when a render ran, for example to 6000 after a
    // whole-show render ending there.
    if (m_rendering)
        Locator = m_renderStop;
    m_rendering = false;
    m_aviRender = false;
    // During a section render the window stays locked until EndSectionRender.
    if (!m_sectionRender)
        Locked = false;
    Mixdowns->RenderStopped();
}

void TRenderHostStandIn::onStop() {
    StopPlayback();
    Trigger.CloseDevice();
    if (!m_sectionRender)
        return;
    if (HoldSections)
        HeldSection = [this] { Mixdowns->WMNextSection(); };
    else
        platform::postToMainThread(m_token, [this] { Mixdowns->WMNextSection(); });
}

void TRenderHostStandIn::BtnStopClick() {
    if (m_rendering) {
        // Clearing the section flag first keeps onStop from posting a successor.
        m_sectionRender = false;
        StopPlayback();
    }
}

void TRenderHostStandIn::EndSectionRender() {
    ++SectionEnds;
    Locked = false;
}

mixdown::TFrameSource& TRenderHostStandIn::AcquireFrameSource() {
    ++FrameHolds;
    // FrameHolds rises here and falls in ReleaseFrameSource, so zero after a render means every
    // hold was released.
    return FrameSourceOverride ? *FrameSourceOverride : Frames;
}

std::optional<fs::path> TRenderHostStandIn::AskSaveFileName(const mixdown::TSaveDialog& Dialog) {
    // The filter is recorded even when the dialog is treated as cancelled; an empty queue yields
    // nullopt, which stands for Cancel.
    DialogFilters.push_back(Dialog.Filter);
    if (SaveAnswers.empty())
        return std::nullopt;
    std::optional<fs::path> answer = SaveAnswers.front();
    SaveAnswers.pop_front();
    return answer;
}

bool TRenderHostStandIn::AskYesNo(const std::string& Text) {
    Questions.push_back(Text);
    if (YesNoAnswers.empty())
        return true;
    const bool answer = YesNoAnswers.front();
    YesNoAnswers.pop_front();
    return answer;
}

void TRenderHostStandIn::WaitForRenders() {
    // The guard caps the loop at 100000 rounds, so a render that never ends makes this return
    // instead of hanging.
    for (int guard = 0; guard < 100000; ++guard) {
        platform::processPostedTasks();
        if (!m_rendering && !Trigger.IsOpen() && !m_sectionRender) {
            // A section's posted successor may still be on its way.
            platform::waitForPostedTasks(20);
            // After an idle check, the method returns only if one more wait brought no task and no
            // render or section run has started again.
            if (platform::processPostedTasks() == 0 && !m_rendering && !m_sectionRender)
                return;
            continue;
        }
        platform::waitForPostedTasks(20);
    }
}

} // namespace mixdowntest
