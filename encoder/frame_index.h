#pragma once
// The frame index file (".mfi") beside every MP3 file on a card: a 38-byte
// little-endian header with the stream's format, frame count and duration,
// then the byte offset of every 50th frame counted from the first frame, so
// that a player can start anywhere without walking the file.

#include "encoder/mm_mpeg.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <vector>

namespace encoder {

inline constexpr std::array<uint8_t, 16> MfiSignature = {'M', 'P', '3', ' ', 'f', 'i',  'l',  'e',
                                                         ' ', 'i', 'n', 'f', 'o', 0x0D, 0x0A, 0x1A};
inline constexpr uint16_t MfiFormatVersion = 256;
inline constexpr uint16_t MfiHeaderSize = 38;
inline constexpr uint16_t MfiFramesPerEntry = 50;

/// The header fields that vary by file.
struct TMfiHeader {
    int32_t SampleRate = 0; // 44100, 48000 or 32000 (the MPEG-1 rate of the index)
    uint8_t Layer = 0;
    uint8_t Mode = 0; // TSampleMode of the first frame
    int32_t Frames = 0;
    int32_t Time = 0;     // ms
    uint16_t BitRate = 0; // kbit/s of the first frame; 0 for a variable stream

    bool operator==(const TMfiHeader&) const = default;
};

/// The file's bytes: the header, then one signed 32-bit offset per entry.
std::vector<uint8_t> MfiFileBytes(const TMfiHeader& Header, std::span<const int32_t> Offsets);

/// The index file of an MP3 file: the same name with the extension ".mfi".
std::filesystem::path MfiFileName(const std::filesystem::path& Mp3File);

/// Opens Mp3File in Mpeg, scans it and writes its index file beside it. An
/// older index is replaced only by a complete new one. Progress (may be
/// empty) receives the scan's percent for every frame. The MP3 file is
/// closed again afterwards, also after a failure, so that nothing keeps its
/// card busy. Raises EMMMpegError for an MP3 file that cannot be read or
/// indexed (for example "No valid mpeg header found") and
/// std::runtime_error when the index file cannot be written. Returns the
/// header written. Main thread.
TMfiHeader WriteMfiFile(TMMMpeg& Mpeg, const std::filesystem::path& Mp3File,
                        const std::function<void(int32_t Percent)>& Progress);

} // namespace encoder
