#include "encoder/mm_mpeg.h"

#include "encoder/le_fields.h"
#include "encoder/mm_bin_file.h"
#include "encoder/mpeg_errors.h"

#include "engine/mm_strings.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace encoder {

void TMMMpeg::SetFileName(const std::string& Value) {
    if (m_stream.IsOpen()) {
        const int32_t closed = m_stream.Close();
        m_fileName.clear();
        refresh();
        if (closed != MpegOk) {
            Changed();
            throw EMMMpegError(closed);
        }
    }
    if (Value.empty()) {
        Changed();
        return;
    }
    int32_t result = MpegOk;
    try {
        result = m_stream.Open(Value);
    } catch (const EMMMpegError&) {
        Changed();
        throw;
    }
    opened(result, Value);
}

void TMMMpeg::OpenMemory(std::span<const uint8_t> Block) {
    SetFileName(std::string());
    opened(m_stream.OpenMemory(Block), std::string(PointerPrefix));
}

void TMMMpeg::opened(int32_t Result, const std::string& Name) {
    if (Result == MpegOk)
        m_fileName = Name;
    refresh();
    Changed();
    if (Result != MpegOk)
        throw EMMMpegError(Result);
}

void TMMMpeg::Scan(const TMpegScanProgress& Progress, int32_t UserValue) {
    const int32_t result = m_stream.Scan(Progress, UserValue);
    if (result != MpegOk)
        throw EMMMpegError(result);
    refresh();
    Changed();
}

void TMMMpeg::refresh() {
    if (m_stream.GetInfo(m_info) != MpegOk)
        m_info = TMpegInfo{};
}

namespace {

constexpr uint16_t WaveFormatMpeg = 0x50;
// Text of the engine's table for a property changed while the chain is open.
constexpr int32_t TextChangeWhileOpen = 60;

// The MPEG-1 wave format's extra bytes: layer, bit rate, mode, mode
// extension, emphasis, flags and the presentation time (none).
std::vector<uint8_t> mpeg1Extra(const TMpegInfo& Info, uint32_t BitsPerSecond) {
    constexpr uint16_t layerBits[] = {1, 2, 4};
    constexpr uint16_t modeBits[] = {1, 2, 4, 8};
    constexpr uint16_t noEmphasis = 1;
    constexpr uint16_t idMpeg1 = 0x10;
    std::vector<uint8_t> extra;
    putLe16(extra, layerBits[std::clamp(Info.Layer, 1, 3) - 1]);
    putLe32(extra, BitsPerSecond);
    putLe16(extra, modeBits[std::clamp(int(Info.Mode), 0, 3)]);
    putLe16(extra, 0);
    putLe16(extra, noEmphasis);
    putLe16(extra, Info.Version == v1 ? idMpeg1 : 0);
    putLe32(extra, 0);
    putLe32(extra, 0);
    return extra;
}

} // namespace

std::optional<engine::WaveFormatBlock> MpegWaveFormat(const TMpegInfo& Info) {
    if (Info.Layer < 1 || Info.Layer > 3 || Info.PlayBackRate <= 0)
        return std::nullopt;
    const int32_t channels = Info.Mode == smSingleChannel ? 1 : 2;
    // A variable stream has no bit rate of its own: its mean frame length
    // over the frame duration gives the mean.
    const double meanBits = Info.FrameTime > 0 ? Info.FrameBytes * 8000.0 / Info.FrameTime : 0.0;
    const auto bitsPerSecond = uint32_t(Info.BitRate > 0 ? int64_t(Info.BitRate) * 1000
                                                         : int64_t(std::nearbyint(meanBits)));
    if (Info.Layer == 3) {
        engine::WaveFormatBlock block =
            MakeMpegLayer3Format(OutputFormat{Info.PlayBackRate, channels, int32_t(bitsPerSecond)});
        // The block size is the frame length this stream really has (half
        // the MPEG-1 figure for the low sampling rates).
        const auto frameBytes = uint16_t(std::clamp(Info.FrameBytes, 0.0, 65535.0));
        block.Extra[6] = uint8_t(frameBytes);
        block.Extra[7] = uint8_t(frameBytes >> 8);
        return block;
    }
    engine::WaveFormatBlock block;
    block.Format.wFormatTag = WaveFormatMpeg;
    block.Format.nChannels = uint16_t(channels);
    block.Format.nSamplesPerSec = uint32_t(Info.PlayBackRate);
    block.Format.nAvgBytesPerSec = bitsPerSecond / 8;
    block.Format.nBlockAlign = 1;
    block.Format.wBitsPerSample = 0;
    block.Extra = mpeg1Extra(Info, bitsPerSecond);
    block.Format.cbSize = uint16_t(block.Extra.size());
    return block;
}

