// The message that names what a damaged project file lost in the read.
#include "control/show_file.h"

#include <string>
#include <utility>
#include <vector>

namespace control {
namespace fs = std::filesystem;

namespace {

// Only a count of exactly 1 takes the singular: 1 gives "1 line", 0 gives "0 lines".
std::string countOf(int32_t Count, const char* One, const char* Many) {
    return std::to_string(Count) + " " + (Count == 1 ? One : Many);
}

/// "a", "a and b", "a, b and c".
std::string listed(const std::vector<std::string>& Parts) {
    std::string text;
    for (std::size_t i = 0; i < Parts.size(); ++i) {
        if (i > 0)
            text += i + 1 == Parts.size() ? " and " : ", ";
        text += Parts[i];
    }
    return text;
}

} // namespace

std::string ShowFileLossText(const fs::path& Name, const TShowFileLosses& Losses, bool WholeShow) {
    std::vector<std::string> missing;
    int32_t missingTotal = 0;
    // This fixed order makes the message name slide cues, then aux cues, then samples.
    const std::pair<const TShowFileLosses::TCount*, const char*> kinds[] = {
        {&Losses.SlideCues, "slide cues"}, {&Losses.AuxCues, "aux cues"}, {&Losses.Samples, "samples"}};
    for (const auto& [count, name] : kinds)
        if (count->Missing() > 0) {
            missing.push_back(std::to_string(count->Missing()) + " of " + std::to_string(count->Expected) +
                              " " + name);
            missingTotal += count->Missing();
        }
    std::vector<std::string> parts;
    if (!missing.empty())
        parts.push_back(listed(missing) + (missingTotal == 1 ? " is missing" : " are missing"));
    if (Losses.DamagedLines > 0)
        parts.push_back(countOf(Losses.DamagedLines, "line", "lines") + " could not be read");
    // A cut after some slides were read names how many of each kind came; a cut before any slide
    // says any slides are lost; EndMissing without SlidesCut gives only the short sentence.
    if (Losses.SlidesCut && Losses.TraySlidesRead + Losses.TableSlidesRead > 0)
        parts.push_back("the file ends early, after " +
                        countOf(Losses.TraySlidesRead, "tray slide", "tray slides") + " and " +
                        countOf(Losses.TableSlidesRead, "light-table slide", "light-table slides") +
                        ": the slides after them are lost");
    else if (Losses.SlidesCut)
        parts.push_back("the file ends early, before its slides: any slides it held are lost");
    else if (Losses.EndMissing)
        parts.push_back("the file ends early");
    // Only the file name is shown, not its folder.
    std::string text = "The file \"" + Name.filename().string() + "\" is damaged";
    if (!parts.empty())
        text += ": " + listed(parts);
    text += ".";
    // The note about saving is added only for a whole show.
    if (WholeShow)
        text += " Saving asks for a file name, so that it is not saved over.";
    return text;
}

} // namespace control
