#pragma once
// The copy window's texts of positions and tracks.

#include "cdcopy/cd_types.h"

#include <string>
#include <vector>

namespace cdcopy {

/// "h:mm:ss" of an MSF value, with ".ff" (the frames) when Frames is set.
std::string CDTimeText(uint32_t Msf, bool Frames);
/// "nn\tstart\tlength\tsize MB": the track number, start and length with
/// frames, and the size in units of 1024 * 1024 bytes with two decimals and
/// the user's decimal separator.
std::string CDTrackLine(const TCDTrack& Track);
/// "<letter:>  name", the drive's line in the drive list; with a reason
/// why the drive holds no disc (an image that could not be read),
/// "<letter:>  name - reason".
std::string CDDriveLine(const std::string& Letter, const std::string& Name,
                        const std::string& EmptyReason = {});

} // namespace cdcopy

namespace cdcopy {

/// Where a field of a track line is drawn, in the list's coordinates.
struct TFieldSpan {
    int32_t Left = 0;
    int32_t Right = 0;
    bool operator==(const TFieldSpan&) const = default;
};

/// The fields of a track line under the list's header: the line starts
/// right of its picture, each field is as wide as its header section, and
/// the fields after the first start where the one before ends less the
/// picture's width, so they stand under their sections.
std::vector<TFieldSpan> TrackFieldSpans(int32_t PictureWidth, const std::vector<int32_t>& SectionWidths);

} // namespace cdcopy
