/*
 * Implements the chain sink that writes incoming buffers to a raw file or a WAVE file, optionally
 * encoding them as MPEG Layer III through the codec library first. Open removes any old file and
 * calls OpenOutput, which creates the file and, for MP3, opens the encoder and its output buffer.
 * BufferReady hands each buffer that arrives while started to WriteData, which encodes and passes
 * the result to writeOut. Close stops and calls CloseOutput, which flushes the encoder before the
 * file is closed or finished. A failed write records its cause, sets m_writeFailed and closes the
 * sink from the driving thread.
 */
#include "encoder/mm_bin_file.h"

#include "encoder/kodra_binding.h"
#include "encoder/le_fields.h"

#include "engine/mm_files.h"
#include "engine/mm_strings.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>

namespace encoder {
namespace {

constexpr int32_t TextChangeWhileOpen = 60;
// Layer III frames and the record's fixed fields.
constexpr uint16_t WaveFormatMpegLayer3 = 0x55;
constexpr uint16_t Layer3IdMpeg = 1;
constexpr uint32_t Layer3FlagPaddingOff = 2;
constexpr uint16_t Layer3CodecDelay = 1393;
// The flush hands the encoder a zero block it never reads (length 0).
constexpr int32_t FlushBlockBytes = 1025;

} // namespace

// For 128000 bit/s at 44100 Hz, frameBytes is 128000 * 144 / 44100 = 417.96, the stored frame
// length truncates to 417 and the average comes to 44100 / 1152 * 417.96 = 16000 bytes per second.
engine::WaveFormatBlock MakeMpegLayer3Format(const OutputFormat& Format) {
    engine::WaveFormatBlock block;
    // A zero or negative sample rate is replaced by 1 so that the divisions stay defined.
    const double rate = Format.SampleRate > 0 ? double(Format.SampleRate) : 1.0;
    const double frameBytes = double(Format.BitRate) * 144.0 / rate;
    block.Format.wFormatTag = WaveFormatMpegLayer3;
    block.Format.nChannels = uint16_t(Format.Channels);
    block.Format.nSamplesPerSec = uint32_t(Format.SampleRate);
    // Rounded half to even, as the floating-point default does.
    block.Format.nAvgBytesPerSec =
        uint32_t(std::nearbyint(rate * 100.0 / 1152.0 * frameBytes / 100.0));
    block.Format.nBlockAlign = 1;
    block.Format.wBitsPerSample = 0;
    block.Format.cbSize = 12;
    putLe16(block.Extra, Layer3IdMpeg);
    putLe32(block.Extra, Layer3FlagPaddingOff);
    // Extra bytes 6 and 7 hold this truncated length; MpegWaveFormat overwrites them with the
    // stream's own frame length.
    putLe16(block.Extra, uint16_t(std::trunc(frameBytes)));
    putLe16(block.Extra, 1);
    putLe16(block.Extra, Layer3CodecDelay);
    return block;
}

TMMBinaryFile::TMMBinaryFile(engine::TMMComponent* Owner) : engine::TMMDSPComponent(Owner) {}

TMMBinaryFile::~TMMBinaryFile() {
    BeginDestroy();
    try {
        // Close runs even during destruction, so an open output is flushed and closed.
        Close();
    } catch (...) {
        // A destructor reports nothing; the output was closed as far as it could be.
    }
}

void TMMBinaryFile::SetFileName(const std::string& Value) {
    if (Value == m_fileName)
        return;
    // Setting the same name while open returns above; only a different name throws.
    if (m_opened.load())
        throw EMMBinaryFileError(engine::LoadMMString(TextChangeWhileOpen));
    m_fileName = Value;
}

void TMMBinaryFile::SetFileType(TMMFileType Value) {
    if (Value == m_fileType)
        return;
    if (m_opened.load())
        throw EMMBinaryFileError(engine::LoadMMString(TextChangeWhileOpen));
    m_fileType = Value;
}

void TMMBinaryFile::Open() {
    engine::TMMDSPComponent::Open();
    // Without a format, an input or a file name the sink silently stays closed, and a second Open
    // does nothing.
    if (m_opened.load() || !GetPWaveFormat() || !GetInput() || m_fileName.empty())
        return;
    m_writeFailed = false;
    m_writeError = 0;
    // The result of the remove is ignored, so a file that does not exist yet is no failure.
    std::remove(m_fileName.c_str());
    if (!OpenOutput()) {
        // Releases whatever OpenOutput created before it failed, such as the file descriptor or
        // the encoder.
        CloseOutput();
        throw EMMBinaryFileError("Unable to create \"" + m_fileName + "\"");
    }
    // Set only after a successful open, so Close never flushes or closes an output that was not
    // fully created.
    m_opened = true;
    if (OnOpen)
        engine::SynchronizeDSP([this] { OnOpen(this); });
}

void TMMBinaryFile::Close() {
    if (m_opened.load()) {
        // Stop clears m_started first, so BufferReady stops writing before CloseOutput runs.
        Stop();
        CloseOutput();
        m_opened = false;
        if (OnClose)
            engine::SynchronizeDSP([this] { OnClose(this); });
    }
    engine::TMMDSPComponent::Close();
}

void TMMBinaryFile::Start() {
    engine::TMMDSPComponent::Start();
    if (m_opened.load())
        m_started = true;
}

void TMMBinaryFile::Stop() {
    if (m_opened.load() && m_started.load())
        m_started = false;
    engine::TMMDSPComponent::Stop();
}

void TMMBinaryFile::BufferReady(engine::PWaveHdr lpWaveHdr) {
    // Buffers that arrive while stopped, without input or empty are passed on unwritten.
    if (m_started.load() && GetInput() && !m_fileName.empty() && lpWaveHdr &&
        lpWaveHdr->dwBytesRecorded > 0) {
        if (!WriteData(lpWaveHdr->lpData, int32_t(lpWaveHdr->dwBytesRecorded))) {
            m_writeFailed = true;
            // The sink closes itself here, in the driving thread, and the failed buffer does not
            // go down the chain.
            Close();
            return;
        }
    }
    engine::TMMDSPComponent::BufferReady(lpWaveHdr);
}

bool TMMBinaryFile::OpenOutput() {
    const engine::PWaveFormat input = GetPWaveFormat();
    const engine::WaveFormatBlock format =
        m_encodeMP3 ? MakeMpegLayer3Format(m_outputFormat) : *input;
    bool created = false;
    if (m_fileType == ftRAW) {
        m_fd = ::open(m_fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        created = m_fd >= 0;
    } else {
        created = engine::CreateWaveInfo(m_wave, &format.Format, format.Extra) == 0 &&
                  engine::CreateWaveFile(m_wave.get(), m_fileName) == 0;
        // Freed here so that CloseOutput does not try to finish a wave file that was never
        // created.
        if (!created)
            engine::FreeWaveInfo(m_wave);
    }
    // Without encoding, or after a failed creation, the result is the creation alone; the codec
    // library is loaded only for MP3.
    if (!m_encodeMP3 || !created)
        return created;
    if (!LoadCodecLibrary())
        return false;
    // The encoder is opened with the input's rate and channel count; the output rate and bit rate
    // come from m_outputFormat.
    m_encoder = Kodra().mp3_EncOpen(int32_t(input->Format.nSamplesPerSec),
                                    int32_t(input->Format.nChannels), 0);
    if (!m_encoder)
        return false;
    // A refused format leaves the encoder at its defaults.
    Kodra().mp3_EncSetOutputFormat(m_encoder, &m_outputFormat);
    m_outBuffer.assign(EncodeBufferBytes, 0);
    return true;
}

void TMMBinaryFile::CloseOutput() {
    if (m_encodeMP3 && m_encoder) {
        const std::vector<uint8_t> zeros(FlushBlockBytes, 0);
        // Calls the encoder with zero input until it returns no more bytes or a write fails; the
        // encoder is closed either way.
        for (;;) {
            int32_t consumed = 0;
            const int32_t n = Kodra().mp3_EncEncode(m_encoder, zeros.data(), 0, &consumed,
                                                    m_outBuffer.data(), EncodeBufferBytes);
            if (n <= 0 || !writeOut(m_outBuffer.data(), n))
                break;
        }
        Kodra().mp3_EncClose(m_encoder);
        m_encoder = nullptr;
        m_outBuffer.clear();
        m_outBuffer.shrink_to_fit();
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_wave) {
        engine::FinishWaveFile(m_wave.get());
        engine::FreeWaveInfo(m_wave);
    }
}

bool TMMBinaryFile::WriteData(const uint8_t* Data, int32_t Length) {
    // The check uses the input length plus DiskSpaceReserve even when encoding; a short volume
    // yields ENOSPC before anything is written.
    if (!engine::EnoughDiskSpace(std::filesystem::path(m_fileName),
                                 int64_t(Length) + DiskSpaceReserve)) {
        m_writeError = ENOSPC;
        return false;
    }
    int32_t left = Length;
    while (left > 0) {
        const uint8_t* chunk = Data;
        int32_t n = left;
        if (m_encodeMP3) {
            int32_t consumed = 0;
            // The encoder may take only part of Data per call; the loop advances by consumed and
            // writes whatever it produced.
            n = Kodra().mp3_EncEncode(m_encoder, Data, left, &consumed, m_outBuffer.data(),
                                      EncodeBufferBytes);
            // An encoder error returns false without touching m_writeError.
            if (n < 0 || consumed < 0 || consumed > left)
                return false;
            // An encoder that takes nothing and gives nothing would loop for ever.
            if (consumed == 0 && n == 0)
                return false;
            Data += consumed;
            left -= consumed;
            chunk = m_outBuffer.data();
        } else {
            // Unencoded data goes out as a single chunk, so the loop runs once.
            left = 0;
        }
        if (n > 0 && !writeOut(chunk, n))
            return false;
    }
    return true;
}

bool TMMBinaryFile::writeOut(const uint8_t* Data, int32_t Length) {
    if (m_fd >= 0) {
        while (Length > 0) {
            // A partial write continues with the rest, EINTR retries, and a zero return is
            // reported as ENOSPC.
            const ssize_t done = ::write(m_fd, Data, size_t(Length));
            if (done < 0 && errno == EINTR)
                continue;
            if (done <= 0) {
                m_writeError = done < 0 ? errno : ENOSPC;
                return false;
            }
            Data += done;
            Length -= int32_t(done);
        }
        return true;
    }
    if (m_wave) {
        // A short wave write counts as a failure, and the wave layer's own error becomes the
        // sink's WriteError.
        if (engine::WriteWaveData(m_wave.get(), Data, Length) == Length)
            return true;
        m_writeError = m_wave->WriteError;
        return false;
    }
    // No output is open, so nothing can be written.
    return false;
}

} // namespace encoder
