#pragma once
// The busy (hourglass) cursor for code without windows: a long start of the
// audio chain shows it while it fills its buffers. Window programs install a
// handler that sets the application's cursor; without one nothing shows.

#include <functional>

namespace platform {

/// Called with true when the first busy scope begins and false when the
/// last one ends. Main thread.
using BusyCursorHandler = std::function<void(bool busy)>;

/// Installs the handler (nullptr: none). Returns the previous one.
BusyCursorHandler setBusyCursorHandler(BusyCursorHandler handler);

/// Shows the busy cursor while it lives; scopes nest. Main thread.
class BusyCursor {
public:
    BusyCursor();
    ~BusyCursor();
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

} // namespace platform
