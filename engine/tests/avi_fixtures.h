#pragma once
// AVI files written the way the export writes them (each 200 ms buffer's
// sound, then its pictures), pictures that differ from frame to frame, and
// what ffprobe and ffmpeg read back from a file.

#include "engine/acm_converter.h"
#include "engine/mm_avi.h"
#include "engine/mm_dib.h"
#include "engine/pcm_format.h"

#include "platform/testing/run_program.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace avitest {

using Bytes = std::vector<uint8_t>;

/// The text of the EMMAVIError Body raises, "(nothing raised)" without one.
template <class F> std::string raised(F&& Body) {
    try {
        Body();
    } catch (const engine::EMMAVIError& e) {
        return e.what();
    }
    return "(nothing raised)";
}

/// Sound through a conversion chain of our conversion layer, to its end
/// (as it is when the formats do not differ; empty when there is no chain).
inline Bytes convertedSound(const engine::WaveFormatBlock& From, const engine::WaveFormatBlock& To,
                            const Bytes& Data) {
    if (!engine::FormatsDiffer(&From.Format, &To.Format))
        return Data;
    engine::PAcmConverter chain = engine::CreateAcmConverter(&From, &To, nullptr, false, 65536);
    Bytes out;
    for (size_t at = 0; chain && at < Data.size();) {
        const auto n = int32_t(std::min<size_t>(size_t(chain->InputSize), Data.size() - at));
        std::memcpy(chain->Input, Data.data() + at, size_t(n));
        at += size_t(n);
        const int32_t made = engine::ConvertChain(chain.get(), n);
        if (made < 0)
            return {};
        out.insert(out.end(), chain->Output, chain->Output + made);
    }
    for (int32_t made; chain && (made = engine::ConvertChainEnd(chain.get(), 0)) > 0;)
        out.insert(out.end(), chain->Output, chain->Output + made);
    return out;
}

/// A new file for writing with one picture stream "Video" at Fps.
struct TVideoFile {
    engine::TMMAVIFile File;
    engine::TAVIRef<engine::TMMAVIStream> Video;
    TVideoFile(const std::filesystem::path& Path, int32_t Fps) {
        File.SetFileName(Path.string());
        File.AccessMode = engine::amWrite;
        File.OpenFile();
        Video.reset(File.CreateVideoStream(Fps, "Video"));
    }
};

/// 16-bit stereo PCM at Rate.
inline engine::WaveFormatBlock pcmFormat(int32_t Bits, int32_t Channels, int32_t Rate) {
    engine::WaveFormatBlock f{};
    engine::InitPCMFormat(f.Format, Bits, Channels, Rate);
    return f;
}

/// A 24-bit bottom-up DIB of Width x Height whose pixel at column X of
/// stored row Row (0 at the bottom) is Paint(X, Row, pixel's blue-green-red).
template <class PaintPixel>
engine::TPackedDIB paintedPicture(int32_t Width, int32_t Height, PaintPixel&& Paint) {
    engine::TPackedDIB dib = engine::AllocDIB(24, +1, Width, Height, true);
    uint8_t* bits = engine::DIBBitsPtr(dib.get());
    const int64_t stride = engine::DIBScanlineBytes(dib.get());
    for (int32_t row = 0; row < Height; ++row)
        for (int32_t x = 0; x < Width; ++x)
            Paint(x, row, bits + row * stride + 3 * x);
    return dib;
}

/// A picture whose pixels tell frame, row and column apart.
inline engine::TPackedDIB framePicture(int32_t Frame, int32_t Width, int32_t Height) {
    return paintedPicture(Width, Height, [Frame](int32_t X, int32_t Row, uint8_t* P) {
        P[0] = uint8_t(Frame * 37 + X);
        P[1] = uint8_t(Row * 5 + Frame);
        P[2] = uint8_t(X * 3 + Row);
    });
}

/// The picture as ffmpeg hands out bgr24: rows top-down, no padding.
inline Bytes topDownPixels(const engine::TBitmapInfoHeader* DIB) {
    const int32_t w = engine::DIBWidth(DIB);
    const int32_t h = engine::DIBHeight(DIB);
    const int64_t stride = engine::DIBScanlineBytes(DIB);
    const uint8_t* bits = engine::DIBBitsPtr(DIB);
    Bytes out;
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* row = bits + (h - 1 - y) * stride; // bottom-up storage
        out.insert(out.end(), row, row + 3 * w);
    }
    return out;
}

