/*
 * Decodes a Layer III stream through mpg123 in feed mode, staging the input in a power-of-two ring
 * that either the caller or the decoder owns. fill copies into the ring. decode hands the ring to
 * mpg123 in pieces of up to kFeedBytes whenever mpg123 needs more, and returns one frame of PCM
 * per call. A frame too large for the caller's buffer is kept in m_held and returned before
 * anything else on the next call. reset drops the ring contents, the held frame and both end
 * flags, and rebuilds the mpg123 handle.
 */
#include "codec/mp3_decoder.h"

#include "codec/kodra.h"

#include <mpg123.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace kodra {
namespace {

// Bytes handed to the decoder at a time: enough for any frame within a few
// steps, small enough that the ring holds almost all undecoded input.
constexpr uint32_t kFeedBytes = 1024;

void initialiseLibrary() {
    static std::once_flag once;
    // call_once makes mpg123_init run once per process, even when decoders are opened from several
    // threads.
    std::call_once(once, [] { mpg123_init(); });
}

} // namespace

uint32_t Mp3Decoder::create(std::unique_ptr<Mp3Decoder>* decoder, uint8_t* ring, uint32_t ringBytes,
                            int quality, bool eightBit, bool downMix) {
    initialiseLibrary();
    std::unique_ptr<Mp3Decoder> made(new Mp3Decoder(ring, ringBytes, quality, eightBit, downMix));
    if (!made->openStream()) {
        // A failure of either mpg123_new or mpg123_open_feed is reported as a memory error. In
        // that case *decoder is left untouched and the half-made decoder is destroyed.
        return KODRA_ERROR_MEMORY;
    }
    *decoder = std::move(made);
    return KODRA_SUCCESS;
}

Mp3Decoder::Mp3Decoder(uint8_t* ring, uint32_t capacity, int quality, bool eightBit, bool downMix)
    : m_ring(ring), m_capacity(capacity), m_quality(quality), m_eightBit(eightBit),
      m_downMix(downMix) {
    // With no caller ring, the decoder owns one of capacity bytes. m_ownRing is not resized again,
    // so m_ring stays valid for the decoder's life.
    if (!m_ring) {
        m_ownRing.resize(capacity);
        m_ring = m_ownRing.data();
    }
}

Mp3Decoder::~Mp3Decoder() {
    closeStream();
    m_tag = 0;
}

bool Mp3Decoder::openStream() {
    int error = MPG123_OK;
    m_stream = mpg123_new(nullptr, &error);
    if (!m_stream) {
        return false;
    }
    // Plain frame-by-frame decoding: every frame gives its full length of
    // samples (no trimming of encoder delay and padding), and junk between
    // frames is skipped however long it is.
    long flags = MPG123_QUIET;
    if (m_downMix) {
        flags |= MPG123_MONO_MIX;
    }
    mpg123_param(m_stream, MPG123_FLAGS, flags, 0);
    mpg123_param(m_stream, MPG123_RESYNC_LIMIT, -1, 0);
    mpg123_param(m_stream, MPG123_DOWN_SAMPLE, m_quality, 0);
    // Every output format is cleared first, and the loop then enables only the chosen encoding and
    // channel set at each rate mpg123 knows. This leaves mpg123 no other output to pick.
    mpg123_format_none(m_stream);
    const long* rates = nullptr;
    std::size_t count = 0;
    mpg123_rates(&rates, &count);
    const int channels = m_downMix ? MPG123_MONO : MPG123_MONO | MPG123_STEREO;
    const int encoding = m_eightBit ? MPG123_ENC_UNSIGNED_8 : MPG123_ENC_SIGNED_16;
    for (std::size_t i = 0; i < count; ++i) {
        mpg123_format(m_stream, rates[i], channels, encoding);
    }
    if (mpg123_open_feed(m_stream) != MPG123_OK) {
        closeStream();
        return false;
    }
    return true;
}

void Mp3Decoder::closeStream() {
    if (m_stream) {
        mpg123_delete(m_stream);
        m_stream = nullptr;
    }
}

uint32_t Mp3Decoder::reset() {
    closeStream();
    m_read = 0;
    m_fill = 0;
    m_inputEof = false;
    m_eofReached = false;
    m_held.clear();
    return openStream() ? KODRA_SUCCESS : KODRA_ERROR_MEMORY;
}

int32_t Mp3Decoder::fill(const uint8_t* input, int32_t length) {
    const uint32_t count = std::min<uint32_t>(static_cast<uint32_t>(length), m_capacity - m_fill);
    const uint32_t mask = m_capacity - 1;
    // The write position is the read position plus the fill, wrapped by the mask, which needs a
    // power-of-two capacity. For example, with capacity 2048, read 2000, fill 0 and count 100, the
    // loop copies 48 bytes at 2000 and then 52 bytes at 0.
    uint32_t write = (m_read + m_fill) & mask;
    uint32_t done = 0;
    while (done < count) {
        const uint32_t step = std::min(count - done, m_capacity - write);
        std::memcpy(m_ring + write, input + done, step);
        done += step;
        write = (write + step) & mask;
    }
    m_fill += count;
    return static_cast<int32_t>(count);
}

