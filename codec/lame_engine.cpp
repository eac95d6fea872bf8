/*
 * Wraps LAME behind LameEngine and holds the Layer III rate and bit-rate tables. create checks the
 * setup, makes a silenced LAME instance, sets the rates and channel count, sets a fixed bit rate
 * only for constant bit rate, then applies the shared parameters, and fails when lame_init_params
 * rejects the result. chooseOutputRate builds a throwaway instance only to read back the rate LAME
 * picks. encode and flush pass straight through to LAME and fold every negative result into -1.
 */
#include "codec/lame_engine.h"

#include <lame/lame.h>

#include <algorithm>
#include <cstdarg>
#include <iterator>

namespace kodra {
namespace {

// LAME writes its messages to stderr unless told otherwise; a library has no
// business printing.
void silent(const char*, va_list) {}

// Any Layer III rate that is not one of these three takes the kMpeg2BitRates table in
// layer3BitRates.
constexpr int kMpeg1Rates[] = {48000, 44100, 32000};
// Bits per second, highest first, as layer3BitRates promises its callers.
constexpr int kMpeg1BitRates[] = {320000, 256000, 224000, 192000, 160000, 128000, 112000,
                                  96000,  80000,  64000,  56000,  48000,  40000,  32000};
constexpr int kMpeg2BitRates[] = {160000, 144000, 128000, 112000, 96000, 80000, 64000,
                                  56000,  48000,  40000,  32000,  24000, 16000, 8000};
constexpr int kMpeg2Rates[] = {24000, 22050, 16000, 12000, 11025, 8000};

bool isMpeg1Rate(int rate) {
    return std::find(std::begin(kMpeg1Rates), std::end(kMpeg1Rates), rate) != std::end(kMpeg1Rates);
}

lame_t newLame() {
    lame_t lame = lame_init();
    if (lame) {
        lame_set_errorf(lame, silent);
        lame_set_debugf(lame, silent);
        lame_set_msgf(lame, silent);
    }
    return lame;
}

// VBR quality 1..100 (100 best) onto the engine's 0 (best) .. 10 scale.
float engineVbrQuality(int quality) {
    // Linear map: quality 100 gives 0, quality 1 gives 9.999, and quality 50 gives 9.999 * 50 /
    // 99, about 5.05. Quality 0 never gets here, because applyParameters switches VBR off for it.
    return 9.999f * static_cast<float>(100 - quality) / 99.0f;
}

void applyParameters(lame_t lame, const EngineParameters& p, int outputChannels) {
    lame_set_quality(lame, p.quality);
    // A mono output overrides the stereo mode. The cast relies on 0, 1 and 2 matching LAME's
    // STEREO, JOINT_STEREO and DUAL_CHANNEL.
    if (outputChannels == 1) {
        lame_set_mode(lame, MONO);
    } else {
        lame_set_mode(lame, static_cast<MPEG_mode>(p.stereoMode));
    }
    lame_set_copyright(lame, (p.headerBits & 1) != 0);
    lame_set_original(lame, (p.headerBits & 2) != 0);
    lame_set_error_protection(lame, (p.headerBits & 4) != 0);
    // A value of 0 or less leaves the cutoff to LAME. The fraction is truncated, so 16500.7 asks
    // for 16500.
    if (p.lowpass > 0.0f) {
        lame_set_lowpassfreq(lame, static_cast<int>(p.lowpass));
    }
    lame_set_disable_reservoir(lame, p.noReservoir ? 1 : 0);
    lame_set_strict_ISO(lame, p.strictIso ? 1 : 0);
    if (p.vbrQuality > 0) {
        lame_set_VBR(lame, vbr_default);
        lame_set_VBR_quality(lame, engineVbrQuality(p.vbrQuality));
    } else {
        lame_set_VBR(lame, vbr_off);
    }
    // The stream is written frame by frame into the caller's buffers: there is
    // no file to go back to and patch a leading information frame, and tags
    // belong to the writer of the file.
    lame_set_bWriteVbrTag(lame, 0);
    lame_set_write_id3tag_automatic(lame, 0);
}

} // namespace

bool isLayer3Rate(int rate) {
    return isMpeg1Rate(rate) ||
           std::find(std::begin(kMpeg2Rates), std::end(kMpeg2Rates), rate) != std::end(kMpeg2Rates);
}

int layer3BitRates(int rate, const int** list) {
    if (isMpeg1Rate(rate)) {
        *list = kMpeg1BitRates;
        return static_cast<int>(std::size(kMpeg1BitRates));
    }
    *list = kMpeg2BitRates;
    // For a rate outside the tables the list still points at kMpeg2BitRates, but the count is 0,
    // so isLayer3BitRate searches an empty range and answers false.
    return isLayer3Rate(rate) ? static_cast<int>(std::size(kMpeg2BitRates)) : 0;
}

bool isLayer3BitRate(int rate, int bitRate) {
    const int* list = nullptr;
    const int count = layer3BitRates(rate, &list);
    return std::find(list, list + count, bitRate) != list + count;
}

std::unique_ptr<LameEngine> LameEngine::create(const EngineSetup& setup) {
    if (setup.inputRate <= 0 || setup.inputChannels < 1 || setup.inputChannels > 2 ||
        setup.outputChannels < 1 || setup.outputChannels > 2 || setup.outputRate < 0 ||
        setup.bitRate < 0) {
        return nullptr;
    }
    lame_t lame = newLame();
    if (!lame) {
        return nullptr;
    }
    lame_set_in_samplerate(lame, setup.inputRate);
    lame_set_out_samplerate(lame, setup.outputRate);
    lame_set_num_channels(lame, setup.inputChannels);
    // Bits per second become LAME's kbit/s, so 128000 gives 128. Under VBR the bit rate is left to
    // the quality setting.
    if (setup.bitRate > 0 && setup.parameters.vbrQuality == 0) {
        lame_set_brate(lame, setup.bitRate / 1000);
    }
    applyParameters(lame, setup.parameters, setup.outputChannels);
    // No LameEngine owns the instance yet, so it must be closed here or it leaks.
    if (lame_init_params(lame) < 0) {
        lame_close(lame);
        return nullptr;
    }
    return std::unique_ptr<LameEngine>(new LameEngine(lame));
}

LameEngine::~LameEngine() {
    lame_close(m_lame);
}

int LameEngine::chooseOutputRate(int inputRate, int channels, int bitRate) {
    if (inputRate <= 0 || channels < 1 || channels > 2 || bitRate <= 0) {
        return 0;
    }
    lame_t lame = newLame();
    if (!lame) {
        return 0;
    }
    lame_set_in_samplerate(lame, inputRate);
    lame_set_num_channels(lame, channels);
    lame_set_brate(lame, bitRate / 1000);
    lame_set_mode(lame, channels == 1 ? MONO : JOINT_STEREO);
    int rate = 0;
    // When init fails, rate stays 0, and isLayer3BitRate(0, ...) is false, so the function returns
    // 0.
    if (lame_init_params(lame) >= 0) {
        rate = lame_get_out_samplerate(lame);
    }
    lame_close(lame);
    // The engine rounds a bit rate it does not know to a near one; a request
    // for a bit rate the chosen rate cannot carry has no format.
    if (rate > inputRate || !isLayer3BitRate(rate, bitRate)) {
        return 0;
    }
    return rate;
}

int LameEngine::lowpass() const {
    return lame_get_lowpassfreq(m_lame);
}
int LameEngine::delay() const {
    return lame_get_encoder_delay(m_lame);
}
int LameEngine::outputRate() const {
    return lame_get_out_samplerate(m_lame);
}

int LameEngine::encode(const float* left, const float* right, int frames, uint8_t* output,
                       int size) {
    // A null right is replaced by left, so LAME never receives a null second buffer.
    const int written =
        lame_encode_buffer_float(m_lame, left, right ? right : left, frames, output, size);
    return written < 0 ? -1 : written;
}

int LameEngine::flush(uint8_t* output, int size) {
    const int written = lame_encode_flush(m_lame, output, size);
    return written < 0 ? -1 : written;
}

} // namespace kodra
