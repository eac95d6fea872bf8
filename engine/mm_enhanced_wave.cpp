#include "engine/mm_enhanced_wave.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace engine {

namespace {

int32_t clampToInt32(double v) {
    if (!(v > INT32_MIN))
        return INT32_MIN;
    return v < INT32_MAX ? int32_t(v) : INT32_MAX;
}

/// Round(N * To / From) the way the original formed it: scaled by the ratio
/// of the rates (which is at least 1), halves to even.
int32_t rescale(int32_t N, uint32_t From, uint32_t To) {
    if (From == 0 || To == 0 || From == To)
        return N;
    const double n = N;
    const double v = From < To ? n * (double(To) / From) : n / (double(From) / To);
    return clampToInt32(std::nearbyint(v));
}

TMMFadePoint levelPoint(int64_t Position, int32_t Level) {
    TMMFadePoint p;
    p.Position = int32_t(std::clamp<int64_t>(Position, INT32_MIN, INT32_MAX));
    p.Level = Level;
    p.LeftGain = Level;
    p.RightGain = Level;
    return p;
}

} // namespace

TMMEnhancedWave::TMMEnhancedWave() {
    SetPlayFades(std::make_unique<TMMFadeList>());
}

TMMEnhancedWave::~TMMEnhancedWave() {
    // The base destructor closes the file; the converter goes with it here.
    CloseWave();
    freeConverter();
}

// ---------------------------------------------------------------------------
// Formats

const TWaveFormatEx* TMMEnhancedWave::GetPWaveFormat() const {
    return m_playFormat.wFormatTag != 0 ? &m_playFormat : GetFileFormat();
}

std::optional<WaveFormatBlock> TMMEnhancedWave::fileFormatBlock() const {
    return CopyWaveFormat(GetFileFormat(), GetFileFormatExtra());
}

void TMMEnhancedWave::SetPlayFormat(const TWaveFormatEx* Format) {
    TWaveFormatEx next{};
    if (Format && Format->wFormatTag == WAVE_FORMAT_PCM) {
        next = *Format;
        next.cbSize = 0;
    } else if (const std::optional<WaveFormatBlock> file = fileFormatBlock()) {
        SuggestPCMFormat(&*file, next);
    }
    if (next == m_playFormat)
        return;
    m_playFormat = next;
    // The play list speaks play samples.
    BuildPlayList();
}

void TMMEnhancedWave::SetAutoPlayFormat(bool Value) {
    m_autoPlayFormat = Value;
    if (Value)
        SetPlayFormat(nullptr);
}

bool TMMEnhancedWave::conversionNeeded() const {
    const TWaveFormatEx* file = GetFileFormat();
    // A compressed file without a PCM suggestion still needs converting:
    // read raw it would play its coded bytes as noise.
    return file && (file->wFormatTag != WAVE_FORMAT_PCM || FormatsDiffer(file, GetPlayFormat()));
}

bool TMMEnhancedWave::CanConvert() const {
    if (IsOpen())
        return !m_conversionNeeded || m_conversionAvailable;
    const std::optional<WaveFormatBlock> file = fileFormatBlock();
    if (!file)
        return false;
    if (!conversionNeeded())
        return true;
    const TWaveFormatEx* play = GetPlayFormat();
    if (!play || play->wFormatTag != WAVE_FORMAT_PCM)
        return false;
    const WaveFormatBlock dest{*play, {}};
    return engine::CanConvert(&*file, &dest, true);
}

int32_t TMMEnhancedWave::FileToPlaySamples(int32_t Samples) const {
    const TWaveFormatEx* file = GetFileFormat();
    if (m_playFormat.wFormatTag == 0 || !file)
        return Samples;
    // A header whose byte rate promises billions of frames must not make
    // play-list byte counts overflow: they are held to what 32 bits count.
    const int32_t most = (INT32_MAX - 65536) / std::max<int32_t>(m_playFormat.nBlockAlign, 1);
    return std::min(rescale(Samples, file->nSamplesPerSec, m_playFormat.nSamplesPerSec), most);
}

