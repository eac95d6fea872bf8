/*
 * Formats MSF positions, track lines and drive lines as text, and computes where the fields of a
 * track line are drawn.
 */
#include "cdcopy/cd_copy_texts.h"

#include "engine/wave_format.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace cdcopy {

std::string CDTimeText(uint32_t Msf, bool Frames) {
    // At 75 frames per second, f / 270000 gives hours (75 * 3600). For example, 4575 frames is 61
    // seconds, which prints as "0:01:01.00".
    const int32_t f = MSFToFrames(Msf);
    char text[32];
    if (Frames)
        std::snprintf(text, sizeof text, "%d:%02d:%02d.%02d", f / 270000, (f / 75) % 3600 / 60, (f / 75) % 60,
                      f % 75);
    else
        std::snprintf(text, sizeof text, "%d:%02d:%02d", f / 270000, (f / 75) % 3600 / 60, (f / 75) % 60);
    return text;
}

std::string CDTrackLine(const TCDTrack& Track) {
    // The size takes the user's decimal separator, as the engine's format
    // texts do.
    const double megabytes = static_cast<double>(MSFToFrames(Track.Length)) * kCDSectorSize / 1024.0 / 1024.0;
    char size[32];
    // The last byte is kept back so that the terminator always fits after the digits.
    const auto end = std::to_chars(size, size + sizeof size - 1, megabytes, std::chars_format::fixed, 2).ptr;
    *end = '\0';
    // Only the '.' that to_chars writes is replaced, with the user's decimal separator.
    std::replace(size, end, '.', engine::formatTextSeparators().decimal);
    char number[16];
    std::snprintf(number, sizeof number, "%.2d", Track.Number);
    return std::string(number) + "\t" + CDTimeText(Track.Start, true) + "\t" + CDTimeText(Track.Length, true) +
           "\t" + size + " MB";
}

std::string CDDriveLine(const std::string& Letter, const std::string& Name, const std::string& EmptyReason) {
    std::string line = "<" + Letter + ":>  " + Name;
    // An empty reason adds nothing to the line.
    if (!EmptyReason.empty())
        line += " - " + EmptyReason;
    return line;
}

} // namespace cdcopy

namespace cdcopy {

std::vector<TFieldSpan> TrackFieldSpans(int32_t PictureWidth, const std::vector<int32_t>& SectionWidths) {
    std::vector<TFieldSpan> spans;
    int32_t left = PictureWidth;
    for (std::size_t i = 0; i < SectionWidths.size(); ++i) {
        const TFieldSpan span{left, left + SectionWidths[i]};
        spans.push_back(span);
        // Only the field after the first starts one picture width back. With PictureWidth 20 and
        // widths {50, 30, 40} the spans are {20,70}, {50,80} and {80,120}.
        left = i == 0 ? span.Right - PictureWidth : span.Right;
    }
    return spans;
}

} // namespace cdcopy
