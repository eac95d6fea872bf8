// Test material for the MPEG file layer: hand-built frames of any header,
// independent reading of index files, and the peers that make and measure
// real MP3 files (lame, ffmpeg, ffprobe), run by argument vector.
#pragma once

#include "encoder/mpeg_header.h"
#include "platform/testing/run_program.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace mpegtest {

using Bytes = std::vector<uint8_t>;
using platform::testsupport::ProgramResult;
using platform::testsupport::runProgram;

/// A new empty folder for the running test under the test process's home.
std::filesystem::path scratchDir();
void writeBytes(const std::filesystem::path& file, const Bytes& bytes);
Bytes readBytes(const std::filesystem::path& file);
void append(Bytes& to, const Bytes& more);

/// A header word as the standard lays it out.
uint32_t headerWord(encoder::TMpegVersion version, int layer, int bitRateIndex, int sampleRateIndex,
                    bool padding = false, encoder::TSampleMode mode = encoder::smJointStereo,
                    bool protectedByCrc = false);
/// MPEG-1 Layer III, 128 kbit/s, 44100 Hz, joint stereo (417 bytes, 418 padded).
uint32_t mp3Word(bool padding = false);
/// One frame: the header, then zeros up to the frame's length.
Bytes frame(uint32_t word);
/// An ID3 version 2 tag of totalSize bytes (a title frame, then padding).
Bytes id3Tag(std::size_t totalSize);
/// Count frames of word, every third one padded (as 44.1 kHz streams pad).
Bytes frames(int count, uint32_t word = mp3Word());
/// The length of each of those frames.
std::vector<int64_t> frameLengths(int count, uint32_t word = mp3Word());

/// An index file read field by field from its bytes.
struct Mfi {
    bool complete = false; // header present and the offsets fill the rest
    std::string signature;
    int version = 0, headerSize = 0, sampleRate = 0, layer = 0, mode = 0, framesPerEntry = 0;
    int frames = 0, time = 0, bitRate = 0;
    std::vector<int32_t> offsets;
};
Mfi readMfi(const std::filesystem::path& file);

/// 16-bit programme-like audio (tones and a little noise), the same each run.
void writeWav(const std::filesystem::path& file, int64_t frames, int rate, int channels);
/// Sample frames that lame (without a tag frame) turns into exactly this
/// many MPEG-1 Layer III frames.
int64_t samplesForFrames(int frames);
/// Encodes a new WAV of the given length with lame and the options; fails
/// the test when lame fails.
std::filesystem::path lameMp3(const std::filesystem::path& folder, const std::string& name,
                              int64_t samples, int rate, const std::vector<std::string>& options);
/// File offsets of the audio frames ffprobe finds (-show_frames).
std::vector<int64_t> ffprobeFramePositions(const std::filesystem::path& file);

} // namespace mpegtest
