/*
 * Holds an optional PCM wave format and a list of holders to tell when the display is destroyed.
 * Setting a format keeps it only if IsDisplayFormat accepts it, then calls FormatChanged and
 * ResetData. RefreshPCMData needs a kept format and passes the data to Analyse before calling
 * Changed. The free functions read samples on a 16-bit scale, find peaks, convert them to decibels
 * and scale positions, and let a shown level fall back gradually.
 */
#include "engine/mm_display.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace engine {

TMMDisplay::~TMMDisplay() {
    // A holder removes itself from the list while it is told.
    while (!m_holders.empty()) {
        // Each holder is popped before it is told, so its own RemoveHolder call finds nothing left
        // to erase.
        TMMDisplayHolder* holder = m_holders.back();
        m_holders.pop_back();
        holder->DisplayDestroyed(this);
    }
}

void TMMDisplay::SetPCMWaveFormat(const TWaveFormatEx* Format) {
    // A null or unsupported format clears the kept one; FormatChanged and ResetData run in both
    // cases.
    if (Format && IsDisplayFormat(*Format))
        m_format = *Format;
    else
        m_format.reset();
    FormatChanged();
    ResetData();
}

void TMMDisplay::RefreshPCMData(const void* Data) {
    if (!m_format || !Data || NumBytes() <= 0)
        return;
    Analyse(*m_format, Data);
    Changed();
}

int32_t TMMDisplay::NumBytes() const {
    // For example, 512 frames of 16-bit stereo (block 4) give 2048 bytes; without a format the
    // result is 0.
    return m_format ? FramesPerUpdate() * m_format->nBlockAlign : 0;
}

void TMMDisplay::AddHolder(TMMDisplayHolder* Holder) {
    // Adding the same holder twice keeps one entry.
    if (std::find(m_holders.begin(), m_holders.end(), Holder) == m_holders.end())
        m_holders.push_back(Holder);
}

void TMMDisplay::RemoveHolder(TMMDisplayHolder* Holder) {
    std::erase(m_holders, Holder);
}

bool IsDisplayFormat(const TWaveFormatEx& Format) {
    // The block must match the sample size, e.g. 16-bit stereo needs nBlockAlign 4.
    return Format.wFormatTag == WAVE_FORMAT_PCM && (Format.wBitsPerSample == 8 || Format.wBitsPerSample == 16) &&
           (Format.nChannels == 1 || Format.nChannels == 2) &&
           Format.nBlockAlign == Format.nChannels * Format.wBitsPerSample / 8 && Format.nSamplesPerSec > 0;
}

int32_t DisplaySample(const TWaveFormatEx& Format, const void* Data, int32_t Frame, int32_t Channel) {
    // Mono data always reads channel 0, whichever channel is asked for.
    const int32_t channel = Format.nChannels == 2 ? Channel : 0;
    const int32_t index = Frame * Format.nChannels + channel;
    if (Format.wBitsPerSample == 8)
        return (int32_t{static_cast<const uint8_t*>(Data)[index]} - 128) * 256;
    int16_t v;
    // memcpy reads the 16-bit value without needing alignment, in host byte order.
    std::memcpy(&v, static_cast<const uint8_t*>(Data) + 2 * index, 2);
    return v;
}

int32_t DisplayPeak(const TWaveFormatEx& Format, const void* Data, int32_t Frames, TMMDisplayChannel Channel) {
    int32_t peak = 0;
    const bool stereo = Format.nChannels == 2;
    for (int32_t f = 0; f < Frames; ++f) {
        // chRight on mono data still reads channel 0; chLeft on stereo data reads only channel 0.
        if (Channel != chRight || !stereo)
            peak = std::max(peak, std::abs(DisplaySample(Format, Data, f, 0)));
        if (stereo && Channel != chLeft)
            peak = std::max(peak, std::abs(DisplaySample(Format, Data, f, 1)));
    }
    return peak;
}

double MagnitudeToDb(double Magnitude) {
    if (Magnitude <= 0.0)
        return -200.0;
    // 32768 is full scale: 32768 gives 0 dB and 16384 about -6 dB. Results never go below -200.
    return std::max(-200.0, 20.0 * std::log10(Magnitude / 32768.0));
}

double DbToPosition(double Db, double FootDb) {
    if (FootDb >= 0.0)
        return Db >= 0.0 ? 1.0 : 0.0;
    // FootDb maps to 0 and 0 dB to 1, e.g. FootDb -60 and Db -30 give 0.5. A foot of zero or more
    // gives a plain step.
    return std::clamp(1.0 - Db / FootDb, 0.0, 1.0);
}

double DecayTowards(double Shown, double Target, int32_t Decay) {
    if (Target >= Shown || Decay <= 0)
        return Target;
    // A rising target is shown at once; a falling one closes 1/(Decay+1) of the gap, e.g. 1.0
    // towards 0 with Decay 3 gives 0.75.
    return Shown - (Shown - Target) / double(Decay + 1);
}

} // namespace engine
