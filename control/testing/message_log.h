#pragma once
// Keeps what would have gone into message boxes while it lives, for tests
// of what the user is told.

#include "platform/user_message.h"

#include <string>
#include <string_view>
#include <vector>

namespace control::testing {

class MessageLog {
public:
    MessageLog() {
        m_previous = platform::setUserMessageHandler(
            [this](std::string_view text) { texts.emplace_back(text); });
    }
    ~MessageLog() { platform::setUserMessageHandler(m_previous); }
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;

    std::vector<std::string> texts;

private:
    platform::UserMessageHandler m_previous;
};

} // namespace control::testing
