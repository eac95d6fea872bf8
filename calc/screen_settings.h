#pragma once
// The lens calculator's settings file "Screen.ini" in the user's config
// folder: window position, slide format, feet display, the two inputs and
// the three values. Unknown sections and keys in the file are kept.

#include "calc/lens_calculator.h"

#include <cstdint>
#include <filesystem>

namespace platform {
class IniFile;
}

namespace calc {

/// configDir()/Screen.ini.
std::filesystem::path screenIniPath();

/// Width and height in pixels.
struct PixelSize {
    int32_t width;
    int32_t height;
};

/// Top-left corner of the window on the screen.
struct WindowPosition {
    int32_t Left;
    int32_t Top;
};

struct ScreenSettings {
    LensState state;
    WindowPosition position;
};

/// Reads the settings as the program starts. The window is centred by
/// default and always kept on the screen; the slide width falls back to
/// 24 x 36 and the quantity numbers are clamped to 0..2. Only the two inputs'
/// values are read (clamped to their slider ranges): the computed quantity
/// keeps its start value until the caller recalculates.
ScreenSettings readScreenSettings(const platform::IniFile& ini, PixelSize screen, PixelSize window);

/// Stores the settings as the program closes (the caller writes the file).
void writeScreenSettings(platform::IniFile& ini, const LensState& state, WindowPosition position);

} // namespace calc
