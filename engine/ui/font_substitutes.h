#pragma once
// The one font table of the program. The panels were laid out for the
// desktop fonts of their time at 96 dots per inch ("Small Fonts" 7, "MS Sans
// Serif" 8, ...); every panel, lane and indicator draws its text in DejaVu
// Sans instead, at the pixel size this table gives, so texts keep their
// boxes on every machine and the window tests see the same metrics
// (fonts-dejavu-core is a pinned dependency). Pixel sizes are the
// character heights the original fonts had at 96 dots per inch.
//
// Main thread; needs the application object (fonts come from the
// window system's font database).

#include <QFont>
#include <cstdint>
#include <span>
#include <string_view>

namespace engine {

/// The family every panel draws text in.
inline constexpr const char* SubstituteFamily = "DejaVu Sans";

struct TFontSubstitute {
    /// The font as the panels name it.
    std::string_view Name;
    /// Its size in points.
    int32_t PointSize;
    /// The pixel size of the DejaVu Sans that stands for it.
    int32_t PixelSize;
};

/// The fonts the panels name, in the order the table searches them.
std::span<const TFontSubstitute> FontSubstitutes();

/// The DejaVu Sans pixel size for a named font at PointSize: the table's
/// entry (names compare without regard to case), else the character height
/// of PointSize at 96 dots per inch (PointSize * 96 / 72, rounded); at
/// least 1.
int32_t SubstitutePixelSize(std::string_view Name, int32_t PointSize);

/// DejaVu Sans at SubstitutePixelSize(Name, PointSize).
QFont SubstituteFont(std::string_view Name, int32_t PointSize, bool Bold = false,
                     bool Italic = false);

/// DejaVu Sans with a character height of Pixels (fonts given by height,
/// such as the printout's); at least 1.
QFont SubstituteFontPixels(int32_t Pixels, bool Bold = false, bool Italic = false);

/// The panels' default font ("MS Sans Serif" 8).
QFont DefaultPanelFont();

} // namespace engine
