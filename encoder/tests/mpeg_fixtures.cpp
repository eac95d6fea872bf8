/*
 * Builds the inputs and outside measurements the MPEG tests compare against: an emptied folder per
 * test, header words packed bit by bit, zero-filled frames, ID3 tags, a field-by-field index-file
 * reader, a repeatable stereo WAV, and lame and ffprobe runs. Frame lengths come from
 * THeader::Decode. frames and frameLengths share the padded rule, so summing frameLengths locates
 * each frame of a frames run.
 */
#include "encoder/tests/mpeg_fixtures.h"

#include "engine/mm_stream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <numbers>
#include <sstream>

namespace mpegtest {

namespace fs = std::filesystem;

// The folder is named suite.test. Parameterized names carry '/', which is replaced so the name
// stays one folder level. remove_all clears an earlier run's files, so the folder starts empty.
fs::path scratchDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
        if (c == '/')
            c = '_';
    const fs::path dir = fs::path(std::getenv("KALEON_HOME")) / "mpeg" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

void writeBytes(const fs::path& file, const Bytes& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

Bytes readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void append(Bytes& to, const Bytes& more) {
    to.insert(to.end(), more.begin(), more.end());
}

// Packs the fields from bit 31 down: twelve sync bits, version at 19, and the layer as 4 - layer
// (Layer III gives 1). The protection bit is inverted, so a clear bit means a CRC follows. Then
// come the bit-rate index at 12, the sampling-rate index at 10, padding at 9 and mode at 6. All
// lower bits stay zero for tests to OR in.
uint32_t headerWord(encoder::TMpegVersion version, int layer, int bitRateIndex, int sampleRateIndex,
                    bool padding, encoder::TSampleMode mode, bool protectedByCrc) {
    return 0xFFF00000u | uint32_t(version) << 19 | uint32_t(4 - layer) << 17 |
           uint32_t(protectedByCrc ? 0 : 1) << 16 | uint32_t(bitRateIndex) << 12 |
           uint32_t(sampleRateIndex) << 10 | uint32_t(padding) << 9 | uint32_t(mode) << 6;
}

// The stored size excludes the 10-byte tag header and is written as four 7-bit groups, high first:
// 1000 stores 990 as 0, 0, 7, 94. The title frame's plain size 6 covers an encoding byte and five
// letters. totalSize must be at least 26 to keep that frame whole.
Bytes id3Tag(std::size_t totalSize) {
    const std::size_t size = totalSize - 10;
    Bytes tag = {'I', 'D', '3', 3, 0, 0};
    for (int shift = 21; shift >= 0; shift -= 7)
        tag.push_back(uint8_t(size >> shift & 0x7F));
    append(tag, {'T', 'I', 'T', '2', 0, 0, 0, 6, 0, 0, 0, 'S', 'h', 'o', 'w', '!'});
    tag.resize(totalSize, 0);
    return tag;
}

uint32_t mp3Word(bool padding) {
    return headerWord(encoder::v1, 3, 9, 0, padding);
}

// EXPECT lets a refused word record a failure without stopping the caller. The word is written
// high byte first, the order a stream holds it.
Bytes frame(uint32_t word) {
    encoder::THeader header;
    EXPECT_TRUE(header.Decode(word)) << std::hex << word;
    Bytes bytes(std::size_t(header.FrameLength()), 0);
    bytes[0] = uint8_t(word >> 24);
    bytes[1] = uint8_t(word >> 16);
    bytes[2] = uint8_t(word >> 8);
    bytes[3] = uint8_t(word);
    return bytes;
}

// 0x200 is headerWord's padding bit. Frames 1, 4, 7 … are padded and all others cleared: with
// mp3Word each three frames take 417 + 418 + 417 = 1252 bytes.
static uint32_t padded(uint32_t word, int index) {
    return index % 3 == 1 ? word | 0x200u : word & ~0x200u;
}

Bytes frames(int count, uint32_t word) {
    Bytes bytes;
    for (int i = 0; i < count; ++i)
        append(bytes, frame(padded(word, i)));
    return bytes;
}

// Same padded rule as frames, so element i is the size of frame i there.
std::vector<int64_t> frameLengths(int count, uint32_t word) {
    std::vector<int64_t> lengths;
    for (int i = 0; i < count; ++i) {
        encoder::THeader header;
        header.Decode(padded(word, i));
        lengths.push_back(header.FrameLength());
    }
    return lengths;
}

// The 38-byte little-endian header holds a 16-byte signature, 16-bit version and header size, and
// a 32-bit rate. Then come one byte each of layer and mode, 16-bit frames per entry, 32-bit frames
// and time, and a 16-bit bit rate. 32-bit offsets follow. A shorter file gives the defaults. One
// to three trailing bytes are left out of offsets and make complete false.
Mfi readMfi(const fs::path& file) {
    const Bytes b = readBytes(file);
    Mfi m;
    if (b.size() < 38)
        return m;
    const auto le16 = [&](std::size_t at) { return int(b[at] | b[at + 1] << 8); };
    const auto le32 = [&](std::size_t at) { return int(engine::getLE32(&b[at])); };
    m.signature.assign(b.begin(), b.begin() + 16);
    m.version = le16(16);
    m.headerSize = le16(18);
    m.sampleRate = le32(20);
    m.layer = b[24];
    m.mode = b[25];
    m.framesPerEntry = le16(26);
    m.frames = le32(28);
    m.time = le32(32);
    m.bitRate = le16(36);
    for (std::size_t at = 38; at + 4 <= b.size(); at += 4)
        m.offsets.push_back(int32_t(engine::getLE32(&b[at])));
    m.complete = (b.size() - 38) % 4 == 0;
    return m;
}

// Header bytes not set stay zero from the value-initialised vector. Each channel gets a tone of
// 330 Hz plus 110 Hz per channel index, amplitude 7000 swelling between 0.2 and 1.0 of that. Noise
// from a fixed-seed linear congruential generator adds -2048..2047. Output is the same bytes each
// run, and peaks stay under 9048, inside int16.
void writeWav(const fs::path& file, int64_t frames, int rate, int channels) {
    const auto dataBytes = uint32_t(frames * channels * 2);
    Bytes b(44);
    std::memcpy(&b[0], "RIFF", 4);
    engine::putLE32(&b[4], 36 + dataBytes);
    std::memcpy(&b[8], "WAVEfmt ", 8);
    engine::putLE32(&b[16], 16);
    b[20] = 1;
    b[22] = uint8_t(channels);
    engine::putLE32(&b[24], uint32_t(rate));
    engine::putLE32(&b[28], uint32_t(rate * channels * 2));
    b[32] = uint8_t(channels * 2);
    b[34] = 16;
    std::memcpy(&b[36], "data", 4);
    engine::putLE32(&b[40], dataBytes);
    b.reserve(44 + dataBytes);
    uint32_t noise = 12345;
    for (int64_t i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        for (int c = 0; c < channels; ++c) {
            noise = noise * 1664525u + 1013904223u;
            const double v = 7000.0 * std::sin(2 * std::numbers::pi * (330.0 + 110.0 * c) * t) *
                                 (0.6 + 0.4 * std::sin(2 * std::numbers::pi * 0.7 * t)) +
                             double(int32_t(noise >> 20) - 2048);
            const auto s = int16_t(std::lround(v));
            b.push_back(uint8_t(s));
            b.push_back(uint8_t(uint16_t(s) >> 8));
        }
    }
    writeBytes(file, b);
}

// For 1000 frames: 1152000 - 1105 - 576 = 1150319 sample frames, 576 being half a 1152-sample
// frame.
int64_t samplesForFrames(int frames) {
    // lame's output holds its start delay and flush (1105 samples in all)
    // before it rounds up to whole frames: aim at the middle of the range.
    return int64_t(frames) * 1152 - 1105 - 576;
}

// The WAV is always stereo. It is deleted and the path returned even when lame failed.
fs::path lameMp3(const fs::path& folder, const std::string& name, int64_t samples, int rate,
                 const std::vector<std::string>& options) {
    const fs::path wav = folder / (name + ".wav");
    const fs::path mp3 = folder / (name + ".mp3");
    writeWav(wav, samples, rate, 2);
    std::vector<std::string> args = {"lame", "--quiet"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(wav.string());
    args.push_back(mp3.string());
    EXPECT_EQ(runProgram(args).exitCode, 0) << "lame failed on " << wav;
    fs::remove(wav);
    return mp3;
}

// csv=p=0 prints one pkt_pos per line. Blank lines are skipped, and std::stoll throws on other
// text. A failed run's output is still parsed.
std::vector<int64_t> ffprobeFramePositions(const fs::path& file) {
    const ProgramResult r =
        runProgram({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_frames",
                    "-show_entries", "frame=pkt_pos", "-of", "csv=p=0", file.string()});
    EXPECT_EQ(r.exitCode, 0) << "ffprobe failed on " << file;
    std::vector<int64_t> positions;
    std::istringstream in(r.out);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            positions.push_back(std::stoll(line));
    return positions;
}

} // namespace mpegtest
