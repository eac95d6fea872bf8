/*
 * Wraps the AVI file library in reference-counted streams, stream workers, an options component
 * and file components for writing pictures and sound into an AVI file. A TMMCustomAVIFile creates
 * each TMMAVIStream and keeps one reference in its list. Workers and TMMAVICompressor each take a
 * further reference, so a stream outlives whichever holder lets go first. The video worker sends
 * frames to the stream directly or through an encoder, and the audio worker sends samples directly
 * or through a conversion chain. Every nonzero library result passes through CheckAVIError and is
 * raised as EMMAVIError.
 */
#include "engine/mm_avi.h"

#include "engine/mm_stream.h"
#include "engine/pcm_format.h"

#include "platform/error_text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>

namespace engine {

namespace {

struct TErrorName {
    AVIRESULT Code;
    const char* Text;
};

constexpr TErrorName ErrorNames[] = {
    {AVIERR_UNSUPPORTED, "Unsupported"},
    {AVIERR_BADFORMAT, "Bad format"},
    {AVIERR_MEMORY, "Out of memory"},
    {AVIERR_INTERNAL, "Internal error"},
    {AVIERR_BADFLAGS, "Bad flags"},
    {AVIERR_BADPARAM, "Bad parameter"},
    {AVIERR_BADSIZE, "Bad size"},
    {AVIERR_BADHANDLE, "Bad handle"},
    {AVIERR_FILEREAD, "Error reading file"},
    {AVIERR_FILEWRITE, "Error writing file"},
    {AVIERR_FILEOPEN, "Error opening file"},
    {AVIERR_COMPRESSOR, "Compressor error"},
    {AVIERR_NOCOMPRESSOR, "No compressor"},
    {AVIERR_READONLY, "Readonly"},
    {AVIERR_NODATA, "No data"},
    {AVIERR_BUFFERTOOSMALL, "Buffer too small"},
    {AVIERR_CANTCOMPRESS, "Can't compress"},
    {AVIERR_USERABORT, "User abort"},
    {AVIERR_ERROR, "Error"},
};

[[noreturn]] void raise(const char* Text) {
    throw EMMAVIError(Text);
}

std::mutex& handlerMutex() {
    static std::mutex m;
    return m;
}

TAVISaveOptionsHandler& saveOptionsHandler() {
    static TAVISaveOptionsHandler handler;
    return handler;
}

} // namespace

// Lays the record out little-endian in 18 bytes, then the extra bytes. The size field is taken
// from Extra.size(), not from f.cbSize. Example: PCM with no extra bytes gives 18 bytes whose last
// two are 0.
std::vector<uint8_t> WaveFormatToBytes(const WaveFormatBlock& Format) {
    std::vector<uint8_t> bytes(18 + Format.Extra.size(), 0);
    const TWaveFormatEx& f = Format.Format;
    uint8_t* p = bytes.data();
    const auto put16 = [&p](uint16_t v) {
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        p += 2;
    };
    put16(f.wFormatTag);
    put16(f.nChannels);
    putLE32(p, f.nSamplesPerSec);
    p += 4;
    putLE32(p, f.nAvgBytesPerSec);
    p += 4;
    put16(f.nBlockAlign);
    put16(f.wBitsPerSample);
    put16(uint16_t(Format.Extra.size()));
    std::copy(Format.Extra.begin(), Format.Extra.end(), p);
    return bytes;
}

// Fewer than 16 bytes gives a zero block. Extra bytes are read only for a non-PCM tag with the
// size field present, and they are clamped to what is there. Example: 24 bytes with a size field
// of 10 keeps min(10, 24 − 18) = 6 extra bytes and sets cbSize to 6.
WaveFormatBlock WaveFormatFromBytes(const std::vector<uint8_t>& Bytes) {
    WaveFormatBlock block{};
    if (Bytes.size() < 16)
        return block;
    const uint8_t* p = Bytes.data();
    const auto get16 = [](const uint8_t* q) { return uint16_t(q[0] | q[1] << 8); };
    TWaveFormatEx& f = block.Format;
    f.wFormatTag = get16(p);
    f.nChannels = get16(p + 2);
    f.nSamplesPerSec = getLE32(p + 4);
    f.nAvgBytesPerSec = getLE32(p + 8);
    f.nBlockAlign = get16(p + 12);
    f.wBitsPerSample = get16(p + 14);
    f.cbSize = 0;
    if (Bytes.size() >= 18 && f.wFormatTag != WAVE_FORMAT_PCM) {
        const size_t extra = std::min<size_t>(get16(p + 16), Bytes.size() - 18);
        block.Extra.assign(p + 18, p + 18 + extra);
        f.cbSize = uint16_t(extra);
    }
    return block;
}

std::string AVIErrorText(AVIRESULT Code) {
    // A code whose upper half is 0x8007 and whose lower half is nonzero carries a system error
    // number in its low 16 bits, and that number gets the system's text.
    if ((Code & 0xFFFF0000u) == 0x80070000u && (Code & 0xFFFFu) != 0)
        return platform::systemErrorText(int(Code & 0xFFFFu));
    for (const TErrorName& e : ErrorNames)
        if (e.Code == Code)
            return e.Text;
    return "Unknown error";
}

void CheckAVIError(AVIRESULT Code) {
    if (Code == AVIERR_OK)
        return;
    char hex[16];
    // "%8X" pads to a width of 8 with spaces, not zeros.
    std::snprintf(hex, sizeof hex, "%8X", Code);
    throw EMMAVIError(std::string("AVI error (") + hex + "): " + AVIErrorText(Code));
}

// The count starts at 1, so a single Release with no AddRef deletes the object. Nothing may touch
// the object once 0 is returned.
int32_t TMMAVIObject::Release() {
    const int32_t left = --m_refCount;
    if (left <= 0)
        delete this;
    return left;
}

// ---------------------------------------------------------------------------
// Streams

TMMAVIStream::TMMAVIStream(TAVIStreamHandle Stream, int32_t SuggestedBufferSize)
    : m_stream(std::move(Stream)), m_suggestedBufferSize(SuggestedBufferSize) {}

// Each stream operation goes through here, so a stream without a file or with a negative index
// raises before reaching the library.
const TAVIStreamHandle& TMMAVIStream::checked() const {
    if (!m_stream)
        raise("Stream not opened");
    return m_stream;
}

TAVIStreamInfo TMMAVIStream::Info() const {
    const TAVIStreamHandle& s = checked();
    TAVIStreamInfo info;
    if (!s.File->StreamInfo(s.Index, info))
        CheckAVIError(AVIERR_BADHANDLE);
    return info;
}

int32_t TMMAVIStream::GetAVIStreamStart() const {
    const TAVIStreamHandle& s = checked();
    const int32_t start = s.File->StreamStart(s.Index);
    if (start == -1)
        raise("Failed to get start");
    return start;
}

int32_t TMMAVIStream::ReadFormatSize(int32_t Pos) const {
    const TAVIStreamHandle& s = checked();
    int32_t size = 0;
    CheckAVIError(s.File->ReadFormat(s.Index, Pos, nullptr, size));
    return size;
}

void TMMAVIStream::ReadFormat(int32_t Pos, void* Buffer, int32_t Size) const {
    const TAVIStreamHandle& s = checked();
    CheckAVIError(s.File->ReadFormat(s.Index, Pos, Buffer, Size));
}

void TMMAVIStream::SetFormat(int32_t Pos, const void* Format, int32_t Size) {
    const TAVIStreamHandle& s = checked();
    CheckAVIError(s.File->SetFormat(s.Index, Pos, Format, Size));
}

int32_t TMMAVIStream::SampleSize() const {
    return int32_t(Info().dwSampleSize);
}

int32_t TMMAVIStream::Write(int32_t Pos, const void* Data, bool KeyFrame, int32_t Bytes) {
    const TAVIStreamHandle& s = checked();
    const int32_t sampleSize = SampleSize();
    // Example: a sample size of 4 and 4410 bytes gives 1102 samples, although all 4410 bytes are
    // passed on. A sample size of 0, as for the video streams created here, counts the chunk as 1
    // sample.
    const int32_t samples = sampleSize > 0 ? Bytes / sampleSize : 1;
    CheckAVIError(s.File->Write(s.Index, Pos, Data, Bytes, samples, KeyFrame));
    return samples;
}

// ---------------------------------------------------------------------------
// Workers

TMMAVIStreamWorker::TMMAVIStreamWorker(TMMAVIStream* Stream) : m_stream(Stream) {
    // A null stream is allowed. Its worker simply holds nothing and the destructor skips the
    // Release.
    if (m_stream)
        m_stream->AddRef();
}

TMMAVIStreamWorker::~TMMAVIStreamWorker() {
    if (m_stream)
        m_stream->Release();
}

namespace {
/// The options' compressor, present on this machine, or "No compressor".
std::optional<TAVICompressOptions> compressorOptions(const TAVICompressOptions* Options) {
    // No options, or handler 0, means full frames, and the worker's m_options stays empty.
    if (!Options || Options->fccHandler == 0)
        return std::nullopt;
    // A compressor chosen earlier that has gone is reported, not swapped
    // for full frames.
    if (!FindAVIVideoCompressor(Options->fccHandler))
        CheckAVIError(AVIERR_NOCOMPRESSOR);
    return *Options;
}
} // namespace

TMMAVIVideoWorker::TMMAVIVideoWorker(TMMAVIStream* Stream, const TAVICompressOptions* Options)
    : TMMAVIStreamWorker(Stream), m_options(compressorOptions(Options)) {}

TMMAVIVideoWorker::~TMMAVIVideoWorker() {
    // EndWrite may raise from the flush or from the stream write, and a destructor must not let
    // that out.
    try {
        EndWrite();
    } catch (...) {
        // The pictures the compressor held are lost; nobody is left to tell.
    }
}

// Dropping the encoder and setting the flag makes later WriteFrame calls raise "Can't compress"
// and makes Prepare return early instead of reopening.
void TMMAVIVideoWorker::compressorFailure(AVIRESULT Code) {
    m_compressorFailed = true;
    m_encoder.reset();
    CheckAVIError(Code);
    throw EMMAVIError("Compressor error"); // not reached: Code is an error
}

void TMMAVIVideoWorker::checkPicture(const TBitmapInfoHeader* Picture) const {
    if (!Stream())
        raise("Stream not opened");
    if (!Picture)
        CheckAVIError(AVIERR_BADPARAM);
    const int64_t info = DIBInfoSize(Picture);
    const int64_t image = DIBImageSize(Picture);
    // Both sizes are narrowed to int32_t by the callers, so anything outside 1..INT32_MAX for the
    // header, or 0..INT32_MAX for the image, stops here.
    if (info <= 0 || info > INT32_MAX || image < 0 || image > INT32_MAX)
        CheckAVIError(AVIERR_BADSIZE);
}

void TMMAVIVideoWorker::Prepare(const TBitmapInfoHeader* Picture) {
    checkPicture(Picture);
    if (!m_options) {
        Stream()->SetFormat(0, Picture, int32_t(DIBInfoSize(Picture)));
        return;
    }
    // The encoder is opened at most once. Once a failure or EndWrite has happened, Prepare does
    // nothing more.
    if (m_encoder || m_ended || m_compressorFailed)
        return;
    const TAVIStreamInfo info = Stream()->Info();
    TAVIVideoSettings settings;
    settings.Width = DIBWidth(Picture);
    settings.Height = DIBHeight(Picture);
    // The frame rate is rate divided by scale in whole numbers, with scale 0 read as 1. Example:
    // rate 30000 and scale 1001 give 29.
    settings.Fps = int32_t(info.dwRate / std::max<uint32_t>(info.dwScale, 1));
    settings.KeyFramesOn = (m_options->dwFlags & AVICOMPRESSF_KEYFRAMES) != 0;
    settings.KeyFrameEvery = m_options->dwKeyFrameEvery;
    settings.DataRateOn = (m_options->dwFlags & AVICOMPRESSF_DATARATE) != 0;
    settings.BytesPerSecond = m_options->dwBytesPerSecond;
    settings.Quality = m_options->dwQuality;
    std::string reason;
    m_encoder = TAVIVideoEncoder::Open(m_options->fccHandler, settings, reason);
    if (!m_encoder)
        compressorFailure(AVIERR_COMPRESSOR);
    const std::vector<uint8_t>& format = m_encoder->Format();
    Stream()->SetFormat(0, format.data(), int32_t(format.size()));
}

void TMMAVIVideoWorker::writePackets(std::vector<TAVIVideoPacket>& Packets) {
    for (const TAVIVideoPacket& p : Packets) {
        // The frame number and size are checked before the narrowing casts on the next line, and
        // an out-of-range packet counts as a compressor failure.
        if (p.Frame < 0 || p.Frame > INT32_MAX || p.Data.size() > size_t(INT32_MAX))
            compressorFailure(AVIERR_CANTCOMPRESS);
        Stream()->Write(int32_t(p.Frame), p.Data.data(), p.KeyFrame, int32_t(p.Data.size()));
    }
    // Clears the list so that the caller's vector is empty once each packet has been written.
    Packets.clear();
}

void TMMAVIVideoWorker::WriteFrame(int32_t Index, const TBitmapInfoHeader* DIB) {
    checkPicture(DIB);
    if (!m_options) {
        // In full-frame mode each frame sets the format at its own index before its pixel rows go
        // out as a key frame.
        Stream()->SetFormat(Index, DIB, int32_t(DIBInfoSize(DIB)));
        Stream()->Write(Index, DIBBitsPtr(DIB), true, int32_t(DIBImageSize(DIB)));
        return;
    }
    if (m_compressorFailed || m_ended)
        CheckAVIError(AVIERR_CANTCOMPRESS);
    // Opens the encoder on the first compressed frame when Prepare was not called before.
    Prepare(DIB);
    std::vector<TAVIVideoPacket> packets;
    // The encoder may hand back no packet, one packet or several packets for one picture. Packets
    // carry their own frame numbers, which may differ from Index.
    if (!m_encoder->Encode(DIB, Index, packets))
        compressorFailure(AVIERR_CANTCOMPRESS);
    writePackets(packets);
}

void TMMAVIVideoWorker::EndWrite() {
    if (!m_encoder || m_ended)
        return;
    // Set before flushing, so that a raising flush is not retried by a later call or by the
    // destructor.
    m_ended = true;
    std::vector<TAVIVideoPacket> packets;
    const bool flushed = m_encoder->Flush(packets);
    // The encoder is released whether or not the flush worked, and whatever packets it gave are
    // written only on success.
    m_encoder.reset();
    if (!flushed)
        compressorFailure(AVIERR_COMPRESSOR);
    writePackets(packets);
}

TMMAVIAudioWorker::TMMAVIAudioWorker(TMMAVIStream* Stream, const WaveFormatBlock* SourceFormat)
    : TMMAVIStreamWorker(Stream) {
    if (!SourceFormat)
        raise("Need a valid source format");
    if (!Stream)
        raise("Stream not opened");
    const int32_t start = Stream->GetAVIStreamStart();
    // The buffer is at least 18 bytes, so a stream that reports a 16-byte record still parses,
    // with its size field read as 0.
    std::vector<uint8_t> bytes(size_t(std::max(Stream->ReadFormatSize(start), 18)), 0);
    Stream->ReadFormat(start, bytes.data(), int32_t(bytes.size()));
    m_format = WaveFormatFromBytes(bytes);
    // The source is kept only when it differs from the stream's format. Otherwise m_sourceFormat
    // stays empty and BeginWrite writes bytes unchanged.
    if (FormatsDiffer(&SourceFormat->Format, &m_format.Format))
        m_sourceFormat = CopyWaveFormat(&SourceFormat->Format, SourceFormat->Extra);
}

TMMAVIAudioWorker::~TMMAVIAudioWorker() {
    try {
        EndWrite();
    } catch (...) {
        // What the converter still held is lost; nobody is left to tell.
    }
}

void TMMAVIAudioWorker::BeginWrite(int32_t Pos, int32_t BytesPerWrite) {
    // Flushes and drops any converter from an earlier write before a new chain is built.
    EndWrite();
    if (m_sourceFormat) {
        const int32_t block = std::max<int32_t>(m_sourceFormat->Format.nBlockAlign, 1);
        // Sizes the converter for BytesPerWrite rounded up to whole source blocks, then doubled.
        // Example: nBlockAlign 4 and 4410 bytes give 1103 blocks and 8824 bytes.
        const int64_t blocks = (int64_t(std::max(BytesPerWrite, 1)) + block - 1) / block;
        const int64_t size = int64_t(block) * blocks * 2;
        // The size is checked in 64 bits before it is narrowed for CreateAcmConverter.
        if (size > INT32_MAX)
            raise("Can't create audio compressor");
        m_converter = CreateAcmConverter(&*m_sourceFormat, &m_format, nullptr, false, int32_t(size));
        if (!m_converter)
            raise("Can't create audio compressor");
        m_converting = true;
    }
    m_position = Pos;
    m_writing = true;
}

void TMMAVIAudioWorker::writeChunk(const void* Data, int32_t Bytes) {
    if (Bytes <= 0)
        return;
    // The position moves by samples, not bytes, as counted by TMMAVIStream::Write.
    m_position += Stream()->Write(m_position, Data, true, Bytes);
}

void TMMAVIAudioWorker::Write(const void* Data, int32_t Bytes) {
    if (Bytes <= 0 || !m_writing)
        return;
    if (!m_converting) {
        writeChunk(Data, Bytes);
        return;
    }
    // The converter keeps the bytes that fill no whole block and takes them
    // first next time, so the input may be handed over in any pieces.
    const auto* in = static_cast<const uint8_t*>(Data);
    int32_t done = 0;
    while (done < Bytes) {
        // Input larger than the converter's buffer is fed through in pieces of at most InputSize.
        // Each piece's output goes out as a chunk of its own.
        const int32_t n = std::min(Bytes - done, m_converter->InputSize);
        std::memcpy(m_converter->Input, in + done, size_t(n));
        done += n;
        // A negative result means the conversion failed. Produced then gives the output bytes of
        // this round, which may be 0.
        if (ConvertChain(m_converter.get(), n) < 0)
            raise("Can't convert audio compressor");
        writeChunk(m_converter->Output, m_converter->Produced);
    }
}

void TMMAVIAudioWorker::EndWrite() {
    const bool wasWriting = m_writing;
    // The flags are cleared before any flushing, so a raise during the flush still leaves the
    // worker out of writing.
    m_writing = false;
    if (!m_converting)
        return;
    m_converting = false;
    // The converter is moved out so that it is freed when this call returns, whether or not the
    // flush raises.
    PAcmConverter converter = std::move(m_converter);
    if (!wasWriting)
        return;
    // The converter's held-back output (a rate change keeps some) still
    // belongs to the sound; a rest of less than one source block does not.
    for (int guard = 0; guard < 64; ++guard) {
        // Each round drains the output the converter still holds. It stops at the first round that
        // gives nothing, or after at most 64 rounds.
        const int32_t n = ConvertChainEnd(converter.get(), 0);
        if (n <= 0)
            break;
        writeChunk(converter->Output, n);
    }
}

// ---------------------------------------------------------------------------
// Compressor

TAVISaveOptionsHandler SetAVISaveOptionsHandler(TAVISaveOptionsHandler Handler) {
    // The handler is swapped under the mutex, and the previous one is handed back to the caller.
    std::lock_guard lock(handlerMutex());
    return std::exchange(saveOptionsHandler(), std::move(Handler));
}

std::vector<WaveFormatBlock> AVIAudioFormatChoices(const WaveFormatBlock& Source) {
    static constexpr int32_t Rates[] = {8000, 11025, 22050, 44100, 48000};
    // Source is always first. offer then skips any candidate whose format matches one already
    // listed and any candidate that cannot be converted from Source.
    std::vector<WaveFormatBlock> choices{Source};
    const auto offer = [&](const WaveFormatBlock& F) {
        for (const WaveFormatBlock& c : choices)
            if (!FormatsDiffer(&c.Format, &F.Format))
                return;
        if (CanConvert(&Source, &F, false))
            choices.push_back(F);
    };
    // 5 rates × 2 bit depths × 2 channel counts make 20 PCM candidates.
    for (const int32_t rate : Rates)
        for (const int32_t bits : {8, 16})
            for (const int32_t channels : {1, 2}) {
                WaveFormatBlock pcm{};
                InitPCMFormat(pcm.Format, bits, channels, rate);
                offer(pcm);
            }
    // The coded formats as their encoders lay them out for each rate and
    // channel count.
    for (const uint16_t tag : {WAVE_FORMAT_IMA_ADPCM, WAVE_FORMAT_ADPCM, WAVE_FORMAT_ALAW, WAVE_FORMAT_MULAW,
                               WAVE_FORMAT_GSM610})
        for (const int32_t rate : Rates)
            for (const uint16_t channels : {1, 2}) {
                WaveFormatBlock pcm{};
                // Each coded format is asked for from 16-bit PCM at the same rate and channel
                // count. Only the suggestions the conversion layer completes are offered.
                InitPCMFormat(pcm.Format, 16, channels, rate);
                WaveFormatBlock coded{};
                coded.Format.wFormatTag = tag;
                coded.Format.nChannels = channels;
                coded.Format.nSamplesPerSec = uint32_t(rate);
                if (acm::acmFormatSuggest(pcm, coded,
                                          acm::ACM_FORMATSUGGESTF_WFORMATTAG | acm::ACM_FORMATSUGGESTF_NCHANNELS |
                                              acm::ACM_FORMATSUGGESTF_NSAMPLESPERSEC) == acm::MMSYSERR_NOERROR)
                    offer(coded);
            }
    return choices;
}

TMMAVICompressor::TMMAVICompressor(TMMComponent* Owner) : TMMComponent(Owner) {}

TMMAVICompressor::~TMMAVICompressor() {
    // Clear releases every added stream, so the compressor's references end with it.
    Clear();
}

void TMMAVICompressor::AddStream(TMMAVIStream* Stream) {
    // A null stream is ignored, so m_streams and m_options stay the same length and stay paired by
    // index.
    if (!Stream)
        return;
    const TAVIStreamInfo info = Stream->Info();
    auto options = std::make_unique<TAVICompressOptions>();
    options->fccType = info.fccType;
    if (info.fccType == streamtypeVIDEO) {
        options->fccHandler = 0;
        options->dwKeyFrameEvery = 7;
        options->dwQuality = 0xFFFFFFFF; // the compressor's default
        options->dwBytesPerSecond = 60000;
        options->dwFlags = AVICOMPRESSF_VALID | AVICOMPRESSF_KEYFRAMES | AVICOMPRESSF_DATARATE |
                           AVICOMPRESSF_INTERLEAVE;
        options->dwInterleaveEvery = 5;
    } else if (info.fccType == streamtypeAUDIO) {
        options->dwFlags = AVICOMPRESSF_VALID | AVICOMPRESSF_INTERLEAVE;
        options->dwInterleaveEvery = 5;
        const int32_t start = Stream->GetAVIStreamStart();
        // Audio streams carry a copy of their format at the stream's start for the dialog to work
        // from.
        options->Format.assign(size_t(Stream->ReadFormatSize(start)), 0);
        Stream->ReadFormat(start, options->Format.data(), int32_t(options->Format.size()));
    }
    // The compressor's own reference, given back in Clear.
    Stream->AddRef();
    m_streams.push_back(Stream);
    m_options.push_back(std::move(options));
}

bool TMMAVICompressor::Execute() {
    TAVISaveOptionsRequest request;
    request.Flags = (ChooseKeyFrame ? ICMF_CHOOSE_KEYFRAME : 0) | (ChooseDataRate ? ICMF_CHOOSE_DATARATE : 0) |
                    (ChoosePreview ? ICMF_CHOOSE_PREVIEW : 0);
    request.Owner = Owner();
    for (size_t i = 0; i < m_streams.size(); ++i) {
        TAVISaveOptionsRequest::TEntry entry;
        entry.Info = m_streams[i]->Info();
        int32_t size = 0;
        // The size is probed straight through the library rather than through ReadFormatSize, so a
        // stream with no format at 0 leaves StreamFormat empty instead of raising.
        if (m_streams[i]->Handle().File->ReadFormat(m_streams[i]->Handle().Index, 0, nullptr, size) == AVIERR_OK) {
            entry.StreamFormat.assign(size_t(size), 0);
            m_streams[i]->ReadFormat(0, entry.StreamFormat.data(), size);
        }
        // The entry points at the compressor's own record, so the dialog's choices land in place
        // and are read back later through GetOptions.
        entry.Options = m_options[i].get();
        request.Streams.push_back(std::move(entry));
    }
    TAVISaveOptionsHandler handler;
    {
        std::lock_guard lock(handlerMutex());
        // The handler is copied under the lock and called outside it, so the lock is not held
        // while the dialog runs.
        handler = saveOptionsHandler();
    }
    return handler ? handler(request) : true;
}

TAVICompressOptions* TMMAVICompressor::GetOptions(int32_t I) {
    return I >= 0 && I < int32_t(m_options.size()) ? m_options[size_t(I)].get() : nullptr;
}

void TMMAVICompressor::Clear() {
    for (TMMAVIStream* s : m_streams)
        s->Release();
    m_streams.clear();
    m_options.clear();
}

// ---------------------------------------------------------------------------
// Files

uint32_t AVIOpenFlags(TMMAccessMode Access, TMMShareMode Share) {
    static constexpr uint32_t access[] = {0x0, 0x1, 0x2};
    static constexpr uint32_t share[] = {0x10, 0x20, 0x30, 0x40};
    // Access and Share index the tables by their enum values. The create bit is always included.
    return access[Access] | share[Share] | 0x1000;
}

TMMCustomAVIFile::TMMCustomAVIFile(TMMComponent* Owner) : TMMComponent(Owner) {}

TMMCustomAVIFile::~TMMCustomAVIFile() {
    try {
        // CloseFile raises when the finish failed, and a destructor must not let that out.
        CloseFile();
    } catch (...) {
        // The file is finished as far as it could be; nobody is left to tell.
    }
}

const std::shared_ptr<TAVIFile>& TMMCustomAVIFile::GetHandle() const {
    if (!m_file)
        raise("File not opened");
    return m_file;
}

void TMMCustomAVIFile::setFile(std::shared_ptr<TAVIFile> File, bool Temporary) {
    m_file = std::move(File);
    // Clears the write error kept from a file closed earlier.
    m_writeError = 0;
    m_temporary = Temporary;
}

TMMAVIStream* TMMCustomAVIFile::CreateStream(const TAVIStreamInfo& Info) {
    const std::shared_ptr<TAVIFile>& file = GetHandle();
    int32_t index = -1;
    CheckAVIError(file->CreateStream(Info, index));
    // The stream starts with one reference, and the AddRef below makes two: one for m_streams and
    // one for the caller.
    auto* stream = new TMMAVIStream({file, index}, int32_t(Info.dwSuggestedBufferSize));
    stream->AddRef(); // the file's list holds one, the caller the other
    m_streams.push_back(stream);
    return stream;
}

TMMAVIStream* TMMCustomAVIFile::CreateAudioStream(const WaveFormatBlock& Format, const std::string& Name) {
    TAVIStreamInfo info;
    info.fccType = streamtypeAUDIO;
    info.dwScale = Format.Format.nBlockAlign;
    info.dwRate = Format.Format.nAvgBytesPerSec;
    info.dwSampleSize = Format.Format.nBlockAlign;
    info.dwStart = 0;
    info.szName = Name;
    // The TAVIRef takes over the caller's reference. If SetFormat raises, that reference is
    // released and only the file's list still holds the stream.
    TAVIRef<TMMAVIStream> stream(CreateStream(info));
    const std::vector<uint8_t> bytes = WaveFormatToBytes(Format);
    stream->SetFormat(stream->GetAVIStreamStart(), bytes.data(), int32_t(bytes.size()));
    TMMAVIStream* result = stream.get();
    // A fresh reference for the returned pointer, since the TAVIRef releases its own when this
    // function returns.
    result->AddRef();
    return result;
}

TMMAVIStream* TMMCustomAVIFile::CreateVideoStream(int32_t Rate, const std::string& Name) {
    TAVIStreamInfo info;
    info.fccType = streamtypeVIDEO;
    info.dwScale = 1;
    // A negative rate is stored as 0.
    info.dwRate = uint32_t(std::max(Rate, 0));
    info.szName = Name;
    return CreateStream(info);
}

void TMMCustomAVIFile::EndRecord() {
    CheckAVIError(GetHandle()->EndRecord());
}

void TMMCustomAVIFile::releaseStreams() {
    for (TMMAVIStream* s : m_streams)
        s->Release();
    m_streams.clear();
}

void TMMCustomAVIFile::CloseFile() {
    // Streams are released even when no file is open.
    releaseStreams();
    if (!m_file)
        return;
    // The file is moved out first, so that m_file is already empty if Close raises below.
    std::shared_ptr<TAVIFile> file = std::move(m_file);
    if (m_temporary) {
        // A temporary file is discarded without Close, so no write error is recorded for it.
        file->Discard();
        return;
    }
    const AVIRESULT closed = file->Close();
    // The write error is captured before the close result is raised, so WriteError reports it
    // afterwards.
    m_writeError = file->WriteError();
    CheckAVIError(closed);
}

int TMMCustomAVIFile::WriteError() const {
    // While a file is open its live error is reported, and after closing the value saved by
    // CloseFile.
    return m_file ? m_file->WriteError() : m_writeError;
}

void TMMCustomAVIFile::DiscardFile() {
    releaseStreams();
    if (std::shared_ptr<TAVIFile> file = std::move(m_file))
        file->Discard();
}

void TMMAVIFile::SetFileName(const std::string& Name) {
    if (Name == m_fileName)
        return;
    // Closing may raise. In that case the old name stays.
    CloseFile();
    m_fileName = Name;
}

void TMMAVIFile::OpenFile() {
    CloseFile();
    // The library writes; a file to be read is more than it can do.
    if (AccessMode == amRead)
        CheckAVIError(AVIERR_UNSUPPORTED);
    std::shared_ptr<TAVIFile> file;
    // Create leaves file empty on failure, and that failure is raised before setFile runs.
    CheckAVIError(TAVIFile::Create(m_fileName, file));
    setFile(std::move(file), false);
}

TMMAVIStream* CreateTempAudioStream(const WaveFormatBlock& Format) {
    std::shared_ptr<TAVIFile> file = TAVIFile::CreateDetached();
    TAVIStreamInfo info;
    info.fccType = streamtypeAUDIO;
    // Scale and rate are held at 1 or more, even for a format whose block size or byte rate is 0.
    info.dwScale = std::max<uint32_t>(Format.Format.nBlockAlign, 1);
    info.dwRate = std::max<uint32_t>(Format.Format.nAvgBytesPerSec, 1);
    info.dwSampleSize = Format.Format.nBlockAlign;
    info.szName = "Audio";
    int32_t index = -1;
    CheckAVIError(file->CreateStream(info, index));
    const std::vector<uint8_t> bytes = WaveFormatToBytes(Format);
    CheckAVIError(file->SetFormat(index, 0, bytes.data(), int32_t(bytes.size())));
    // The detached file lives as long as this stream's handle refers to it. The returned stream
    // has the single reference it started with.
    return new TMMAVIStream({file, index}, 0);
}

} // namespace engine
