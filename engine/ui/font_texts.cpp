/*
 * Caches font metrics, text advances and rendered glyph masks per font behind one process-wide
 * registry. Of finds an entry by its QFont key, and OfSubstitute by substitute pixel size and
 * boldness. OfSubstitute resolves through the same key map, so both paths share an entry whenever
 * the font keys match. Width and Glyphs fill per-entry hashes under the entry's own mutex. When a
 * hash or a registry list reaches its bound, it is cleared whole rather than trimmed.
 */
#include "engine/ui/font_texts.h"

#include "engine/ui/font_substitutes.h"

#include <QPainter>
#include <algorithm>
#include <vector>

namespace engine {

namespace {

/// Fonts the registry keeps before it starts afresh (the panels use a
/// handful).
constexpr std::size_t MaxFonts = 64;

// ByKey holds the entries by QFont::key(); Substitutes is a short list in front of it for lookups
// by pixel size and boldness. Lock guards both.
struct Registry {
    struct Substitute {
        int32_t PixelSize;
        bool Bold;
        std::shared_ptr<TFontTexts> Texts;
    };
    std::mutex Lock;
    QHash<QString, std::shared_ptr<TFontTexts>> ByKey;
    std::vector<Substitute> Substitutes;

    std::shared_ptr<TFontTexts> byKey(const QFont& Font) {
        const QString key = Font.key();
        if (const auto found = ByKey.constFind(key); found != ByKey.constEnd())
            return *found;
        // Clearing drops only the registry's references; callers holding a shared_ptr keep their
        // entry alive.
        if (std::size_t(ByKey.size()) >= MaxFonts)
            ByKey.clear();
        return *ByKey.insert(key, std::make_shared<TFontTexts>(Font));
    }
};

Registry& registry() {
    static Registry r;
    return r;
}

} // namespace

std::shared_ptr<TFontTexts> TFontTexts::Of(const QFont& Font) {
    Registry& r = registry();
    const std::lock_guard guard(r.Lock);
    return r.byKey(Font);
}

std::shared_ptr<TFontTexts> TFontTexts::OfSubstitute(std::string_view Name, int32_t PointSize, bool Bold) {
    // Resolves the pixel size before locking. For example, "Small Fonts" 7 and "small fonts" 7
    // both map to 9 pixels and share one entry.
    const int32_t pixels = SubstitutePixelSize(Name, PointSize);
    Registry& r = registry();
    const std::lock_guard guard(r.Lock);
    for (const Registry::Substitute& s : r.Substitutes)
        if (s.PixelSize == pixels && s.Bold == Bold)
            return s.Texts;
    // Same bound as the key map; after a clear, the list refills through byKey, which may still
    // hold the fonts.
    if (r.Substitutes.size() >= MaxFonts)
        r.Substitutes.clear();
    r.Substitutes.push_back({pixels, Bold, r.byKey(SubstituteFontPixels(pixels, Bold))});
    return r.Substitutes.back().Texts;
}

// Height and ascent are computed once. The font and metrics are const, so only the hashes need the
// lock.
TFontTexts::TFontTexts(const QFont& Font)
    : m_font(Font), m_metrics(m_font), m_height(m_metrics.height()), m_ascent(m_metrics.ascent()) {}

int32_t TFontTexts::Width(const QString& Text) {
    const std::lock_guard guard(m_lock);
    if (const auto found = m_widths.constFind(Text); found != m_widths.constEnd())
        return *found;
    if (m_widths.size() >= MaxTexts)
        m_widths.clear();
    return *m_widths.insert(Text, m_metrics.horizontalAdvance(Text));
}

TFontTexts::TGlyphMask TFontTexts::Glyphs(const QString& Text, bool Unantialiased) {
    QHash<QString, TGlyphMask>& cache = m_glyphs[Unantialiased ? 1 : 0];
    const std::lock_guard guard(m_lock);
    if (const auto found = cache.constFind(Text); found != cache.constEnd())
        return *found;
    // At MaxTexts distinct texts, the whole cache is emptied and refills on demand.
    if (cache.size() >= MaxTexts)
        cache.clear();
    return *cache.insert(Text, render(Text, Unantialiased));
}

TFontTexts::TGlyphMask TFontTexts::render(const QString& Text, bool Unantialiased) const {
    // The box joins the ink rectangle with the cell, which runs from minus the ascent over the
    // advance, and adds one pixel on each side. For example, ascent 9, height 11 and advance 20,
    // with the ink inside the cell, give a 22 by 13 mask with Box at (-1, -10).
    const QRect ink = m_metrics.boundingRect(Text);
    const QRect box =
        ink.united(QRect(0, -m_ascent, m_metrics.horizontalAdvance(Text), m_height)).adjusted(-1, -1, 1, 1);
    QImage mask(box.size(), QImage::Format_Alpha8);
    mask.fill(0);
    QFont drawn = m_font;
    if (Unantialiased)
        drawn.setStyleStrategy(QFont::NoAntialias);
    QPainter painter(&mask);
    painter.setFont(drawn);
    painter.setPen(QColor(0, 0, 0, 255));
    // Drawing at minus the box's top left puts the baseline origin at the matching pixel of the
    // mask, so the mask belongs at the origin plus Box.topLeft().
    painter.drawText(QPoint(-box.left(), -box.top()), Text);
    return {mask, box};
}

} // namespace engine
