#include "arranger/show_document.h"

#include "show/settings.h"

namespace arranger {

std::array<std::string, 2> TShowDocument::WaveFolders() const {
    return {show::Settings.WavPath, show::Settings.AltWavPath};
}

} // namespace arranger
