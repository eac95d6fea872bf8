#pragma once
// Colour references (engine/mm_color.h) where Qt draws pixels.

#include "engine/mm_color.h"

#include <QColor>
#include <QRgb>

namespace engine {

/// The Qt colour of a colour reference; scheme colours resolve first.
QColor toQColor(TColor color);
/// The colour reference of a pixel (its alpha is dropped).
TColor fromQRgb(QRgb rgb);

} // namespace engine
