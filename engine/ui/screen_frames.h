#pragma once
// Inverting frames on the screen: the focus rectangle that follows a drag.
//
// A frame is drawn and erased by the same call, as with an inverting pen:
// drawing a rectangle that is already on the screen removes it. Each frame
// is a borderless, input-transparent window above all others, shaped to a
// one-pixel ring and filled with a black-and-white dot pattern that shows on
// any background. No compositing window manager is needed.
//
// Main thread only.

#include <QRect>
#include <vector>

namespace engine {

/// Draws the frame of a rectangle given in screen coordinates, or erases it
/// when the same rectangle is on the screen already. Empty rectangles draw
/// nothing.
void toggleScreenFrame(const QRect& screenRect);

/// The frames on the screen now, oldest first.
std::vector<QRect> screenFrames();

/// Erases every frame (also done when the application object goes away).
void clearScreenFrames();

} // namespace engine
