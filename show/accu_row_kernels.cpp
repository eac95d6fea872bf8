#include "show/accu_row_kernels.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// Each loop is written once, for the vectoriser, and built into a function
// per vector unit through the target attribute. Plain x86-64 has no 32-bit
// multiply or unsigned maximum in its vector unit, which is why the wider
// units pay here. The program's own choice between them (not the loader's
// function clones) works alike with every compiler and under the sanitizers,
// whose runtimes are not ready when the loader would choose.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define KALEON_WIDE_UNITS 1
#define KALEON_TARGET(unit) __attribute__((target(unit)))
#else
#define KALEON_WIDE_UNITS 0
#endif

namespace show::accurows {

namespace {

// Inlined into each unit's function, so the loop is built for that unit.
#define KALEON_LOOP [[gnu::always_inline]] inline

KALEON_LOOP void fillLoop(uint32_t* __restrict sums, size_t count, uint32_t Value) {
    for (size_t i = 0; i < count; ++i)
        sums[i] = Value;
}

KALEON_LOOP void addRowLoop(uint32_t* __restrict sums, const uint8_t* __restrict bytes,
                            size_t count, uint32_t weight) {
    if (weight == 65536) {
        // Full strength: a shift, and no multiply at all.
        for (size_t i = 0; i < count; ++i)
            sums[i] += uint32_t(bytes[i]) << 16;
        return;
    }
    for (size_t i = 0; i < count; ++i)
        sums[i] += weight * bytes[i];
}

KALEON_LOOP uint64_t largestLoop(const uint32_t* __restrict sums, size_t count) {
    uint32_t max = 0;
    for (size_t i = 0; i < count; ++i)
        max = std::max(max, sums[i]);
    return max;
}

KALEON_LOOP void integerPartsLoop(uint8_t* __restrict bytes, const uint32_t* __restrict sums,
                                  size_t count) {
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
KALEON_LOOP void dimmedLoop(uint8_t* __restrict bytes, const uint32_t* __restrict sums,
                            size_t count, uint64_t Largest) {
    const double reciprocal = 1.0 / double(Largest + 256);
    for (size_t i = 0; i < count; ++i) {
        const double sum = double(int32_t(sums[i] ^ 0x80000000u)) + 2147483648.0;
        bytes[i] = static_cast<uint8_t>(int32_t((sum * 256.0 + 0.5) * reciprocal));
    }
}

#undef KALEON_LOOP

} // namespace

// One namespace per unit, the same five functions in each; the attribute
// (empty for the plain set) says which unit the compiler may use.
#define KALEON_UNIT_FUNCTIONS(ATTRIBUTE)                                                           \
    ATTRIBUTE void fill(uint32_t* sums, size_t count, uint32_t Value) {                            \
        fillLoop(sums, count, Value);                                                              \
    }                                                                                              \
    ATTRIBUTE void addRow(uint32_t* sums, const uint8_t* bytes, size_t count, uint32_t weight) {   \
        addRowLoop(sums, bytes, count, weight);                                                    \
    }                                                                                              \
    ATTRIBUTE uint64_t largest(const uint32_t* sums, size_t count) {                               \
        return largestLoop(sums, count);                                                           \
    }                                                                                              \
    ATTRIBUTE void integerParts(uint8_t* bytes, const uint32_t* sums, size_t count) {              \
        integerPartsLoop(bytes, sums, count);                                                      \
    }                                                                                              \
    ATTRIBUTE void dimmed(uint8_t* bytes, const uint32_t* sums, size_t count, uint64_t Largest) {  \
        dimmedLoop(bytes, sums, count, Largest);                                                   \
    }

namespace plain {
KALEON_UNIT_FUNCTIONS()
bool present() {
    return true;
}
} // namespace plain

#if KALEON_WIDE_UNITS

namespace avx2 {
KALEON_UNIT_FUNCTIONS(KALEON_TARGET("avx2"))
bool present() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
} // namespace avx2

namespace avx512 {
KALEON_UNIT_FUNCTIONS(KALEON_TARGET("avx512f"))
bool present() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f");
}
} // namespace avx512

#endif

#undef KALEON_UNIT_FUNCTIONS

namespace {

#define KALEON_KERNELS(unit)                                                                       \
    TAccuRowKernels {                                                                              \
        #unit, unit::present, unit::fill, unit::addRow, unit::largest, unit::integerParts,         \
            unit::dimmed                                                                           \
    }

constexpr TAccuRowKernels kKernels[] = {
    KALEON_KERNELS(plain),
#if KALEON_WIDE_UNITS
    KALEON_KERNELS(avx2),
    KALEON_KERNELS(avx512),
#endif
};

#undef KALEON_KERNELS

// KALEON_VECTOR_UNIT names the widest set the program may take ("plain",
// "avx2"), to measure the narrower sets on a wide processor or to step
// around a fault of one.
size_t widestAllowed() {
    if (const char* unit = std::getenv("KALEON_VECTOR_UNIT"))
        for (size_t i = 0; i < std::size(kKernels); ++i)
            if (std::strcmp(unit, kKernels[i].Name) == 0)
                return i;
    return std::size(kKernels) - 1;
}

const TAccuRowKernels& widestPresent() {
    for (size_t i = widestAllowed(); i > 0; --i)
        if (kKernels[i].Present())
            return kKernels[i];
    return kKernels[0];
}

} // namespace

std::span<const TAccuRowKernels> AllAccuRowKernels() {
    return kKernels;
}

const TAccuRowKernels& ChosenAccuRowKernels() {
    static const TAccuRowKernels& chosen = widestPresent();
    return chosen;
}

} // namespace show::accurows
