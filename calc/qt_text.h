#pragma once
// The calculator's texts are UTF-8 literals; the windows show them as QString.

#include <QString>
#include <string_view>

namespace calc {

inline QString qtText(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace calc
