#include "control/mem_form_place.h"

#include <algorithm>

namespace control {

engine::TRect MemFormPlace(const engine::TRect& Owner, int32_t Width, int32_t Height,
                           const engine::TRect& Screen) {
    Width = std::max(Width, 0);
    Height = std::max(Height, 0);
    int32_t Left = Owner.Left + (Owner.Width() - Width) / 2;
    int32_t Top = Owner.Top + (Owner.Height() - Height) / 2;
    // The right and bottom edges first, so that the top left corner wins
    // on a screen too small for the whole dialog.
    Left = std::max(std::min(Left, Screen.Right - Width), Screen.Left);
    Top = std::max(std::min(Top, Screen.Bottom - Height), Screen.Top);
    return {Left, Top, Left + Width, Top + Height};
}

} // namespace control