/// Sound that differs from buffer to buffer.
inline Bytes soundBuffer(int32_t Buffer, int32_t Bytes_) {
    Bytes b(size_t(Bytes_), 0);
    for (int32_t i = 0; i < Bytes_; ++i)
        b[size_t(i)] = uint8_t((Buffer * 131 + i * 7) % 253);
    return b;
}

/// A smooth picture like two slides in a dissolve: the frame moves the mix.
inline engine::TPackedDIB slidePicture(int32_t Frame, int32_t Width, int32_t Height) {
    const double t = (Frame % 12) / 12.0;
    return paintedPicture(Width, Height, [&](int32_t X, int32_t Row, uint8_t* P) {
        const double a = double(X) / Width;
        const double b = double(Row) / Height;
        P[0] = uint8_t(40 + 150 * ((1 - t) * a + t * b));
        P[1] = uint8_t(60 + 120 * ((1 - t) * b + t * (1 - a)));
        P[2] = uint8_t(30 + 180 * ((1 - t) * a * b + t * 0.5));
    });
}

/// Two tones that swell, 16-bit stereo, buffer after buffer without a seam.
inline Bytes toneBuffer(int32_t Buffer, int32_t Bytes_) {
    Bytes b(size_t(Bytes_), 0);
    const int64_t first = int64_t(Buffer) * (Bytes_ / 4);
    for (int32_t i = 0; i + 3 < Bytes_; i += 4) {
        const double n = double(first + i / 4);
        const double swell = 0.5 + 0.4 * std::sin(n * 2 * M_PI / 30000);
        const auto left = int16_t(12000 * swell * std::sin(n * 2 * M_PI * 440 / 44100));
        const auto right = int16_t(9000 * swell * std::sin(n * 2 * M_PI * 660 / 44100 + 1));
        b[size_t(i)] = uint8_t(left);
        b[size_t(i) + 1] = uint8_t(uint16_t(left) >> 8);
        b[size_t(i) + 2] = uint8_t(right);
        b[size_t(i) + 3] = uint8_t(uint16_t(right) >> 8);
    }
    return b;
}

struct TAviLayout {
    int32_t Width = 33; ///< odd: rows carry padding
    int32_t Height = 20;
    int32_t Fps = 5;
    int32_t Buffers = 10;
    int32_t FramesPerBuffer = 1;
    int32_t BufferBytes = 35280;
    engine::WaveFormatBlock Source = pcmFormat(16, 2, 44100);
    engine::WaveFormatBlock Stored = pcmFormat(16, 2, 44100);
    int64_t RiffLimit = engine::TAVIFile::DefaultRiffSizeLimit;
    const engine::TAVICompressOptions* Video = nullptr; ///< none: full frames
    engine::TPackedDIB (*Picture)(int32_t Frame, int32_t Width, int32_t Height) = framePicture;
    Bytes (*Sound)(int32_t Buffer, int32_t Bytes) = soundBuffer;
};

/// What was written: the frames' pictures (top-down) and the source sound.
struct TAviWritten {
    std::vector<Bytes> Frames;
    Bytes Sound;
    int32_t RiffParts = 0;
};

