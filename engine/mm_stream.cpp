/*
 * Gives any stream exact-count reads and writes on top of the virtual Read and Write, builds
 * little-endian integers on those, and implements the memory-backed stream.
 */
#include "engine/mm_stream.h"

#include "engine/class_errors.h"

#include <algorithm>
#include <cstring>

namespace engine {

int64_t TStream::Remaining() const {
    // SetPosition can move past the end, so Size minus Position may be negative; size 10 at
    // position 14 gives 0, not -4.
    return std::max<int64_t>(0, Size() - Position());
}

void TStream::ReadBuffer(void* Buffer, int64_t Count) {
    // A count of 0 succeeds without calling Read; a negative count or any short read raises, so
    // callers never see partial data.
    if (Count < 0 || (Count != 0 && Read(Buffer, Count) != Count))
        throw EReadError(std::string(SReadError));
}

void TStream::WriteBuffer(const void* Buffer, int64_t Count) {
    if (Count < 0 || (Count != 0 && Write(Buffer, Count) != Count))
        throw EWriteError(std::string(SWriteError));
}

uint8_t TStream::readU8() {
    uint8_t v = 0;
    ReadBuffer(&v, 1);
    return v;
}

int16_t TStream::readI16() {
    uint8_t b[2];
    ReadBuffer(b, 2);
    return int16_t(uint16_t(b[0] | (b[1] << 8)));
}

uint32_t TStream::readU32() {
    uint8_t b[4];
    ReadBuffer(b, 4);
    return getLE32(b);
}

int32_t TStream::readI32() {
    return int32_t(readU32());
}

void TStream::writeU8(uint8_t v) {
    WriteBuffer(&v, 1);
}

void TStream::writeI16(int16_t v) {
    const uint8_t b[2] = {uint8_t(uint16_t(v)), uint8_t(uint16_t(v) >> 8)};
    WriteBuffer(b, 2);
}

void TStream::writeU32(uint32_t v) {
    uint8_t b[4];
    putLE32(b, v);
    WriteBuffer(b, 4);
}

void TStream::writeI32(int32_t v) {
    writeU32(uint32_t(v));
}

int64_t TMemoryStream::Read(void* Buffer, int64_t Count) {
    // A negative count reads nothing, and reads stop at the end: 10 bytes at position 8 with Count
    // 5 copy 2 and return 2, which ReadBuffer turns into EReadError.
    const int64_t n = std::min(std::max<int64_t>(Count, 0), Remaining());
    if (n > 0)
        std::memcpy(Buffer, m_bytes.data() + m_position, std::size_t(n));
    m_position += n;
    return n;
}

int64_t TMemoryStream::Write(const void* Buffer, int64_t Count) {
    if (Count <= 0)
        return 0;
    const auto end = std::size_t(m_position + Count);
    // Writing past the end grows the block; a gap left by a position beyond the size is
    // zero-filled by resize.
    if (end > m_bytes.size())
        m_bytes.resize(end);
    std::memcpy(m_bytes.data() + m_position, Buffer, std::size_t(Count));
    m_position += Count;
    return Count;
}

} // namespace engine
