/*
 * Saves and loads a wave's region file. The file is INI-style text: a General section with
 * Validate and Version, a Sample section with the wave name, start, end, position, fade points and
 * cuts, and one Marker_i section per marker. Writing builds the whole text in RegionText and hands
 * it to writeFileAtomically at the end. Reading empties the wave before its checks, resolves a
 * relative wave name against the region file's folder, and then fills fades, cuts and markers. A
 * std::exception raised along the way empties the wave again and yields false.
 */
#include "cutter/region_file.h"

#include "engine/class_errors.h"
#include "engine/mm_marker_list.h"
#include "platform/ini_file.h"
#include "platform/paths.h"

#include <filesystem>
#include <sstream>

namespace cutter {

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Entries per FadesN and CutsN key. The writer starts a new key after this many, while the reader
// takes however many entries a key holds.
constexpr int32_t FadesPerKey = 5;
constexpr int32_t CutsPerKey = 4;
// Used for a marker section that has no Color key.
constexpr int32_t DefaultMarkerColor = 65535;

/// The text of a region file as the profile functions write it.
class RegionText {
public:
    // Lines end in CR LF.
    void section(std::string_view Name) { m_out << '[' << Name << "]\r\n"; }
    void value(std::string_view Key, std::string_view Value) {
        m_out << Key << '=' << Value << "\r\n";
    }
    void value(std::string_view Key, int64_t Value) { value(Key, std::to_string(Value)); }
    std::string str() const { return m_out.str(); }

private:
    std::ostringstream m_out;
};

// Throws rather than defaulting, so a malformed number ends the parse instead of being read as 0.
int32_t toInteger(std::string_view Text) {
    int32_t value = 0;
    if (!platform::IniFile::parseInteger(Text, value))
        throw EConvertError("'" + std::string(Text) + "' is not a valid integer value");
    return value;
}

/// Takes the first entry off Text: its inner text (the characters between
/// the first one and the one before the ";"), or false when no ";" is left.
bool takeEntry(std::string& Text, std::string& Inner) {
    // Example: for "(10,200);(20,300);" the first ';' is at index 8, so Inner is "10,200" and Text
    // becomes "(20,300);". Fewer than two characters before the ';' give an empty Inner.
    const size_t end = Text.find(';');
    if (end == std::string::npos)
        return false;
    // The parentheses are dropped without being looked at.
    Inner = end >= 2 ? Text.substr(1, end - 2) : std::string();
    Text.erase(0, end + 1);
    return true;
}

void clearLists(TMMEnhancedWave& Wave) {
    Wave.VolumeFades().Clear();
    // Cut and marker lists may be absent; only the lists present are cleared.
    if (TMMCutList* cuts = Wave.CutList())
        cuts->Clear();
    if (TMMMarkerList* markers = Wave.MarkerList())
        markers->Clear();
}

fs::path waveFileOf(const std::string& Stored, const std::string& RegionFile) {
    // An empty stored name stays empty; a relative one is joined to the region file's folder, made
    // absolute first.
    fs::path wave = platform::translateStoredPath(Stored);
    if (!wave.empty() && wave.is_relative())
        wave = fs::absolute(RegionFile).parent_path() / wave;
    return wave;
}

void readMarkers(const platform::IniFile& Ini, TMMMarkerList& Markers) {
    TMMUpdateScope update(Markers);
    Markers.Clear();
    const int32_t count = Ini.readInteger("Sample", "NumMarkers", 0);
    // Sections are read until the first one that is missing: a count the
    // file does not back up costs nothing.
    for (int32_t i = 0; i < count; ++i) {
        const std::string section = "Marker_" + std::to_string(i);
        if (!Ini.sectionExists(section))
            break;
        TMMMarker marker;
        // Escaped line breaks come back as LF. Missing keys default to 0, except Color, Fixed
        // false and Visible true.
        marker.Name = UnescapeLineBreaks(Ini.readString(section, "Name", ""));
        marker.Comment = UnescapeLineBreaks(Ini.readString(section, "Comment", ""));
        marker.ID = Ini.readInteger(section, "ID", 0);
        marker.NextID = Ini.readInteger(section, "NextID", 0);
        marker.Offset = Ini.readInteger(section, "Offset", 0);
        marker.Color = TColor(Ini.readInteger(section, "Color", DefaultMarkerColor));
        marker.Flags = uint32_t(Ini.readInteger(section, "Flags", 0));
        marker.Fixed = Ini.readBool(section, "Fixed", false);
        marker.Visible = Ini.readBool(section, "Visible", true);
        Markers.AddMarker(marker);
    }
}

} // namespace