/// Writes the layout through the AVI unit as the export does.
inline TAviWritten writeAvi(const std::filesystem::path& Path, const TAviLayout& L) {
    TAviWritten w;
    engine::TMMAVIFile file;
    file.SetFileName(Path.string());
    file.AccessMode = engine::amWrite;
    file.ShareMode = engine::smWrite;
    file.OpenFile();
    file.GetHandle()->SetRiffSizeLimit(L.RiffLimit);
    engine::TAVIRef<engine::TMMAVIStream> video(file.CreateVideoStream(L.Fps, "Video"));
    engine::TAVIRef<engine::TMMAVIStream> audio(file.CreateAudioStream(L.Stored, "Audio"));
    {
        engine::TMMAVIAudioWorker sound(audio.get(), &L.Source);
        sound.BeginWrite(audio->GetAVIStreamStart(), L.BufferBytes);
        engine::TMMAVIVideoWorker pictures(video.get(), L.Video);
        int32_t frame = 0;
        for (int32_t b = 0; b < L.Buffers; ++b) {
            const Bytes s = L.Sound(b, L.BufferBytes);
            sound.Write(s.data(), int32_t(s.size()));
            w.Sound.insert(w.Sound.end(), s.begin(), s.end());
            for (int32_t k = 0; k < L.FramesPerBuffer; ++k, ++frame) {
                const engine::TPackedDIB dib = L.Picture(frame, L.Width, L.Height);
                pictures.WriteFrame(frame, dib.get());
                w.Frames.push_back(topDownPixels(dib.get()));
            }
        }
        pictures.EndWrite();
        sound.EndWrite();
    }
    w.RiffParts = file.GetHandle()->RiffParts();
    file.EndRecord();
    file.CloseFile();
    return w;
}

/// The peak signal-to-noise ratio of a decoded picture (or sound of 8-bit
/// values) against the original, in dB; 99 for equal blocks.
inline double psnr(const Bytes& Original, const Bytes& Decoded) {
    if (Original.size() != Decoded.size() || Original.empty())
        return 0;
    double sum = 0;
    for (size_t i = 0; i < Original.size(); ++i) {
        const double d = double(Original[i]) - double(Decoded[i]);
        sum += d * d;
    }
    return sum == 0 ? 99 : 10 * std::log10(255.0 * 255.0 * double(Original.size()) / sum);
}

/// "key=value" lines of ffprobe's default writer.
inline std::map<std::string, std::string> probe(const std::filesystem::path& Path, const std::string& Stream,
                                                const std::string& Entries, bool CountFrames = false) {
    std::vector<std::string> args{"ffprobe", "-v", "error", "-select_streams", Stream};
    if (CountFrames)
        args.push_back("-count_frames");
    args.insert(args.end(), {"-show_entries", "stream=" + Entries, "-of", "default=noprint_wrappers=1", Path.string()});
    std::map<std::string, std::string> values;
    std::istringstream in(platform::testsupport::runProgram(args).out);
    for (std::string line; std::getline(in, line);)
        if (const size_t eq = line.find('='); eq != std::string::npos)
            values.emplace(line.substr(0, eq), line.substr(eq + 1));
    return values;
}

/// ffmpeg's decode of the file's pictures (bgr24, top-down) or sound (as
/// stored: s16le or u8), all frames in one block.
inline Bytes decodePictures(const std::filesystem::path& Path, const std::vector<std::string>& Before = {}) {
    std::vector<std::string> args{"ffmpeg", "-v", "error"};
    args.insert(args.end(), Before.begin(), Before.end());
    args.insert(args.end(), {"-i", Path.string(), "-map", "0:v", "-f", "rawvideo", "-pix_fmt", "bgr24", "-"});
    const std::string out = platform::testsupport::runProgram(args).out;
    return Bytes(out.begin(), out.end());
}

/// The first picture ffmpeg decodes after seeking to Seconds (through the
/// file's indexes), bgr24 top-down.
inline Bytes pictureAfterSeek(const std::filesystem::path& Path, const std::string& Seconds) {
    const std::string out = platform::testsupport::runProgram({"ffmpeg", "-v", "error", "-ss", Seconds, "-i",
                                                               Path.string(), "-frames:v", "1", "-f", "rawvideo",
                                                               "-pix_fmt", "bgr24", "-"})
                                .out;
    return Bytes(out.begin(), out.end());
}

inline Bytes decodeSound(const std::filesystem::path& Path, const std::string& Format) {
    const std::string out = platform::testsupport::runProgram(
                                {"ffmpeg", "-v", "error", "-i", Path.string(), "-map", "0:a", "-f", Format, "-"})
                                .out;
    return Bytes(out.begin(), out.end());
}

/// ffmpeg decodes the whole file and reports nothing (its errors, the
/// damage it notices).
inline std::string decodeErrors(const std::filesystem::path& Path) {
    return platform::testsupport::runProgramWithErrors(
               {"ffmpeg", "-v", "error", "-i", Path.string(), "-f", "null", "-"})
        .out;
}

} // namespace avitest
