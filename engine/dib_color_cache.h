#pragma once
// Nearest colour-table entries for many pixels of a picture: pictures hold
// few distinct colours, so a small cache saves the search over the table for
// almost every pixel.

#include "engine/mm_dib.h"

#include <array>
#include <cstdint>

namespace engine {

class DIBColorCache {
public:
    /// Table must outlive the cache; Count may be 0 (every index is then 0).
    DIBColorCache(const TRGBQuad* Table, int32_t Count) : m_table(Table), m_count(Count) {
        m_keys.fill(kEmpty);
    }

    /// NearestColorIndex of Color (a colour reference without scheme bits).
    int32_t index(TColor Color) {
        if (m_count <= 0)
            return 0;
        const size_t slot = (Color * 2654435761u) >> 26;
        if (m_keys[slot] != Color) {
            m_keys[slot] = Color;
            m_values[slot] = uint8_t(NearestColorIndex(m_table, m_count, Color));
        }
        return m_values[slot];
    }

private:
    static constexpr TColor kEmpty = 0xFFFFFFFF;
    const TRGBQuad* m_table;
    int32_t m_count;
    std::array<TColor, 64> m_keys{};
    std::array<uint8_t, 64> m_values{};
};

} // namespace engine