int32_t TMMEnhancedWave::PlayToFileSamples(int32_t Samples) const {
    const TWaveFormatEx* file = GetFileFormat();
    if (m_playFormat.wFormatTag == 0 || !file)
        return Samples;
    return rescale(Samples, m_playFormat.nSamplesPerSec, file->nSamplesPerSec);
}

int32_t TMMEnhancedWave::SamplesToTime(int32_t Samples) const {
    return TMMWave::SamplesToTime(FileToPlaySamples(Samples));
}

int32_t TMMEnhancedWave::TimeToSamples(int32_t Value) const {
    return PlayToFileSamples(TMMWave::TimeToSamples(Value));
}

// ---------------------------------------------------------------------------
// File

void TMMEnhancedWave::SetFileName(const std::string& Name) {
    const uint64_t before = m_changes;
    // The change is announced once the fades fit the new file, so that what
    // observers make of it (an envelope's curve) is not reset after them.
    m_holdChanges = true;
    try {
        TMMWave::SetFileName(Name);
    } catch (...) {
        m_holdChanges = false;
        throw;
    }
    m_holdChanges = false;
    // The same file again changes nothing, so the user's curve stays.
    if (m_changes == before)
        return;
    m_volumeFades.Clear();
    if (SampleCount() > 0) {
        TMMFadePoint point;
        point.Level = FadeUnity;
        m_volumeFades.Add(point);
        point.Position = PlaySampleCount();
        m_volumeFades.Add(point);
    }
    TMMWave::Changed();
}

void TMMEnhancedWave::freeConverter() {
    FreeAcmConverter(m_converter);
    std::vector<uint8_t>().swap(m_converterInput);
    m_conversionAvailable = false;
}

void TMMEnhancedWave::OpenFile() {
    const std::optional<WaveFormatBlock> file = fileFormatBlock();
    if (!file)
        return;
    freeConverter();
    m_conversionNeeded = conversionNeeded();
    const TWaveFormatEx* play = GetPlayFormat();
    if (m_conversionNeeded && play && play->wFormatTag == WAVE_FORMAT_PCM) {
        const WaveFormatBlock dest{*play, {}};
        if (engine::CanConvert(&*file, &dest, true)) {
            // At least one whole block of the file, whatever its block size.
            const int32_t size = std::max<int32_t>(ConverterInputSize, file->Format.nBlockAlign);
            m_converterInput.assign(size_t(size), 0);
            m_converter = CreateAcmConverter(&*file, &dest, m_converterInput.data(), true, size);
            m_conversionAvailable = m_converter != nullptr;
        }
    }
    try {
        TMMWave::OpenFile();
    } catch (...) {
        freeConverter();
        throw;
    }
}

void TMMEnhancedWave::CloseFile() {
    if (!Info())
        return;
    TMMWave::CloseFile();
    freeConverter();
}

void TMMEnhancedWave::ResetFile() {
    if (Info())
        ResetAcmConverter(m_converter.get());
}

void TMMEnhancedWave::SetPosition(int32_t Value) {
    ResetAcmConverter(m_converter.get());
    TMMWave::SetPosition(Value);
}

bool TMMEnhancedWave::SeekFile(int32_t FileSample) {
    // Converted data and the decoder's state belong to the old place.
    ResetAcmConverter(m_converter.get());
    return TMMWave::SeekFile(FileSample);
}

