/*
 * Converts between bytes, samples and milliseconds of a TWaveFormatEx using its sample rate, byte
 * rate and block align. It also copies format records with their extra bytes and builds display
 * names and text. The rate fields are read through helpers that give 0 for no format, and division
 * goes through scale, which returns 0 for a zero or negative divisor. Results in bytes are then
 * rounded up to whole blocks. formatTextSeparators keeps the last separators read from the user's
 * numeric locale in a mutex-guarded static, and GetFormatText uses them.
 */
#include "engine/wave_format.h"

#include "engine/acm/acm_driver.h"
#include "engine/mm_mul_div.h"
#include "engine/mm_strings.h"

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <langinfo.h>
#include <locale.h>
#include <mutex>

namespace engine {

namespace {

// A null format reads as rate 0, which makes every conversion that divides by it return 0.
int32_t rateOf(const TWaveFormatEx* f) { return f ? static_cast<int32_t>(f->nSamplesPerSec) : 0; }
int32_t byteRateOf(const TWaveFormatEx* f) { return f ? static_cast<int32_t>(f->nAvgBytesPerSec) : 0; }

/// Up to the next multiple of the block align (toward +infinity).
template <typename T>
T roundUpToBlocks(const TWaveFormatEx* f, T value) {
    // A block align of 0 or 1, or no format, means no rounding.
    const T block = f ? static_cast<T>(f->nBlockAlign) : 0;
    if (block <= 1)
        return value;
    const T rest = value % block;
    if (rest == 0)
        return value;
    // A negative value has a negative remainder, and subtracting it moves toward zero, which is
    // upward. With block 4, the value 10 gives 12 and -10 gives -8.
    return rest > 0 ? value + (block - rest) : value - rest;
}

/// MulDivRound that gives 0 instead of dividing by a zero or negative rate.
int32_t scale(int32_t value, int32_t numerator, int32_t denominator) {
    return denominator > 0 ? MulDivRound(value, numerator, denominator) : 0;
}

} // namespace

int32_t BytesToSamples(const TWaveFormatEx* Format, int32_t Bytes) {
    // Computes bytes × rate ÷ byte rate. At 44100 Hz and 176400 bytes per second, 1000 bytes give
    // 250 samples.
    return scale(Bytes, rateOf(Format), byteRateOf(Format));
}

int32_t SamplesToBytes(const TWaveFormatEx* Format, int32_t Samples) {
    // The rounded quotient is then padded to the block, so 3 samples at 176400/44100 with block
    // align 4 give 12 bytes.
    return roundUpToBlocks(Format, scale(Samples, byteRateOf(Format), rateOf(Format)));
}

// The result includes block rounding. When the rounded per-sample quotient is 0 it stays 0;
// otherwise it is padded to a whole block.
int32_t BytesPerSample(const TWaveFormatEx* Format) { return SamplesToBytes(Format, 1); }

// Bytes divide by the byte rate and samples by the sample rate: 176400 bytes at 176400 bytes per
// second give 1000 ms.
int32_t BytesToMs(const TWaveFormatEx* Format, int32_t Bytes) { return scale(Bytes, 1000, byteRateOf(Format)); }

int32_t SamplesToMs(const TWaveFormatEx* Format, int32_t Samples) { return scale(Samples, 1000, rateOf(Format)); }

// The divisor is the constant 1000, so the result is 0 only when the rate is 0, as for a null
// format.
int32_t MsToSamples(const TWaveFormatEx* Format, int32_t Ms) { return scale(Ms, rateOf(Format), 1000); }

int32_t MsToBytes(const TWaveFormatEx* Format, int32_t Ms) {
    return roundUpToBlocks(Format, scale(Ms, byteRateOf(Format), 1000));
}

// These 64-bit variants use MulDiv64 and check only the sample rate. A zero byte rate still gives
// 0, through the multiplication.
int64_t SamplesToBytes64(const TWaveFormatEx* Format, int64_t Samples) {
    if (rateOf(Format) <= 0)
        return 0;
    return roundUpToBlocks(Format, MulDiv64(Samples, byteRateOf(Format), rateOf(Format)));
}

int64_t SamplesToMs64(const TWaveFormatEx* Format, int64_t Samples) {
    return rateOf(Format) > 0 ? MulDiv64(Samples, 1000, rateOf(Format)) : 0;
}

int32_t GetFormatSize(const TWaveFormatEx* Format) {
    if (!Format)
        return 0;
    // PCM always counts as 18 bytes whatever cbSize holds; any other tag adds cbSize.
    return Format->wFormatTag == WAVE_FORMAT_PCM ? 18 : 18 + Format->cbSize;
}

std::optional<WaveFormatBlock> CopyWaveFormat(const TWaveFormatEx* Format, std::span<const uint8_t> Extra) {
    if (!Format)
        return std::nullopt;
    // Extra ends up exactly cbSize bytes long, zero-filled where the caller's span is shorter;
    // copy_n never reads past the span.
    WaveFormatBlock copy{*Format, {}};
    if (Format->wFormatTag == WAVE_FORMAT_PCM) {
        // The PCM copy gets cbSize 0 so its size matches GetFormatSize.
        copy.Format.cbSize = 0;
    } else {
        copy.Extra.assign(Format->cbSize, 0);
        std::copy_n(Extra.begin(), std::min<size_t>(Extra.size(), Format->cbSize), copy.Extra.begin());
    }
    return copy;
}

bool IsPCMRecord(const TWaveFormatEx* Format, std::span<const uint8_t> Extra) {
    if (!Format)
        return false;
    if (Format->wFormatTag == WAVE_FORMAT_PCM)
        return true;
    // Format is non-null here, so block always holds a value. The span must carry all cbSize
    // bytes, so a short extensible record is never counted as PCM.
    const std::optional<WaveFormatBlock> block = CopyWaveFormat(Format, Extra);
    return Format->wFormatTag == WAVE_FORMAT_EXTENSIBLE && Extra.size() >= Format->cbSize &&
           acm::extensibleSubFormatTag(*block) == WAVE_FORMAT_PCM;
}

std::string GetFormatTagName(const TWaveFormatEx* Format) {
    struct Name {
        uint16_t tag;
        const char* name;
    };
    static const Name names[] = {
        {1, "PCM"},
        {2, "Microsoft ADPCM"},
        {3, "Mediavision's ADPCM"},
        {5, "IBM CVSD"},
        {6, "CCITT A-Law"},
        {7, "CCITT mu-Law"},
        {16, "OKI ADPCM"},
        {17, "IMA ADPCM"},
        {18, "Mediaspace's ADPCM"},
        {19, "Sierra's ADPCM"},
        {20, "CCITT G.723 ADPCM"},
        {21, "Digisound DIGISTD"},
        {22, "Digisound DIGIFIX"},
        {23, "Dialogic OKI ADPCM"},
        {32, "Yamaha ADPCM"},
        {33, "Sonarc"},
        {34, "DSP Group's Truespeech"},
        {35, "Echo SC1"},
        {36, "Audiofile AF36"},
        {37, "Audio Processing Technology"},
        {38, "Audiofile AF10"},
        {48, "Dolby AC2"},
        {49, "GSM 6.10"},
        {51, "Antex ADPCME"},
        {57, "CS IMA ADPCM"},
        {64, "CCITT G.721 ADPCM"},
        {80, "Microsoft MPEG"},
        {85, "MPEG Layer-3"},
        {512, "Creative's ADPCM"},
        {4097, "Olivetti's ADPCM"},
        {65535, "*DEVELOPMENT ONLY TAG*"},
    };
    // A null format or an unlisted tag falls through to LoadMMString(6).
    if (Format)
        for (const Name& n : names)
            if (n.tag == Format->wFormatTag)
                return n.name;
    return LoadMMString(6);
}

FormatSeparators formatTextSeparators() {
    // The static last keeps the separators from the most recent successful read. The mutex
    // serialises callers that read and write it.
    static std::mutex mutex;
    static FormatSeparators last;
    std::lock_guard lock(mutex);
    // The user's numeric locale stands for the system's regional settings;
    // the list separator follows the decimal one as regional settings pair them.
    if (locale_t user = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr))) {
        const char* radix = nl_langinfo_l(RADIXCHAR, user);
        // Only a single-byte radix is taken. A comma decimal pairs with ';' as list separator, and
        // any other decimal pairs with ','.
        if (radix && radix[0] && !radix[1]) {
            last.decimal = radix[0];
            last.list = last.decimal == ',' ? ';' : ',';
        }
        freelocale(user);
    }
    return last;
}

