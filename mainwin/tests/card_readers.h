#pragma once
// What the CompactFlash export's tests read back from a card, through peers
// that did not write it: mpg123 decodes the MP3, ffprobe counts its frames;
// the frame index's count is read from its header.

#include "platform/testing/file_contents.h"
#include "platform/testing/run_program.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace mainwin::testing {

/// Bytes of 16-bit PCM mpg123 decodes from Mp3.
inline size_t decodedBytes(const std::filesystem::path& Mp3) {
    return platform::testsupport::runProgram({"mpg123", "-q", "-s", Mp3.string()}).out.size();
}

/// The audio frames ffprobe counts in Mp3; -1 when it cannot tell.
inline int64_t probedFrames(const std::filesystem::path& Mp3) {
    const std::string Out =
        platform::testsupport::runProgram({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "a:0",
                                           "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0",
                                           Mp3.string()})
            .out;
    try {
        return std::stoll(Out);
    } catch (const std::exception&) {
        return -1;
    }
}

/// The frame count in a frame index file's header (offset 28); -1 when the
/// file is shorter than its header.
inline int64_t indexedFrames(const std::filesystem::path& Mfi) {
    const std::string Index = platform::testsupport::readFile(Mfi);
    if (Index.size() < 38)
        return -1;
    return int32_t(uint8_t(Index[28]) | uint8_t(Index[29]) << 8 | uint8_t(Index[30]) << 16 |
                   uint32_t(uint8_t(Index[31])) << 24);
}

} // namespace mainwin::testing
