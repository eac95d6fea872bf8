/*
 * Implements the lock-free three-slot handoff. Slot indices 0 to 2 sit in the low two bits of the
 * atomic, and the Fresh bit marks the middle slot as unread. Each side swaps its own slot with the
 * middle one in a single atomic exchange.
 */
#include "mainwin/heard_buffer.h"

#include <algorithm>
#include <cstring>

namespace mainwin {

void THeardBuffer::Allocate(uint32_t Bytes) {
    for (TSlot& Slot : m_slots)
        Slot.Data.assign(Bytes, 0);
    Clear();
}

void THeardBuffer::Clear() {
    for (TSlot& Slot : m_slots) {
        Slot.Bytes = 0;
        Slot.Time = 0;
    }
    m_front = 0;
    m_back = 1;
    // The middle starts without Fresh, so Take returns false until the first Publish.
    m_middle.store(2);
}

void THeardBuffer::Publish(const uint8_t* Data, uint32_t Bytes, int64_t TimeMs) {
    TSlot& Slot = m_slots[m_back];
    // Longer input is cut: 8192 bytes published into 4096-byte slots keep only the first 4096.
    const uint32_t n = std::min<uint32_t>(Bytes, uint32_t(Slot.Data.size()));
    if (n > 0)
        std::memcpy(Slot.Data.data(), Data, n);
    Slot.Bytes = n;
    Slot.Time = TimeMs;
    // The filled slot becomes the middle one; the one it replaces (taken or
    // not) is the writer's next.
    m_back = uint8_t(m_middle.exchange(uint8_t(m_back | Fresh), std::memory_order_acq_rel) & 3);
}

bool THeardBuffer::Take() {
    if ((m_middle.load(std::memory_order_acquire) & Fresh) == 0)
        return false;
    m_front = uint8_t(m_middle.exchange(m_front, std::memory_order_acq_rel) & 3);
    return true;
}

} // namespace mainwin
