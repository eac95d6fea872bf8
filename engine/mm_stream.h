#pragma once
// Byte streams for the engine's stored formats. Readers of stored bytes use
// ReadBuffer, which refuses to read past the end (EReadError) instead of
// returning short data, and Remaining, to check announced counts against the
// data before allocating anything. Integers are little-endian.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

class TStream {
public:
    virtual ~TStream() = default;

    /// Reads up to Count bytes; returns how many were read.
    virtual int64_t Read(void* Buffer, int64_t Count) = 0;
    /// Writes up to Count bytes; returns how many were written.
    virtual int64_t Write(const void* Buffer, int64_t Count) = 0;
    virtual int64_t Position() const = 0;
    virtual void SetPosition(int64_t Value) = 0;
    virtual int64_t Size() const = 0;

    /// Bytes between the position and the end (0 past the end).
    int64_t Remaining() const;
    /// Reads exactly Count bytes or raises EReadError.
    void ReadBuffer(void* Buffer, int64_t Count);
    /// Writes exactly Count bytes or raises EWriteError.
    void WriteBuffer(const void* Buffer, int64_t Count);

    /// Reads exactly N bytes (a stored record) or raises EReadError.
    template <std::size_t N> std::array<uint8_t, N> readArray() {
        std::array<uint8_t, N> bytes;
        ReadBuffer(bytes.data(), int64_t(N));
        return bytes;
    }
    template <std::size_t N> void writeArray(const std::array<uint8_t, N>& bytes) {
        WriteBuffer(bytes.data(), int64_t(N));
    }

    uint8_t readU8();
    int16_t readI16();
    int32_t readI32();
    uint32_t readU32();
    void writeU8(uint8_t v);
    void writeI16(int16_t v);
    void writeI32(int32_t v);
    void writeU32(uint32_t v);
};

/// A stream over a growable block of memory.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::vector<uint8_t> bytes) : m_bytes(std::move(bytes)) {}

    int64_t Read(void* Buffer, int64_t Count) override;
    int64_t Write(const void* Buffer, int64_t Count) override;
    int64_t Position() const override { return m_position; }
    void SetPosition(int64_t Value) override { m_position = Value < 0 ? 0 : Value; }
    int64_t Size() const override { return int64_t(m_bytes.size()); }

    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
    int64_t m_position = 0;
};

// Little-endian fields of fixed-layout records.
inline void putLE32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
inline uint32_t getLE32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

} // namespace engine
