#pragma once
// The independent readers of what a copy writes: soxi and ffprobe for the
// wave header, sox for the samples, and bchunk for what a track of an image
// holds.

#include "platform/testing/run_program.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace cdtest {

inline std::string trimmed(std::string Text) {
    while (!Text.empty() && (Text.back() == '\n' || Text.back() == '\r' || Text.back() == ' '))
        Text.pop_back();
    return Text;
}

inline std::vector<uint8_t> fileBytes(const std::filesystem::path& File) {
    std::ifstream in(File, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// soxi's "rate channels bits samples" of a wave file.
inline std::string soxiDescription(const std::filesystem::path& Wave) {
    std::string text;
    for (const char* what : {"-r", "-c", "-b", "-s"}) {
        const auto r = platform::testsupport::runProgram({"soxi", what, Wave.string()});
        if (r.exitCode != 0)
            return "soxi refused " + Wave.string();
        text += (text.empty() ? "" : " ") + trimmed(r.out);
    }
    return text;
}

/// ffprobe's codec, rate, channels and sample count of the first stream.
inline std::string ffprobeDescription(const std::filesystem::path& Wave) {
    const auto r = platform::testsupport::runProgram(
        {"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
         "stream=codec_name,sample_rate,channels,duration_ts", "-of", "csv=p=0", Wave.string()});
    return r.exitCode == 0 ? trimmed(r.out) : "ffprobe refused " + Wave.string();
}

/// The samples of a wave file as sox decodes them.
inline std::vector<uint8_t> soxSamples(const std::filesystem::path& Wave) {
    const std::filesystem::path raw = Wave.parent_path() / (Wave.stem().string() + ".sox.raw");
    if (platform::testsupport::runProgram({"sox", Wave.string(), "-t", "raw", raw.string()}).exitCode != 0)
        return {};
    return fileBytes(raw);
}

/// The bytes of a copy that ended early: what sox reads of the wave file,
/// which must be a beginning of Track shorter than the track (empty when
/// sox cannot read it).
inline std::vector<uint8_t> shortenedCopy(const std::filesystem::path& Wave, const std::vector<uint8_t>& Track) {
    std::vector<uint8_t> samples = soxSamples(Wave);
    if (samples.size() >= Track.size() || !std::equal(samples.begin(), samples.end(), Track.begin()))
        return {};
    return samples;
}

/// The samples bchunk writes for audio track Track (from 1) of a .bin/.cue
/// image, read back through sox.
inline std::vector<uint8_t> bchunkTrack(const std::filesystem::path& Bin, const std::filesystem::path& Cue,
                                        int Track) {
    const std::filesystem::path base = Bin.parent_path() / "bchunk";
    if (platform::testsupport::runProgram({"bchunk", "-w", Bin.string(), Cue.string(), base.string()}).exitCode != 0)
        return {};
    char name[32];
    std::snprintf(name, sizeof name, "bchunk%02d.wav", Track);
    return soxSamples(Bin.parent_path() / name);
}

} // namespace cdtest
