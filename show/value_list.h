#pragma once
// A list of 32-bit integers and the shell sort the show program uses for it
// and for text lists. The sort's gap sequence is kept exactly (1, 4, 13, ...
// starting above count div 9), so lists of equal-comparing texts come out in
// the same order as in files written before.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace show {

/// Ascending shell sort: gap h = 3h + 1 grown while h <= count div 9, then an
/// insertion sort per gap down to 1. `greater(a, b)` is true when a must come
/// after b; equal elements are never moved past each other within a pass.
template <typename T, typename Greater> void ShellSort(std::vector<T>& items, Greater greater) {
    const std::ptrdiff_t count = static_cast<std::ptrdiff_t>(items.size());
    std::ptrdiff_t h = 1;
    while (h <= count / 9)
        h = 3 * h + 1;
    for (; h > 0; h /= 3) {
        for (std::ptrdiff_t i = h; i < count; ++i) {
            T value = std::move(items[i]);
            std::ptrdiff_t j = i;
            while (j >= h && greater(items[j - h], value)) {
                items[j] = std::move(items[j - h]);
                j -= h;
            }
            items[j] = std::move(value);
        }
    }
}

class TValueList {
public:
    int32_t Count() const { return static_cast<int32_t>(m_items.size()); }
    /// Appends a value; returns its index.
    int32_t Add(int32_t value);
    /// Throws std::out_of_range for an index outside 0..Count - 1.
    int32_t GetValue(int32_t index) const;
    void SetValue(int32_t index, int32_t value);
    void Insert(int32_t index, int32_t value); // index 0..Count
    void Delete(int32_t index);
    /// First index of the value, -1 when absent.
    int32_t IndexOf(int32_t value) const;
    void Clear() { m_items.clear(); }
    /// Ascending, by ShellSort.
    void Sort();

    const std::vector<int32_t>& values() const { return m_items; }

private:
    void checkIndex(int32_t index, int32_t limit) const;

    std::vector<int32_t> m_items;
};

/// Compares as the class library's CompareText: bytes with 'a'..'z' taken as
/// 'A'..'Z' (ASCII only), ordered as unsigned; negative, 0 or positive.
int CompareText(std::string_view a, std::string_view b);

/// ShellSort over texts, compared with CompareText.
void SortStringsShell(std::vector<std::string>& list);

} // namespace show
