/*
 * Checks and fills PCM wave format records, and allocates the mixer's cleared source lists.
 */
#include "engine/pcm_format.h"

namespace engine {

bool IsValidPCMFormat(const TWaveFormatEx* Format) {
    // A null record gives false, and both ends of the sample-rate range are allowed.
    return Format && Format->wFormatTag == WAVE_FORMAT_PCM &&
           (Format->wBitsPerSample == 8 || Format->wBitsPerSample == 16) &&
           (Format->nChannels == 1 || Format->nChannels == 2) && Format->nSamplesPerSec >= 4000 &&
           Format->nSamplesPerSec <= 100000;
}

void InitPCMFormat(TWaveFormatEx& Format, int32_t Bits, int32_t Channels, int32_t SampleRate) {
    Format.wFormatTag = WAVE_FORMAT_PCM;
    Format.nChannels = static_cast<uint16_t>(Channels);
    Format.nSamplesPerSec = static_cast<uint32_t>(SampleRate);
    Format.wBitsPerSample = static_cast<uint16_t>(Bits);
    // Damaged records reach here with up to 65535 channels and bits, whose
    // product does not fit an int.
    Format.nBlockAlign = static_cast<uint16_t>(int64_t{Channels} * Bits / 8);
    // Example: 16 bits and 2 channels at 44100 Hz give block align 4 and byte rate 176400.
    Format.nAvgBytesPerSec = uint32_t{Format.nBlockAlign} * static_cast<uint32_t>(SampleRate);
    Format.cbSize = 0;
}

std::unique_ptr<TSourceList> AllocSourceList(int32_t Count) {
    auto list = std::make_unique<TSourceList>();
    // A negative Count gives an empty list; the Count field stays 0 and every slot is null.
    list->Sources.assign(static_cast<size_t>(Count < 0 ? 0 : Count), nullptr);
    return list;
}

} // namespace engine
