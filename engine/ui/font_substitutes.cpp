#include "engine/ui/font_substitutes.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>

namespace engine {

namespace {

constexpr std::array<TFontSubstitute, 8> kTable = {{
    // Times of the lanes, relay letters of the aux lane and the indicators.
    {"Small Fonts", 6, 8},
    {"Small Fonts", 7, 9},
    // Titles and captions: the control default is "MS Sans Serif" 8.
    {"MS Sans Serif", 7, 9},
    {"MS Sans Serif", 8, 11},
    {"MS Sans Serif", 10, 13},
    {"MS Sans Serif", 12, 16},
    {"Arial", 8, 11},
    {"Arial", 10, 13},
}};

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

std::span<const TFontSubstitute> FontSubstitutes() {
    return kTable;
}

int32_t SubstitutePixelSize(std::string_view Name, int32_t PointSize) {
    for (const TFontSubstitute& entry : kTable)
        if (entry.PointSize == PointSize && sameName(entry.Name, Name))
            return entry.PixelSize;
    // The character height at 96 dots per inch, rounded as the desktop did.
    return std::max<int32_t>(1, (std::abs(PointSize) * 96 + 36) / 72);
}

QFont SubstituteFontPixels(int32_t Pixels, bool Bold, bool Italic) {
    QFont font(QString::fromLatin1(SubstituteFamily));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(std::max(Pixels, 1));
    font.setBold(Bold);
    font.setItalic(Italic);
    return font;
}

QFont SubstituteFont(std::string_view Name, int32_t PointSize, bool Bold, bool Italic) {
    return SubstituteFontPixels(SubstitutePixelSize(Name, PointSize), Bold, Italic);
}

QFont DefaultPanelFont() {
    return SubstituteFont("MS Sans Serif", 8);
}

} // namespace engine
