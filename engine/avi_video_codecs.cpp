#include "engine/avi_video_codecs.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <mutex>
#include <utility>

namespace engine {

namespace {

enum class TQualityScale {
    None,
    QScale, ///< 1 (best) .. 31
    Crf,    ///< 0 (best) .. 51
};

struct TCompressorRow {
    FOURCC Handler;
    const char* Name;
    const char* Encoder; ///< libavcodec's name of the software encoder
    AVPixelFormat PixelFormat;
    bool TakesKeyFrames;
    bool TakesDataRate;
    TQualityScale Quality;
    bool Lossless;
    uint32_t DefaultQuality;
    bool EvenSize; ///< the encoder takes only even widths and heights
};

// Quality -1 stands for a middle setting of each encoder: q 6 for the JPEG
// and MPEG-4 quantisers, x264's own default rate factor 23.
const TCompressorRow Rows[] = {
    {MakeFOURCC('M', 'J', 'P', 'G'), "Motion JPEG", "mjpeg", AV_PIX_FMT_YUVJ420P, false, false,
     TQualityScale::QScale, false, 8500, false},
    {MakeFOURCC('F', 'M', 'P', '4'), "MPEG-4 Part 2", "mpeg4", AV_PIX_FMT_YUV420P, true, true,
     TQualityScale::QScale, false, 8500, false},
    {MakeFOURCC('H', '2', '6', '4'), "H.264", "libx264", AV_PIX_FMT_YUV420P, true, true, TQualityScale::Crf,
     false, 5490, true},
    {MakeFOURCC('F', 'F', 'V', '1'), "FFV1 lossless", "ffv1", AV_PIX_FMT_0RGB32, true, false,
     TQualityScale::None, true, 10000, false},
    {MakeFOURCC('H', 'F', 'Y', 'U'), "HuffYUV lossless", "huffyuv", AV_PIX_FMT_RGB24, false, false,
     TQualityScale::None, true, 10000, false},
};

// libavcodec's messages go nowhere but into the reason of a failure: the
// last error line of the calling thread.
thread_local std::string t_lastError;

void logLine(void* Context, int Level, const char* Format, va_list Args) {
    if (Level > AV_LOG_ERROR)
        return;
    char line[512];
    int prefix = 1;
    av_log_format_line(Context, Level, Format, Args, line, sizeof line, &prefix);
    std::string text = line;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    if (!text.empty())
        t_lastError = text;
}

void quietLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(logLine); });
}

const AVCodec* encoderOf(const TCompressorRow& Row) {
    quietLibrary();
    return avcodec_find_encoder_by_name(Row.Encoder);
}

const TCompressorRow* rowOf(FOURCC Handler) {
    for (const TCompressorRow& r : Rows)
        if (r.Handler == Handler)
            return &r;
    return nullptr;
}

TAVIVideoCompressor compressorOf(const TCompressorRow& Row) {
    TAVIVideoCompressor c;
    c.Handler = Row.Handler;
    c.Name = Row.Name;
    c.TakesKeyFrames = Row.TakesKeyFrames;
    c.TakesDataRate = Row.TakesDataRate;
    c.TakesQuality = Row.Quality != TQualityScale::None;
    c.Lossless = Row.Lossless;
    c.DefaultQuality = Row.DefaultQuality;
    return c;
}

/// Quality 0..10000 on the encoder's scale, best at 10000.
int scaled(uint32_t Quality, int Best, int Worst) {
    const int64_t q = std::min<uint32_t>(Quality, 10000);
    return int(Worst + ((Best - Worst) * q + (Best > Worst ? 5000 : -5000)) / 10000);
}

std::string errorText(int Code, const char* Doing) {
    if (!t_lastError.empty())
        return std::exchange(t_lastError, {});
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(Code, text, sizeof text);
    return std::string(Doing) + ": " + text;
}

/// The conversion of the DIBs' BGR rows to the encoder's pixels, on as many
/// threads as the machine has cores: converting a picture costs about as
/// much as coding it, and the encoders code on all cores.
SwsContext* openScaler(int32_t Width, int32_t Height, AVPixelFormat To) {
    SwsContext* s = sws_alloc_context();
    if (!s)
        return nullptr;
    const bool set =
        av_opt_set_int(s, "srcw", Width, 0) >= 0 && av_opt_set_int(s, "srch", Height, 0) >= 0 &&
        av_opt_set_int(s, "src_format", AV_PIX_FMT_BGR24, 0) >= 0 &&
        av_opt_set_int(s, "dstw", Width, 0) >= 0 && av_opt_set_int(s, "dsth", Height, 0) >= 0 &&
        av_opt_set_int(s, "dst_format", To, 0) >= 0 &&
        av_opt_set_int(s, "sws_flags", SWS_BICUBIC, 0) >= 0 &&
        av_opt_set_int(s, "threads", 0, 0) >= 0;
    if (!set || sws_init_context(s, nullptr, nullptr) < 0) {
        sws_freeContext(s);
        return nullptr;
    }
    return s;
}

