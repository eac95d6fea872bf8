/*
 * Converts colour references to Qt colours through their plain RGB form, and pixels back to
 * references without alpha.
 */
#include "engine/ui/qt_color.h"

namespace engine {

QColor toQColor(TColor color) {
    const TColor plain = ColorToRGB(color);
    return QColor(redOf(plain), greenOf(plain), blueOf(plain));
}

TColor fromQRgb(QRgb rgb) {
    return RGBColor(static_cast<uint8_t>(qRed(rgb)), static_cast<uint8_t>(qGreen(rgb)),
                    static_cast<uint8_t>(qBlue(rgb)));
}

} // namespace engine
