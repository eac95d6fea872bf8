/*
 * Maps the MPEG error numbers (0 and the negatives) to fixed texts and builds the exception that
 * carries both.
 */
#include "encoder/mpeg_errors.h"

#include <array>
#include <string_view>

namespace encoder {

std::string MpegErrorText(int32_t Code) {
    // Kept word for word, "postion" included.
    static constexpr std::array<std::string_view, 11> texts = {
        "",
        "Initialization Error",
        "Invalid Handle",
        "Invalid param",
        "File not found",
        "No valid mpeg header found",
        "File already open",
        "Unable to open file",
        "Unable to close file",
        "Unable to read from file",
        "Unable to set postion",
    };
    // Accepts 0 down to -10, the table size less one; 1 or -11 gets the fallback text.
    if (Code > 0 || Code < -int32_t(texts.size() - 1))
        return "Unknown error code";
    // Negation makes the index: -4 selects "File not found".
    return std::string(texts[std::size_t(-Code)]);
}

EMMMpegError::EMMMpegError(int32_t Code) : EMMMpegError(Code, MpegErrorText(Code)) {}

EMMMpegError::EMMMpegError(int32_t Code, const std::string& Text)
    : std::runtime_error(Text), m_code(Code) {}

} // namespace encoder
