#pragma once
// The displays a connector feeds (level bars, meters, oscilloscopes, lights,
// spectrum analysers, spectrograms), as models without windows: each takes
// the PCM format, one update's worth of data at an address, and a reset, and
// states how many bytes it takes per update. The windows in engine/ui derive
// from these models and only paint their state.
//
// Threads: main thread only. Connectors copy the audio in the device's
// thread and hand it to displays in the main thread.

#include "engine/pcm_format.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace engine {

class TMMDisplay;

/// Told when a display it holds goes away (a connector's slots).
class TMMDisplayHolder {
public:
    virtual void DisplayDestroyed(TMMDisplay* Display) = 0;

protected:
    ~TMMDisplayHolder() = default;
};

/// The display kinds, in the order a connector refreshes them.
enum TMMDisplayKind : int32_t { dkLevel, dkMeter, dkOscope, dkLight, dkSpectrum, dkSpectrogram };
inline constexpr int32_t DisplayKindCount = 6;

/// Which channel of stereo data a display follows; mono data is always shown.
enum TMMDisplayChannel : int32_t { chLeft, chRight, chBoth };

class TMMDisplay {
public:
    TMMDisplay() = default;
    /// Leaves every holder's slot.
    virtual ~TMMDisplay();
    TMMDisplay(const TMMDisplay&) = delete;
    TMMDisplay& operator=(const TMMDisplay&) = delete;

    virtual TMMDisplayKind Kind() const = 0;
    /// The format of the data to come; null: none (the display shows nothing
    /// until it gets one).
    void SetPCMWaveFormat(const TWaveFormatEx* Format);
    const TWaveFormatEx* PCMWaveFormat() const { return m_format ? &*m_format : nullptr; }
    /// One update: NumBytes() bytes of data in the format at Data. Nothing
    /// without a format.
    void RefreshPCMData(const void* Data);
    /// Back to rest (nothing shown).
    virtual void ResetData() = 0;
    /// Bytes of data one update takes in the present format; 0 without one.
    int32_t NumBytes() const;
    /// Frames of data one update takes.
    virtual int32_t FramesPerUpdate() const = 0;
    /// Whether the display's analyses overlap (a connector then advances it
    /// by a quarter of its slice). Spectrograms only.
    virtual bool Overlapped() const { return false; }

    void AddHolder(TMMDisplayHolder* Holder);
    void RemoveHolder(TMMDisplayHolder* Holder);

protected:
    /// The update proper; Data holds NumBytes() bytes in the present format.
    virtual void Analyse(const TWaveFormatEx& Format, const void* Data) = 0;
    /// The new format has arrived (state that depends on it is rebuilt).
    virtual void FormatChanged() {}
    /// What is shown has changed (a window repaints).
    virtual void Changed() {}

private:
    std::optional<TWaveFormatEx> m_format;
    std::vector<TMMDisplayHolder*> m_holders;
};

// ---------------------------------------------------------------------------
// Signal helpers the displays share. Magnitudes are 0..32768 (8-bit samples
// scaled by 256).

/// Whether the format is one the displays read: 8- or 16-bit PCM, 1 or 2 channels.
bool IsDisplayFormat(const TWaveFormatEx& Format);
/// Sample Frame of Channel (0 or 1; mono data has only channel 0) as -32768..32767.
int32_t DisplaySample(const TWaveFormatEx& Format, const void* Data, int32_t Frame, int32_t Channel);
/// The largest magnitude of the followed channel (both: the larger) over Frames frames.
int32_t DisplayPeak(const TWaveFormatEx& Format, const void* Data, int32_t Frames, TMMDisplayChannel Channel);
/// 20 log10 (Magnitude / 32768); -200 for silence.
double MagnitudeToDb(double Magnitude);
/// The position 0..1 of a level in dB on a scale from FootDb (< 0) to 0 dB.
double DbToPosition(double Db, double FootDb);
/// One update of a falling display: rises at once, falls a 1 / (Decay + 1)
/// part of the way towards the new value (Decay 0: at once).
double DecayTowards(double Shown, double Target, int32_t Decay);

} // namespace engine
