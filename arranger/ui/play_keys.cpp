/*
 * Translates Qt key codes into the program's key numbers; every key outside the listed groups
 * gives 0.
 */
#include "arranger/ui/play_keys.h"

#include "arranger/marker_list_model.h"

#include <Qt>

namespace arranger {

uint16_t PlayKeyNumber(int Key) {
    if (Key == Qt::Key_Delete)
        return KeyDelete;
    if (Key == Qt::Key_Space)
        return 32;
    if (Key == Qt::Key_Return || Key == Qt::Key_Enter)
        return 13;
    if (Key == Qt::Key_Escape)
        return 27;
    // The numbers run on from F1, so F3 gives 112 + 2 = 114.
    if (Key >= Qt::Key_F1 && Key <= Qt::Key_F24)
        return uint16_t(112 + (Key - Qt::Key_F1));
    // Qt's codes for A to Z and 0 to 9 equal their upper-case ASCII codes, so they pass through
    // unchanged.
    if ((Key >= Qt::Key_A && Key <= Qt::Key_Z) || (Key >= Qt::Key_0 && Key <= Qt::Key_9))
        return uint16_t(Key);
    return 0;
}

} // namespace arranger
