#pragma once
// The lens calculator's logo: a red projector beam falling on a screen,
// drawn at run time. Only its pure red pixels are kept; everything else
// takes the window's button-face colour, so the logo sits on any theme.

#include <QColor>
#include <QImage>

namespace calc {

/// The logo in its final colours.
QImage lensorLogo(const QColor& buttonFace);

/// Repaints every pixel that is not pure red (255, 0, 0) in the background colour.
void keepPureRed(QImage& image, const QColor& background);

} // namespace calc
