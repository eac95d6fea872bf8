#pragma once
// A request of the AVI options dialog as the export makes it: a picture
// stream and the mixer's sound, each with its default option record.

#include "engine/mm_avi.h"
#include "engine/pcm_format.h"

#include <memory>

namespace avitest {

struct TOptionsRequest {
    engine::TAVICompressOptions Video;
    engine::TAVICompressOptions Audio;
    engine::TAVISaveOptionsRequest Request;

    TOptionsRequest() {
        Video.fccType = engine::streamtypeVIDEO;
        Video.dwKeyFrameEvery = 7;
        Video.dwQuality = 0xFFFFFFFF;
        Video.dwBytesPerSecond = 60000;
        Video.dwFlags = 15;
        Video.dwInterleaveEvery = 5;
        engine::WaveFormatBlock mix{};
        engine::InitPCMFormat(mix.Format, 16, 2, 44100);
        Audio.fccType = engine::streamtypeAUDIO;
        Audio.dwFlags = 9;
        Audio.dwInterleaveEvery = 5;
        Audio.Format = engine::WaveFormatToBytes(mix);
        Request.Flags = engine::ICMF_CHOOSE_KEYFRAME | engine::ICMF_CHOOSE_DATARATE;
        engine::TAVISaveOptionsRequest::TEntry v;
        v.Info.fccType = engine::streamtypeVIDEO;
        v.Info.dwRate = 5;
        v.Info.szName = "Video";
        v.Options = &Video;
        engine::TAVISaveOptionsRequest::TEntry a;
        a.Info.fccType = engine::streamtypeAUDIO;
        a.Info.szName = "Audio";
        a.StreamFormat = Audio.Format;
        a.Options = &Audio;
        Request.Streams = {v, a};
    }
    TOptionsRequest(const TOptionsRequest&) = delete;
    TOptionsRequest& operator=(const TOptionsRequest&) = delete;

    /// The index of a PCM format among the model's names.
    static engine::WaveFormatBlock pcm(int32_t Bits, int32_t Channels, int32_t Rate) {
        engine::WaveFormatBlock f{};
        engine::InitPCMFormat(f.Format, Bits, Channels, Rate);
        return f;
    }
};

} // namespace avitest
