#include "show/sample.h"

#include "engine/mm_mul_div.h"
#include "engine/pcm_format.h"
#include "engine/wave_format.h"
#include "show/settings.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace show {

using namespace engine;

namespace {

int32_t saturate(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

int32_t clampGain(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, 0, GainFullScale));
}

/// a * b / c with halves away from zero (as the engine's MulDivRound), saturated.
int32_t mulDivRound(int64_t a, int64_t b, int64_t c) {
    if (c <= 0)
        return 0;
    const int64_t product = a * b;
    return saturate(product / c + (2 * (product % c)) / c);
}

/// One pan applied to the pair: a negative pan lowers the right side.
void pan(int64_t Pan, int64_t& Left, int64_t& Right) {
    const int64_t p = std::clamp<int64_t>(Pan, -32768, 32767);
    if (p <= 0)
        Right = (p + GainFullScale) * Right / GainFullScale;
    else
        Left = Left * (GainFullScale - p) / GainFullScale;
}

} // namespace

TStereoGain PanToGains(int32_t Gain, int32_t LanePan, int32_t SamplePan) {
    int64_t left = Gain;
    int64_t right = Gain;
    pan(LanePan, left, right);
    pan(SamplePan, left, right);
    return {saturate(left), saturate(right)};
}

int32_t PointGain(int32_t Gain, int32_t LaneVolume, int32_t SampleVolume) {
    const int64_t volume = int64_t{clampGain(LaneVolume)} * clampGain(SampleVolume);
    return clampGain(int64_t{clampGain(Gain)} * volume / 268435456);
}

// ---------------------------------------------------------------------------
// Life cycle

TSample::TSample() {
    SetTimeFormat(tfSample);
    SetAutoPlayFormat(false);
    SetPlayRate(Settings.clampedSampleFreq());
    TMMEnhancedWave::SetCutList(&m_cuts);
    TMMEnhancedWave::SetMarkerList(&m_markers);
}

TSample::~TSample() {
    CloseWave();
}

void TSample::SetPlayRate(int32_t Rate) {
    TWaveFormatEx format;
    InitPCMFormat(format, 16, 2, Rate);
    SetPlayFormat(&format);
}

int32_t TSample::PlayRate() const {
    return int32_t(GetPlayFormat()->nSamplesPerSec);
}

void TSample::SetFileName(const std::string& Name) {
    TMMEnhancedWave::SetFileName(Name);
    // A wave set anew plays its own range.
    m_keptStartMs = m_keptEndMs = -1;
    m_openFlag.store(IsOpen());
    if (!FileName().empty())
        BuildEnvelope();
}

void TSample::Assign(const TPersistent* Source) {
    const auto* source = dynamic_cast<const TSample*>(Source);
    if (source == this)
        return;
    TMMEnhancedWave::Assign(Source);
    // The envelope and the mixer count in samples, whatever the source did.
    if (TimeFormat() != tfSample)
        SetTimeFormat(tfSample);
    m_openFlag.store(IsOpen());
    if (!source)
        return;
    // Before the times: they are held to the end time the kept range makes.
    m_keptStartMs = source->m_keptStartMs;
    m_keptEndMs = source->m_keptEndMs;
    SetMuted(source->Muted());
    SetStartTime(source->Start());
    SetFadeInEnd(source->FadeInEnd());
    SetFadeOutStart(source->FadeOutStart());
    SetOpen(false);
    Title = source->Title;
    FileFlag = source->FileFlag;
    SetSelected(source->Selected());
    Freezed = source->Freezed;
    ShowWaveform = source->ShowWaveform;
    Group = source->Group;
    m_volume = source->m_volume;
    m_pan = source->m_pan;
    SetFadeList(&source->VolumeFades());
}

// ---------------------------------------------------------------------------
// Flags

