#pragma once
// TSample: one wave file placed on an audio lane of the time line. It is an
// enhanced wave (engine/mm_enhanced_wave.h) read as 16-bit stereo at the
// show's rate, with its own cut list, marker list and volume curve, a place
// on the time line, a fade-in and a fade-out, a volume and a pan. It builds
// the gain envelope that the mixer's reads apply.
//
// Three position scales meet here: time-line milliseconds (Start,
// FadeInEnd, FadeOutStart), edited sample positions (the wave with its cut
// regions removed) and "file" positions, which are samples of the play rate
// counted over the whole file, cuts included (the cut list and the volume
// curve speak them).
//
// Threads. The main thread creates, edits, assigns and frees samples. The
// mixer opens, reads and closes samples in its pulling thread (a ring buffer
// or trigger worker, never a device callback: opening a file and decoding
// allocate) while the main thread may change the lane's volume or pan. One
// lock per sample keeps these apart; it is taken inside ReadPlayData,
// GetBytesLeft, SetOpen, SetMuted, SetPosition, BuildEnvelope and
// ApplyGains, and is held only for one of them. The flags Muted, Open and
// Selected may be read from any thread. Times, cuts and the play range are
// changed only while the mixer is closed (the main window locks editing
// during playback), so the mixer reads them without the lock.

#include "engine/mm_cut_list.h"
#include "engine/mm_enhanced_wave.h"
#include "engine/mm_fade_list.h"
#include "engine/mm_marker_list.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace show {

/// What a sample reads from the audio lane that holds it. The audio lane
/// implements it; it must outlive the samples that name it. The values are
/// read on the main thread and, while a sample opens or seeks, in the
/// mixer's pulling thread: keep them in atomics.
class TSampleLane {
public:
    virtual ~TSampleLane() = default;
    /// Track volume, Q14 (16384 unity); used clamped to 0..32768.
    virtual int32_t Volume() const = 0;
    /// Track pan: negative lowers the right side, positive the left; used
    /// clamped to -32768..32767.
    virtual int32_t Panning() const = 0;
    /// True while the lane edits volume points instead of samples.
    virtual bool EditMode() const = 0;
};

/// Full scale of the gains and pans: 32768.
inline constexpr int32_t GainFullScale = 32768;
/// FadeOutStart of a new sample: later than any time-line position.
inline constexpr int32_t UnsetFadeOutStart = 2000000000;

struct TStereoGain {
    int32_t Left = 0;
    int32_t Right = 0;
    bool operator==(const TStereoGain&) const = default;
};

/// The left and right gains of Gain placed by the lane's and the sample's
/// pan (each clamped to -32768..32767): a negative pan lowers the right
/// side, a positive one the left, by (32768 - |pan|) / 32768, truncated.
TStereoGain PanToGains(int32_t Gain, int32_t LanePan, int32_t SamplePan);

/// A curve gain through both volumes: Gain * LaneVolume * SampleVolume /
/// 16384^2, at most 32768 (every input clamped to 0..32768; 64-bit product).
int32_t PointGain(int32_t Gain, int32_t LaneVolume, int32_t SampleVolume);

/// What the user is told of a wave chosen for a lane that holds no sample
/// (a sample of it would be nothing on the lane). UTF-8.
std::string WaveHoldsNoSampleText(std::string_view File);

class TSample : public engine::TMMEnhancedWave {
public:
    /// A sample read at the show's rate (Settings.clampedSampleFreq()).
    TSample();
    /// Closes the file.
    ~TSample() override;

    /// The play format: 16-bit stereo at Rate (44100 or 48000). Main thread,
    /// file closed. The mixer's rate and the samples' rate must agree.
    void SetPlayRate(int32_t Rate);
    int32_t PlayRate() const;

    // Lane and flags.

    TSampleLane* Lane() const { return m_lane; }
    /// Main thread; rebuild the envelope afterwards (the lane does).
    void SetLane(TSampleLane* Lane) { m_lane = Lane; }

