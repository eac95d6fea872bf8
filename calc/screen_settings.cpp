/*
 * Loads and stores the calculator's window position and lens state through platform::IniFile, in
 * the sections Position, Options and Status. Reading takes each key with a default and then
 * sanitises it, so a missing, garbled or out-of-range entry still yields a usable value. Writing
 * puts back every field, the computed quantity's value included, and leaves flushing the file to
 * the caller.
 */
#include "calc/screen_settings.h"

#include "platform/ini_file.h"
#include "platform/paths.h"

#include <algorithm>

namespace calc {

namespace {

constexpr const char* kPosition = "Position";
constexpr const char* kOptions = "Options";
constexpr const char* kStatus = "Status";

// Width, and any value outside the enum, falls through the switch to "ScreenWidth".
const char* valueKey(Quantity q) {
    switch (q) {
    case Quantity::Focal:
        return "FocalLength";
    case Quantity::Distance:
        return "Distance";
    case Quantity::Width:
        break;
    }
    return "ScreenWidth";
}

/// A coordinate kept on the screen; a window larger than the screen sits at 0.
int32_t onScreen(int32_t value, int32_t screen, int32_t window) {
    // The min comes before the max. With screen 1024 and window 400, 5000 becomes 624 and -50
    // becomes 0. A window wider than the screen makes the upper bound negative, and the max then
    // lifts the result to 0.
    return std::max(std::min(value, screen - window), 0);
}

Quantity readQuantity(const platform::IniFile& ini, const char* key, Quantity defaultValue) {
    const int32_t stored = ini.readInteger(kStatus, key, static_cast<int32_t>(defaultValue));
    // Stored numbers outside the enum map to its ends: 7 becomes 2 and -3 becomes 0.
    return static_cast<Quantity>(std::clamp(stored, 0, 2));
}

} // namespace

std::filesystem::path screenIniPath() {
    return platform::configDir() / "Screen.ini";
}

ScreenSettings readScreenSettings(const platform::IniFile& ini, PixelSize screen,
                                  PixelSize window) {
    ScreenSettings result{};
    WindowPosition& position = result.position;
    // The default centres the window, e.g. (1024 - 400) / 2 = 312. onScreen then clamps stored and
    // default values alike.
    position.Left = onScreen(ini.readInteger(kPosition, "Left", (screen.width - window.width) / 2),
                             screen.width, window.width);
    position.Top = onScreen(ini.readInteger(kPosition, "Top", (screen.height - window.height) / 2),
                            screen.height, window.height);

    LensState& state = result.state;
    state.SlideWidth = validSlideWidth(ini.readInteger(kOptions, "SlideWidth", kDefaultSlideWidth));
    state.Feet = ini.readBool(kOptions, "Feet", false);
    state.LastChanged = readQuantity(ini, "LastChanged", Quantity::Focal);
    state.NowChanged = readQuantity(ini, "NowChanged", Quantity::Distance);
    // Each read defaults to the start value already in state, so a missing key keeps that value.
    // The quantity that is in neither field is not read at all.
    for (Quantity input : {state.LastChanged, state.NowChanged})
        state.value(input) =
            clampToSlider(input, ini.readInteger(kStatus, valueKey(input), state.value(input)));
    return result;
}

void writeScreenSettings(platform::IniFile& ini, const LensState& state, WindowPosition position) {
    ini.writeInteger(kPosition, "Left", position.Left);
    ini.writeInteger(kPosition, "Top", position.Top);
    ini.writeInteger(kOptions, "SlideWidth", state.SlideWidth);
    ini.writeInteger(kStatus, "LastChanged", static_cast<int32_t>(state.LastChanged));
    ini.writeInteger(kStatus, "NowChanged", static_cast<int32_t>(state.NowChanged));
    for (Quantity q : kQuantities)
        ini.writeInteger(kStatus, valueKey(q), state.value(q));
    ini.writeBool(kOptions, "Feet", state.Feet);
}

} // namespace calc