bool TSample::SetOpen(bool Value) {
    std::lock_guard lock(m_lock);
    if (Value == m_openFlag.load())
        return true;
    if (!Value) {
        try {
            CloseFile();
        } catch (const std::exception&) {
            // A file being read has nothing to finish.
        }
        m_openFlag.store(false);
        return true;
    }
    try {
        OpenFile();
    } catch (const std::exception&) {
        try {
            CloseFile();
        } catch (const std::exception&) {
        }
        return false;
    }
    m_openFlag.store(true);
    return true;
}

void TSample::SetMuted(bool Value) {
    std::lock_guard lock(m_lock);
    if (Value == m_muted.load())
        return;
    m_muted.store(Value);
    SetOpen(false);
}

// ---------------------------------------------------------------------------
// Time line

void TSample::setTimes(int64_t StartMs, int64_t FadeInEndMs, int64_t FadeOutStartMs) {
    m_start = saturate(std::max<int64_t>(StartMs, 0));
    m_fadeInEnd = saturate(std::max<int64_t>(FadeInEndMs, m_start));
    m_fadeOutStart = saturate(std::min<int64_t>(std::max<int64_t>(FadeOutStartMs, 0), GetEndTime()));
}

void TSample::SetTimes(int32_t StartMs, int32_t FadeInEndMs, int32_t FadeOutStartMs) {
    setTimes(StartMs == -1 ? m_start : StartMs, FadeInEndMs == -1 ? m_fadeInEnd : FadeInEndMs,
             FadeOutStartMs == -1 ? m_fadeOutStart : FadeOutStartMs);
}

void TSample::SetStartTime(int32_t Ms) {
    if (Ms == m_start)
        return;
    SetTimes(Ms, m_fadeInEnd, m_fadeOutStart);
    SetOpen(false);
}

void TSample::SetFadeInEnd(int32_t Ms) {
    if (Ms != m_fadeInEnd)
        SetTimes(m_start, Ms, m_fadeOutStart);
}

void TSample::SetFadeOutStart(int32_t Ms) {
    if (Ms != m_fadeOutStart)
        SetTimes(m_start, m_fadeInEnd, Ms);
}

void TSample::MoveBy(int32_t Delta) {
    // Not through SetTimes: a time that lands on -1 is a time, not "keep".
    setTimes(int64_t{m_start} + Delta, int64_t{m_fadeInEnd} + Delta, int64_t{m_fadeOutStart} + Delta);
}

int32_t TSample::GetEndTime() const {
    return saturate(int64_t{m_start} + GetEndPosMs() - GetStartPosMs());
}

// ---------------------------------------------------------------------------
// Positions

int32_t TSample::MsToSamples(int32_t Ms) const {
    return mulDivRound(Ms, PlayRate(), 1000);
}

int32_t TSample::SamplesToMs(int32_t Samples) const {
    return mulDivRound(Samples, 1000, PlayRate());
}

std::vector<TSample::Region> TSample::cutRegions() const {
    std::vector<Region> regions;
    int64_t covered = 0;
    for (int32_t i = 0; i < m_cuts.Count(); ++i) {
        const TMMCut& cut = m_cuts.Cuts(i);
        const int64_t start = std::max<int64_t>(cut.Start, covered);
        const int64_t end = int64_t{cut.Start} + std::max(cut.Length, 0);
        if (end > start)
            regions.push_back({start, end});
        covered = std::max(covered, end);
    }
    return regions;
}

int32_t TSample::EditedToFilePos(int32_t Position) const {
    int64_t position = Position;
    for (const Region& r : cutRegions())
        if (r.start < position)
            position += r.end - r.start;
    return saturate(position);
}

int32_t TSample::FileToEditedPos(int32_t Position, int32_t Offset) const {
    const std::vector<Region> regions = cutRegions();
    int64_t position = Position;
    // Each pass leaves one region behind; a negative offset may step back
    // into an earlier one, so the passes are bounded.
    for (size_t pass = 0; pass <= regions.size(); ++pass) {
        const auto inside = std::find_if(regions.begin(), regions.end(), [&](const Region& r) {
            return r.start <= position && position < r.end;
        });
        if (inside == regions.end())
            break;
        position = inside->end + Offset;
    }
    int64_t removed = 0;
    for (const Region& r : regions)
        if (r.end <= position)
            removed += r.end - r.start;
    return saturate(position - removed);
}