// Every CR, LF or CR LF becomes the two characters backslash and n. A backslash already followed
// by n or by another backslash is doubled, so UnescapeLineBreaks can tell it from an escaped
// break.
std::string EscapeLineBreaks(std::string_view Text) {
    std::string out;
    out.reserve(Text.size());
    for (size_t i = 0; i < Text.size(); ++i) {
        const char c = Text[i];
        if (c == '\r' || c == '\n') {
            // A CR LF pair yields a single escape, so it reads back as one LF.
            if (c == '\r' && i + 1 < Text.size() && Text[i + 1] == '\n')
                ++i;
            out += "\\n";
        } else if (c == '\\' && i + 1 < Text.size() && (Text[i + 1] == 'n' || Text[i + 1] == '\\')) {
            out += "\\\\";
        } else {
            out += c;
        }
    }
    return out;
}

std::string UnescapeLineBreaks(std::string_view Text) {
    std::string out;
    out.reserve(Text.size());
    for (size_t i = 0; i < Text.size(); ++i) {
        // Only backslash-n and a doubled backslash are escapes; any other backslash, including a
        // trailing one, is copied as it is.
        if (Text[i] == '\\' && i + 1 < Text.size() && (Text[i + 1] == 'n' || Text[i + 1] == '\\')) {
            out += Text[i + 1] == 'n' ? '\n' : '\\';
            ++i;
        } else {
            out += Text[i];
        }
    }
    return out;
}

bool ParseFadeEntries(std::string& Text, TMMFadePoint& Point) {
    // Works on a copy, so Text loses its first entry only when that entry parses. An entry without
    // a comma returns false with Text unchanged, which ends the caller's loop for that key.
    std::string rest = Text, inner;
    if (!takeEntry(rest, inner))
        return false;
    const size_t comma = inner.find(',');
    if (comma == std::string::npos)
        return false;
    Point = TMMFadePoint{};
    Point.Position = toInteger(std::string_view(inner).substr(0, comma));
    Point.Level = toInteger(std::string_view(inner).substr(comma + 1));
    Text = std::move(rest);
    return true;
}

bool ParseCutEntries(std::string& Text, TMMCut& Cut) {
    std::string rest = Text, inner;
    if (!takeEntry(rest, inner))
        return false;
    const size_t first = inner.find(',');
    if (first == std::string::npos)
        return false;
    // A single comma throws, while no comma at all only returns false and ends the key.
    const size_t second = inner.find(',', first + 1);
    if (second == std::string::npos)
        throw EConvertError("A cut entry needs three numbers");
    const std::string_view view(inner);
    Cut = TMMCut{};
    Cut.Start = toInteger(view.substr(0, first));
    Cut.Length = toInteger(view.substr(first + 1, second - first - 1));
    // Parsed as int32 and cast, so the negative numbers the writer emits restore the high bit.
    Cut.CutFlags = uint32_t(toInteger(view.substr(second + 1)));
    Text = std::move(rest);
    return true;
}

