#pragma once
// The inner loops of the picture accumulator over one run of a row: adding
// a picture's bytes at a weight, the largest sum, and the two ways of
// turning sums into bytes. The 32-bit loops are built for the plain
// processor and for wider vector units, of which the program takes the
// widest the processor has (show/accu_row_kernels.h), so the accumulator
// needs no special build. Any thread; nothing is shared.

#include <cstddef>
#include <cstdint>

namespace show::accurows {

/// Every sum set to Value.
void fill(uint32_t* sums, size_t count, uint32_t Value);
void fill(uint64_t* sums, size_t count, uint32_t Value);

/// sums[i] += weight x bytes[i]. Weight is at most 65,536.
void addRow(uint32_t* sums, const uint8_t* bytes, size_t count, uint32_t weight);
void addRow(uint64_t* sums, const uint8_t* bytes, size_t count, uint32_t weight);

/// The largest of count sums (0 for none).
uint64_t largest(const uint32_t* sums, size_t count);
uint64_t largest(const uint64_t* sums, size_t count);

/// bytes[i] = bits 16 to 23 of sums[i]: the rounded value of a frame whose
/// largest sum is at most 0xFFFFFF.
void integerParts(uint8_t* bytes, const uint32_t* sums, size_t count);
void integerParts(uint8_t* bytes, const uint64_t* sums, size_t count);

/// bytes[i] = sums[i] x 256 div (Largest + 256), exactly, for a frame whose
/// largest sum Largest passes 0xFFFFFF (and no sum passes Largest).
void dimmed(uint8_t* bytes, const uint32_t* sums, size_t count, uint64_t Largest);
void dimmed(uint8_t* bytes, const uint64_t* sums, size_t count, uint64_t Largest);

/// Copies Count bytes to Target past the caches where the processor can
/// (for output that nothing reads soon); streamDone makes them visible to
/// other threads and must follow a thread's last streamOut.
void streamOut(uint8_t* Target, const uint8_t* Bytes, size_t Count);
void streamDone();

} // namespace show::accurows