/// The scaler holds its source by reference while it converts; the DIB is
/// the caller's and is not freed through it.
void keepBuffer(void*, uint8_t*) {}

void putLE16(std::vector<uint8_t>& B, uint16_t V) {
    B.push_back(uint8_t(V));
    B.push_back(uint8_t(V >> 8));
}
void putLE32(std::vector<uint8_t>& B, uint32_t V) {
    putLE16(B, uint16_t(V));
    putLE16(B, uint16_t(V >> 16));
}

} // namespace

std::vector<TAVIVideoCompressor> AVIVideoCompressors() {
    std::vector<TAVIVideoCompressor> present;
    for (const TCompressorRow& r : Rows)
        if (encoderOf(r))
            present.push_back(compressorOf(r));
    return present;
}

std::unique_ptr<TAVIVideoCompressor> FindAVIVideoCompressor(FOURCC Handler) {
    const TCompressorRow* r = rowOf(Handler);
    if (!r || !encoderOf(*r))
        return nullptr;
    return std::make_unique<TAVIVideoCompressor>(compressorOf(*r));
}

struct TAVIVideoEncoder::TState {
    const TCompressorRow* Row = nullptr;
    AVCodecContext* Context = nullptr;
    AVFrame* Frame = nullptr;
    AVPacket* Packet = nullptr;
    AVFrame* Picture = nullptr; ///< the caller's DIB, lent for one conversion
    SwsContext* Scaler = nullptr;
    int32_t Width = 0; ///< of the pictures given
    int32_t Height = 0;
    int64_t LastFrame = -1;
    std::vector<uint8_t> Format;

    ~TState() {
        sws_freeContext(Scaler); // joins the scaler's threads
        av_frame_free(&Picture);
        av_packet_free(&Packet);
        av_frame_free(&Frame);
        avcodec_free_context(&Context); // joins the encoder's threads
    }

    /// Takes the packets the encoder has ready; false on its failure.
    bool receive(std::vector<TAVIVideoPacket>& Out) {
        for (;;) {
            const int r = avcodec_receive_packet(Context, Packet);
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                return true;
            if (r < 0)
                return false;
            TAVIVideoPacket p;
            p.Frame = Packet->pts;
            p.KeyFrame = (Packet->flags & AV_PKT_FLAG_KEY) != 0;
            p.Data.assign(Packet->data, Packet->data + Packet->size);
            av_packet_unref(Packet);
            Out.push_back(std::move(p));
        }
    }
};

TAVIVideoEncoder::TAVIVideoEncoder(std::unique_ptr<TState> State) : m_state(std::move(State)) {}
TAVIVideoEncoder::~TAVIVideoEncoder() = default;