bool WriteRegionFile(TMMEnhancedWave& Wave, const std::string& FileName) {
    RegionText text;
    text.section("General");
    text.value("Validate", RegionValidate);
    text.value("Version", RegionVersion);
    text.section("Sample");
    text.value("FileName", Wave.FileName());
    text.value("StartPos", Wave.GetStartPos());
    text.value("EndPos", Wave.GetEndPos());
    text.value("Position", Wave.GetPosition());

    const TMMFadeList& fades = Wave.VolumeFades();
    // NumFades is always written, even as 0. A key is flushed after every fifth entry and after
    // the last, so 7 points give Fades1 with five entries and Fades2 with two.
    text.value("NumFades", fades.Count());
    std::string entries;
    for (int32_t i = 0; i < fades.Count(); ++i) {
        const TMMFadePoint& p = fades.Points(i);
        entries += "(" + std::to_string(p.Position) + "," + std::to_string(p.Level) + ");";
        if ((i + 1) % FadesPerKey == 0 || i == fades.Count() - 1) {
            text.value("Fades" + std::to_string(i / FadesPerKey + 1), entries);
            entries.clear();
        }
    }

    // Cuts and markers are written only when the list exists and is not empty. entries is empty
    // again here because the fades loop flushed its last key.
    if (const TMMCutList* cuts = Wave.CutList(); cuts && cuts->Count() > 0) {
        text.value("NumCuts", cuts->Count());
        for (int32_t i = 0; i < cuts->Count(); ++i) {
            const TMMCut& c = cuts->Cuts(i);
            // The flags are read as a signed number: written so, all 32 bits
            // come back.
            entries += "(" + std::to_string(c.Start) + "," + std::to_string(c.Length) + "," +
                       std::to_string(int32_t(c.CutFlags)) + ");";
            if ((i + 1) % CutsPerKey == 0 || i == cuts->Count() - 1) {
                text.value("Cuts" + std::to_string(i / CutsPerKey + 1), entries);
                entries.clear();
            }
        }
    }

    if (const TMMMarkerList* markers = Wave.MarkerList(); markers && markers->Count() > 0) {
        text.value("NumMarkers", markers->Count());
        for (int32_t i = 0; i < markers->Count(); ++i) {
            const TMMMarker& m = markers->Markers(i);
            // Sections are numbered from 0 by list index, matching the Marker_i names readMarkers
            // looks for.
            text.section("Marker_" + std::to_string(i));
            text.value("Name", EscapeLineBreaks(m.Name.view()));
            text.value("Comment", EscapeLineBreaks(m.Comment.view()));
            text.value("ID", m.ID);
            text.value("NextID", m.NextID);
            text.value("Offset", m.Offset);
            text.value("Color", int32_t(m.Color));
            text.value("Flags", int32_t(m.Flags));
            text.value("Fixed", m.Fixed ? "1" : "0");
            text.value("Visible", m.Visible ? "1" : "0");
        }
    }
    platform::writeFileAtomically(FileName, text.str());
    return true;
}

bool ReadRegionFile(TMMEnhancedWave& Wave, const std::string& FileName) {
    std::error_code error;
    // The error_code overload keeps a bad path from throwing; such a name returns false and leaves
    // the wave as it was.
    if (FileName.empty() || !fs::is_regular_file(FileName, error))
        return false;
    try {
        const platform::IniFile ini(FileName);
        // Emptied before validation, so a file with the wrong Validate or Version also leaves the
        // wave freed and without fades, cuts or markers.
        Wave.FreeWave();
        clearLists(Wave);
        if (ini.readString("General", "Validate", "") != RegionValidate ||
            ini.readString("General", "Version", "") != RegionVersion)
            return false;

        Wave.SetFileName("");
        Wave.SetFileName(waveFileOf(ini.readString("Sample", "FileName", ""), FileName).string());
        // Missing StartPos and EndPos keys keep the wave's current values.
        Wave.SetStartPos(ini.readInteger("Sample", "StartPos", Wave.GetStartPos()));
        Wave.SetEndPos(ini.readInteger("Sample", "EndPos", Wave.GetEndPos()));

        const int32_t numFades = ini.readInteger("Sample", "NumFades", 0);
        if (numFades > 0) {
            // The file's points replace the two unity points a newly opened
            // wave starts with; appended after them the list would run
            // backwards.
            TMMFadeList& fades = Wave.VolumeFades();
            fades.Clear();
            // Keys are read from Fades1 up to NumFades. The first missing or empty key ends the
            // loop.
            for (int32_t n = 1; n <= numFades; ++n) {
                std::string entries = ini.readString("Sample", "Fades" + std::to_string(n), "");
                if (entries.empty())
                    break;
                TMMFadePoint point;
                while (ParseFadeEntries(entries, point))
                    fades.Add(point);
            }
        }

        if (TMMCutList* cuts = Wave.CutList()) {
            const int32_t numCuts = ini.readInteger("Sample", "NumCuts", 0);
            // Follows the fades' scheme with Cuts1..NumCuts; with no NumCuts key the loop does not
            // run.
            for (int32_t n = 1; n <= numCuts; ++n) {
                std::string entries = ini.readString("Sample", "Cuts" + std::to_string(n), "");
                if (entries.empty())
                    break;
                TMMCut cut;
                while (ParseCutEntries(entries, cut))
                    cuts->AddCut(cut);
            }
            Wave.SetCutList(cuts); // the play list follows the cuts read
        }

        if (TMMMarkerList* markers = Wave.MarkerList())
            readMarkers(ini, *markers);
        return true;
    } catch (const std::exception&) {
        Wave.FreeWave();
        clearLists(Wave);
        return false;
    }
}

} // namespace cutter
