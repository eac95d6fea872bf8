// GSM 6.10 as WAV files store it: 65-byte blocks of two frames (33 and 32
// bytes, sharing a nibble), 320 samples, decoded and encoded by libgsm in
// its WAV mode.
#include "engine/acm/acm.h"
#include "engine/acm/block_codec.h"
#include "engine/acm/builtin_drivers.h"

#include <gsm.h>

#include <algorithm>

namespace engine::acm {
namespace {

constexpr uint16_t WAVE_FORMAT_GSM610 = 0x31;
constexpr uint32_t kBlockBytes = 65;
constexpr uint32_t kBlockSamples = 320;

bool validGsm(const WaveFormatBlock& Source) {
    const TWaveFormatEx& f = Source.Format;
    return f.wFormatTag == WAVE_FORMAT_GSM610 && f.nChannels == 1 && f.nBlockAlign == kBlockBytes &&
           (f.cbSize < 2 || extraWord(Source, 0) == kBlockSamples);
}

/// A block codec over a libgsm state in its WAV mode.
class GsmBlockCodec : public BlockCodec {
public:
    using BlockCodec::BlockCodec;
    ~GsmBlockCodec() override { close(); }

    bool start() {
        m_gsm = gsm_create();
        int wav = 1;
        return m_gsm && gsm_option(m_gsm, GSM_OPT_WAV49, &wav) != -1;
    }

    void reset() override {
        // libgsm pairs frames by the order of its calls: a new state starts
        // the next block on its first half again.
        close();
        start();
    }

protected:
    gsm m_gsm = nullptr;

private:
    void close() {
        if (m_gsm)
            gsm_destroy(m_gsm);
        m_gsm = nullptr;
    }
};

class GsmCodec final : public GsmBlockCodec {
public:
    GsmCodec() : GsmBlockCodec(kBlockBytes, kBlockSamples * 2) {}

protected:
    bool decodeBlock(const uint8_t* In, uint8_t* Out) override {
        gsm_byte frame[kBlockBytes];
        std::copy(In, In + kBlockBytes, frame);
        gsm_signal samples[kBlockSamples];
        if (!m_gsm || gsm_decode(m_gsm, frame, samples) != 0 ||
            gsm_decode(m_gsm, frame + 33, samples + 160) != 0)
            return false;
        for (uint32_t i = 0; i < kBlockSamples; ++i)
            putSample16(Out + i * 2, samples[i]);
        return true;
    }
};

class GsmEncoder final : public GsmBlockCodec {
public:
    GsmEncoder() : GsmBlockCodec(kBlockSamples * 2, kBlockBytes, true) {}

protected:
    bool decodeBlock(const uint8_t* In, uint8_t* Out) override {
        if (!m_gsm)
            return false;
        gsm_signal samples[kBlockSamples];
        for (uint32_t i = 0; i < kBlockSamples; ++i)
            samples[i] = getSample16(In + i * 2);
        gsm_byte frame[kBlockBytes] = {};
        // The first frame takes 32 bytes and half of the 33rd; the second
        // call writes from there on.
        gsm_encode(m_gsm, samples, frame);
        gsm_encode(m_gsm, samples + 160, frame + 32);
        std::copy(frame, frame + kBlockBytes, Out);
        return true;
    }
};

WaveFormatBlock gsmFormat(uint16_t Channels, uint32_t Rate) {
    if (Channels != 1 || Rate < 4000 || Rate > 100000)
        return {};
    return codedFormat(WAVE_FORMAT_GSM610, 1, Rate, Rate * kBlockBytes / kBlockSamples, kBlockBytes, 0,
                       {uint8_t(kBlockSamples & 0xFF), uint8_t(kBlockSamples >> 8)});
}

} // namespace

std::shared_ptr<const AcmDriver> makeGsmEncoder() {
    return std::make_shared<PcmEncoderDriver>(WAVE_FORMAT_GSM610, validGsm, gsmFormat,
                                              [](const WaveFormatBlock&) { return startedCodec<GsmEncoder>(); });
}

std::shared_ptr<const AcmDriver> makeGsmDriver() {
    return std::make_shared<PcmDecoderDriver>(
        validGsm, [](const WaveFormatBlock&) { return startedCodec<GsmCodec>(); });
}

} // namespace engine::acm
