// PCM to PCM: 8 or 16 bits, one or two channels, any rate of 4000..100000
// Hz, all in one stream. Samples pass through 16 bits: 8-bit samples are
// widened ((value - 128) * 256) and narrowed by dropping the low byte; two
// channels are mixed to one as the mean rounded down, one is copied to both.
// A rate change runs through libsoxr at 16 bits without dither, at high
// quality in real time and at very high quality otherwise.
#include "engine/acm/acm.h"
#include "engine/acm/block_codec.h"
#include "engine/acm/builtin_drivers.h"

#include <soxr.h>

#include <algorithm>
#include <array>

namespace engine::acm {
namespace {

// Bits per sample, channel count and the bytes of one frame, which is the format's block align.
struct PcmLayout {
    int bits = 0;
    int channels = 0;
    size_t frameBytes = 0;
};

// frameBytes is nBlockAlign as the format states it, so convertFrames steps through frames by that
// value and never derives it from bits and channels.
PcmLayout layoutOf(const TWaveFormatEx& F) {
    return {F.wBitsPerSample, F.nChannels, F.nBlockAlign};
}

// An unsigned 8-bit sample centred on 128 becomes signed 16-bit. For example, 0 gives -32768, 128
// gives 0 and 255 gives 32512. 16-bit samples are read through getSample16.
int readSample(const uint8_t* P, int Bits) {
    return Bits == 8 ? (P[0] - 128) * 256 : getSample16(P);
}

// For 8 bits only the high byte survives, shifted back to unsigned. For example, -32768 >> 8 is
// -128, which plus 128 gives 0, and 32767 >> 8 is 127, which gives 255.
void writeSample(uint8_t* P, int Bits, int Value) {
    if (Bits == 8)
        P[0] = static_cast<uint8_t>((Value >> 8) + 128);
    else
        putSample16(P, static_cast<int16_t>(Value));
}

// Frames of In's layout to Out's layout.
void convertFrames(const uint8_t* In, const PcmLayout& From, uint8_t* Out, const PcmLayout& To,
                   size_t Frames) {
    // The bytes of one sample, 1 or 2; the second channel of a frame starts this far in.
    const size_t inSample = static_cast<size_t>(From.bits / 8);
    const size_t outSample = static_cast<size_t>(To.bits / 8);
    for (size_t i = 0; i < Frames; ++i) {
        const uint8_t* in = In + i * From.frameBytes;
        uint8_t* out = Out + i * To.frameBytes;
        const int left = readSample(in, From.bits);
        // A one-channel source gives the same value as both left and right, so mono to stereo
        // writes it twice.
        const int right = From.channels == 2 ? readSample(in + inSample, From.bits) : left;
        if (To.channels == 1) {
            // The mean rounds towards minus infinity because of the shift. For example, 100 and
            // 101 give 100, and -3 and 0 give -2.
            writeSample(out, To.bits, From.channels == 2 ? (left + right) >> 1 : left);
        } else {
            writeSample(out, To.bits, left);
            writeSample(out + outSample, To.bits, right);
        }
    }
}

// Same rate: every frame converts on its own.
class PcmFrameCodec final : public BlockCodec {
public:
    // Source and destination block aligns are BlockCodec's block sizes, so one block is one frame
    // and decodeBlocks receives a count of frames.
    PcmFrameCodec(const TWaveFormatEx& Source, const TWaveFormatEx& Dest)
        : BlockCodec(Source.nBlockAlign, Dest.nBlockAlign), m_from(layoutOf(Source)),
          m_to(layoutOf(Dest)) {}

protected:
    void decodeBlocks(const uint8_t* In, size_t Count, uint8_t* Out) override {
        convertFrames(In, m_from, Out, m_to, Count);
    }

private:
    PcmLayout m_from;
    PcmLayout m_to;
};

// A rate change: source frames are brought to 16 bits in the smaller channel
// count, resampled, then brought to the destination layout.
class PcmResampleCodec final : public AcmCodec {
public:
    // m_work is the layout the resampler runs in: 16 bits and the smaller channel count. Stereo to
    // mono is mixed before resampling and mono to stereo is copied after it. A work frame is
    // therefore at most 4 bytes.
    PcmResampleCodec(const TWaveFormatEx& Source, const TWaveFormatEx& Dest, bool RealTime)
        : m_from(layoutOf(Source)), m_to(layoutOf(Dest)), m_inRate(Source.nSamplesPerSec),
          m_outRate(Dest.nSamplesPerSec), m_realTime(RealTime) {
        const int channels = std::min(m_from.channels, m_to.channels);
        m_work = {16, channels, static_cast<size_t>(2 * channels)};
    }
    ~PcmResampleCodec() override {
        if (m_soxr)
            soxr_delete(m_soxr);
    }

