/*
 * Helpers the device components share: they refuse interrupt-time callbacks outside the flagged
 * platform, turn a PCM format into its capability band bit, query a device for a format, join
 * error texts to a prefix, and hold a process-wide wait limit.
 */
#include "engine/mm_wave_device.h"

#include "engine/mm_strings.h"
#include "engine/mm_utils.h"

#include "platform/user_message.h"

#include <atomic>

namespace engine {

namespace {

constexpr int32_t TextUnknownError = 86;
// Atomic, so any thread may read or change the limit.
std::atomic<int> g_deviceWaitMs{5000};

} // namespace

bool AcceptCallBackMode(TMMCBMode Mode) {
    if (Mode != cmCallback || startupFlags().windows95)
        return true;
    platform::showUserMessage("\"CallBacks\" are called at interrupt time !\n\r"
                              "This is currently only supported under Windows 95");
    return false;
}

uint32_t WaveFormatBandBit(const TWaveFormatEx& Format) {
    // Only the low 16 bits of the rate count. 96000 (0x17700) becomes 30464 and 88200 becomes
    // 22664, so both fall in the 22051..48000 band.
    const uint32_t rate = Format.nSamplesPerSec & 0xFFFF;
    uint32_t band = 0;
    if (rate >= 8000 && rate <= 11025)
        band = platform::WAVE_FORMAT_1M08;
    else if (rate >= 11026 && rate <= 22050)
        band = platform::WAVE_FORMAT_2M08;
    else if (rate >= 22051 && rate <= 48000)
        band = platform::WAVE_FORMAT_4M08;
    else
        return 0;
    const bool stereo = Format.nChannels == 2;
    if ((Format.nChannels != 1 && !stereo) ||
        (Format.wBitsPerSample != 8 && Format.wBitsPerSample != 16))
        return 0;
    // Within a band: mono 8, stereo 8, mono 16, stereo 16 bits.
    const int index = (Format.wBitsPerSample == 16 ? 2 : 0) + (stereo ? 1 : 0);
    // For example, 16-bit stereo gives index 3, so the result is the band's bit shifted left by
    // three.
    return band << index;
}

bool QueryDeviceFormat(bool Output, int32_t Id, const TWaveFormatEx* Format) {
    const int64_t count = Output ? platform::waveOutGetNumDevs() : platform::waveInGetNumDevs();
    // Id -1 passes this range test. The count is widened, so the comparison with a negative Id
    // stays signed.
    if (!Format || Id < -1 || Id >= count)
        return false;
    const auto open = Output ? &platform::waveOutOpen : &platform::waveInOpen;
    if (open(nullptr, Id, *Format, nullptr, platform::WAVE_FORMAT_QUERY) !=
        platform::MMSYSERR_NOERROR)
        return false;
    platform::WaveCaps caps;
    const auto getCaps = Output ? &platform::waveOutGetDevCaps : &platform::waveInGetDevCaps;
    if (getCaps(Id, caps) != platform::MMSYSERR_NOERROR)
        return false;
    // A format other than PCM passes on the device's query and the capability read alone.
    if (Format->wFormatTag != WAVE_FORMAT_PCM)
        return true;
    const uint32_t bit = WaveFormatBandBit(*Format);
    return bit == 0 || (caps.formats & bit) != 0;
}

std::string DeviceErrorMessage(bool Output, const char* Prefix, platform::MMRESULT Error) {
    std::string text;
    const auto getText = Output ? &platform::waveOutGetErrorText : &platform::waveInGetErrorText;
    // When the device has no text for Error, engine text 86 is used.
    if (getText(Error, text) != platform::MMSYSERR_NOERROR)
        text = LoadMMString(TextUnknownError);
    return std::string(Prefix) + "\n\r" + text;
}

std::string PrefixedText(const char* Prefix, int32_t TextId) {
    return std::string(Prefix) + "\n\r" + LoadMMString(TextId);
}

int DeviceWaitMs() {
    return g_deviceWaitMs.load();
}

void SetDeviceWaitMs(int Ms) {
    g_deviceWaitMs.store(Ms);
}

} // namespace engine
