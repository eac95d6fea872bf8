/*
 * Wraps the engine's wave reader as a chain source. SetFileName reads only the header to publish
 * the format, Open parses the header again and readies it for reading, BufferLoad copies sample
 * bytes into each buffer until none are left, and Close frees the reader. m_reading covers the
 * span from a successful Open to Close, during which the file name cannot change.
 */
#include "encoder/wave_file_source.h"

namespace encoder {

TWaveFileSource::TWaveFileSource(engine::TMMComponent* Owner) : engine::TMMDSPComponent(Owner) {}

TWaveFileSource::~TWaveFileSource() {
    BeginDestroy();
    if (m_info)
        engine::FreeWaveInfo(m_info);
}

void TWaveFileSource::SetFileName(const std::string& Value) {
    if (m_reading)
        throw EWaveSourceError("The source file cannot change while it is read");
    if (m_info)
        engine::FreeWaveInfo(m_info);
    m_fileName = Value;
    SetPWaveFormat(nullptr);
    if (Value.empty())
        return;
    // On failure the reader is dropped and the format stays null, so the chain has no format when
    // the exception reaches the caller.
    if (engine::OpenWaveInfo(m_info, Value, engine::WaveModeFile) != 0 || !m_info) {
        m_info.reset();
        throw EWaveSourceError("Unable to read \"" + Value + "\"");
    }
    const engine::WaveFormatBlock format{m_info->Format, m_info->FormatExtra};
    SetPWaveFormat(&format);
}

void TWaveFileSource::Open() {
    engine::TMMDSPComponent::Open();
    // The base Open runs first; without a file name, or when already reading, there is nothing
    // more to do.
    if (m_fileName.empty() || m_reading)
        return;
    // The header is parsed again: the file may have changed since it was named.
    if (m_info)
        engine::FreeWaveInfo(m_info);
    if (engine::OpenWaveInfo(m_info, m_fileName, engine::WaveModeFile) != 0 || !m_info ||
        engine::ReopenWaveForRead(m_info.get()) != 0)
        throw EWaveSourceError("Unable to read \"" + m_fileName + "\"");
    m_reading = true;
}

void TWaveFileSource::Close() {
    if (m_reading) {
        engine::FreeWaveInfo(m_info);
        m_reading = false;
    }
    engine::TMMDSPComponent::Close();
}

void TWaveFileSource::BufferLoad(engine::PWaveHdr lpWaveHdr, bool& MoreBuffers) {
    lpWaveHdr->dwBytesRecorded = 0;
    MoreBuffers = false;
    if (!m_reading)
        return;
    const int32_t n =
        engine::ReadWaveData(m_info.get(), lpWaveHdr->lpData, int32_t(lpWaveHdr->dwBufferLength));
    if (n > 0)
        lpWaveHdr->dwBytesRecorded = uint32_t(n);
    // Further buffers follow only when this read delivered bytes and data is left, e.g. 1000 bytes
    // left and a 4096-byte buffer give n = 1000 with none left, so the stream ends.
    MoreBuffers = n > 0 && m_info->BytesLeft > 0;
}

} // namespace encoder
