#pragma once
// TMixer: the source of the audio chain in live playback and in every
// mixdown. It reads the samples of up to eight audio lanes at the play
// position (each sample applies its own cuts, fades, volume and pan while
// it is read) and sums them into one 16-bit stereo stream with saturation,
// for whatever pulls buffers from it: the ring buffer live, the trigger
// offline. It keeps a short peak history per track for the lane headers
// and latches Overload ("OVER") when a sum had to be held.
//
// How a run goes (main thread unless said otherwise):
//   ClearTracks, AddTrack for each audio lane that holds a sample (ascending
//   track order), SetStartTime (the locator), SetEndTime, SetOffline for a
//   mixdown, then the driving sound component opens and starts the chain.
//   Open holds the listed lanes (no sample may come or go until Close),
//   plays every listed sample in the output format, and allocates all
//   working memory. Buffers are pulled with BufferLoad in the driving
//   component's thread (the ring buffer's worker, the trigger's pump; the
//   trigger's first load runs in the main thread). Stop makes the next
//   loads silent; Close (after the puller stopped) closes every sample,
//   frees the memory and releases the lanes.
//
// Threads: while open, the main thread may mute and unmute lanes and
// samples and change lane volume and pan (the samples' own locks keep their
// reads whole); GetPeaks and Overload are read from the main window's
// timers. Every other setter belongs to the main thread while the mixer is
// closed.

#include "arranger/audio_panel_model.h"
#include "arranger/track_sum.h"
#include "engine/mm_dsp_component.h"

#include "platform/main_thread.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace arranger {

/// The largest buffer, in bytes, the mixer may be asked to fill; 65536 at
/// start. Before live playback the main window sets it to the wave output's
/// buffer size times its number of buffers. Main thread; read by Open.
extern int32_t MaxMixBufferSize;

/// A sample that could not be played (the file did not open, cannot be
/// converted to the output format, or failed to read): its file name and
/// the engine's text. Main thread.
using TSampleErrorEvent = std::function<void(engine::TObject* Sender, const std::string& FileName,
                                             const std::string& Text)>;

class TMixer : public engine::TMMDSPComponent {
public:
    /// 44100 Hz, no tracks, end at the largest 32-bit time.
    explicit TMixer(engine::TMMComponent* Owner = nullptr);
    /// Closes as Close does, then leaves the chain.
    ~TMixer() override;

    /// The mixer is a source: it publishes an Output only.
    bool PublishesOutput() const override { return true; }

    // --- Properties (main thread) ------------------------------------------

    /// Rate of the 16-bit stereo output; a new value is held to 8000..88200
    /// and rebuilds the output format.
    int32_t SampleRate() const { return m_sampleRate; }
    void SetSampleRate(int32_t Rate);
    /// Stored from the "IgnoreVolume" setting; the mixing does not read it.
    bool IgnoreVolume() const { return m_ignoreVolume; }
    void SetIgnoreVolume(bool Value) { m_ignoreVolume = Value; }
    /// Keep the per-track peak history GetPeaks reads.
    bool DetectPeaks() const { return m_detectPeaks.load(std::memory_order_relaxed); }
    void SetDetectPeaks(bool Value) { m_detectPeaks.store(Value, std::memory_order_relaxed); }
    /// Mix only the selected samples.
    bool SelectedOnly() const { return m_selectedOnly.load(std::memory_order_relaxed); }
    void SetSelectedOnly(bool Value) { m_selectedOnly.store(Value, std::memory_order_relaxed); }
    /// The most tracks GetPeaks reports (8).
    int32_t NumTracks() const { return m_numTracks; }
    void SetNumTracks(int32_t Value) { m_numTracks = Value; }
    /// Skip the 1 ms pause after each track: mixdowns pull as fast as they
    /// can, live playback yields the processor. The output is the same.
    bool Offline() const { return m_offline.load(std::memory_order_relaxed); }
    void SetOffline(bool Value) { m_offline.store(Value, std::memory_order_relaxed); }

    /// Silence of unlimited length (SYNC output carries only the cue
    /// signal). Ignored while open.
    bool Silent() const { return m_silent; }
    void SetSilent(bool Value);

    // --- Tracks (main thread, closed) --------------------------------------

    /// The lanes to play, in ascending track order. The mixer does not own
    /// them; they must outlive the run. Changes while open are refused.
    const std::vector<TAudioPanelModel*>& Tracks() const { return m_tracks; }
    void ClearTracks();
    void AddTrack(TAudioPanelModel* Lane);

    // --- Play range (main thread, closed) ----------------------------------

