#include "arranger/mixer.h"

#include "engine/mm_strings.h"
#include "engine/pcm_format.h"
#include "platform/user_message.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cstring>
#include <thread>

namespace arranger {

int32_t MaxMixBufferSize = 65536;

namespace {

constexpr int32_t MinRate = 8000;
constexpr int32_t MaxRate = 88200;
constexpr int32_t FrameBytes = 4; // 16-bit stereo

// Engine texts of a sample that cannot be played.
constexpr int32_t TextErrorReading = 130;
constexpr int32_t TextUnableToOpen = 138;
constexpr int32_t TextNotConvertible = 144;

/// Counts a load in and out, so that Close can tell the puller has left.
class TLoadScope {
public:
    explicit TLoadScope(std::atomic<int32_t>& Count) : m_count(Count) {
        m_count.fetch_add(1, std::memory_order_acq_rel);
    }
    ~TLoadScope() { m_count.fetch_sub(1, std::memory_order_release); }
    TLoadScope(const TLoadScope&) = delete;
    TLoadScope& operator=(const TLoadScope&) = delete;

private:
    std::atomic<int32_t>& m_count;
};

} // namespace

/// Where a sample lies on the time line, in output frames, fixed at Open:
/// times do not change while the mixer is open.
struct TSampleSpan {
    int64_t Start = 0;
    int64_t End = 0;
    bool Convertible = true; // a conversion route to the output format exists
    bool Failed = false;     // silent for the rest of the run
};

/// One listed lane's working state for a run.
struct TMixer::TTrack {
    TAudioPanelModel* Lane = nullptr;
    std::vector<int16_t> Data;      // capacity frames of 16-bit stereo
    int32_t Filled = 0;             // bytes delivered for the current buffer
    int32_t FirstSample = 0;        // the lane's first sample still to consider
    std::vector<TSampleSpan> Spans; // one per sample of the lane
    TPeakRing Peaks;
};

/// Everything a run needs, allocated by Open so that loads allocate nothing.
struct TMixer::TWork {
    int32_t CapacityFrames = 0;
    std::unique_ptr<TTrack[]> Tracks;
    int32_t TrackCount = 0;
    std::vector<int32_t> Acc;
    std::vector<const int16_t*> Sources;
    std::vector<TPeakRing*> Rings;
};

TMixer::TMixer(engine::TMMComponent* Owner) : TMMDSPComponent(Owner) {
    buildFormat();
}

TMixer::~TMixer() {
    BeginDestroy();
    try {
        TMixer::Close();
    } catch (...) {
        // A destructor has nobody to report to.
    }
    m_token.revoke();
}

// ---------------------------------------------------------------------------
// Properties

void TMixer::buildFormat() {
    engine::TWaveFormatEx format;
    engine::InitPCMFormat(format, 16, 2, m_sampleRate);
    const engine::WaveFormatBlock block{format, {}};
    TMMDSPComponent::SetPWaveFormat(&block);
    m_slotLength = PeakSlotLength(m_sampleRate);
}

void TMixer::SetSampleRate(int32_t Rate) {
    if (Rate == m_sampleRate)
        return;
    m_sampleRate = std::clamp(Rate, MinRate, MaxRate);
    buildFormat();
}

void TMixer::SetPWaveFormat(engine::PWaveFormat Format) {
    // The mixer writes 16-bit stereo whatever record it is handed: storing
    // another layout would make the chain read its bytes wrongly.
    if (!Format) {
        TMMDSPComponent::SetPWaveFormat(nullptr);
        return;
    }
    m_sampleRate = std::clamp(int32_t(Format->Format.nSamplesPerSec), MinRate, MaxRate);
    buildFormat();
}

void TMixer::SetSilent(bool Value) {
    if (!m_opened.load())
        m_silent = Value;
}

void TMixer::ClearTracks() {
    assertMainThread();
    assert(!m_opened.load() && "the track list changed while the mixer is open");
    if (!m_opened.load())
        m_tracks.clear();
}

void TMixer::AddTrack(TAudioPanelModel* Lane) {
    assertMainThread();
    assert(!m_opened.load() && "the track list changed while the mixer is open");
    if (Lane && !m_opened.load())
        m_tracks.push_back(Lane);
}

int64_t TMixer::msToFrames(int64_t Ms) const {
    // Halves away from zero, as the engine's conversions; 64 bits, so a time
    // late on the time line never raises or wraps in the puller.
    const int64_t product = Ms * m_sampleRate;
    return product / 1000 + (2 * (product % 1000)) / 1000;
}

void TMixer::SetStartTime(int32_t Ms) {
    m_position.store(msToFrames(Ms), std::memory_order_relaxed);
}

void TMixer::SetEndTime(int32_t Ms) {
    m_endPosition = msToFrames(Ms);
}

// ---------------------------------------------------------------------------
// Life cycle

void TMixer::allocateWork() {
    auto work = std::make_unique<TWork>();
    const int32_t capacity = std::max(MaxMixBufferSize, GetBufferSize());
    work->CapacityFrames = std::max(capacity / FrameBytes, 1);
    work->TrackCount = m_trackCount;
    work->Tracks = std::make_unique<TTrack[]>(std::size_t(m_trackCount));
    for (int32_t i = 0; i < m_trackCount; ++i) {
        TTrack& track = work->Tracks[std::size_t(i)];
        track.Lane = m_tracks[std::size_t(i)];
        track.Data.assign(std::size_t(work->CapacityFrames) * 2, 0);
        track.Spans.resize(std::size_t(track.Lane->GetCount()));
    }
    work->Acc.assign(std::size_t(work->CapacityFrames) * 2, 0);
    work->Sources.reserve(std::size_t(m_trackCount));
    work->Rings.reserve(std::size_t(m_trackCount));

    // Every sample plays in the output format, and placement counts frames
    // at that rate.
    for (int32_t i = 0; i < m_trackCount; ++i) {
        TTrack& track = work->Tracks[std::size_t(i)];
        for (int32_t s = 0; s < track.Lane->GetCount(); ++s) {
            show::TSample& sample = *track.Lane->GetSample(s);
            sample.SetOpen(false);
            if (sample.PlayRate() != m_sampleRate) {
                sample.SetPlayRate(m_sampleRate);
                sample.BuildEnvelope();
            }
            TSampleSpan& span = track.Spans[std::size_t(s)];
            span.Start = msToFrames(sample.Start());
            span.End = msToFrames(sample.GetEndTime());
            // A sample whose wave became shorter keeps its place and is
            // silent past the wave's end: it is not opened there.
            if (sample.PlaysPastWaveEnd())
                span.End = std::min(span.End, span.Start + std::max(sample.GetPlaySamples(), 0));
            span.Convertible = sample.CanConvert();
        }
    }
    // The lanes keep their samples until Close.
    for (int32_t i = 0; i < m_trackCount; ++i)
        work->Tracks[std::size_t(i)].Lane->HoldForMixer();
    m_work = std::move(work);
}

void TMixer::releaseWork() {
    if (!m_work)
        return;
    for (int32_t i = 0; i < m_work->TrackCount; ++i)
        m_work->Tracks[std::size_t(i)].Lane->ReleaseFromMixer();
    m_work.reset();
}

void TMixer::Open() {
    assertMainThread();
    TMMDSPComponent::Open();
    if (!m_opened.load() && !m_silent) {
        m_trackCount = int32_t(m_tracks.size());
        if (m_trackCount > 0)
            allocateWork();
    }
    m_opened.store(true);
    m_stopped.store(false);
    m_paused.store(false);
    m_overload.store(false);
}

void TMixer::Close() {
    assertMainThread();
    if (m_opened.load()) {
        m_opened.store(false);
        // The driving component stops its puller before it closes the
        // chain; memory a load still used must not go.
        assert(m_loading.load() == 0 && "the mixer closed while a buffer was loading");
        while (m_loading.load(std::memory_order_acquire) != 0)
            std::this_thread::yield();
        for (TAudioPanelModel* lane : m_tracks)
            for (int32_t s = 0; s < lane->GetCount(); ++s)
                lane->GetSample(s)->SetOpen(false);
        releaseWork();
    }
    TMMDSPComponent::Close();
}

void TMixer::Start() {
    assertMainThread();
    TMMDSPComponent::Start();
    m_stopped.store(false);
    m_overload.store(false);
    if (!m_silent && m_work)
        for (int32_t i = 0; i < m_work->TrackCount; ++i)
            m_work->Tracks[std::size_t(i)].Peaks.Clear();
}

void TMixer::Pause() {
    m_paused.store(true);
    TMMDSPComponent::Pause();
}

void TMixer::Restart() {
    m_paused.store(false);
    TMMDSPComponent::Restart();
}

void TMixer::Stop() {
    m_stopped.store(true);
    TMMDSPComponent::Stop();
}

// ---------------------------------------------------------------------------
// Loading

int32_t TMixer::framesFor(uint32_t Length) const {
    // At least one frame, as the chain expects, but never more than the
    // buffer or the track buffers hold.
    const int64_t room = Length / FrameBytes;
    int64_t frames = std::max<int64_t>(std::min(room, m_endPosition - Position()), 1);
    frames = std::min(frames, room);
    if (m_work)
        frames = std::min<int64_t>(frames, m_work->CapacityFrames);
    return int32_t(frames);
}

void TMixer::BufferLoad(engine::PWaveHdr lpWaveHdr, bool& MoreBuffers) {
    TLoadScope loading(m_loading);
    assert(reinterpret_cast<uintptr_t>(lpWaveHdr->lpData) % alignof(int16_t) == 0);
    const int32_t frames = framesFor(lpWaveHdr->dwBufferLength);
    const int32_t bytes = frames * FrameBytes;
    auto* out = reinterpret_cast<int16_t*>(lpWaveHdr->lpData);
    bool mixed = false;
    if (!m_silent && m_work && frames > 0) {
        readTracks(frames);
        mixed = mixTracks(out, frames);
    }
    // Silence, also after a stop: never the last buffer's bytes again.
    if (!mixed)
        std::memset(out, 0, std::size_t(bytes));
    lpWaveHdr->dwBytesRecorded = uint32_t(bytes);
    if (m_silent) {
        MoreBuffers = true;
        return;
    }
    const int64_t position = Position() + frames;
    m_position.store(position, std::memory_order_relaxed);
    MoreBuffers = position < m_endPosition;
}

void TMixer::readTracks(int32_t Frames) {
    for (int32_t i = 0; i < m_work->TrackCount; ++i) {
        if (!m_opened.load(std::memory_order_relaxed) || m_stopped.load(std::memory_order_relaxed))
            return;
        readTrack(m_work->Tracks[std::size_t(i)], Frames);
        if (!Offline())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void TMixer::readTrack(TTrack& Track, int32_t Frames) {
    auto* write = reinterpret_cast<uint8_t*>(Track.Data.data());
    int32_t filled = 0;
    if (Track.Lane->Muted()) {
        closeOpenSamples(Track, Frames);
    } else {
        for (int32_t i = Track.FirstSample; i < int32_t(Track.Spans.size()); ++i)
            if (!visitSample(Track, i, Frames, write, filled))
                break;
    }
    const int32_t bytes = Frames * FrameBytes;
    if (filled > 0 && filled < bytes) {
        std::memset(write, 0, std::size_t(bytes - filled));
        filled = bytes;
    }
    Track.Filled = filled;
}

void TMixer::closeOpenSamples(TTrack& Track, int32_t Frames) {
    const int64_t bufferEnd = Position() + Frames;
    for (int32_t i = Track.FirstSample; i < int32_t(Track.Spans.size()); ++i) {
        if (Track.Spans[std::size_t(i)].Start >= bufferEnd)
            break; // never opened
        show::TSample& sample = *Track.Lane->GetSample(i);
        if (sample.Open())
            sample.SetOpen(false);
    }
}

bool TMixer::visitSample(TTrack& Track, int32_t Index, int32_t Frames, uint8_t*& Write,
                         int32_t& Filled) {
    show::TSample& sample = *Track.Lane->GetSample(Index);
    const TSampleSpan& span = Track.Spans[std::size_t(Index)];
    if (sample.Muted() || (SelectedOnly() && !sample.Selected()) || span.Failed) {
        // A sample muted while it played starts again at the play position.
        if (sample.Open())
            sample.SetOpen(false);
        return true;
    }
    const int32_t bytes = Frames * FrameBytes;
    const int64_t position = Position();
    try {
        if (!sample.Open()) {
            if (span.Start >= position + Frames)
                return false;
            if (span.End < position)
                return true;
            if (span.Start < position) {
                sample.SetPosition(int32_t(position - span.Start));
            } else {
                sample.SetPosition(0);
                const int64_t gap = (span.Start - position) * FrameBytes - Filled;
                if (gap > 0) {
                    std::memset(Write, 0, std::size_t(gap));
                    Write += gap;
                    Filled += int32_t(gap);
                }
            }
            Track.FirstSample = Index;
            if (!span.Convertible) {
                sampleFailed(Track, Index, TextNotConvertible);
                return true;
            }
            if (!sample.SetOpen(true)) {
                sampleFailed(Track, Index, TextUnableToOpen);
                return true;
            }
        }
        const int32_t wanted = bytes - Filled;
        if (wanted > 0) {
            const int32_t got = sample.ReadPlayData(Write, wanted);
            if (got > 0) {
                Write += got;
                Filled += got;
            } else if (got < 0 && sample.GetBytesLeft() > 0) {
                sampleFailed(Track, Index, TextErrorReading);
                return true;
            }
        }
        if (sample.GetBytesLeft() <= 0)
            sample.SetOpen(false);
    } catch (...) {
        sampleFailed(Track, Index, TextErrorReading);
    }
    return true;
}

void TMixer::sampleFailed(TTrack& Track, int32_t Index, int32_t TextId) {
    show::TSample& sample = *Track.Lane->GetSample(Index);
    sample.SetOpen(false);
    TSampleSpan& span = Track.Spans[std::size_t(Index)];
    if (span.Failed)
        return;
    span.Failed = true;
    // Rare: the copies and the posted call may allocate here, as opening a
    // sample does.
    std::string file = sample.FileName();
    std::string text = engine::LoadMMString(TextId);
    platform::postToMainThread(m_token, [this, file = std::move(file), text = std::move(text)] {
        reportSampleError(file, text);
    });
}

void TMixer::reportSampleError(const std::string& FileName, const std::string& Text) {
    if (OnSampleError)
        OnSampleError(this, FileName, Text);
    else
        platform::showUserMessage(FileName + "\n" + Text);
}

bool TMixer::mixTracks(int16_t* Out, int32_t Frames) {
    if (!m_opened.load(std::memory_order_relaxed) || m_stopped.load(std::memory_order_relaxed))
        return false;
    TWork& work = *m_work;
    const int32_t first = PeakRingIndex(Position() / m_slotLength);
    const int32_t slots = std::min(Frames / m_slotLength + 1, PeakRingSize);
    const bool peaks = DetectPeaks();
    work.Sources.clear();
    work.Rings.clear();
    for (int32_t i = 0; i < work.TrackCount; ++i) {
        TTrack& track = work.Tracks[std::size_t(i)];
        if (track.Filled > 0) {
            work.Sources.push_back(track.Data.data());
            work.Rings.push_back(&track.Peaks);
        } else if (peaks) {
            track.Peaks.ClearSlots(first, slots);
        }
    }
    const bool held = peaks ? SumTracksWithPeaks(work.Sources, work.Rings, Frames, first,
                                                 m_slotLength, work.Acc.data(), Out)
                            : SumTracks(work.Sources, Frames, work.Acc.data(), Out);
    if (held)
        m_overload.store(true, std::memory_order_relaxed);
    return true;
}

// ---------------------------------------------------------------------------
// Peaks

void TMixer::GetPeaks(int32_t Ms, std::span<int32_t> Peaks) const {
    const std::size_t bound =
        std::min<std::size_t>(Peaks.size(), std::size_t(std::max(m_numTracks, 0)));
    std::fill_n(Peaks.begin(), bound, 0);
    if (m_paused.load() || !DetectPeaks() || m_silent || !m_work)
        return;
    // The byte offset of Ms as the output format counts it, in 64 bits: in
    // 32 it wraps after about 3.4 hours at 44100 Hz.
    const int64_t byteRate = int64_t{m_sampleRate} * FrameBytes;
    const int64_t product = int64_t{Ms} * byteRate;
    int64_t offset = product / 1000 + (2 * (product % 1000)) / 1000;
    if (const int64_t rest = offset % FrameBytes; rest != 0)
        offset += rest > 0 ? FrameBytes - rest : -rest;
    const int32_t slot = PeakRingIndex(offset / FrameBytes / m_slotLength);
    std::size_t j = 0;
    for (std::size_t i = 0; i < bound && j < std::size_t(m_work->TrackCount); ++i) {
        const TTrack& track = m_work->Tracks[j];
        if (track.Lane->TrackNumber() == int32_t(i)) {
            Peaks[i] = track.Peaks.At(slot);
            ++j;
        }
    }
}

} // namespace arranger
