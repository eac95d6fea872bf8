// Streams made through the exports, checked by independent decoders and
// probes: mpg123, ffprobe and sox read them with the expected format, and
// the decoded audio is as close to the original as lame's own at the same
// settings.
#include "codec/tests/test_audio.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace kodra::testing {
namespace {

std::map<std::string, std::string> keyValues(const std::string& text) {
    std::map<std::string, std::string> values;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const auto equals = line.find('=');
        if (equals != std::string::npos) {
            values.emplace(line.substr(0, equals), line.substr(equals + 1));
        }
    }
    return values;
}

class KodraPeers : public KodraTest {
protected:
    // Encodes a WAV's samples the way the encoder tool does: open at the
    // input's format with quality, set the output format, encode, flush.
    std::filesystem::path encodeFile(const std::vector<int16_t>& pcm, int rate, int channels,
                                     int quality, OutputFormat format, const char* name) {
        void* encoder = lib().EncOpen(rate, channels, quality);
        EXPECT_NE(encoder, nullptr);
        EXPECT_EQ(lib().EncSetOutputFormat(encoder, &format), 1);
        const std::vector<uint8_t> stream = encodeAll(lib(), encoder, pcm);
        EXPECT_EQ(lib().EncClose(encoder), 1);
        const auto file = workFolder() / name;
        writeFile(file, stream);
        return file;
    }
    std::vector<int16_t> mpg123Decode(const std::filesystem::path& file) {
        const auto raw = workFolder() / (file.filename().string() + ".raw");
        EXPECT_EQ(run({"mpg123", "--quiet", "--no-gapless", "-s", file.string()}, raw), 0);
        return readPcm16(raw);
    }
};

TEST_F(KodraPeers, StereoStreamIsReadWithItsFormatByEveryPeer) {
    const double seconds = 5.0;
    const std::vector<int16_t> pcm = programme(44100, 2, seconds);
    const struct {
        int quality;
        OutputFormat format;
    } cases[] = {{0, {44100, 2, 128000}},
                 {1, {44100, 2, 128000}},
                 {0, {22050, 1, 64000}},
                 {2, {32000, 2, 96000}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "q" << c.quality << " " << c.format.SampleRate << "/"
                                          << c.format.Channels << "/" << c.format.BitRate);
        const auto file = encodeFile(pcm, 44100, 2, c.quality, c.format, "ours.mp3");

        const std::vector<int16_t> decoded = mpg123Decode(file);
        const double expectedFrames = seconds * c.format.SampleRate;
        EXPECT_GE(static_cast<double>(decoded.size()) / c.format.Channels, expectedFrames);
        EXPECT_LE(static_cast<double>(decoded.size()) / c.format.Channels,
                  expectedFrames + 4 * 1152);

        const auto probe =
            keyValues(runForText({"ffprobe", "-v", "error", "-show_entries",
                                  "stream=codec_name,sample_rate,channels,bit_rate:format=duration",
                                  "-of", "default=noprint_wrappers=1", file.string()}));
        EXPECT_EQ(probe.count("codec_name") ? probe.at("codec_name") : "", "mp3");
        EXPECT_EQ(probe.count("sample_rate") ? probe.at("sample_rate") : "",
                  std::to_string(c.format.SampleRate));
        EXPECT_EQ(probe.count("channels") ? probe.at("channels") : "",
                  std::to_string(c.format.Channels));
        EXPECT_EQ(probe.count("bit_rate") ? probe.at("bit_rate") : "",
                  std::to_string(c.format.BitRate));
        EXPECT_NEAR(std::stod(probe.count("duration") ? probe.at("duration") : "0"), seconds, 0.15);

        EXPECT_EQ(runForText({"soxi", "-r", file.string()}),
                  std::to_string(c.format.SampleRate) + "\n");
        EXPECT_EQ(runForText({"soxi", "-c", file.string()}),
                  std::to_string(c.format.Channels) + "\n");
        const auto soxRaw = workFolder() / "sox.raw";
        EXPECT_EQ(
            run({"sox", file.string(), "-t", "raw", "-e", "signed", "-b", "16", soxRaw.string()}),
            0);
        EXPECT_NEAR(static_cast<double>(readFile(soxRaw).size()) / 2 / c.format.Channels,
                    expectedFrames, 4 * 1152.0);
    }
}

// The same input through the lame command-line tool at the same settings is
// the yardstick: our stream may not be more than 1 dB further from the
// original.
TEST_F(KodraPeers, QualityMatchesLameAtTheSameSettings) {
    const std::vector<int16_t> pcm = programme(44100, 2, 5.0);
    const auto wav = workFolder() / "in.wav";
    writeWav(wav, pcm, 44100, 2);
    const struct {
        int quality;
        const char* lameQuality;
    } cases[] = {{0, "0"}, {1, "5"}, {2, "9"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "q" << c.quality);
        const auto ours = encodeFile(pcm, 44100, 2, c.quality, {44100, 2, 128000}, "ours.mp3");
        const auto theirs = workFolder() / "lame.mp3";
        ASSERT_EQ(run({"lame", "--quiet", "-q", c.lameQuality, "-b", "128", "--cbr", "-m", "s",
                       "--strictly-enforce-ISO", wav.string(), theirs.string()}),
                  0);
        int ourLag = 0;
        int theirLag = 0;
        const double ourSnr = snrDb(pcm, mpg123Decode(ours), 2, 4000, &ourLag);
        const double theirSnr = snrDb(pcm, mpg123Decode(theirs), 2, 4000, &theirLag);
        RecordProperty("snr_q" + std::to_string(c.quality), std::to_string(ourSnr));
        EXPECT_GT(ourSnr, theirSnr - 1.0) << "ours " << ourSnr << " dB, lame " << theirSnr << " dB";
        EXPECT_GT(ourSnr, 10.0);
        // Without a leading tag frame our stream starts with the audio: the
        // decoded lag is the encoder's and the decoder's delay.
        EXPECT_EQ(ourLag, 576 + 529);
    }
}

} // namespace
} // namespace kodra::testing
