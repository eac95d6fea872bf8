#pragma once
// The 32-bit row loops of the picture accumulator, once for each vector unit
// they are built for: the plain processor, AVX2 and AVX-512. The program
// takes the widest set the processor it runs on has, once, when a picture is
// first mixed; so one build runs on every x86-64 processor. Tests and
// benchmarks reach every set to compare them with the plain one.
//
// Code built for a wider unit than plain x86-64 lives only in functions of a
// namespace named after the unit (`avx2`, `avx512`) and is reached only
// through such a set: scripts/check-vector-code holds the build to that.

#include <cstddef>
#include <cstdint>
#include <span>

namespace show::accurows {

struct TAccuRowKernels {
    const char* Name;
    /// Whether the processor running the program has this set's vector unit.
    bool (*Present)();
    void (*Fill)(uint32_t* sums, size_t count, uint32_t Value);
    void (*AddRow)(uint32_t* sums, const uint8_t* bytes, size_t count, uint32_t weight);
    uint64_t (*Largest)(const uint32_t* sums, size_t count);
    void (*IntegerParts)(uint8_t* bytes, const uint32_t* sums, size_t count);
    void (*Dimmed)(uint8_t* bytes, const uint32_t* sums, size_t count, uint64_t Largest);
};

/// Every set built into the program, the plain one first, the widest last.
std::span<const TAccuRowKernels> AllAccuRowKernels();

/// The widest set the processor has, or at most the one the environment
/// variable KALEON_VECTOR_UNIT names; chosen on the first call. Any thread.
const TAccuRowKernels& ChosenAccuRowKernels();

} // namespace show::accurows
