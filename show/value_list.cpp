/*
 * Keeps a growable list of 32-bit integers with bounds-checked access, and sorts it and text lists
 * through the header's ShellSort, with texts compared case-insensitively for ASCII letters.
 */
#include "show/value_list.h"

#include <algorithm>
#include <stdexcept>

namespace show {

int32_t TValueList::Add(int32_t value) {
    m_items.push_back(value);
    return Count() - 1;
}

void TValueList::checkIndex(int32_t index, int32_t limit) const {
    if (index < 0 || index >= limit)
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
}

int32_t TValueList::GetValue(int32_t index) const {
    checkIndex(index, Count());
    return m_items[static_cast<size_t>(index)];
}

void TValueList::SetValue(int32_t index, int32_t value) {
    checkIndex(index, Count());
    m_items[static_cast<size_t>(index)] = value;
}

void TValueList::Insert(int32_t index, int32_t value) {
    // The limit is one past Count, so an index equal to Count is allowed and appends.
    checkIndex(index, Count() + 1);
    m_items.insert(m_items.begin() + index, value);
}

void TValueList::Delete(int32_t index) {
    checkIndex(index, Count());
    m_items.erase(m_items.begin() + index);
}

int32_t TValueList::IndexOf(int32_t value) const {
    for (int32_t i = 0; i < Count(); ++i)
        if (m_items[static_cast<size_t>(i)] == value)
            return i;
    return -1;
}

void TValueList::Sort() {
    // Sorts ascending, because the predicate says a comes after b when a is larger.
    ShellSort(m_items, [](int32_t a, int32_t b) { return a > b; });
}

int CompareText(std::string_view a, std::string_view b) {
    auto upper = [](char c) {
        const auto u = static_cast<unsigned char>(c);
        // Only ASCII lowercase letters are shifted; bytes from 128 up stay as they are and compare
        // above 'Z'.
        return u >= 'a' && u <= 'z' ? u - ('a' - 'A') : u;
    };
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int d = static_cast<int>(upper(a[i])) - static_cast<int>(upper(b[i]));
        if (d != 0)
            return d;
    }
    // With an equal common prefix the shorter text comes first: "ab" against "ABC" gives -1.
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

void SortStringsShell(std::vector<std::string>& list) {
    ShellSort(list, [](const std::string& a, const std::string& b) { return CompareText(a, b) > 0; });
}

} // namespace show
