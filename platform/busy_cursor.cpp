#include "platform/busy_cursor.h"

#include <utility>

namespace platform {
namespace {

// Main thread only, as the scopes are.
BusyCursorHandler g_handler;
int g_depth = 0;

} // namespace

BusyCursorHandler setBusyCursorHandler(BusyCursorHandler handler) {
    return std::exchange(g_handler, std::move(handler));
}

BusyCursor::BusyCursor() {
    if (g_depth++ == 0 && g_handler)
        g_handler(true);
}

BusyCursor::~BusyCursor() {
    if (--g_depth == 0 && g_handler)
        g_handler(false);
}

} // namespace platform
