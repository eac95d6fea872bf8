// GSM 6.10 as WAV files store it: 65-byte blocks of two frames (33 and 32
// bytes, sharing a nibble), 320 samples, decoded by libgsm in its WAV mode.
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

class GsmCodec final : public BlockCodec {
public:
    GsmCodec() : BlockCodec(kBlockBytes, kBlockSamples * 2) {}
    ~GsmCodec() override { close(); }

    bool start() {
        m_gsm = gsm_create();
        int wav = 1;
        return m_gsm && gsm_option(m_gsm, GSM_OPT_WAV49, &wav) != -1;
    }

    void reset() override {
        // The decoder pairs frames by the order of its calls: a new decoder
        // starts the next block on its first half again.
        close();
        start();
    }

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

private:
    void close() {
        if (m_gsm)
            gsm_destroy(m_gsm);
        m_gsm = nullptr;
    }

    gsm m_gsm = nullptr;
};

} // namespace

std::shared_ptr<const AcmDriver> makeGsmDriver() {
    return std::make_shared<PcmDecoderDriver>(
        validGsm, [](const WaveFormatBlock&) { return startedCodec<GsmCodec>(); });
}

} // namespace engine::acm
