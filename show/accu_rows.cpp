#include "show/accu_rows.h"

#include "show/accu_row_kernels.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace show::accurows {

// The 32-bit loops carry nearly all of a mix; they go to the widest vector
// unit the processor has.

void fill(uint32_t* sums, size_t count, uint32_t Value) {
    ChosenAccuRowKernels().Fill(sums, count, Value);
}

void fill(uint64_t* __restrict sums, size_t count, uint32_t Value) {
    for (size_t i = 0; i < count; ++i)
        sums[i] = Value;
}

void addRow(uint32_t* sums, const uint8_t* bytes, size_t count, uint32_t weight) {
    ChosenAccuRowKernels().AddRow(sums, bytes, count, weight);
}

void addRow(uint64_t* __restrict sums, const uint8_t* __restrict bytes, size_t count,
            uint32_t weight) {
    for (size_t i = 0; i < count; ++i)
        sums[i] += uint64_t(weight) * bytes[i];
}

uint64_t largest(const uint32_t* sums, size_t count) {
    return ChosenAccuRowKernels().Largest(sums, count);
}

uint64_t largest(const uint64_t* __restrict sums, size_t count) {
    uint64_t max = 0;
    for (size_t i = 0; i < count; ++i)
        max = std::max(max, sums[i]);
    return max;
}

void integerParts(uint8_t* bytes, const uint32_t* sums, size_t count) {
    ChosenAccuRowKernels().IntegerParts(bytes, sums, count);
}

void integerParts(uint8_t* __restrict bytes, const uint64_t* __restrict sums, size_t count) {
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(sums[i] >> 16);
}

void dimmed(uint8_t* bytes, const uint32_t* sums, size_t count, uint64_t Largest) {
    ChosenAccuRowKernels().Dimmed(bytes, sums, count, Largest);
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
