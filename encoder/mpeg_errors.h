#pragma once
// The numbered errors of the MPEG file layer, their fixed texts and the
// exception that carries them to the caller.

#include <cstdint>
#include <stdexcept>
#include <string>

namespace encoder {

inline constexpr int32_t MpegOk = 0;
inline constexpr int32_t MpegInitError = -1;
inline constexpr int32_t MpegInvalidHandle = -2;
inline constexpr int32_t MpegInvalidParam = -3;
inline constexpr int32_t MpegFileNotFound = -4;
inline constexpr int32_t MpegNoHeader = -5;
inline constexpr int32_t MpegAlreadyOpen = -6;
inline constexpr int32_t MpegOpenError = -7;
inline constexpr int32_t MpegCloseError = -8;
inline constexpr int32_t MpegReadError = -9;
inline constexpr int32_t MpegSeekError = -10;

/// The text of an error number: empty for 0, "Unknown error code" for a
/// number outside the table.
std::string MpegErrorText(int32_t Code);

/// A failure of the MPEG file object; the message is the text of its number.
class EMMMpegError : public std::runtime_error {
public:
    explicit EMMMpegError(int32_t Code);
    EMMMpegError(int32_t Code, const std::string& Text);
    int32_t Code() const { return m_code; }

private:
    int32_t m_code;
};

/// A source the bit-stream reader cannot open (a file, a built-in resource).
/// Its texts are its own and reach the user as they are; the number is
/// MpegOpenError.
class EBitStreamError : public EMMMpegError {
public:
    explicit EBitStreamError(const std::string& Text) : EMMMpegError(MpegOpenError, Text) {}
};

} // namespace encoder
