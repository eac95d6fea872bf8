#pragma once
// Audio bytes with every bit in use, for tests of the writers that put a
// signal into the low bits of a buffer: a write to a wrong bit shows.

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace control::testing {

/// Bytes of noise; the same Seed gives the same bytes.
inline std::vector<uint8_t> noise(std::size_t Bytes, uint32_t Seed) {
    std::mt19937 random(Seed);
    std::vector<uint8_t> buffer(Bytes);
    for (uint8_t& b : buffer)
        b = uint8_t(random());
    return buffer;
}

} // namespace control::testing
