/*
 * Gives documents that don't override them the settings' two wave paths and the engine's
 * display-data update.
 */
#include "arranger/show_document.h"

#include "engine/wave_display_data.h"
#include "show/settings.h"

namespace arranger {

std::array<std::string, 2> TShowDocument::WaveFolders() const {
    return {show::Settings.WavPath, show::Settings.AltWavPath};
}

void TShowDocument::UpdateWaveOverview(engine::TMMWave& Wave) {
    engine::UpdateDisplayData(Wave);
}

} // namespace arranger
