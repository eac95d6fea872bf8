#pragma once
// Region files (".cut"): what the cutter adds to a wave file without
// touching its samples: the wave's file name, the play range, the volume
// fade points, the cut list and the markers, as an ini file:
//
//   [General]  Validate=Diskwave Region-File, Version=1.00
//   [Sample]   FileName, StartPos, EndPos, Position, NumFades,
//              Fades1=(pos,level);(pos,level);... five points a key,
//              NumCuts, Cuts1=(start,length,flags);... four cuts a key
//              (only with cuts), NumMarkers (only with markers)
//   [Marker_0] Name, Comment, ID, NextID, Offset, Color, Flags, Fixed, Visible
//
// Texts are Windows-1252 as the markers hold them. A line break in a name
// or comment is written as the two characters "\n" (a backslash that would
// read as part of one is doubled), so every marker stays one line and reads
// back as it was. The cutter's clipboard is the region file "clipcut.tmp".
// Main thread.

#include "engine/mm_cut_list.h"
#include "engine/mm_enhanced_wave.h"
#include "engine/mm_fade_list.h"

#include <string>
#include <string_view>

namespace cutter {

inline constexpr std::string_view RegionValidate = "Diskwave Region-File";
inline constexpr std::string_view RegionVersion = "1.00";

/// Writes the wave's region file: to a new file in the target's folder,
/// renamed over the target once it is whole. Throws what the file system
/// raises (the target is then untouched).
bool WriteRegionFile(engine::TMMEnhancedWave& Wave, const std::string& FileName);

/// Reads a region file into the wave: its file (opened), play range, fades,
/// cuts (into the wave's cut list, when it has one) and markers (into its
/// marker list, when it has one). False when the file does not exist (the
/// wave untouched), is no region file, or anything in it fails to read or
/// open: then the wave is closed and its lists are empty. A relative wave
/// name is taken from the region file's folder.
bool ReadRegionFile(engine::TMMEnhancedWave& Wave, const std::string& FileName);

/// Takes the first "(position,level);" entry off the front of Text. False
/// (Text unchanged) when no ";" is left or the entry holds no ","; throws
/// engine::EConvertError for a number that is not an integer.
bool ParseFadeEntries(std::string& Text, engine::TMMFadePoint& Point);
/// The same for "(start,length,flags);"; a missing third field throws
/// engine::EConvertError.
bool ParseCutEntries(std::string& Text, engine::TMMCut& Cut);

/// Line breaks as "\n" and back (see above).
std::string EscapeLineBreaks(std::string_view Text);
std::string UnescapeLineBreaks(std::string_view Text);

} // namespace cutter