std::unique_ptr<TAVIVideoEncoder> TAVIVideoEncoder::Open(FOURCC Handler, const TAVIVideoSettings& Settings,
                                                         std::string& Error) {
    Error.clear();
    const TCompressorRow* row = rowOf(Handler);
    const AVCodec* codec = row ? encoderOf(*row) : nullptr;
    if (!codec) {
        Error = "no encoder for this compressor";
        return nullptr;
    }
    if (Settings.Width <= 0 || Settings.Height <= 0 || Settings.Fps <= 0) {
        Error = "no picture size or frame rate";
        return nullptr;
    }
    t_lastError.clear();
    auto s = std::make_unique<TState>();
    s->Row = row;
    s->Width = Settings.Width;
    s->Height = Settings.Height;
    s->Context = avcodec_alloc_context3(codec);
    s->Frame = av_frame_alloc();
    s->Packet = av_packet_alloc();
    if (!s->Context || !s->Frame || !s->Packet) {
        Error = "out of memory";
        return nullptr;
    }
    AVCodecContext* c = s->Context;
    c->width = row->EvenSize ? (Settings.Width + 1) & ~1 : Settings.Width;
    c->height = row->EvenSize ? (Settings.Height + 1) & ~1 : Settings.Height;
    c->pix_fmt = row->PixelFormat;
    c->time_base = AVRational{1, Settings.Fps};
    c->framerate = AVRational{Settings.Fps, 1};
    c->sample_aspect_ratio = AVRational{1, 1};
    if (row->PixelFormat == AV_PIX_FMT_YUVJ420P)
        c->color_range = AVCOL_RANGE_JPEG;
    // An AVI stores frames in the order they are shown and the export
    // interleaves each moment's sound with its pictures: no frames that
    // come back later than they went in.
    c->max_b_frames = 0;
    c->thread_count = 0;
    c->thread_type = FF_THREAD_SLICE;
    if (row->TakesKeyFrames)
        c->gop_size = Settings.KeyFramesOn ? int(std::clamp<uint32_t>(Settings.KeyFrameEvery, 1, 1 << 30)) : 1 << 30;
    if (row->TakesDataRate && Settings.DataRateOn && Settings.BytesPerSecond > 0) {
        c->bit_rate = int64_t{Settings.BytesPerSecond} * 8;
    } else if (row->Quality != TQualityScale::None) {
        const uint32_t q = Settings.Quality > 10000 ? row->DefaultQuality : Settings.Quality;
        if (row->Quality == TQualityScale::QScale) {
            c->flags |= AV_CODEC_FLAG_QSCALE;
            c->global_quality = scaled(q, 1, 31) * FF_QP2LAMBDA;
        } else {
            av_opt_set_double(c->priv_data, "crf", scaled(q, 0, 51), 0);
        }
    }
    if (std::strcmp(row->Encoder, "libx264") == 0)
        av_opt_set(c->priv_data, "tune", "zerolatency", 0);
    if (const int r = avcodec_open2(c, codec, nullptr); r < 0) {
        Error = errorText(r, "opening the encoder");
        return nullptr;
    }
    AVFrame* f = s->Frame;
    f->format = c->pix_fmt;
    f->width = c->width;
    f->height = c->height;
    f->color_range = c->color_range;
    if (av_frame_get_buffer(f, 0) < 0) {
        Error = "out of memory";
        return nullptr;
    }
    s->Picture = av_frame_alloc();
    s->Scaler = openScaler(Settings.Width, Settings.Height, c->pix_fmt);
    if (!s->Picture || !s->Scaler) {
        Error = "no conversion to the encoder's pixel format";
        return nullptr;
    }

    // The stream format as AVI readers expect it of a compressed stream.
    const uint16_t bits = uint16_t(c->bits_per_coded_sample > 0 ? c->bits_per_coded_sample : 24);
    const int extra = c->extradata ? c->extradata_size : 0;
    std::vector<uint8_t>& fmt = s->Format;
    putLE32(fmt, uint32_t(40 + extra));
    putLE32(fmt, uint32_t(c->width));
    putLE32(fmt, uint32_t(c->height));
    putLE16(fmt, 1);
    putLE16(fmt, bits);
    putLE32(fmt, Handler);
    putLE32(fmt, uint32_t((int64_t{c->width} * c->height * bits + 7) / 8));
    for (int i = 0; i < 4; ++i)
        putLE32(fmt, 0);
    if (extra > 0)
        fmt.insert(fmt.end(), c->extradata, c->extradata + extra);
    return std::unique_ptr<TAVIVideoEncoder>(new TAVIVideoEncoder(std::move(s)));
}

const std::vector<uint8_t>& TAVIVideoEncoder::Format() const {
    return m_state->Format;
}

bool TAVIVideoEncoder::Encode(const TBitmapInfoHeader* DIB, int64_t Frame, std::vector<TAVIVideoPacket>& Out) {
    TState& s = *m_state;
    if (!DIB || DIB->biBitCount != 24 || DIB->biCompression != 0 || DIBWidth(DIB) != s.Width ||
        DIBHeight(DIB) != s.Height || Frame <= s.LastFrame)
        return false;
    if (av_frame_make_writable(s.Frame) < 0)
        return false;
    // Bottom-up rows are read from the last one up.
    const int64_t stride = DIBScanlineBytes(DIB);
    uint8_t* bits = const_cast<uint8_t*>(DIBBitsPtr(DIB));
    AVFrame* picture = s.Picture;
    picture->format = AV_PIX_FMT_BGR24;
    picture->width = s.Width;
    picture->height = s.Height;
    picture->data[0] = DIB->biHeight > 0 ? bits + (s.Height - 1) * stride : bits;
    picture->linesize[0] = int(DIB->biHeight > 0 ? -stride : stride);
    picture->buf[0] = av_buffer_create(bits, size_t(DIBImageSize(DIB)), keepBuffer, nullptr,
                                       AV_BUFFER_FLAG_READONLY);
    const int converted = picture->buf[0] ? sws_scale_frame(s.Scaler, s.Frame, picture) : -1;
    av_frame_unref(picture);
    if (converted < 0)
        return false;
    // An encoder of even sizes gets the picture's last row and column once
    // more (only 4:2:0 encoders ask for it: the chroma planes are whole).
    AVFrame* f = s.Frame;
    if (f->width > s.Width)
        for (int y = 0; y < s.Height; ++y)
            f->data[0][y * f->linesize[0] + s.Width] = f->data[0][y * f->linesize[0] + s.Width - 1];
    if (f->height > s.Height)
        std::memcpy(f->data[0] + s.Height * f->linesize[0], f->data[0] + (s.Height - 1) * f->linesize[0],
                    size_t(f->width));
    f->pts = Frame;
    f->quality = s.Context->global_quality;
    s.LastFrame = Frame;
    if (avcodec_send_frame(s.Context, f) < 0)
        return false;
    return s.receive(Out);
}

bool TAVIVideoEncoder::Flush(std::vector<TAVIVideoPacket>& Out) {
    TState& s = *m_state;
    const int r = avcodec_send_frame(s.Context, nullptr);
    if (r < 0 && r != AVERROR_EOF)
        return false;
    return s.receive(Out);
}

} // namespace engine
