#include "platform/error_text.h"

#include <cstring>

namespace platform {

std::string systemErrorText(int code) {
    char buffer[512];
    // The GNU strerror_r may return a static text instead of filling the buffer.
    std::string text = ::strerror_r(code, buffer, sizeof buffer);
    if (text.size() > 256)
        text.resize(256);
    while (!text.empty() && (static_cast<unsigned char>(text.back()) < '!' || text.back() == '.'))
        text.pop_back();
    return text;
}

} // namespace platform
