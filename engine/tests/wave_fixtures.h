#pragma once
// Wave files built byte by byte inside the tests, and small helpers around
// the wave record.

#include "engine/wave_io.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace wavetest {

using Bytes = std::vector<uint8_t>;

inline void put16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void put32(Bytes& b, uint32_t v) {
    put16(b, static_cast<uint16_t>(v));
    put16(b, static_cast<uint16_t>(v >> 16));
}
inline uint32_t get32(const Bytes& b, size_t at) {
    return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 | uint32_t{b[at + 3]} << 24;
}
inline void putText(Bytes& b, std::string_view s) { b.insert(b.end(), s.begin(), s.end()); }

/// A chunk with an explicit size field (which may lie) and a pad byte for odd data.
inline Bytes chunkWithSize(std::string_view id, uint32_t size, const Bytes& data) {
    Bytes b;
    putText(b, id);
    put32(b, size);
    b.insert(b.end(), data.begin(), data.end());
    if (data.size() & 1)
        b.push_back(0);
    return b;
}
inline Bytes chunk(std::string_view id, const Bytes& data) {
    return chunkWithSize(id, static_cast<uint32_t>(data.size()), data);
}
inline Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

/// A 16-byte PCM format chunk's contents with explicit block align and byte rate.
inline Bytes fmtData(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, uint16_t blockAlign,
                     uint32_t byteRate) {
    Bytes b;
    put16(b, tag);
    put16(b, channels);
    put32(b, rate);
    put32(b, byteRate);
    put16(b, blockAlign);
    put16(b, bits);
    return b;
}
inline Bytes pcmFmt(uint16_t channels, uint32_t rate, uint16_t bits) {
    // Hostile headers use field values whose product does not fit an int.
    const auto align = static_cast<uint16_t>(uint32_t(channels) * bits / 8);
    return chunk("fmt ", fmtData(1, channels, rate, bits, align, align * rate));
}

/// A format chunk of PCM in an extensible record (WAVE_FORMAT_EXTENSIBLE
/// with the PCM sub-format), as other tools write even 16-bit stereo.
inline Bytes extensibleFmt(uint16_t channels, uint32_t rate, uint16_t bits) {
    const auto align = static_cast<uint16_t>(uint32_t(channels) * bits / 8);
    Bytes b = fmtData(0xFFFE, channels, rate, bits, align, align * rate);
    put16(b, 22);                      // cbSize
    put16(b, bits);                    // valid bits
    put32(b, channels == 2 ? 3u : 4u); // front left and right, or centre
    const uint8_t pcmGuid[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    b.insert(b.end(), pcmGuid, pcmGuid + 16);
    return chunk("fmt ", b);
}

/// "RIFF" size "WAVE" + body; riffSize < 0 means the correct size.
inline Bytes riff(const Bytes& body, int64_t riffSize = -1) {
    Bytes b;
    putText(b, "RIFF");
    put32(b, static_cast<uint32_t>(riffSize < 0 ? static_cast<int64_t>(body.size()) + 4 : riffSize));
    putText(b, "WAVE");
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

/// Sample bytes start, start + 1, ... (mod 251, so no period aligns with a block).
inline Bytes ramp(size_t n, size_t start = 0) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = static_cast<uint8_t>((start + i) % 251);
    return b;
}

inline Bytes randomBytes(size_t n, unsigned seed) {
    std::mt19937 random(seed);
    Bytes b(n);
    for (auto& x : b)
        x = static_cast<uint8_t>(random());
    return b;
}

inline std::filesystem::path scratchDir(const char* name) {
    const std::filesystem::path dir = std::filesystem::path(std::getenv("KALEON_HOME")) / name;
    std::filesystem::create_directories(dir);
    return dir;
}

inline void writeBytes(const std::filesystem::path& p, const Bytes& b) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

/// A wave of PCM samples in an extensible format record.
inline void writeExtensibleWave(const std::filesystem::path& p, uint16_t channels, uint32_t rate, const Bytes& data) {
    writeBytes(p, riff(concat({extensibleFmt(channels, rate, 16), chunk("data", data)})));
}

inline Bytes readBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

/// Every sample byte from the record's position to its end, read in pieces of `piece` bytes.
inline Bytes readAll(engine::TWaveIOInfo* info, int32_t piece = 1000) {
    Bytes out;
    Bytes buffer(static_cast<size_t>(piece));
    for (;;) {
        const int32_t got = engine::ReadWaveData(info, buffer.data(), piece);
        if (got <= 0)
            break;
        out.insert(out.end(), buffer.begin(), buffer.begin() + got);
    }
    return out;
}

/// Opens a named file and reads all its samples.
inline Bytes samplesOf(const std::filesystem::path& p, engine::PWaveIOInfo* keep = nullptr) {
    engine::PWaveIOInfo info;
    if (engine::OpenWaveInfo(info, p.string(), engine::WaveModeFile) != engine::WaveIOOk ||
        engine::ReopenWaveForRead(info.get()) != engine::WaveIOOk)
        return {};
    Bytes out = readAll(info.get());
    if (keep)
        *keep = std::move(info);
    return out;
}

/// Writes a PCM wave with our writer, in pieces of `piece` bytes.
inline int32_t writeWave(const std::filesystem::path& p, int bits, int channels, int rate, const Bytes& data,
                         size_t piece = 4096, const std::vector<std::pair<std::string, std::string>>& texts = {}) {
    engine::TWaveFormatEx f;
    engine::InitPCMFormat(f, bits, channels, rate);
    engine::PWaveIOInfo info;
    engine::CreateWaveInfo(info, &f);
    for (const auto& [id, text] : texts)
        engine::SetInfoText(*info->Info, engine::StringToFOURCC(id), text);
    if (const int32_t rc = engine::CreateWaveFile(info.get(), p.string()); rc != engine::WaveIOOk)
        return rc;
    for (size_t at = 0; at < data.size(); at += piece) {
        const auto n = static_cast<int32_t>(std::min(piece, data.size() - at));
        if (engine::WriteWaveData(info.get(), data.data() + at, n) != n)
            return -1;
    }
    return engine::FinishWaveFile(info.get());
}

} // namespace wavetest
