#pragma once
// The access layer's result codes: 0 or a negative code whose text the layer
// supplies. The texts are the system's own and are shown as they stand.

#include <cstdint>
#include <string>

namespace cdcopy {

inline constexpr int32_t CDERR_NONE = 0;
inline constexpr int32_t CDERR_INIT = -1;
inline constexpr int32_t CDERR_HANDLE = -2;
inline constexpr int32_t CDERR_PARAM = -3;
inline constexpr int32_t CDERR_DEVICEID = -4;
inline constexpr int32_t CDERR_ALREADYOPEN = -5;
inline constexpr int32_t CDERR_NOTREADY = -6;
inline constexpr int32_t CDERR_OPEN = -7;
inline constexpr int32_t CDERR_CLOSE = -8;
inline constexpr int32_t CDERR_LOADEJECT = -9;
inline constexpr int32_t CDERR_START = -10;
inline constexpr int32_t CDERR_PAUSE = -11;
inline constexpr int32_t CDERR_RESTART = -12;
inline constexpr int32_t CDERR_STOP = -13;
inline constexpr int32_t CDERR_LOCK = -14;
inline constexpr int32_t CDERR_READ = -15;
inline constexpr int32_t CDERR_SYNC = -16;
inline constexpr int32_t CDERR_UNKNOWN = -17; ///< also an allocation failure of the context
inline constexpr int32_t CDERR_LOADASPI = -101;
inline constexpr int32_t CDERR_NOMANAGER = -102;
inline constexpr int32_t CDERR_NOADAPTER = -103;
inline constexpr int32_t CDERR_ASPIDEVICEID = -104;
inline constexpr int32_t CDERR_TIMEOUT = -105; ///< a passed-through command ran out of time
inline constexpr int32_t CDERR_COMMAND = -106; ///< a passed-through command failed

/// The text of Code into Text. Returns 0, or CDERR_UNKNOWN with the text
/// "Unknown error code" for a code outside the table. Any thread.
int32_t CDErrorText(int32_t Code, std::string& Text);
/// The text alone.
std::string CDErrorString(int32_t Code);

} // namespace cdcopy
