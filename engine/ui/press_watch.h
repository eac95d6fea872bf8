#pragma once
// The press watch: a window's press ends even when its release goes to
// another window. A window that keeps state from a press to its release (a
// drag, a selection made at the release) learns of the release through its
// own mouse handler only; when the press opened a popup, an editor, a
// question or a dialog, or the grab was lost, the release goes elsewhere
// and the window would wait for it forever, ignoring the presses after it.
// The watch sees every mouse event of the program before its window does
// and ends such a press through the window's cancel:
// - after the handler that opened a popup or a modal window has returned
//   (a release that still comes back before then ends it as usual);
// - at once when the window loses its grab, its activation or its focus;
// - at the latest at the next event that shows the button up, the next
//   press of the same button, or a press on another window, before that
//   event is handled.
// Main thread only.

#include <functional>

class QWidget;

namespace engine {

/// Watches Window's presses of any button; Cancel ends the press (as a
/// release that is no click). The watch forgets Window when it is
/// destroyed; a second call replaces the cancel.
void WatchPresses(QWidget& Window, std::function<void()> Cancel);

} // namespace engine
