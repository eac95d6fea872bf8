#pragma once
// The copy window's texts of positions and tracks.

#include "cdcopy/cd_types.h"

#include <string>

namespace cdcopy {

/// "h:mm:ss" of an MSF value, with ".ff" (the frames) when Frames is set.
std::string CDTimeText(uint32_t Msf, bool Frames);
/// "nn\tstart\tlength\tsize MB": the track number, start and length with
/// frames, and the size in units of 1024 * 1024 bytes with two decimals and
/// the user's decimal separator.
std::string CDTrackLine(const TCDTrack& Track);
/// "<letter:>  name", the drive's line in the drive list.
std::string CDDriveLine(const std::string& Letter, const std::string& Name);

} // namespace cdcopy
