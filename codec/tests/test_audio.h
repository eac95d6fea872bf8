// Test material and peers for the codec tests: synthetic programme audio,
// WAV files, MP3 frame headers, encoding and decoding through the exports,
// and the command-line tools that check our output independently.
#pragma once

#include "codec/tests/kodra_library.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kodra::testing {

// Every test that calls the library derives from this; it fails the test
// (instead of crashing) when the library could not be loaded and bound.
class KodraTest : public ::testing::Test {
protected:
    ~KodraTest() override;
    void SetUp() override;
    const KodraLibrary& lib() const { return kodra(); }
    // A fresh folder for this test's files.
    std::filesystem::path workFolder();

private:
    std::filesystem::path m_folder;
};

// Interleaved 16-bit programme-like audio (tones with vibrato and envelopes,
// a little noise, different in each channel), the same on every run.
std::vector<int16_t> programme(int rate, int channels, double seconds);
// Silence with one full-scale click in every channel at frame `at`.
std::vector<int16_t> click(int channels, std::size_t frames, std::size_t at);

void writeWav(const std::filesystem::path& file, const std::vector<int16_t>& samples, int rate,
              int channels);
std::vector<uint8_t> readFile(const std::filesystem::path& file);
void writeFile(const std::filesystem::path& file, const std::vector<uint8_t>& bytes);
std::vector<int16_t> readPcm16(const std::filesystem::path& file);

// One Layer III frame header as the standard lays it out.
struct FrameHeader {
    int version = 0; // 1, 2 or 25 (MPEG 2.5)
    int layer = 0;
    int bitRate = 0; // bits per second
    int sampleRate = 0;
    int channels = 0;
    int modeBits = 0;
    bool copyright = false;
    bool original = false;
    bool protectedByCrc = false;
    int frameBytes = 0;
    int samples = 0; // per channel
};
bool parseFrameHeader(const uint8_t* bytes, std::size_t size, FrameHeader* header);
// Walks a stream that must consist of whole frames from its first byte to its
// last; a gap or a partial frame fails the test.
std::vector<FrameHeader> framesOf(const std::vector<uint8_t>& stream);

// Encodes all of pcm (bytes) through the exports, offered in pieces of
// `chunk` bytes with an output buffer of `outputSize`, then flushes.
std::vector<uint8_t> encodeAll(const KodraLibrary& lib, void* encoder, const void* pcm,
                               std::size_t bytes, std::size_t chunk = 4096,
                               int32_t outputSize = 8192);
std::vector<uint8_t> encodeAll(const KodraLibrary& lib, void* encoder,
                               const std::vector<int16_t>& pcm, std::size_t chunk = 4096,
                               int32_t outputSize = 8192);

struct DecodeResult {
    std::vector<uint8_t> pcm;
    std::vector<uint32_t> statuses; // every status other than success and need-data
    int frames = 0;
    bool reachedEof = false;
};
// Decodes a whole stream through the decoder exports, filling the ring in
// pieces of `feed` bytes.
DecodeResult decodeAll(const KodraLibrary& lib, void* decoder, const std::vector<uint8_t>& stream,
                       std::size_t feed = 1000, int32_t outputSize = 4 * 1152 * 2);

// Runs a program with an argument vector (no shell), its standard output
// into a file when one is given, else discarded. The exit code, or -1 when it
// cannot start or does not end normally.
int run(const std::vector<std::string>& argv, const std::filesystem::path& output = {});
std::string runForText(const std::vector<std::string>& argv);

// Signal-to-noise ratio (dB) of `decoded` against `original` (interleaved,
// channel 0 used for the alignment), after finding the lag of decoded in
// 0..maxLag frames; the lag found goes to *lag.
double snrDb(const std::vector<int16_t>& original, const std::vector<int16_t>& decoded,
             int channels, int maxLag, int* lag = nullptr);
// Frame index of the largest absolute sample in channel 0.
std::size_t peakFrame(const std::vector<int16_t>& samples, int channels);

} // namespace kodra::testing