    /// The position, in frames of the output rate, becomes the frame of Ms
    /// (halves away from zero). Called with the locator before the chain opens.
    void SetStartTime(int32_t Ms);
    void SetEndTime(int32_t Ms);
    /// Frames from the time line's start, 64-bit so that no time wraps.
    /// Any thread (the puller moves the position).
    int64_t Position() const { return m_position.load(std::memory_order_relaxed); }
    int64_t EndPosition() const { return m_endPosition; }

    // --- State --------------------------------------------------------------

    /// A mixed value had to be held since the last Open or Start. Any thread.
    bool Overload() const { return m_overload.load(std::memory_order_relaxed); }
    /// Forgets the overload (the main window's "OVER" lamp was clicked). Any thread.
    void ClearOverload() { m_overload.store(false, std::memory_order_relaxed); }
    bool IsOpen() const { return m_opened.load(); }

    /// The peak of each track at a time-line position (Ms): entry i for the
    /// lane of track number i, 0 for tracks not listed, for min(size,
    /// NumTracks) entries; all 0 while paused, silent or without
    /// DetectPeaks. Main thread (the display timer).
    void GetPeaks(int32_t Ms, std::span<int32_t> Peaks) const;

    /// A sample that could not be played, once per sample and run; without
    /// a handler the user sees the file name and the text. Main thread.
    TSampleErrorEvent OnSampleError;

    // --- Chain element -----------------------------------------------------

    /// Takes the format's rate through SetSampleRate; the output stays
    /// 16-bit stereo.
    void SetPWaveFormat(engine::PWaveFormat Format) override;
    /// The base's Open, then (unless already open and unless silent) the
    /// track count and all working memory; clears Overload. Raises
    /// std::bad_alloc when the memory cannot be had.
    void Open() override;
    /// Closes every sample of the listed lanes, frees the working memory and
    /// releases the lanes. The puller must have stopped.
    void Close() override;
    /// Clears Overload and the peak history.
    void Start() override;
    void Pause() override;
    void Restart() override;
    /// The next loads deliver silence.
    void Stop() override;
    /// Fills the buffer with the next frames of the mix (at most its length
    /// in whole frames and the track buffers' capacity; at least one frame
    /// when room and range allow). Raises nothing. The pulling thread.
    void BufferLoad(engine::PWaveHdr lpWaveHdr, bool& MoreBuffers) override;

private:
    struct TTrack;
    struct TWork;

    void buildFormat();
    void allocateWork();
    void releaseWork();
    /// The frames the next buffer of Length bytes holds.
    int32_t framesFor(uint32_t Length) const;
    /// ReadTracks: every track's buffer for the next Frames frames.
    void readTracks(int32_t Frames);
    void readTrack(TTrack& Track, int32_t Frames);
    /// The lane is muted: its open samples close, so that they start again
    /// at the play position when it is unmuted.
    void closeOpenSamples(TTrack& Track, int32_t Frames);
    /// One sample's visit; false when the lane's visit ends here.
    bool visitSample(TTrack& Track, int32_t Index, int32_t Frames, uint8_t*& Write,
                     int32_t& Filled);
    /// MixTracks: the track buffers summed into Out. False when the mixer
    /// was stopped or closed meanwhile (Out untouched).
    bool mixTracks(int16_t* Out, int32_t Frames);
    /// The sample stays silent for the rest of the run; reported once.
    void sampleFailed(TTrack& Track, int32_t Index, int32_t TextId);
    void reportSampleError(const std::string& FileName, const std::string& Text);
    int64_t msToFrames(int64_t Ms) const;

    int32_t m_sampleRate = 44100;
    bool m_ignoreVolume = false;
    std::atomic<bool> m_detectPeaks{false};
    std::atomic<bool> m_selectedOnly{false};
    std::atomic<bool> m_offline{false};
    int32_t m_numTracks = 8;
    bool m_silent = false;
    int32_t m_slotLength = 1024;
    std::vector<TAudioPanelModel*> m_tracks;
    int32_t m_trackCount = 0;

    std::atomic<int64_t> m_position{0};
    int64_t m_endPosition = INT32_MAX;

    std::atomic<bool> m_opened{false};
    std::atomic<bool> m_stopped{false};
    std::atomic<bool> m_paused{false};
    std::atomic<bool> m_overload{false};
    /// Loads running now; Close waits for none.
    std::atomic<int32_t> m_loading{0};

    std::unique_ptr<TWork> m_work; // allocated by Open, freed by Close
    platform::MainThreadToken m_token;
};

} // namespace arranger
