#pragma once
// TCutterPlayback: the cutter's audio chain and its locator. The wave file
// component (with the cutter's envelope as its volume curve) feeds the wave
// output, which hands what it played to the connector of the level meters. Playing the
// whole wave plays its play list: the range A..B without the cuts; playing
// a selection plays S..E as it is. The locator advances by the samples the
// output has played, jumping over every cut, never past the play end;
// looping starts the play list again. Scrubbing jumps, pauses and restarts
// playback where the mouse rests.
//
// Threads: everything here runs in the main thread. The output handles its
// buffers in its own thread; its stop, and the ticks of the locator timer
// (50 ms) and the restart timer (1 ms), come to the main thread through its
// queue. The clock in force (platform::currentClock()) times the rests.

#include "engine/mm_enhanced_wave.h"
#include "engine/mm_connector.h"
#include "engine/mm_enhanced_wave_file.h"
#include "engine/mm_envelope_model.h"
#include "engine/mm_hi_timer.h"
#include "engine/mm_wave_out.h"

#include <cstdint>
#include <memory>

namespace cutter {

/// What playback tells its window.
class TCutterPlaybackView {
public:
    virtual ~TCutterPlaybackView() = default;
    virtual void PlayStarted() {}
    /// Playback ended (Stop, the end of the data, an error); the locator
    /// stands where playing started again.
    virtual void PlayStopped() {}
    /// The locator moved while playing or scrubbing.
    virtual void LocatorMoved(int32_t Locator) {}
};

/// The wave file component that can be told where to read on: the next
/// reset of the chain (while no buffer is being loaded) moves its wave.
class TCutterWaveFile : public engine::TMMEnhancedWaveFile {
public:
    using TMMEnhancedWaveFile::TMMEnhancedWaveFile;
    /// The play-list position (samples) the next Reset moves to.
    void SeekAtReset(int32_t Position) { m_seek = Position; }
    void Reset() override;

private:
    int32_t m_seek = -1;
};

class TCutterPlayback {
public:
    /// Envelope: the volume curve of what plays (not owned).
    explicit TCutterPlayback(engine::TMMEnvelopeModel& Envelope);
    /// Stops and closes the chain.
    ~TCutterPlayback();
    TCutterPlayback(const TCutterPlayback&) = delete;
    TCutterPlayback& operator=(const TCutterPlayback&) = delete;

    void SetView(TCutterPlaybackView* View) { m_view = View ? View : &m_noView; }

    TCutterWaveFile& WaveFile() { return m_file; }
    engine::TMMWaveOut& WaveOut() { return m_out; }
    /// Feeds the level meters (the window gives it its displays).
    engine::TMMConnector& Connector() { return m_connector; }
    /// Whether a wave output device exists (Play is offered only then).
    static bool DeviceAvailable();

    /// Plays Wave's play list from Locator (moved out of any cut and into
    /// the range). False when the play list is empty. Raises what the
    /// output raises.
    bool Play(const engine::TMMEnhancedWave& Wave, int32_t Locator, bool Loop);
    /// Plays S..E of Wave without its cuts, from S.
    bool PlaySelection(const engine::TMMEnhancedWave& Wave, int32_t S, int32_t E, bool Loop);
    void Stop();
    bool Playing() const { return m_playing; }
    bool Looping() const { return m_out.Looping(); }
    void SetLooping(bool Value) { m_out.SetLooping(Value); }
    /// The locator while playing; where playing started afterwards.
    int32_t Locator() const { return m_locator; }
    int32_t PlayStart() const { return m_playStart; }

    /// Where a locator at V starts playing: past any cut, inside the range.
    int32_t StartPositionFor(int32_t V) const;

    /// One tick of the locator timer: the locator follows what was played.
    void UpdateLocator();

    // Scrubbing (main thread, from the panels' mouse).
    bool Scrubbing() const { return m_scrubbing; }
    void ScrubPress(int32_t Position);
    void ScrubMove(int32_t Position);
    void ScrubRelease();
    /// One tick of the restart timer.
    void RestartTick();

private:
    bool start(bool Loop);
    /// The file sample that play-list offset Offset stands for.
    int32_t sampleAt(int64_t Offset) const;
    /// The play-list offset of file sample V (V not inside a cut).
    int32_t offsetOf(int32_t V) const;
    void jumpTo(int32_t V);
    void stopped();

    TCutterPlaybackView m_noView;
    TCutterPlaybackView* m_view = &m_noView;
    TCutterWaveFile m_file;
    engine::TMMConnector m_connector; // outlives the output that feeds it
    engine::TMMWaveOut m_out;
    engine::TMMHiTimer m_locatorTimer;
    engine::TMMHiTimer m_restartTimer;

    bool m_playing = false;
    int32_t m_locator = -1;
    int32_t m_playStart = -1;
    int64_t m_startOffset = 0; ///< play-list offset where the output's count began
    int64_t m_lastPosition = 0;
    bool m_firstPass = true;

    bool m_scrubbing = false;
    bool m_savedLoop = false;
    int32_t m_scrubPosition = 0;
    int64_t m_lastMoveUs = 0;
    int64_t m_restartedUs = 0;
};

} // namespace cutter