    /// The mixer skips a muted sample. Any thread reads.
    bool Muted() const { return m_muted.load(); }
    /// When it changes: stores it and closes the file.
    void SetMuted(bool Value);
    /// The file is open for playing. Any thread reads.
    bool Open() const { return m_openFlag.load(); }
    /// Opens or closes the file for playing when the flag changes. False
    /// when the file could not be opened (missing, unreadable): the sample
    /// then stays closed and reads nothing. Raises nothing. The mixer's
    /// pulling thread or the main thread.
    bool SetOpen(bool Value);
    bool Selected() const { return m_selected.load(); }
    void SetSelected(bool Value) { m_selected.store(Value); }

    // Time line (ms).

    int32_t Start() const { return m_start; }
    int32_t FadeInEnd() const { return m_fadeInEnd; }
    int32_t FadeOutStart() const { return m_fadeOutStart; }
    /// Each: when different, SetTimes with the new value in its place and
    /// the two others as they are. SetStartTime then closes the file.
    void SetStartTime(int32_t Ms);
    void SetFadeInEnd(int32_t Ms);
    void SetFadeOutStart(int32_t Ms);
    /// -1 keeps a value; other negatives count as 0. Start >= 0, FadeInEnd
    /// >= Start, FadeOutStart <= GetEndTime().
    void SetTimes(int32_t StartMs, int32_t FadeInEndMs, int32_t FadeOutStartMs);
    /// All three times shifted by Delta (clamped as SetTimes does, without
    /// the -1 sentinel).
    void MoveBy(int32_t Delta);
    /// Start + the play range's length in ms.
    int32_t GetEndTime() const;

    // Positions.

    /// At the play rate, halves away from zero, saturated to 32 bits.
    int32_t MsToSamples(int32_t Ms) const;
    int32_t SamplesToMs(int32_t Samples) const;
    /// Edited position -> file position: adds every cut starting before it.
    int32_t EditedToFilePos(int32_t Position) const;
    /// File position -> edited position: a position inside a cut moves to
    /// the cut's end plus Offset first.
    int32_t FileToEditedPos(int32_t Position, int32_t Offset) const;
    /// The play range in edited ms, held to the wave. While the range
    /// reaches past the wave's end (SetStoredPlayRange), an end set past
    /// the wave's end stays where it is set; an end set within the wave
    /// makes the range the wave's own again at that end.
    void SetStartPosMs(int32_t Ms);
    void SetEndPosMs(int32_t Ms);
    /// The wave's play range (play samples, as the wave's); a range kept
    /// past the wave's end is given up at that end.
    void SetStartPos(int32_t Value);
    void SetEndPos(int32_t Value);
    /// The wave's own play range in edited samples: never past its end.
    int32_t GetEditedStartPos() const;
    int32_t GetEditedEndPos() const;
    /// The play range in edited ms as the sample is placed: a range kept
    /// past the wave's end is returned as kept.
    int32_t GetStartPosMs() const;
    int32_t GetEndPosMs() const;
    /// The play range a project file stores. Where it reaches past the end
    /// of the wave (a wave replaced by a shorter one since), it is kept as
    /// stored: the sample keeps its length on the time line, plays what the
    /// wave holds and then silence, and is saved with the stored range, so
    /// the whole wave plays again once it is back. A range kept so is
    /// 0 <= StartMs < EndMs and at most MaxKeptPlayRangeMs long; any other
    /// is held to the wave as SetStartPosMs and SetEndPosMs hold it.
    void SetStoredPlayRange(int32_t StartMs, int32_t EndMs);
    /// The play range reaches past the wave's end (kept as stored).
    bool PlaysPastWaveEnd() const { return m_keptEndMs >= 0; }
    /// The longest range kept past a wave's end: the longest time line.
    static constexpr int32_t MaxKeptPlayRangeMs = 180 * 60 * 1000;
    /// The file's samples minus those of the cuts.
    int32_t GetEditedLength() const;
    int32_t GetEditedLengthMs() const;

