/*
 * Turns bit 0 of each sample's low byte in the right channel into a full-scale square wave, feeds
 * it to libltc, and returns each decoded frame as a count of 25 fps frames.
 */
#include "mainwin/mixdown/testing/time_code_reader.h"

#include <ltc.h>

#include <algorithm>

namespace mixdowntest {

std::vector<int32_t> TimeCodeFrames(const std::vector<uint8_t>& StereoBytes) {
    // 44100 / 25 gives 1764 samples per frame, the decoder's hint.
    LTCDecoder* decoder = ltc_decoder_create(44100 / 25, 32);
    std::vector<short> signal(StereoBytes.size() / 4);
    for (size_t f = 0; f < signal.size(); ++f)
        signal[f] = (StereoBytes[4 * f + 2] & 1) ? 20000 : -20000;
    std::vector<int32_t> frames;
    // In pieces: the decoder's queue holds 32 frames.
    for (size_t at = 0; at < signal.size(); at += 4410) {
        // 4410 samples is 0.1 s, about 2.5 frames per write, far below the queue's 32.
        const size_t n = std::min<size_t>(4410, signal.size() - at);
        ltc_decoder_write_s16(decoder, signal.data() + at, n, ltc_off_t(at));
        LTCFrameExt frame;
        while (ltc_decoder_read(decoder, &frame)) {
            SMPTETimecode time;
            ltc_frame_to_time(&time, &frame.ltc, 0);
            frames.push_back(((time.hours * 60 + time.mins) * 60 + time.secs) * 25 + time.frame);
        }
    }
    ltc_decoder_free(decoder);
    return frames;
}

} // namespace mixdowntest