void TSample::SetStartPosMs(int32_t Ms) {
    // A kept start set to itself (the cutter lines a range up before it
    // opens) is no edit.
    if (m_keptStartMs >= 0 && Ms == m_keptStartMs)
        return;
    // Beside an end kept past the wave's, a start past the wave's end too
    // stays where it is set.
    if (m_keptEndMs >= 0 && Ms > GetEditedLengthMs() && Ms < m_keptEndMs) {
        TMMEnhancedWave::SetStartPos(EditedToFilePos(MsToSamples(Ms)));
        m_keptStartMs = Ms;
        return;
    }
    SetStartPos(EditedToFilePos(MsToSamples(Ms)));
}

void TSample::SetEndPosMs(int32_t Ms) {
    if (m_keptEndMs >= 0 && Ms == m_keptEndMs)
        return;
    // An end kept past the wave's end that is moved and stays past it is
    // kept where it is set; an end the wave holds is the wave's again.
    if (m_keptEndMs >= 0 && Ms > GetEditedLengthMs() && Ms > GetStartPosMs()) {
        m_keptEndMs = Ms;
        return;
    }
    SetEndPos(EditedToFilePos(MsToSamples(Ms)));
}

void TSample::SetStartPos(int32_t Value) {
    m_keptStartMs = -1;
    TMMEnhancedWave::SetStartPos(Value);
}

void TSample::SetEndPos(int32_t Value) {
    // A start is kept only beside an end past the wave's.
    m_keptStartMs = m_keptEndMs = -1;
    TMMEnhancedWave::SetEndPos(Value);
}

void TSample::SetStoredPlayRange(int32_t StartMs, int32_t EndMs) {
    m_keptStartMs = m_keptEndMs = -1;
    TMMEnhancedWave::SetStartPos(EditedToFilePos(MsToSamples(StartMs)));
    TMMEnhancedWave::SetEndPos(EditedToFilePos(MsToSamples(EndMs)));
    if (!Info() || StartMs < 0 || EndMs <= StartMs || EndMs - StartMs > MaxKeptPlayRangeMs)
        return;
    // Compared in ms, as stored: an end the file holds but that ms round
    // up past its last sample is no end past the wave's.
    const int32_t waveEnd = GetEditedLengthMs();
    if (EndMs <= waveEnd)
        return;
    m_keptEndMs = EndMs;
    if (StartMs > waveEnd)
        m_keptStartMs = StartMs;
}

int32_t TSample::GetEditedStartPos() const {
    return FileToEditedPos(GetStartPos(), 1);
}

int32_t TSample::GetEditedEndPos() const {
    return FileToEditedPos(GetEndPos(), 0);
}

int32_t TSample::GetStartPosMs() const {
    return m_keptStartMs >= 0 ? m_keptStartMs : SamplesToMs(GetEditedStartPos());
}

int32_t TSample::GetEndPosMs() const {
    return m_keptEndMs >= 0 ? m_keptEndMs : SamplesToMs(GetEditedEndPos());
}

int32_t TSample::GetEditedLength() const {
    const int64_t length = DataSize();
    int64_t removed = 0;
    for (const Region& r : cutRegions())
        removed += std::max<int64_t>(std::min(r.end, length) - std::max<int64_t>(r.start, 0), 0);
    return saturate(length - removed);
}

int32_t TSample::GetEditedLengthMs() const {
    return SamplesToMs(GetEditedLength());
}

// ---------------------------------------------------------------------------
// Gains

int32_t TSample::playListToFile(int64_t Edited) const {
    const TMMCutList& segments = PlayList();
    int64_t sum = 0;
    for (int32_t i = 0; i < segments.Count(); ++i) {
        const TMMCut& segment = segments.Cuts(i);
        if (sum + segment.Length >= Edited)
            return saturate(segment.Start + Edited - sum);
        sum += segment.Length;
    }
    return saturate(Edited);
}

