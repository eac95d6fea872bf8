#pragma once
// TFontTexts: what one font's texts measure and look like, kept for the
// lanes, which draw the same few times and titles on every scroll step: the
// font with its metrics, the advance of each text, and each text's glyph
// coverage (antialiased or not). Shaping a text costs far more than finding
// it again, so a repaint costs the copying only.
//
// An entry is found by the font (Of) or by the name and size the panels
// give it (OfSubstitute, without building the font again). Entries are
// shared: the registry may drop one while a painter still holds it. Each
// entry keeps a bounded number of texts, and the registry a bounded number
// of fonts. Thread-safe; fonts need the application object.

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QRect>
#include <QString>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>

namespace engine {

class TFontTexts {
public:
    /// The coverage of a text's glyphs (Format_Alpha8), as large as their
    /// ink and their cell together (italic and overhanging glyphs reach
    /// outside the cell); Box is relative to the start of the baseline.
    struct TGlyphMask {
        QImage Mask;
        QRect Box;
    };

    /// The entry of Font.
    static std::shared_ptr<TFontTexts> Of(const QFont& Font);
    /// The entry of the table's stand-in for a named font
    /// (SubstituteFont(Name, PointSize, Bold)).
    static std::shared_ptr<TFontTexts> OfSubstitute(std::string_view Name, int32_t PointSize, bool Bold);

    explicit TFontTexts(const QFont& Font);

    const QFont& Font() const { return m_font; }
    const QFontMetrics& Metrics() const { return m_metrics; }
    /// Ascent + descent, in pixels.
    int32_t Height() const { return m_height; }
    int32_t Ascent() const { return m_ascent; }
    /// The advance of Text, in pixels.
    int32_t Width(const QString& Text);
    /// The coverage of Text; Unantialiased gives every pixel full or none.
    TGlyphMask Glyphs(const QString& Text, bool Unantialiased);

    /// Texts an entry keeps of each kind before it starts afresh.
    static constexpr int32_t MaxTexts = 2048;

private:
    TGlyphMask render(const QString& Text, bool Unantialiased) const;

    const QFont m_font;
    const QFontMetrics m_metrics;
    const int32_t m_height;
    const int32_t m_ascent;
    std::mutex m_lock;
    QHash<QString, int32_t> m_widths;
    QHash<QString, TGlyphMask> m_glyphs[2]; // antialiased, unantialiased
};

} // namespace engine