    // Creates the resampler. convert, reset and flush call soxr with m_soxr unchecked, so this
    // must have returned true before they run.
    bool start() {
        soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
        io.flags |= SOXR_NO_DITHER;
        // Real-time streams get high quality; others get very high quality.
        const soxr_quality_spec_t quality = soxr_quality_spec(m_realTime ? SOXR_HQ : SOXR_VHQ, 0);
        soxr_error_t error = nullptr;
        m_soxr =
            soxr_create(static_cast<double>(m_inRate), static_cast<double>(m_outRate),
                        static_cast<unsigned>(m_work.channels), &error, &io, &quality, nullptr);
        // Failure is a missing handle or any error set by soxr_create.
        return m_soxr && !error;
    }

    uint64_t destinationSize(uint32_t SourceBytes) const override {
        // Source bytes are rounded up to whole frames, scaled by the rate ratio rounding up, and
        // widened by kSlackFrames. For example, 4000 bytes of 16-bit stereo (1000 frames) from
        // 44100 to 22050 Hz gives 500 frames, plus 16 is 516. In 16-bit mono that is 1032 bytes.
        const uint64_t frames = (SourceBytes + m_from.frameBytes - 1) / m_from.frameBytes;
        return ((frames * m_outRate + m_inRate - 1) / m_inRate + kSlackFrames) * m_to.frameBytes;
    }
    uint64_t sourceSize(uint32_t DestBytes) const override {
        // Each division rounds down. For example, 1032 bytes of 16-bit mono at 22050 Hz is 516
        // frames, which is 1032 frames at 44100 Hz, or 4128 bytes of 16-bit stereo.
        return DestBytes / m_to.frameBytes * m_inRate / m_outRate * m_from.frameBytes;
    }

    Result convert(std::span<const uint8_t> Source, std::span<uint8_t> Dest, bool,
                   bool End) override {
        Result result;
        // Bytes of a trailing partial frame are left out of inFrames, so they are not reported as
        // used unless End takes them below.
        const size_t inFrames = Source.size() / m_from.frameBytes;
        const size_t room = Dest.size() / m_to.frameBytes;
        size_t taken = 0;
        size_t given = 0;
        // The first input after a flush clears the resampler, so a new stream does not start from
        // the ended one's state.
        if (inFrames > 0 && m_flushed) {
            soxr_clear(m_soxr);
            m_flushed = false;
        }
        while (taken < inFrames && given < room) {
            // Pieces are capped at kPieceFrames, so the converted input and the resampler's output
            // fit m_in and m_out.
            const size_t piece = std::min(inFrames - taken, kPieceFrames);
            convertFrames(Source.data() + taken * m_from.frameBytes, m_from, m_in.data(), m_work,
                          piece);
            size_t accepted = 0;
            size_t made = 0;
            // A nonzero soxr_error_t is an error: ok becomes false and used and produced are
            // returned unset.
            if (soxr_process(m_soxr, m_in.data(), piece, &accepted, m_out.data(),
                             std::min(room - given, kPieceFrames), &made)) {
                result.ok = false;
                return result;
            }
            convertFrames(m_out.data(), m_work, Dest.data() + given * m_to.frameBytes, m_to, made);
            taken += accepted;
            given += made;
            // The resampler takes input in portions of its own; it is full
            // when a call moves nothing.
            if (accepted == 0 && made == 0)
                break;
        }
        // Only frames the resampler accepted are reported as used; the caller offers the rest
        // again.
        result.used = static_cast<uint32_t>(taken * m_from.frameBytes);
        // Once every whole frame is accepted at End, the partial frame's bytes are counted as used
        // too. The frames the resampler holds back are then drained into the room left.
        if (End && taken == inFrames) {
            result.used = static_cast<uint32_t>(Source.size());
            given += flush(Dest.data() + given * m_to.frameBytes, room - given);
        }
        result.produced = static_cast<uint32_t>(given * m_to.frameBytes);
        return result;
    }

