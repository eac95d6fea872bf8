/*
 * Builds and writes the .mfi index of an MP3 file. WriteMfiFile opens the file in a TMMMpeg, takes
 * the format from its first frame, scans every frame and keeps the byte offset of every 50th. It
 * then reads the exact frame count and time that the scan leaves behind and writes header and
 * offsets in one atomic write. CloseOnExit closes the MP3 file on every way out, including
 * exceptions.
 */
#include "encoder/frame_index.h"

#include "encoder/mpeg_errors.h"
#include "engine/mm_stream.h"
#include "platform/ini_file.h"

#include <algorithm>
#include <climits>
#include <string_view>

namespace encoder {

namespace {

// Stores v little-endian: 0x0126 becomes the bytes 0x26, 0x01.
void putLE16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// Closes the MP3 file however the indexing ends.
class CloseOnExit {
public:
    explicit CloseOnExit(TMMMpeg& Mpeg) : m_mpeg(Mpeg) {}
    ~CloseOnExit() {
        try {
            m_mpeg.SetFileName(std::string());
        } catch (const EMMMpegError&) {
            // The index is decided by then; a failed close loses nothing.
        }
    }
    CloseOnExit(const CloseOnExit&) = delete;
    CloseOnExit& operator=(const CloseOnExit&) = delete;

private:
    TMMMpeg& m_mpeg;
};

} // namespace

std::vector<uint8_t> MfiFileBytes(const TMfiHeader& Header, std::span<const int32_t> Offsets) {
    // The size is the header plus four bytes per offset: three offsets give 38 + 12 = 50 bytes.
    std::vector<uint8_t> bytes(MfiHeaderSize + 4 * Offsets.size());
    uint8_t* p = bytes.data();
    std::copy(MfiSignature.begin(), MfiSignature.end(), p);
    putLE16(p + 16, MfiFormatVersion);
    putLE16(p + 18, MfiHeaderSize);
    engine::putLE32(p + 20, uint32_t(Header.SampleRate));
    p[24] = Header.Layer;
    p[25] = Header.Mode;
    putLE16(p + 26, MfiFramesPerEntry);
    engine::putLE32(p + 28, uint32_t(Header.Frames));
    engine::putLE32(p + 32, uint32_t(Header.Time));
    putLE16(p + 36, Header.BitRate);
    for (std::size_t i = 0; i < Offsets.size(); ++i)
        engine::putLE32(p + MfiHeaderSize + 4 * i, uint32_t(Offsets[i]));
    return bytes;
}

std::filesystem::path MfiFileName(const std::filesystem::path& Mp3File) {
    return std::filesystem::path(Mp3File).replace_extension(".mfi");
}

TMfiHeader WriteMfiFile(TMMMpeg& Mpeg, const std::filesystem::path& Mp3File,
                        const std::function<void(int32_t Percent)>& Progress) {
    Mpeg.SetFileName(Mp3File.string());
    // Declared right after the open, so a throw from the header reads or from the scan still
    // closes the file.
    CloseOnExit closer(Mpeg);
    TMfiHeader header;
    header.SampleRate = Mpeg.SampleRate();
    header.Layer = uint8_t(Mpeg.Layer());
    header.Mode = uint8_t(Mpeg.Mode());
    header.BitRate = uint16_t(Mpeg.BitRate());

    std::vector<int32_t> offsets;
    Mpeg.Scan(
        [&](int32_t Percent, int32_t, int32_t Index, int64_t BytesBefore) {
            // Index counts frames from 0, so frames 0, 50, 100 and so on each get an entry.
            if (Index % MfiFramesPerEntry == 0) {
                // The entries are signed 32-bit: larger files cannot be indexed.
                if (BytesBefore > INT32_MAX)
                    throw EMMMpegError(MpegInvalidParam,
                                       "MP3 file too large for a frame index: " + Mp3File.string());
                offsets.push_back(int32_t(BytesBefore));
            }
            if (Progress)
                Progress(Percent);
        },
        0);
    // Read only after Scan has made the frame count and time exact.
    header.Frames = Mpeg.Frames();
    header.Time = Mpeg.Time();

    const std::vector<uint8_t> bytes = MfiFileBytes(header, offsets);
    // Reached only after a successful scan, so a failed scan writes nothing and leaves any older
    // index as it is.
    platform::writeFileAtomically(
        MfiFileName(Mp3File),
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return header;
}

} // namespace encoder
