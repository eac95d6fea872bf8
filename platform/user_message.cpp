/*
 * Keeps one process-wide handler behind a mutex: showUserMessage copies it under the lock and
 * calls the copy after unlocking, so a handler may itself call setUserMessageHandler without
 * blocking.
 */
#include "platform/user_message.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <utility>

namespace platform {
namespace {

std::mutex g_mutex;
UserMessageHandler g_handler;

} // namespace

void showUserMessage(std::string_view text) {
    UserMessageHandler handler;
    {
        std::lock_guard lock(g_mutex);
        handler = g_handler;
    }
    if (handler) {
        handler(text);
        return;
    }
    // The copy gives the view the terminating NUL that %s needs.
    std::string line(text);
    std::fprintf(stderr, "%s\n", line.c_str());
}

UserMessageHandler setUserMessageHandler(UserMessageHandler handler) {
    std::lock_guard lock(g_mutex);
    return std::exchange(g_handler, std::move(handler));
}

} // namespace platform