    // Drops the samples the resampler holds, so the next input starts fresh.
    void reset() override {
        soxr_clear(m_soxr);
        m_flushed = false;
    }

private:
    // Frames handed to or taken from soxr per call.
    static constexpr size_t kPieceFrames = 1024;
    // Extra frames destinationSize adds to its rate-scaled estimate.
    static constexpr uint64_t kSlackFrames = 16;

    // The frames the resampler still holds, as many as fit.
    size_t flush(uint8_t* Out, size_t Room) {
        // Marks the stream ended, so that convert clears the resampler before taking new frames.
        m_flushed = true;
        size_t given = 0;
        while (given < Room) {
            size_t made = 0;
            // A null input of length zero tells soxr the input has ended. The loop stops on an
            // error, on a call that makes nothing, or when Room is full.
            if (soxr_process(m_soxr, nullptr, 0, nullptr, m_out.data(),
                             std::min(Room - given, kPieceFrames), &made) ||
                made == 0)
                break;
            convertFrames(m_out.data(), m_work, Out + given * m_to.frameBytes, m_to, made);
            given += made;
        }
        return given;
    }

    PcmLayout m_from;
    PcmLayout m_to;
    PcmLayout m_work;
    uint64_t m_inRate;
    uint64_t m_outRate;
    soxr_t m_soxr = nullptr;
    bool m_realTime;
    bool m_flushed = false;
    // Four bytes per frame, the largest work frame (16-bit stereo), times kPieceFrames.
    std::array<uint8_t, kPieceFrames * 4> m_in{};
    std::array<uint8_t, kPieceFrames * 4> m_out{};
};

class PcmDriver final : public AcmDriver {
public:
    // The offer starts from the source's bits, channels and rate, taking each one from Dest where
    // Flags fixes it; InitPCMFormat fills in the remaining fields. Dest is replaced only when the
    // offer is well-formed PCM and keepsFixedFields accepts it.
    bool suggest(const WaveFormatBlock& Source, WaveFormatBlock& Dest,
                 uint32_t Flags) const override {
        const TWaveFormatEx& src = Source.Format;
        const TWaveFormatEx& want = Dest.Format;
        if (!isWellFormedPCM(src))
            return false;
        WaveFormatBlock offer{};
        InitPCMFormat(
            offer.Format,
            (Flags & ACM_FORMATSUGGESTF_WBITSPERSAMPLE) ? want.wBitsPerSample : src.wBitsPerSample,
            (Flags & ACM_FORMATSUGGESTF_NCHANNELS) ? want.nChannels : src.nChannels,
            static_cast<int32_t>((Flags & ACM_FORMATSUGGESTF_NSAMPLESPERSEC) ? want.nSamplesPerSec
                                                                             : src.nSamplesPerSec));
        if (!isWellFormedPCM(offer.Format) || !keepsFixedFields(want, offer.Format, Flags))
            return false;
        Dest = std::move(offer);
        return true;
    }
    // Any pair of well-formed PCM formats is accepted, whatever their bits, channels and rates.
    bool supports(const WaveFormatBlock& Source, const WaveFormatBlock& Dest) const override {
        return isWellFormedPCM(Source.Format) && isWellFormedPCM(Dest.Format);
    }
    std::unique_ptr<AcmCodec> open(const WaveFormatBlock& Source, const WaveFormatBlock& Dest,
                                   bool RealTime) const override {
        // An equal rate needs no resampler, so each frame converts on its own. Any other rate goes
        // through PcmResampleCodec.
        if (Source.Format.nSamplesPerSec == Dest.Format.nSamplesPerSec)
            return std::make_unique<PcmFrameCodec>(Source.Format, Dest.Format);
        return startedCodec<PcmResampleCodec>(Source.Format, Dest.Format, RealTime);
    }
};

} // namespace

std::shared_ptr<const AcmDriver> makePcmDriver() {
    return std::make_shared<PcmDriver>();
}

} // namespace engine::acm
