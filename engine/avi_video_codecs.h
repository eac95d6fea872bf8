#pragma once
// The picture compressors of the AVI export: the machine's video encoders
// (libavcodec's) that an AVI file carries and players read, each known by
// the four-character code it is stored under. libavcodec stays inside this
// unit; the AVI unit sees only these records and the encoder below.
//
// A compressor takes the option record's key-frame interval, data rate and
// quality as far as it has use for them (TAVIVideoCompressor's Takes...
// flags); quality counts 0..10000 as the options dialog's records do, -1
// standing for the compressor's own default. A data rate that is switched
// on wins over the quality.
//
// Threads: an encoder is used by one thread at a time; the encoders and the
// conversion of the pictures to their pixels run helper threads of their
// own, which they join before a call returns or when the encoder is freed.

#include "engine/mm_dib.h"
#include "engine/riff_file.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct TAVIVideoCompressor {
    FOURCC Handler = 0;
    std::string Name;         ///< as the options dialog lists it
    bool TakesKeyFrames = false;
    bool TakesDataRate = false;
    bool TakesQuality = false;
    bool Lossless = false;    ///< decoded pictures equal the ones given
    uint32_t DefaultQuality = 0; ///< what quality -1 stands for (0..10000)
};

/// The compressors whose encoder is present on this machine, in the order
/// the dialog lists them.
std::vector<TAVIVideoCompressor> AVIVideoCompressors();
/// The present compressor stored as Handler; null when there is none.
std::unique_ptr<TAVIVideoCompressor> FindAVIVideoCompressor(FOURCC Handler);

/// What an encoder is opened with: the option record's values and the
/// flags that switch key frames and data rate on.
struct TAVIVideoSettings {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Fps = 0;
    bool KeyFramesOn = false;
    uint32_t KeyFrameEvery = 0;
    bool DataRateOn = false;
    uint32_t BytesPerSecond = 0;
    uint32_t Quality = 0xFFFFFFFF; ///< -1: the compressor's default
};

/// One coded picture: the frame it shows and whether it decodes on its own.
struct TAVIVideoPacket {
    int64_t Frame = 0;
    bool KeyFrame = false;
    std::vector<uint8_t> Data;
};

class TAVIVideoEncoder {
public:
    /// An encoder of the present compressor Handler for pictures of the
    /// settings' size; null with the encoder's reason in Error when it is
    /// absent or refuses the settings.
    static std::unique_ptr<TAVIVideoEncoder> Open(FOURCC Handler, const TAVIVideoSettings& Settings,
                                                  std::string& Error);
    ~TAVIVideoEncoder();
    TAVIVideoEncoder(const TAVIVideoEncoder&) = delete;
    TAVIVideoEncoder& operator=(const TAVIVideoEncoder&) = delete;

    /// The stream format: a bitmap header naming the compressor, followed
    /// by the codec data the encoder needs its decoder to have.
    const std::vector<uint8_t>& Format() const;

    /// Encodes a 24-bit DIB of the opened size (either row order) shown at
    /// Frame, which must grow from call to call; the coded pictures that
    /// are ready go to Out. False when the encoder refuses the picture.
    bool Encode(const TBitmapInfoHeader* DIB, int64_t Frame, std::vector<TAVIVideoPacket>& Out);
    /// The pictures the encoder still holds; false when it fails.
    bool Flush(std::vector<TAVIVideoPacket>& Out);

private:
    struct TState;
    explicit TAVIVideoEncoder(std::unique_ptr<TState> State);
    std::unique_ptr<TState> m_state;
};

} // namespace engine
