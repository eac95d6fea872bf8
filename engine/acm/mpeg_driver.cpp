// MPEG audio Layer I to III in WAV files (MPEG1WAVEFORMAT, tag 80, and
// MPEGLAYER3WAVEFORMAT, tag 85), decoded by libmpg123 in feed mode. The
// data are a byte stream: the format's block align says nothing about frame
// boundaries, and junk between frames is skipped.
#include "engine/acm/acm.h"
#include "engine/acm/builtin_drivers.h"

#include <mpg123.h>

#include <algorithm>
#include <array>
#include <mutex>

namespace engine::acm {
namespace {

constexpr uint32_t kMaxFrameSamples = 1152;
// Bytes handed to the decoder at a time, so that input is only taken while
// its output has room.
constexpr size_t kFeedPiece = 512;

bool mpegRate(uint32_t Rate) {
    constexpr std::array<uint32_t, 9> rates = {8000,  11025, 12000, 16000, 22050,
                                               24000, 32000, 44100, 48000};
    return std::find(rates.begin(), rates.end(), Rate) != rates.end();
}

bool validMpeg(const WaveFormatBlock& Source) {
    const TWaveFormatEx& f = Source.Format;
    return (f.wFormatTag == WAVE_FORMAT_MPEG || f.wFormatTag == WAVE_FORMAT_MPEGLAYER3) &&
           (f.nChannels == 1 || f.nChannels == 2) && mpegRate(f.nSamplesPerSec) &&
           f.nBlockAlign > 0;
}

class MpegCodec final : public AcmCodec {
public:
    MpegCodec(uint16_t Channels, uint32_t Rate) : m_channels(Channels), m_rate(Rate) {
        // The lowest bit rate of the MPEG version gives the most output per
        // input byte: 32 kbit/s for MPEG-1 rates, 8 kbit/s below them.
        const uint64_t lowestBytesPerSec = Rate >= 32000 ? 4000 : 1000;
        m_outPerInNumerator = uint64_t{Rate} * Channels * 2;
        m_outPerInDenominator = lowestBytesPerSec;
    }
    ~MpegCodec() override {
        if (m_handle)
            mpg123_delete(m_handle);
    }

    bool start() {
        static std::once_flag once;
        std::call_once(once, [] { mpg123_init(); });
        int error = MPG123_OK;
        m_handle = mpg123_new(nullptr, &error);
        if (!m_handle)
            return false;
        // Every frame at its full length (no trimming of encoder delay and
        // padding), in the format's channels whatever the frames carry.
        const long flags = MPG123_QUIET | (m_channels == 1 ? MPG123_MONO_MIX : MPG123_FORCE_STEREO);
        mpg123_param(m_handle, MPG123_FLAGS, flags, 0);
        mpg123_param(m_handle, MPG123_RESYNC_LIMIT, -1, 0);
        mpg123_format_none(m_handle);
        return mpg123_format(m_handle, static_cast<long>(m_rate),
                             m_channels == 1 ? MPG123_MONO : MPG123_STEREO,
                             MPG123_ENC_SIGNED_16) == MPG123_OK &&
               mpg123_open_feed(m_handle) == MPG123_OK;
    }

    uint64_t destinationSize(uint32_t SourceBytes) const override {
        const uint64_t frameBytes = uint64_t{kMaxFrameSamples} * m_channels * 2;
        return (SourceBytes * m_outPerInNumerator + m_outPerInDenominator - 1) /
                   m_outPerInDenominator +
               frameBytes;
    }
    uint64_t sourceSize(uint32_t DestBytes) const override {
        return DestBytes * m_outPerInDenominator / m_outPerInNumerator;
    }

    Result convert(std::span<const uint8_t> Source, std::span<uint8_t> Dest, bool, bool) override {
        Result result;
        const size_t frame = size_t{m_channels} * 2;
        const size_t room = Dest.size() / frame * frame;
        size_t used = 0;
        size_t produced = 0;
        while (produced < room) {
            size_t done = 0;
            const int rc = mpg123_read(m_handle, Dest.data() + produced, room - produced, &done);
            produced += done;
            if (rc == MPG123_OK || rc == MPG123_NEW_FORMAT)
                continue;
            if (rc != MPG123_NEED_MORE || used == Source.size()) {
                result.ok = rc == MPG123_NEED_MORE || rc == MPG123_DONE;
                break;
            }
            const size_t piece = std::min(kFeedPiece, Source.size() - used);
            if (mpg123_feed(m_handle, Source.data() + used, piece) != MPG123_OK) {
                result.ok = false;
                break;
            }
            used += piece;
        }
        result.used = static_cast<uint32_t>(used);
        result.produced = static_cast<uint32_t>(produced);
        return result;
    }

    void reset() override {
        mpg123_close(m_handle);
        mpg123_open_feed(m_handle);
    }

private:
    uint16_t m_channels;
    uint32_t m_rate;
    uint64_t m_outPerInNumerator = 1;
    uint64_t m_outPerInDenominator = 1;
    mpg123_handle* m_handle = nullptr;
};

} // namespace

std::shared_ptr<const AcmDriver> makeMpegDriver() {
    return std::make_shared<PcmDecoderDriver>(validMpeg, [](const WaveFormatBlock& Source) {
        return startedCodec<MpegCodec>(Source.Format.nChannels, Source.Format.nSamplesPerSec);
    });
}

} // namespace engine::acm
