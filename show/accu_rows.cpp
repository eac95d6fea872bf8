#include "show/accu_rows.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

// Clones of the 32-bit loops for processors with AVX2 and AVX-512, picked
// once at start by the loader; plain x86-64 has no 32-bit multiply or
// unsigned maximum in its vector unit. Other processors get the plain loop,
// and so do the sanitizer builds: the loader runs the clones' chooser before
// a sanitizer's runtime is ready, and an instrumented chooser crashes there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KALEON_SANITIZED_BUILD
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) ||                         \
    __has_feature(memory_sanitizer)
#define KALEON_SANITIZED_BUILD
#endif
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) &&                            \
    !defined(KALEON_SANITIZED_BUILD)
#define KALEON_VECTOR_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define KALEON_VECTOR_CLONES
#endif

namespace show::accurows {

KALEON_VECTOR_CLONES
void fill(uint32_t* __restrict sums, size_t count, uint32_t Value) {
    for (size_t i = 0; i < count; ++i)
        sums[i] = Value;
}

void fill(uint64_t* __restrict sums, size_t count, uint32_t Value) {
    for (size_t i = 0; i < count; ++i)
        sums[i] = Value;
}

KALEON_VECTOR_CLONES
void addRow(uint32_t* __restrict sums, const uint8_t* __restrict bytes, size_t count,
            uint32_t weight) {
    if (weight == 65536) {
        // Full strength: a shift, and no multiply at all.
        for (size_t i = 0; i < count; ++i)
            sums[i] += uint32_t(bytes[i]) << 16;
        return;
    }
    for (size_t i = 0; i < count; ++i)
        sums[i] += weight * bytes[i];
}

void addRow(uint64_t* __restrict sums, const uint8_t* __restrict bytes, size_t count,
            uint32_t weight) {
    for (size_t i = 0; i < count; ++i)
        sums[i] += uint64_t(weight) * bytes[i];
}

KALEON_VECTOR_CLONES
uint64_t largest(const uint32_t* __restrict sums, size_t count) {
    uint32_t max = 0;
    for (size_t i = 0; i < count; ++i)
        max = std::max(max, sums[i]);
    return max;
}

uint64_t largest(const uint64_t* __restrict sums, size_t count) {
    uint64_t max = 0;
    for (size_t i = 0; i < count; ++i)
        max = std::max(max, sums[i]);
    return max;
}

KALEON_VECTOR_CLONES
void integerParts(uint8_t* __restrict bytes, const uint32_t* __restrict sums, size_t count) {
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(sums[i] >> 16);
}

void integerParts(uint8_t* __restrict bytes, const uint64_t* __restrict sums, size_t count) {
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(sums[i] >> 16);
}

// The quotient floor(s x 256 / D) in double precision, exact: s x 256 + 1/2
// needs at most 41 bits and is exact, and adding the half does not change
// the quotient's integer part, since s x 256 is an integer. It keeps the
// true quotient at least 1/(2D) > 2^-34 away from every integer, while the
// two roundings (of 1/D and of the product) move it by less than 2^-43.
// The sum goes through a signed conversion, which vector units have, shifted
// by 2^31 and back, which is exact.
KALEON_VECTOR_CLONES
void dimmed(uint8_t* __restrict bytes, const uint32_t* __restrict sums, size_t count,
            uint64_t Largest) {
    const double reciprocal = 1.0 / double(Largest + 256);
    for (size_t i = 0; i < count; ++i) {
        const double sum = double(int32_t(sums[i] ^ 0x80000000u)) + 2147483648.0;
        bytes[i] = static_cast<uint8_t>(int32_t((sum * 256.0 + 0.5) * reciprocal));
    }
}

// Sums past 32 bits need the division: a double would not hold s x 256.
// They stay below 2^56 (that would take billions of pictures), so the
// product fits 64 bits.
void dimmed(uint8_t* __restrict bytes, const uint64_t* __restrict sums, size_t count,
            uint64_t Largest) {
    const uint64_t divisor = Largest + 256;
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(sums[i] * 256 / divisor);
}

#if defined(__x86_64__)

void streamOut(uint8_t* Target, const uint8_t* Bytes, size_t Count) {
    // Plain stores up to the first 16-byte boundary of the target, streaming
    // stores of 16 bytes from there, plain stores for the rest.
    const size_t head = std::min(Count, (16 - reinterpret_cast<uintptr_t>(Target) % 16) % 16);
    std::memcpy(Target, Bytes, head);
    size_t i = head;
    for (; i + 16 <= Count; i += 16)
        _mm_stream_si128(reinterpret_cast<__m128i*>(Target + i),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(Bytes + i)));
    std::memcpy(Target + i, Bytes + i, Count - i);
}

void streamDone() {
    _mm_sfence();
}

#else

void streamOut(uint8_t* Target, const uint8_t* Bytes, size_t Count) {
    std::memcpy(Target, Bytes, Count);
}

void streamDone() {}

#endif

} // namespace show::accurows
