// Our wave files checked by independent readers (sox, ffprobe, libsndfile's
// sndfile-info), and files written by sox and ffmpeg read by ours.
#include "engine/tests/wave_fixtures.h"
#include "engine/wave_io.h"

#include "platform/testing/run_program.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace {
using namespace engine;
using namespace wavetest;
using platform::testsupport::ProgramResult;
using platform::testsupport::runProgram;
namespace fs = std::filesystem;

// Strips only trailing newlines, spaces and carriage returns, so a soxi answer such as "44100\n"
// compares equal to the bare number; leading whitespace stays.
std::string trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ' || s.back() == '\r'))
        s.pop_back();
    return s;
}

/// "key=value" lines (ffprobe's default writer without section wrappers).
std::map<std::string, std::string> keyValues(const std::string& text) {
    // Each line splits at its first '=', so a value may itself contain '='; lines without '=' are
    // skipped, and for a repeated key emplace keeps the first value.
    std::map<std::string, std::string> values;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (const size_t eq = line.find('='); eq != std::string::npos)
            values.emplace(line.substr(0, eq), line.substr(eq + 1));
    return values;
}

/// Sample bytes as sox decodes them, in the file's own encoding.
Bytes soxRaw(const fs::path& p) {
    // The exit code is only EXPECTed, so on failure whatever output there was still comes back and
    // the byte comparison fails too.
    const ProgramResult r = runProgram({"sox", p.string(), "-t", "raw", "-"});
    EXPECT_EQ(r.exitCode, 0) << "sox could not read " << p;
    return Bytes(r.out.begin(), r.out.end());
}

// frames counts sample frames per channel, not bytes or samples.
struct Shape {
    int bits, channels, rate;
    size_t frames;
};

class WavePeers : public ::testing::TestWithParam<Shape> {};

TEST_P(WavePeers, OurFilesAreReadBySoxFfprobeAndSndfileWithFormatLengthAndTexts) {
    const Shape s = GetParam();
    const fs::path p = scratchDir("peers") / "ours.wav";
    // Bytes per frame: 16 bits, 2 channels gives 2 * 2 = 4; 8 bits mono gives 1.
    const size_t frameBytes = static_cast<size_t>(s.bits / 8 * s.channels);
    // Seeding with the frame count gives each shape different but repeatable data.
    const Bytes data = randomBytes(s.frames * frameBytes, static_cast<unsigned>(s.frames));
    ASSERT_EQ(writeWave(p, s.bits, s.channels, s.rate, data, 4096,
                        {{"INAM", "Sunrise"}, {"IART", "Velmark"}, {"ICMT", "odd"}}),
              WaveIOOk);

    // soxi -s reports samples per channel, which is the frame count written.
    EXPECT_EQ(trim(runProgram({"soxi", "-r", p.string()}).out), std::to_string(s.rate));
    EXPECT_EQ(trim(runProgram({"soxi", "-c", p.string()}).out), std::to_string(s.channels));
    EXPECT_EQ(trim(runProgram({"soxi", "-b", p.string()}).out), std::to_string(s.bits));
    EXPECT_EQ(trim(runProgram({"soxi", "-s", p.string()}).out), std::to_string(s.frames));
    EXPECT_EQ(soxRaw(p), data) << "sox decodes other samples than we wrote";

    const ProgramResult probe =
        runProgram({"ffprobe", "-v", "error", "-show_entries",
                    "stream=codec_name,sample_rate,channels,duration_ts:format_tags", "-of",
                    "default=nw=1", p.string()});
    ASSERT_EQ(probe.exitCode, 0);
    const auto v = keyValues(probe.out);
    // 8-bit WAV PCM is unsigned and 16-bit is signed little-endian, hence the two codec names.
    EXPECT_EQ(v.at("codec_name"), s.bits == 8 ? "pcm_u8" : "pcm_s16le");
    EXPECT_EQ(v.at("sample_rate"), std::to_string(s.rate));
    EXPECT_EQ(v.at("channels"), std::to_string(s.channels));
    // duration_ts is counted in the stream's time base of one over the sample rate, so it equals
    // the frame count.
    EXPECT_EQ(v.at("duration_ts"), std::to_string(s.frames));
    EXPECT_EQ(v.at("TAG:title"), "Sunrise");
    EXPECT_EQ(v.at("TAG:artist"), "Velmark");
    EXPECT_EQ(v.at("TAG:comment"), "odd");

    const ProgramResult info = runProgram({"sndfile-info", p.string()});
    ASSERT_EQ(info.exitCode, 0);
    // The trailing "\n" keeps a prefix from matching: without it, "Frames      : 480" would be
    // found in a report of 4801.
    EXPECT_NE(info.out.find("Frames      : " + std::to_string(s.frames) + "\n"), std::string::npos)
        << info.out;
    EXPECT_NE(info.out.find("Channels    : " + std::to_string(s.channels) + "\n"),
              std::string::npos)
        << info.out;
    EXPECT_NE(info.out.find("Sample Rate : " + std::to_string(s.rate) + "\n"), std::string::npos)
        << info.out;
    EXPECT_NE(info.out.find("INAM : Sunrise"), std::string::npos) << info.out;
    // "rror" catches both "Error" and "error".
    EXPECT_EQ(info.out.find("rror"), std::string::npos) << info.out;
}

