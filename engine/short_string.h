#pragma once
// TShortString<N>: a text field of a stored record: a length byte followed by
// N single-byte (Windows-1252) characters. All N character bytes are kept,
// also those past the length, so a record read from a file is written back
// byte for byte.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace engine {

template <std::size_t N> struct TShortString {
    static_assert(N >= 1 && N <= 255, "a length byte counts at most 255 characters");
    static constexpr std::size_t Capacity = N;
    /// Bytes in a stored record: the length byte and the N characters.
    static constexpr std::size_t StoredSize = N + 1;

    uint8_t Length = 0;
    std::array<char, N> Chars{};

    TShortString() = default;
    TShortString(std::string_view text) { assign(text); }

    /// Stores the first N characters of text; the bytes after them become 0.
    void assign(std::string_view text) {
        Length = uint8_t(std::min(text.size(), N));
        Chars.fill(0);
        std::copy_n(text.data(), Length, Chars.data());
    }
    TShortString& operator=(std::string_view text) {
        assign(text);
        return *this;
    }

    std::string_view view() const { return {Chars.data(), std::min<std::size_t>(Length, N)}; }
    std::string str() const { return std::string(view()); }

    void store(uint8_t* p) const {
        p[0] = Length;
        std::memcpy(p + 1, Chars.data(), N);
    }
    /// Reads a stored field; a length byte above N (a damaged or hostile
    /// file) is clamped to N.
    void load(const uint8_t* p) {
        Length = uint8_t(std::min<std::size_t>(p[0], N));
        std::memcpy(Chars.data(), p + 1, N);
    }

    bool operator==(const TShortString&) const = default;
};

} // namespace engine
