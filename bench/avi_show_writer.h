#pragma once
// The AVI benchmarks' writer: a show's pictures and 16-bit stereo sound at
// 44100 Hz through the AVI unit as the export writes them, each 200 ms of
// sound followed by its five pictures.

#include "engine/mm_avi.h"
#include "engine/mm_dib.h"
#include "engine/pcm_format.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

namespace benchsupport {

inline constexpr int32_t AviFramesPerBuffer = 5;
inline constexpr int32_t AviBufferBytes = 35280;

/// Writes Frames pictures (Picture(f) for frame f) at Fps with Sound, full
/// frames or through the compressor of Video.
inline void WriteAviShow(const std::filesystem::path& Out, int32_t Fps, int32_t Frames,
                         const engine::TAVICompressOptions* Video,
                         const std::function<const engine::TBitmapInfoHeader*(int32_t)>& Picture,
                         const std::vector<uint8_t>& Sound) {
    engine::WaveFormatBlock format{};
    engine::InitPCMFormat(format.Format, 16, 2, 44100);
    engine::TMMAVIFile file;
    file.SetFileName(Out.string());
    file.AccessMode = engine::amWrite;
    file.OpenFile();
    engine::TAVIRef<engine::TMMAVIStream> video(file.CreateVideoStream(Fps, "Video"));
    engine::TAVIRef<engine::TMMAVIStream> stream(file.CreateAudioStream(format, "Audio"));
    {
        engine::TMMAVIAudioWorker worker(stream.get(), &format);
        worker.BeginWrite(0, AviBufferBytes);
        engine::TMMAVIVideoWorker writer(video.get(), Video);
        writer.Prepare(Picture(0));
        for (int32_t b = 0, f = 0; f < Frames; ++b) {
            worker.Write(Sound.data() + size_t(b) * AviBufferBytes, AviBufferBytes);
            for (int32_t k = 0; k < AviFramesPerBuffer; ++k, ++f)
                writer.WriteFrame(f, Picture(f));
        }
        writer.EndWrite();
        worker.EndWrite();
    }
    file.EndRecord();
    file.CloseFile();
}

} // namespace benchsupport