// 2205 one-byte frames make an odd data size, so that shape also covers a data chunk of odd
// length.
INSTANTIATE_TEST_SUITE_P(Shapes, WavePeers,
                         ::testing::Values(Shape{16, 2, 44100, 44100}, Shape{16, 1, 48000, 4801},
                                           Shape{8, 1, 22050, 2205}, Shape{8, 2, 8000, 801}));

TEST(WavePeersWrite, FilesWrittenBySoxReadCorrectly) {
    struct Case {
        int bits, channels, rate;
    };
    for (const Case& c :
         {Case{8, 1, 22050}, Case{8, 2, 11025}, Case{16, 1, 44100}, Case{16, 2, 48000}}) {
        // Every case reuses one path; sox replaces the file each time.
        const fs::path p = scratchDir("peers") / "sox.wav";
        // -n gives sox no input file; synth makes 0.25 s of tone at the case's rate, channels and
        // encoding.
        const ProgramResult made = runProgram(
            {"sox", "-n", "-r", std::to_string(c.rate), "-c", std::to_string(c.channels), "-b",
             std::to_string(c.bits), "-e", c.bits == 8 ? "unsigned-integer" : "signed-integer",
             p.string(), "synth", "0.25", "sine", "440", "sine", "660"});
        ASSERT_EQ(made.exitCode, 0);
        PWaveIOInfo info;
        const Bytes ours = samplesOf(p, &info);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->Format.wBitsPerSample, c.bits);
        EXPECT_EQ(info->Format.nChannels, c.channels);
        // A quarter second in whole frames: 22050 / 4 truncates to 5512, 11025 / 4 to 2756.
        EXPECT_EQ(info->SampleCount, c.rate / 4);
        EXPECT_EQ(ours, soxRaw(p)) << c.bits << "/" << c.channels;
    }
}

TEST(WavePeersWrite, FilesWrittenByFfmpegWithListChunksReadCorrectly) {
    struct Case {
        const char* codec;
        int channels;
    };
    for (const Case& c :
         {Case{"pcm_u8", 1}, Case{"pcm_u8", 2}, Case{"pcm_s16le", 1}, Case{"pcm_s16le", 2}}) {
        const fs::path p = scratchDir("peers") / "ffmpeg.wav";
        // -y lets ffmpeg overwrite the previous case's file; 0.5 s at 32000 Hz is the 16000 frames
        // checked below, and -metadata puts title and artist into the file's LIST INFO chunk.
        const ProgramResult made = runProgram(
            {"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
             "sine=frequency=300:sample_rate=32000:duration=0.5", "-ac", std::to_string(c.channels),
             "-c:a", c.codec, "-metadata", "title=Finale", "-metadata", "artist=Band", p.string()});
        ASSERT_EQ(made.exitCode, 0);
        PWaveIOInfo info;
        const Bytes ours = samplesOf(p, &info);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->SampleCount, 16000);
        EXPECT_EQ(info->Format.nChannels, c.channels);
        EXPECT_EQ(InfoText(*info->Info, StringToFOURCC("INAM")), "Finale");
        EXPECT_EQ(InfoText(*info->Info, StringToFOURCC("IART")), "Band");
        // Only the presence of a software text is checked, not what it says.
        EXPECT_FALSE(InfoText(*info->Info, StringToFOURCC("ISFT")).empty());
        EXPECT_EQ(ours, soxRaw(p)) << c.codec << "/" << c.channels;
    }
}

} // namespace
