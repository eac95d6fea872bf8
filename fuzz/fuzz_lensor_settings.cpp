// The lens calculator's "Screen.ini": read for a screen and window size taken
// from the first bytes, the computed quantity brought up to date, a few of
// the user's actions on the state read, and the settings written back and
// read again.
#include "calc/lens_calculator.h"
#include "calc/screen_settings.h"
#include "fuzz/fuzz_support.h"
#include "platform/ini_file.h"

#include <cstdlib>

namespace {

void exercise(calc::LensCalculator& calculator, uint8_t actions) {
    for (calc::Quantity q : calc::kQuantities) {
        calculator.valueText(q);
        calculator.sliderPosition(q);
    }
    calculator.thumbColours();
    const auto q = calc::kQuantities[actions % 3];
    switch ((actions >> 2) % 4) {
    case 0:
        calculator.spin(q, (actions & 0x10) != 0);
        break;
    case 1:
        calculator.moveSlider(q, calculator.sliderPosition(q));
        break;
    case 2:
        calculator.setFeet(!calculator.state().Feet);
        break;
    default:
        calculator.setSlideWidth(calc::kSlideFormats[(actions >> 5) % 4].SlideWidth);
        break;
    }
    for (calc::Quantity each : calc::kQuantities)
        calculator.valueText(each);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::Input input(data, size);
    const calc::PixelSize screen{input.word(), input.word()};
    const calc::PixelSize window{input.word(), input.word()};
    const uint8_t actions = input.byte();
    const auto file = fuzzsupport::workDir() / "Screen.ini";
    fuzzsupport::writeFile(file, input.rest());

    platform::IniFile ini(file);
    const calc::ScreenSettings read = calc::readScreenSettings(ini, screen, window);
    // Kept on the screen, or at 0 when the window is larger.
    if (read.position.Left < 0 || read.position.Top < 0 ||
        (read.position.Left > 0 && read.position.Left > screen.width - window.width) ||
        (read.position.Top > 0 && read.position.Top > screen.height - window.height))
        std::abort();

    calc::LensCalculator calculator(read.state);
    calculator.recalculate();
    exercise(calculator, actions);

    calc::writeScreenSettings(ini, calculator.state(), read.position);
    try {
        ini.updateFile();
    } catch (const platform::IniFileError&) {
        return 0;
    }
    // The inputs come back as written (they lie in their slider ranges).
    platform::IniFile again(file);
    const calc::ScreenSettings reread = calc::readScreenSettings(again, screen, window);
    const calc::LensState& state = calculator.state();
    for (calc::Quantity q : {state.LastChanged, state.NowChanged})
        if (reread.state.value(q) != calc::clampToSlider(q, state.value(q)))
            std::abort();
    if (reread.state.SlideWidth != state.SlideWidth || reread.state.Feet != state.Feet ||
        reread.state.LastChanged != state.LastChanged ||
        reread.state.NowChanged != state.NowChanged || reread.position.Left != read.position.Left ||
        reread.position.Top != read.position.Top)
        std::abort();
    return 0;
}
