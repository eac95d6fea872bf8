#pragma once
// The transmit queue of the serial line, paced to the line rate.
//
// A pseudo-terminal passes bytes on at once, a cable at the line rate. So
// that arrival times mean the same on both, bytes wait here and are handed
// to the device only when a real line would have finished sending them:
// byte k of a busy stretch that began at time T goes out no earlier than
// T + (k + 1) x bits-per-character / rate. The capacity stands for the
// driver's transmit queue. Not thread-safe: the owner locks.

#include "platform/serial_device.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace control {

class SerialPacer {
public:
    /// Empties the queue. Capacity in bytes (at least 1).
    void configure(int baudRate, int bitsPerCharacter, size_t capacity);

    size_t size() const { return m_size; }
    size_t room() const { return m_buffer.size() - m_size; }
    bool empty() const { return m_size == 0; }

    /// Takes up to room() bytes handed over at nowUs; returns how many.
    size_t push(const uint8_t* data, size_t size, int64_t nowUs);

    /// Writes every byte whose line time has ended by nowUs. `blocked` tells
    /// that the device took less than was due. 0 or errno.
    int release(platform::SerialBackend& device, int64_t nowUs, bool& blocked);

    /// Microseconds until the next byte is due (0: due now), -1 when empty.
    int64_t untilNextDue(int64_t nowUs) const;

    /// Drops everything not yet handed to the device.
    void clear();
    /// Drops all but the first `count` bytes not yet handed to the device;
    /// those keep their line times.
    void keepFirst(size_t count);
    /// Where the first byte equal to `value` waits, counted from the next
    /// byte due; size() when none does.
    size_t find(uint8_t value) const;
    /// The last byte handed to the device since the line was configured;
    /// -1 before the first.
    int lastReleased() const { return m_lastReleased; }

private:
    int64_t dueNs(uint64_t index) const;
    /// How many bytes of the busy stretch are due by nowNs, counted from its
    /// start.
    uint64_t dueBy(int64_t nowNs) const;

    std::vector<uint8_t> m_buffer;
    size_t m_head = 0;
    size_t m_size = 0;
    int64_t m_bitsPerCharacter = 10;
    int64_t m_baudRate = 9600;
    // The busy stretch: its start and the bytes scheduled and released in it.
    int64_t m_stretchStartNs = 0;
    uint64_t m_scheduled = 0;
    uint64_t m_released = 0;
    int64_t m_lastDueNs = 0;
    int m_lastReleased = -1;
};

} // namespace control