int32_t TSample::curveAt(int64_t Position) const {
    try {
        return clampGain(VolumeFades().LevelAt(saturate(Position)));
    } catch (const EArithmeticFault&) {
        // A damaged curve whose line leaves 32 bits counts as silent there.
        return 0;
    }
}

TStereoGain TSample::gainsOf(int32_t Level) const {
    const int32_t level = clampGain(Level);
    if (!m_lane)
        return PanToGains(PointGain(level, FadeUnity, m_volume), 0, m_pan);
    if (m_lane->EditMode())
        return {level, level};
    return PanToGains(PointGain(level, m_lane->Volume(), m_volume), m_lane->Panning(), m_pan);
}

void TSample::addPoint(int64_t Position, int32_t Level) {
    TMMFadePoint point;
    point.Position = saturate(Position);
    point.Level = clampGain(Level);
    const TStereoGain gains = gainsOf(point.Level);
    point.LeftGain = gains.Left;
    point.RightGain = gains.Right;
    m_envelope.Add(point);
}

void TSample::BuildEnvelope() {
    std::lock_guard lock(m_lock);
    if (FileName().empty() || !Info() || !m_lane)
        return;
    m_envelope.Clear();
    const TMMFadeList& curve = VolumeFades();
    if (m_lane->EditMode() && m_cuts.Count() == 0) {
        // Editing the curve: its plain gains over the play range.
        const int64_t start = GetStartPos();
        const int64_t end = GetEndPos();
        addPoint(0, curveAt(start));
        for (int32_t i = 0; i < curve.Count(); ++i)
            if (start < curve.Points(i).Position && curve.Points(i).Position < end)
                addPoint(curve.Points(i).Position - start, curve.Points(i).Level);
        addPoint(end - start, curveAt(end));
    } else {
        // The fade times are held inside the sample before they become
        // samples: a FadeOutStart still at its "unset" value would overflow.
        // The end is the play range's length in samples, not its length in
        // ms made samples again: rounded below the last sample, that would
        // turn a sample without fades into one long fade-in.
        // A range kept past the wave's end reaches on over silence: the
        // fades keep their places there, so what the wave still holds
        // sounds as it did in the whole wave.
        const int64_t endTime = GetEndTime();
        const int32_t played = std::max(GetPlaySamples(), 0);
        const int32_t e = PlaysPastWaveEnd()
                              ? std::max(played, MsToSamples(saturate(endTime - m_start)))
                              : played;
        const auto toSamples = [&](int32_t ms) {
            if (ms >= endTime)
                return e;
            return std::clamp(MsToSamples(saturate(std::max<int64_t>(ms, m_start) - m_start)), 0, e);
        };
        const int32_t fi = toSamples(m_fadeInEnd);
        const int32_t fo = std::max(fi, toSamples(m_fadeOutStart));
        const auto between = [&](int64_t x) { return fi < x && x <= fo; };

        addPoint(0, 0); // the fade-in starts from silence
        addPoint(fi, curveAt(playListToFile(fi)));
        const TMMCutList& segments = PlayList();
        int64_t edited = 0;
        for (int32_t s = 0; s < segments.Count(); ++s) {
            const TMMCut& segment = segments.Cuts(s);
            if (segment.Length <= 0)
                continue;
            const int64_t last = int64_t{segment.Start} + segment.Length - 1;
            if (between(edited))
                addPoint(edited, curveAt(segment.Start));
            for (int32_t i = std::max(curve.FindIndex(segment.Start), 0);
                 i < curve.Count() && curve.Points(i).Position < last; ++i) {
                const int64_t x = edited + curve.Points(i).Position - segment.Start;
                if (between(x))
                    addPoint(x, curve.Points(i).Level);
            }
            if (segment.Length > 1 && between(edited + segment.Length - 1))
                addPoint(edited + segment.Length - 1, curveAt(last));
            edited += segment.Length;
        }
        // Without a range kept past the wave's end, e is the play list's length.
        const int64_t end = std::max<int64_t>(edited, e);
        if (fo < int64_t{e} - 1) {
            addPoint(fo, curveAt(playListToFile(fo)));
            addPoint(end, 0); // the fade-out ends in silence
        } else {
            m_envelope.Last().Position = saturate(end);
        }
        addPoint(std::max<int64_t>(DataSize(), int64_t{m_envelope.Last().Position} + 1), 0);
    }
    if (m_openFlag.load())
        applyGainsLocked();
}