int32_t Mp3Decoder::inputLeft() const {
    long held = 0;
    double unused = 0;
    // Counts the ring bytes plus the bytes mpg123 has buffered but not yet decoded. With no
    // stream, or when the query fails, only the ring bytes are counted.
    if (m_stream && mpg123_getstate(m_stream, MPG123_BUFFERFILL, &held, &unused) != MPG123_OK) {
        held = 0;
    }
    return static_cast<int32_t>(m_fill + static_cast<uint32_t>(std::max(held, 0L)));
}

bool Mp3Decoder::feedFromRing() {
    if (m_fill == 0) {
        return false;
    }
    // The step stops at the ring's end so that one feed never wraps. For example, with read 2000,
    // capacity 2048 and fill 500, it feeds 48 bytes, and the next call starts at 0.
    const uint32_t step = std::min({m_fill, m_capacity - m_read, kFeedBytes});
    if (mpg123_feed(m_stream, m_ring + m_read, step) != MPG123_OK) {
        // Nothing is advanced, and decode treats a false result like an empty ring, answering
        // NEED_DATA or EOF.
        return false;
    }
    m_read = (m_read + step) & (m_capacity - 1);
    m_fill -= step;
    return true;
}

// The decoder's own rate reduction exists only down to its lowest standard
// rate; below that (streams of 8 to 12 kHz at half or quarter rate) the
// general rate converter makes the reduced rate instead.
bool Mp3Decoder::switchToGeneralRateConversion() {
    mpg123_frameinfo info{};
    if (m_quality == 0 || mpg123_info(m_stream, &info) != MPG123_OK) {
        return false;
    }
    // For example, an 8000 Hz stream at quality 2 is forced to 8000 >> 2 = 2000 Hz.
    const long rate = info.rate >> m_quality;
    // Built-in down-sampling is switched off so the forced rate is not reduced a second time.
    mpg123_param(m_stream, MPG123_DOWN_SAMPLE, 0, 0);
    if (mpg123_param(m_stream, MPG123_FORCE_RATE, rate, 0) != MPG123_OK) {
        return false;
    }
    // The forced rate must be enabled explicitly, because openStream enabled only mpg123's
    // standard rates.
    mpg123_format(m_stream, rate, m_downMix ? MPG123_MONO : MPG123_MONO | MPG123_STEREO,
                  m_eightBit ? MPG123_ENC_UNSIGNED_8 : MPG123_ENC_SIGNED_16);
    return true;
}

uint32_t Mp3Decoder::deliver(const uint8_t* audio, std::size_t bytes, uint8_t* output, int32_t size,
                             int32_t* written) {
    // audio points into mpg123's buffer, so an oversized frame is copied out to survive the next
    // decode. *written is not set on this path.
    if (bytes > static_cast<std::size_t>(size)) {
        // When the held frame itself is being retried, the copy onto itself is skipped.
        if (audio != m_held.data()) {
            m_held.assign(audio, audio + bytes);
        }
        return KODRA_ERROR_BUFFER_TOO_SMALL;
    }
    std::memcpy(output, audio, bytes);
    *written = static_cast<int32_t>(bytes);
    m_held.clear();
    return KODRA_SUCCESS;
}

uint32_t Mp3Decoder::decode(uint8_t* output, int32_t size, int32_t* written) {
    // The held frame is served before the EOF check, so a frame kept back at the end still comes
    // out.
    if (!m_held.empty()) {
        return deliver(m_held.data(), m_held.size(), output, size, written);
    }
    if (m_eofReached) {
        return KODRA_WARNING_EOF;
    }
    // The stream can be null after a reset failed to reopen it, so opening is retried here.
    if (!m_stream && !openStream()) {
        return KODRA_ERROR_MEMORY;
    }
    // The format fallback is tried at most once per call, which keeps a repeated BAD_OUTFORMAT
    // from looping forever.
    bool retriedFormat = false;
    for (;;) {
        off_t frame = 0;
        unsigned char* audio = nullptr;
        std::size_t bytes = 0;
        const int result = mpg123_decode_frame(m_stream, &frame, &audio, &bytes);
        switch (result) {
        // A format change is announced without audio, so decoding continues with the same frame.
        case MPG123_NEW_FORMAT:
            continue;
        case MPG123_OK: {
            mpg123_frameinfo info{};
            // A frame from another layer is reported as an error, and its audio is not delivered.
            if (mpg123_info(m_stream, &info) == MPG123_OK && info.layer != 3) {
                return KODRA_ERROR_WRONG_LAYER;
            }
            if (bytes == 0) {
                continue;
            }
            return deliver(audio, bytes, output, size, written);
        }
        case MPG123_NEED_MORE:
            // When the ring is empty, end of input counts only if the caller marked it. Otherwise
            // the caller is asked for more data.
            if (feedFromRing()) {
                continue;
            }
            if (m_inputEof) {
                m_eofReached = true;
                return KODRA_WARNING_EOF;
            }
            return KODRA_WARNING_NEED_DATA;
        case MPG123_DONE:
            m_eofReached = true;
            return KODRA_WARNING_EOF;
        default:
            // Only the output-format error gets the general-rate retry. Every other mpg123 error
            // becomes KODRA_ERROR_DECODER.
            if (mpg123_errcode(m_stream) == MPG123_BAD_OUTFORMAT && !retriedFormat &&
                switchToGeneralRateConversion()) {
                retriedFormat = true;
                continue;
            }
            return KODRA_ERROR_DECODER;
        }
    }
}

} // namespace kodra