int32_t TMMEnhancedWave::ReadData(void* Buffer, int32_t Bytes) {
    if (!m_conversionNeeded)
        return TMMWave::ReadData(Buffer, Bytes);
    if (!m_converter)
        return 0;
    TAcmConverter& chain = *m_converter;
    auto* out = static_cast<uint8_t*>(Buffer);
    int32_t copied = 0;
    while (copied < Bytes) {
        const int32_t ready = chain.Produced - chain.Consumed;
        if (ready > 0) {
            const int32_t n = std::min(ready, Bytes - copied);
            std::memcpy(out + copied, chain.Output + chain.Consumed, size_t(n));
            chain.Consumed += n;
            copied += n;
            continue;
        }
        const int32_t raw = TMMWave::ReadData(chain.Input, chain.InputSize);
        if (raw <= 0) {
            // The end of the file: whatever the steps hold comes out now.
            if (ConvertChainEnd(&chain, 0) <= 0)
                break;
            continue;
        }
        const int32_t produced = ConvertChain(&chain, raw);
        if (produced < 0)
            break;
        // The steps keep the bytes they could not use; flushing them once
        // (with no new bytes: feeding these again would repeat them) is the
        // last chance before the read gives up.
        if (produced == 0 && !chain.Starved && ConvertChainEnd(&chain, 0) <= 0)
            break;
    }
    return copied;
}

// ---------------------------------------------------------------------------
// Fades and markers

void TMMEnhancedWave::SetFadeList(const TMMFadeList* List) {
    m_volumeFades.AssignList(List);
}

void TMMEnhancedWave::SetMarkerList(TMMMarkerList* List) {
    m_markerList = List;
}

int32_t TMMEnhancedWave::PlayPosition() const {
    return std::clamp(FileToPlaySamples(PositionSamples()), 0, std::max(GetPlaySamples(), 0));
}

void TMMEnhancedWave::SetupFades(bool Seek) {
    TMMFadeList* play = PlayFades();
    if (!play)
        return;
    if (m_volumeFades.Count() == 0 || SampleCount() == 0 || TimeFormat() != tfSample) {
        // No stale fades from an earlier setup either.
        if (!Seek)
            play->Clear();
        return;
    }
    if (!Seek) {
        play->Clear();
        const TMMFadeList& volume = m_volumeFades;
        const TMMCutList& segments = PlayList();
        int64_t removed = 0; // play samples cut away before the segment
        int64_t previousEnd = 0;
        for (int32_t s = 0; s < segments.Count(); ++s) {
            const TMMCut& segment = segments.Cuts(s);
            if (segment.Length <= 0)
                continue;
            const int64_t end = int64_t{segment.Start} + segment.Length;
            removed += segment.Start - previousEnd;
            previousEnd = end;
            const auto at = [&](int64_t position) {
                return SamplesToBytes(int32_t(std::clamp<int64_t>(position - removed, 0, INT32_MAX)));
            };
            play->Add(levelPoint(at(segment.Start), std::max(volume.LevelAt(segment.Start), 0)));
            for (int32_t i = std::max(volume.FindIndex(segment.Start), 0);
                 i < volume.Count() && volume.Points(i).Position < end; ++i)
                play->Add(levelPoint(at(volume.Points(i).Position), std::max(volume.Points(i).Level, 0)));
            const int32_t endLevel = volume.LevelAt(int32_t(std::min<int64_t>(end, INT32_MAX)));
            play->Add(levelPoint(at(end - 1), std::max(endLevel, 0)));
        }
        play->Add(levelPoint(SamplesToBytes(PlaySampleCount()), 0));
    }
    TMMFadeCursor& cursor = play->Cursor();
    cursor.Position = SamplesToBytes(PlayPosition());
    cursor.Index = std::max(play->FindIndex(cursor.Position), 0);
    cursor.LeftGain = cursor.RightGain = play->LevelAt(cursor.Position);
}

void TMMEnhancedWave::Assign(const TPersistent* Source) {
    if (const auto* source = dynamic_cast<const TMMEnhancedWave*>(Source); source && source != this)
        SetMarkerList(source->m_markerList);
    TMMWave::Assign(Source);
}

void TMMEnhancedWave::Changed() {
    ++m_changes;
    if (m_autoPlayFormat)
        SetPlayFormat(nullptr);
    if (!m_holdChanges)
        TMMWave::Changed();
}

} // namespace engine