void TSample::SetupFades(bool Seek) {
    std::lock_guard lock(m_lock);
    TMMFadeList* play = PlayFades();
    const TWaveFormatEx* format = GetPWaveFormat();
    const auto bytes = [&](int64_t samples) {
        return saturate(SamplesToBytes64(format, std::clamp<int64_t>(samples, 0, INT32_MAX)));
    };
    if (!Seek) {
        play->Clear();
        for (int32_t i = 0; i < m_envelope.Count(); ++i) {
            TMMFadePoint point = m_envelope.Points(i);
            point.Position = bytes(point.Position);
            play->Add(point);
        }
    }
    TMMFadeCursor& cursor = play->Cursor();
    cursor.Position = bytes(PlayPosition());
    cursor.Index = std::max(play->FindIndex(cursor.Position), 0);
    applyGainsLocked();
}

void TSample::ApplyGains() {
    std::lock_guard lock(m_lock);
    applyGainsLocked();
}

void TSample::applyGainsLocked() {
    TMMFadeList* play = PlayFades();
    for (int32_t i = 0; i < play->Count(); ++i) {
        TMMFadePoint& point = play->Points(i);
        const TStereoGain gains = gainsOf(point.Level);
        point.LeftGain = gains.Left;
        point.RightGain = gains.Right;
    }
    TMMFadeCursor& cursor = play->Cursor();
    int32_t level = 0;
    try {
        level = play->LevelAt(cursor.Position);
    } catch (const EArithmeticFault&) {
    }
    const TStereoGain gains = gainsOf(level);
    cursor.LeftGain = gains.Left;
    cursor.RightGain = gains.Right;
}

// ---------------------------------------------------------------------------
// Reading

int32_t TSample::ReadPlayData(void* Buffer, int32_t Bytes) {
    std::lock_guard lock(m_lock);
    // Its coded bytes read as PCM would be noise.
    if (IsOpen() && !CanConvert())
        return -1;
    const int32_t read = TMMEnhancedWave::ReadPlayData(Buffer, Bytes);
    // A file that gave out mid-frame ends on a whole silent frame, so the
    // mixer's stereo frames stay aligned.
    const int32_t frame = std::max<int32_t>(GetPWaveFormat()->nBlockAlign, 1);
    if (read > 0 && read % frame != 0) {
        const int32_t whole = std::min(read + frame - read % frame, Bytes - Bytes % frame);
        if (whole > read) {
            std::memset(static_cast<uint8_t*>(Buffer) + read, 0, size_t(whole - read));
            return whole;
        }
    }
    return read;
}

int32_t TSample::GetBytesLeft() const {
    std::lock_guard lock(m_lock);
    return TMMEnhancedWave::GetBytesLeft();
}

void TSample::SetPosition(int32_t Value) {
    std::lock_guard lock(m_lock);
    TMMEnhancedWave::SetPosition(Value);
}

// ---------------------------------------------------------------------------
// Lists

void TSample::SetCutList(TMMCutList* List) {
    if (List != &m_cuts)
        m_cuts.Assign(List);
    TMMEnhancedWave::SetCutList(&m_cuts);
}

void TSample::SetMarkerList(TMMMarkerList* List) {
    if (List != &m_markers)
        m_markers.Assign(List);
    TMMEnhancedWave::SetMarkerList(&m_markers);
}

void TSample::SetFadeList(const TMMFadeList* List) {
    TMMEnhancedWave::SetFadeList(List);
    BuildEnvelope();
}

std::string WaveHoldsNoSampleText(std::string_view File) {
    return "The wave \"" + std::string(File) + "\" holds no sample: it cannot be placed on a lane.";
}

} // namespace show
