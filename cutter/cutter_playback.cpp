/*
 * Plays a wave through a chain of file reader, output and connector, and reports where it is. A
 * window timer reads the output's position every 50 ms and maps it back to a sample of the wave
 * for the view. Play starts at the locator moved out of any cut, while PlaySelection plays a plain
 * range with the cut list dropped. sampleAt and offsetOf convert between wave samples and offsets
 * within the play list. Scrubbing pauses the output while the mouse moves, and a 1 ms restart
 * timer jumps to the last position once the mouse rests.
 */
#include "cutter/cutter_playback.h"

#include "cutter/cutter_document.h"
#include "platform/clock.h"
#include "platform/main_thread.h"
#include "platform/wave_device.h"

#include <algorithm>

namespace cutter {

using namespace engine;

namespace {

constexpr int32_t OutputBuffers = 25;
constexpr int32_t LocatorInterval = 50; // ms
// While scrubbing, the output stays paused until the mouse has rested 75 ms. While it sounds, it
// jumps back to the scrub position after each second, so a held mouse repeats the same stretch.
constexpr int64_t ScrubRestUs = 75'000;
constexpr int64_t ScrubReplayUs = 1'000'000;

int64_t nowUs() { return platform::currentClock().microseconds(); }

} // namespace

void TCutterWaveFile::Reset() {
    // The chain is at rest here (the output waits for every buffer first),
    // so the wave may move.
    if (m_seek >= 0 && Wave()->IsOpen())
        Wave()->SetPosition(m_seek);
    // A pending seek is used only once; -1 means none, so a later reset keeps the position.
    m_seek = -1;
    TMMEnhancedWaveFile::Reset();
}

TCutterPlayback::TCutterPlayback(TMMEnvelopeModel& Envelope) {
    m_file.SetEnvelope(&Envelope);
    m_out.SetInput(&m_file);
    m_out.SetOutput(&m_connector);
    m_connector.SetSynchronize(true);
    m_out.SetBufferSize(CutterBufferSize);
    m_out.SetNumBuffers(OutputBuffers);
    m_out.SetTimeFormat(tfSample);
    m_out.SetCallBackMode(cmThread);
    m_out.SetDeviceID(-1);
    // OnStop is the single path into stopped(), where the playing state is cleared.
    m_out.OnStop = [this](TObject*) { stopped(); };
    m_locatorTimer.SetCallBackMode(cmWindow);
    m_locatorTimer.SetEnabled(false);
    m_locatorTimer.SetInterval(LocatorInterval);
    m_locatorTimer.SetOnTimer([this](TObject*) { UpdateLocator(); });
    m_restartTimer.SetCallBackMode(cmWindow);
    m_restartTimer.SetEnabled(false);
    // With a 1 ms interval, RestartTick checks the scrub timings as often as the timer fires.
    m_restartTimer.SetInterval(1);
    m_restartTimer.SetOnTimer([this](TObject*) { RestartTick(); });
}

TCutterPlayback::~TCutterPlayback() {
    m_locatorTimer.SetEnabled(false);
    m_restartTimer.SetEnabled(false);
    // OnStop is cleared first, so stopping here does not run stopped() and call the view during
    // destruction.
    m_out.OnStop = nullptr;
    try {
        m_out.StopDevice();
        m_out.CloseDevice();
    } catch (const std::exception&) {
        // The output reported its failure already; leaving must not fail.
    }
}

bool TCutterPlayback::DeviceAvailable() { return platform::waveOutGetNumDevs() > 0; }

// Walks the play list, subtracting each segment's length until Offset falls inside one. With
// segments (Start 0, Length 100) and (300, 50), offset 120 gives 300 + 20 = 320. Past the end it
// gives the last segment's end, or the wave's end position when the list is empty.
int32_t TCutterPlayback::sampleAt(int64_t Offset) const {
    const TMMCutList& list = m_file.Wave()->PlayList();
    int32_t end = m_file.Wave()->GetEndPos();
    for (int32_t i = 0; i < list.Count(); ++i) {
        const TMMCut& segment = list.Cuts(i);
        if (Offset < segment.Length)
            return segment.Start + int32_t(std::max<int64_t>(Offset, 0));
        Offset -= segment.Length;
        end = segment.Start + segment.Length;
    }
    return end;
}

// The inverse of sampleAt, and a sample in a gap maps to the next segment's first offset. With the
// segments above, 200 gives 100, 320 gives 120, and 400 gives the total of 150.
int32_t TCutterPlayback::offsetOf(int32_t V) const {
    const TMMCutList& list = m_file.Wave()->PlayList();
    int64_t offset = 0;
    for (int32_t i = 0; i < list.Count(); ++i) {
        const TMMCut& segment = list.Cuts(i);
        if (V < segment.Start + segment.Length)
            return int32_t(offset + std::max(V - segment.Start, 0));
        offset += segment.Length;
    }
    return int32_t(offset);
}

int32_t TCutterPlayback::StartPositionFor(int32_t V) const {
    const TMMWave& wave = *m_file.Wave();
    const int32_t start = wave.GetStartPos(), end = wave.GetEndPos();
    // The loop repeats because a cut's end may lie inside a following cut.
    V = std::clamp(V, start, end);
    if (const TMMCutList* cuts = wave.CutList()) {
        // Out of a cut, and out of the cuts that follow within a sample.
        for (int32_t i = cuts->IndexOfPosition(V); i >= 0; i = cuts->IndexOfPosition(V))
            V = cuts->Cuts(i).Start + cuts->Cuts(i).Length;
    }
    if (V >= end)
        V = sampleAt(0); // nothing left after it: from the start
    return V;
}

bool TCutterPlayback::start(bool Loop) {
    TMMWave& wave = *m_file.Wave();
    if (wave.IsEmpty() || wave.GetPlaySamples() <= 0)
        return false;
    m_out.SetLooping(Loop);
    m_firstPass = true;
    // m_playing is restored when StartDevice throws or the device does not start, so a failed
    // start leaves playback stopped.
    m_lastPosition = 0;
    wave.SetPosition(int32_t(m_startOffset));
    m_playing = true;
    try {
        m_out.StartDevice();
    } catch (...) {
        m_playing = false;
        throw;
    }
    if (!m_out.IsStarted()) {
        m_playing = false;
        return false;
    }
    m_locatorTimer.SetEnabled(true);
    m_view->PlayStarted();
    return true;
}

bool TCutterPlayback::Play(const TMMEnhancedWave& Wave, int32_t Locator, bool Loop) {
    assertMainThread();
    if (m_playing)
        return false;
    m_file.SetWave(&Wave);
    TMMWave& wave = *m_file.Wave();
    wave.SetTimeFormat(tfSample);
    if (wave.IsEmpty() || wave.GetPlaySamples() <= 0)
        return false;
    // m_playStart is kept so that stopped() returns the locator there.
    m_locator = m_playStart = StartPositionFor(Locator);
    m_startOffset = offsetOf(m_locator);
    return start(Loop);
}

bool TCutterPlayback::PlaySelection(const TMMEnhancedWave& Wave, int32_t S, int32_t E, bool Loop) {
    assertMainThread();
    if (m_playing || S < 0 || E <= S)
        return false;
    m_file.SetWave(&Wave);
    TMMWave& wave = *m_file.Wave();
    wave.SetTimeFormat(tfSample);
    // With the cut list dropped and the range set to S..E, the selection plays as one segment from
    // offset 0.
    wave.SetCutList(nullptr);
    wave.SetEndPos(wave.DataSize());
    wave.SetStartPos(S);
    wave.SetEndPos(E);
    m_locator = m_playStart = wave.GetStartPos();
    m_startOffset = 0;
    return start(Loop);
}

// Only the device is asked to stop; the state resets in stopped() when OnStop comes.
void TCutterPlayback::Stop() {
    if (m_playing)
        m_out.StopDevice();
}

void TCutterPlayback::stopped() {
    // The guard makes a repeated stop report do nothing.
    if (!m_playing)
        return;
    m_playing = false;
    m_scrubbing = false;
    m_locatorTimer.SetEnabled(false);
    m_restartTimer.SetEnabled(false);
    m_locator = m_playStart;
    m_view->PlayStopped();
}

void TCutterPlayback::UpdateLocator() {
    if (!m_playing || m_out.IsPaused())
        return;
    const int64_t position = m_out.GetPosition();
    // The output counts again from the play list's start after a loop.
    if (position < m_lastPosition)
        m_firstPass = false;
    m_lastPosition = position;
    const int64_t offset = m_firstPass ? m_startOffset + position : position;
    const int32_t locator = sampleAt(std::min<int64_t>(offset, m_file.Wave()->GetPlaySamples()));
    // The view hears only real changes.
    if (locator == m_locator)
        return;
    m_locator = locator;
    m_view->LocatorMoved(m_locator);
}

// --------------------------------------------------------------- scrubbing

void TCutterPlayback::jumpTo(int32_t V) {
    m_locator = StartPositionFor(V);
    m_startOffset = offsetOf(m_locator);
    m_firstPass = true;
    m_lastPosition = 0;
    // The new offset takes effect when the device reset resets the file, while the chain is at
    // rest.
    m_file.SeekAtReset(int32_t(m_startOffset));
    m_out.ResetDevice();
    m_restartedUs = nowUs();
    m_view->LocatorMoved(m_locator);
}

void TCutterPlayback::ScrubPress(int32_t Position) {
    if (!m_playing)
        return;
    m_scrubbing = true;
    // Looping is forced on so the stretch at the scrub position keeps sounding; the earlier
    // setting is restored on release.
    m_savedLoop = m_out.Looping();
    m_out.SetLooping(true);
    m_scrubPosition = Position;
    jumpTo(Position);
    m_lastMoveUs = nowUs();
    m_restartTimer.SetEnabled(true);
}

void TCutterPlayback::ScrubMove(int32_t Position) {
    if (!m_scrubbing || !m_playing)
        return;
    // Moving only pauses the output and moves the locator; the sound follows in RestartTick.
    if (!m_out.IsPaused())
        m_out.PauseDevice();
    m_scrubPosition = Position;
    m_locator = StartPositionFor(Position);
    m_lastMoveUs = nowUs();
    m_view->LocatorMoved(m_locator);
}

void TCutterPlayback::RestartTick() {
    if (!m_scrubbing || !m_playing)
        return;
    const int64_t now = nowUs();
    if (m_out.IsPaused()) {
        if (now - m_lastMoveUs >= ScrubRestUs) {
            jumpTo(m_scrubPosition);
            m_out.RestartDevice();
        }
    } else if (now - m_restartedUs > ScrubReplayUs) {
        jumpTo(m_scrubPosition);
    }
}

void TCutterPlayback::ScrubRelease() {
    if (!m_scrubbing)
        return;
    m_scrubbing = false;
    m_restartTimer.SetEnabled(false);
    m_out.SetLooping(m_savedLoop);
    // A release during a pause plays on from the last scrub position instead of staying silent.
    if (m_playing && m_out.IsPaused()) {
        jumpTo(m_scrubPosition);
        m_out.RestartDevice();
    }
}

} // namespace cutter