TMMMPEGFile::TMMMPEGFile(engine::TMMComponent* Owner) : engine::TMMDSPComponent(Owner) {
    m_mpeg.OnChange = [this](engine::TObject*) { changed(); };
}

TMMMPEGFile::~TMMMPEGFile() {
    BeginDestroy();
    m_mpeg.OnChange = nullptr;
    m_open.store(false);
}

void TMMMPEGFile::SetFileName(const std::string& Value) {
    if (m_open.load()) {
        if (Value == m_mpeg.FileName())
            return;
        throw EMMMpegError(MpegInvalidParam, engine::LoadMMString(TextChangeWhileOpen));
    }
    m_mpeg.SetFileName(Value);
}

void TMMMPEGFile::changed() {
    // Only a new format goes down the chain: a scan that makes the counts
    // exact leaves the record as it was, and must not stop a running chain.
    std::optional<engine::WaveFormatBlock> format =
        m_mpeg.FileName().empty() ? std::nullopt : MpegWaveFormat(m_mpeg.Info());
    const bool same =
        format.has_value() == m_format.has_value() &&
        (!format || (format->Format == m_format->Format && format->Extra == m_format->Extra));
    if (!same) {
        m_format = std::move(format);
        SetPWaveFormat(m_format ? &*m_format : nullptr);
    }
    if (OnChange)
        OnChange(this);
}

void TMMMPEGFile::Open() {
    engine::TMMDSPComponent::Open();
    if (m_open.load() || m_mpeg.FileName().empty())
        return;
    m_readOffset = 0;
    m_audioBytes = m_mpeg.Info().AudioBytes;
    m_open.store(true);
}

void TMMMPEGFile::Close() {
    m_started.store(false);
    m_open.store(false);
    engine::TMMDSPComponent::Close();
}

void TMMMPEGFile::Start() {
    engine::TMMDSPComponent::Start();
    if (!m_open.load() || m_started.load())
        return;
    m_readOffset = 0;
    m_started.store(true);
}

void TMMMPEGFile::Stop() {
    m_started.store(false);
    engine::TMMDSPComponent::Stop();
}

void TMMMPEGFile::BufferLoad(engine::PWaveHdr lpWaveHdr, bool& MoreBuffers) {
    engine::TMMDSPComponent::BufferLoad(lpWaveHdr, MoreBuffers);
    lpWaveHdr->dwBytesRecorded = 0;
    if (!m_open.load())
        return;
    const auto wanted = int32_t(std::min<uint32_t>(lpWaveHdr->dwBufferLength, INT32_MAX));
    if (!m_started.load() || !m_enabled.load()) {
        std::memset(lpWaveHdr->lpData, 0, std::size_t(wanted));
        lpWaveHdr->dwBytesRecorded = uint32_t(wanted);
        MoreBuffers = true;
        return;
    }
    int32_t read = 0;
    // A read error ends the data like the end of the file: nothing more
    // comes from this stream.
    if (m_mpeg.ReadAudio(m_readOffset, lpWaveHdr->lpData, wanted, read) != MpegOk)
        return;
    m_readOffset += read;
    lpWaveHdr->dwBytesRecorded = uint32_t(read);
    MoreBuffers = read > 0 && m_readOffset < m_audioBytes;
}

} // namespace encoder