    // Gains.

    /// Sample volume, Q14 (16384 unity).
    int32_t Volume() const { return m_volume; }
    void SetVolume(int32_t Value) { m_volume = Value; }
    int32_t Pan() const { return m_pan; }
    void SetPan(int32_t Value) { m_pan = Value; }
    /// The gain envelope in edited samples from the play range's start:
    /// Level is the curve's plain gain, LeftGain/RightGain what plays.
    const engine::TMMFadeList& Envelope() const { return m_envelope; }
    /// Rebuilds the envelope from the times, the cuts and the volume curve
    /// (only with a file and a lane), then ApplyGains when open.
    void BuildEnvelope();
    /// The play fades' gains from their levels, the volumes and the pans.
    /// The lane calls it when its volume or pan changes.
    void ApplyGains();
    /// Rebuilds the play fades from the envelope (without Seek) and puts
    /// their cursor at the read position.
    void SetupFades(bool Seek) override;

    // Reading (the mixer's pulling thread).

    /// As the wave's, under the sample's lock; whole frames only. A file
    /// that cannot be converted reads nothing (-1), never its raw bytes.
    int32_t ReadPlayData(void* Buffer, int32_t Bytes);
    int32_t GetBytesLeft() const;
    void SetPosition(int32_t Value) override;

    // Lists.

    engine::TMMCutList& Cuts() { return m_cuts; }
    const engine::TMMCutList& Cuts() const { return m_cuts; }
    engine::TMMMarkerList& Markers() { return m_markers; }
    /// Copies List into the own cut list (null empties it) and rebuilds the play list.
    void SetCutList(engine::TMMCutList* List) override;
    /// Copies List into the own marker list (null empties it).
    void SetMarkerList(engine::TMMMarkerList* List) override;
    /// The wave's volume curve from List, then BuildEnvelope.
    void SetFadeList(const engine::TMMFadeList* List) override;
    /// The wave's file, then BuildEnvelope when a file is set.
    void SetFileName(const std::string& Name) override;

    // Lane fields.

    std::string Title; ///< Windows-1252
    bool FileFlag = true;
    bool Freezed = false;
    int16_t Group = 0;
    bool ShowWaveform = false;
    void SetShowWaveform(bool Value) { ShowWaveform = Value; }

    /// From another sample: the wave, then times, flags, texts, volume, pan
    /// and the volume curve; the file ends closed. Other waves: the wave only.
    void Assign(const engine::TPersistent* Source) override;

private:
    struct Region {
        int64_t start, end; // file positions, end exclusive
    };
    /// The regions the cuts remove, as the play list skips them: in list
    /// order, never backwards, overlaps counted once.
    std::vector<Region> cutRegions() const;
    /// A play-list (edited) position as a file position.
    int32_t playListToFile(int64_t Edited) const;
    /// The volume curve at a file position, 0..32768.
    int32_t curveAt(int64_t Position) const;
    void addPoint(int64_t Position, int32_t Level);
    TStereoGain gainsOf(int32_t Level) const;
    void applyGainsLocked();
    void setTimes(int64_t Start, int64_t FadeInEnd, int64_t FadeOutStart);

    mutable std::recursive_mutex m_lock;
    TSampleLane* m_lane = nullptr;
    std::atomic<bool> m_muted{false};
    std::atomic<bool> m_openFlag{false};
    std::atomic<bool> m_selected{false};
    int32_t m_start = 0;
    int32_t m_fadeInEnd = 0;
    int32_t m_fadeOutStart = UnsetFadeOutStart;
    engine::TMMFadeList m_envelope;
    int32_t m_volume = 16384;
    int32_t m_pan = 0;
    engine::TMMCutList m_cuts;
    engine::TMMMarkerList m_markers;
    /// The play range's ends kept past the wave's end (edited ms), -1 for
    /// none. A start is kept only beside a kept end.
    int32_t m_keptStartMs = -1;
    int32_t m_keptEndMs = -1;
};

} // namespace show