std::string GetFormatText(const TWaveFormatEx* Format) {
    // The separators are read before the null check, so the locale is consulted even for a missing
    // format.
    const FormatSeparators sep = formatTextSeparators();
    if (!Format)
        return LoadMMString(6);
    const int64_t rate = Format->nSamplesPerSec;
    const int64_t channels = Format->nChannels;
    // A rate or channel count of 0 would divide by zero; such a format shows 0 bits.
    int64_t bits = rate > 0 ? int64_t{Format->nAvgBytesPerSec} * 8 / rate : 0;
    // Computes byte rate × 8 ÷ rate ÷ channels, truncated: 176400 × 8 / 44100 = 32, divided by 2
    // gives 16.
    bits = channels > 0 ? bits / channels : 0;
    char text[128];
    const std::string list(1, sep.list);
    const std::string decimal(1, sep.decimal);
    // The rate prints as thousands, the decimal separator and a zero-padded three-digit remainder,
    // so 44100 gives "44.100 kHz" and 8000 gives "8.000 kHz". Any channel count other than 1 or 2,
    // including 0, prints as "N Channels".
    if (channels == 1 || channels == 2)
        std::snprintf(text, sizeof text, "%lld%s%.03lld kHz%s %lld Bit%s %s", static_cast<long long>(rate / 1000),
                      decimal.c_str(), static_cast<long long>(rate % 1000), list.c_str(), static_cast<long long>(bits),
                      list.c_str(), channels == 1 ? "Mono" : "Stereo");
    else
        std::snprintf(text, sizeof text, "%lld%s%.03lld kHz%s %lld Bit%s %lld Channels",
                      static_cast<long long>(rate / 1000), decimal.c_str(), static_cast<long long>(rate % 1000),
                      list.c_str(), static_cast<long long>(bits), list.c_str(), static_cast<long long>(channels));
    // snprintf has bounded the text to the 128-byte buffer.
    return text;
}

} // namespace engine
