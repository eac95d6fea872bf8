#include "control/serial_pacer.h"

#include <algorithm>
#include <climits>

namespace control {

void SerialPacer::configure(int baudRate, int bitsPerCharacter, size_t capacity) {
    m_baudRate = std::max(baudRate, 1);
    m_bitsPerCharacter = std::max(bitsPerCharacter, 1);
    m_buffer.assign(std::max<size_t>(capacity, 1), 0);
    clear();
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
    for (size_t i = 0; i < n; ++i)
        m_buffer[(m_head + m_size + i) % m_buffer.size()] = data[i];
    m_size += n;
    m_scheduled += n;
    m_lastDueNs = dueNs(m_scheduled - 1);
    return n;
}

int SerialPacer::release(platform::SerialBackend& device, int64_t nowUs, bool& blocked) {
    blocked = false;
    int64_t nowNs = nowUs * 1000;
    size_t due = 0;
    while (due < m_size && dueNs(m_released + due) <= nowNs)
        ++due;
    while (due > 0) {
        size_t chunk = std::min(due, m_buffer.size() - m_head);
        size_t written = 0;
        if (int error = device.write(&m_buffer[m_head], chunk, written))
            return error;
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
