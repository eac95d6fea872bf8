#include "control/serial_pacer.h"

#include <algorithm>
#include <climits>
#include <cstddef>

namespace control {

void SerialPacer::configure(int baudRate, int bitsPerCharacter, size_t capacity) {
    m_baudRate = std::max(baudRate, 1);
    m_bitsPerCharacter = std::max(bitsPerCharacter, 1);
    m_buffer.assign(std::max<size_t>(capacity, 1), 0);
    m_lastReleased = -1;
    clear();
}

void SerialPacer::keepFirst(size_t count) {
    if (count == 0) {
        clear();
        return;
    }
    if (count >= m_size)
        return;
    m_scheduled -= m_size - count;
    m_size = count;
    m_lastDueNs = dueNs(m_scheduled - 1);
}

size_t SerialPacer::find(uint8_t value) const {
    for (size_t i = 0; i < m_size; ++i)
        if (m_buffer[(m_head + i) % m_buffer.size()] == value)
            return i;
    return m_size;
}

void SerialPacer::clear() {
    m_head = 0;
    m_size = 0;
    m_scheduled = 0;
    m_released = 0;
    m_lastDueNs = INT64_MIN; // the next byte starts a new busy stretch
}

int64_t SerialPacer::dueNs(uint64_t index) const {
    // Rounded up, so that no byte is ever early. The stretch is rebased every
    // `rate` bytes (see release), which keeps the product within 64 bits.
    uint64_t bits = (index + 1) * static_cast<uint64_t>(m_bitsPerCharacter) * 1'000'000'000ull;
    uint64_t rate = static_cast<uint64_t>(m_baudRate);
    return m_stretchStartNs + static_cast<int64_t>((bits + rate - 1) / rate);
}

uint64_t SerialPacer::dueBy(int64_t nowNs) const {
    // Byte i is due when (i + 1) x bits x 1e9 <= (now - start) x rate, so
    // floor((now - start) x rate / (bits x 1e9)) bytes are. The product is
    // split at the divisor, so it keeps within 64 bits however long the
    // stretch has waited.
    if (nowNs < m_stretchStartNs)
        return 0;
    const uint64_t elapsed = static_cast<uint64_t>(nowNs - m_stretchStartNs);
    const uint64_t perByte = static_cast<uint64_t>(m_bitsPerCharacter) * 1'000'000'000ull;
    const uint64_t rate = static_cast<uint64_t>(m_baudRate);
    return elapsed / perByte * rate + elapsed % perByte * rate / perByte;
}

size_t SerialPacer::push(const uint8_t* data, size_t size, int64_t nowUs) {
    size_t n = std::min(size, room());
    if (n == 0)
        return 0;
    int64_t nowNs = nowUs * 1000;
    if (m_size == 0 && nowNs >= m_lastDueNs) {
        // The line has gone quiet: a new busy stretch starts now.
        m_stretchStartNs = nowNs;
        m_scheduled = 0;
        m_released = 0;
    }
    // The free part of the ring: up to its end, then from its start.
    const size_t tail = (m_head + m_size) % m_buffer.size();
    const size_t first = std::min(n, m_buffer.size() - tail);
    std::copy(data, data + first, m_buffer.begin() + static_cast<std::ptrdiff_t>(tail));
    std::copy(data + first, data + n, m_buffer.begin());
    m_size += n;
    m_scheduled += n;
    m_lastDueNs = dueNs(m_scheduled - 1);
    return n;
}

int SerialPacer::release(platform::SerialBackend& device, int64_t nowUs, bool& blocked) {
    blocked = false;
    int64_t nowNs = nowUs * 1000;
    const uint64_t dueInStretch = dueBy(nowNs);
    size_t due = dueInStretch > m_released
                     ? static_cast<size_t>(std::min<uint64_t>(dueInStretch - m_released, m_size))
                     : 0;
    while (due > 0) {
        size_t chunk = std::min(due, m_buffer.size() - m_head);
        size_t written = 0;
        if (int error = device.write(&m_buffer[m_head], chunk, written))
            return error;
        if (written > 0)
            m_lastReleased = m_buffer[m_head + written - 1];
        m_head = (m_head + written) % m_buffer.size();
        m_size -= written;
        m_released += written;
        due -= written;
        if (written < chunk) {
            blocked = true;
            break;
        }
    }
    uint64_t rate = static_cast<uint64_t>(m_baudRate);
    if (m_released >= rate) {
        // `rate` bytes take exactly bits-per-character seconds.
        m_stretchStartNs += m_bitsPerCharacter * 1'000'000'000ll;
        m_released -= rate;
        m_scheduled -= rate;
    }
    return 0;
}

int64_t SerialPacer::untilNextDue(int64_t nowUs) const {
    if (m_size == 0)
        return -1;
    int64_t waitNs = dueNs(m_released) - nowUs * 1000;
    return waitNs <= 0 ? 0 : (waitNs + 999) / 1000;
}

} // namespace control
