#include "mainwin/recorder_switch.h"

#include <algorithm>

namespace mainwin {

void TRecordSwitch::Reset() {
    std::lock_guard lock(m_lock);
    m_on.store(false);
    m_written.store(0);
    m_in = m_out = m_from = m_until = 0;
    m_lost = m_dropped = 0;
    m_dropCount = 0;
}

void TRecordSwitch::SetOn(bool On) {
    std::lock_guard lock(m_lock);
    if (On == m_on.load())
        return;
    if (On) {
        // A start before the writer has passed the last stop continues that
        // stretch: what lies between was queued, so it goes in anyway.
        if (m_out > m_until)
            m_from = m_out;
        m_until = Open;
    } else {
        m_until = m_in;
    }
    m_on.store(On);
}

void TRecordSwitch::Queued(uint32_t Bytes) {
    std::lock_guard lock(m_lock);
    m_in += Bytes;
}

void TRecordSwitch::Dropped(uint32_t Bytes) {
    std::lock_guard lock(m_lock);
    m_dropped += Bytes;
    // While the queue stays full nothing enters it, so a run of drops
    // shares one position.
    if (m_dropCount > 0 && (m_drops[size_t(m_dropCount - 1)].Position == m_in ||
                            m_dropCount == int32_t(m_drops.size()))) {
        m_drops[size_t(m_dropCount - 1)].Bytes += Bytes;
        return;
    }
    m_drops[size_t(m_dropCount++)] = {m_in, Bytes};
}

TRecordSwitch::TPart TRecordSwitch::Flushed(uint32_t Bytes) {
    std::lock_guard lock(m_lock);
    const int64_t start = m_out;
    const int64_t end = start + Bytes;
    m_out = end;
    // A drop is judged once the writer has the bytes on both sides of it.
    int32_t judged = 0;
    while (judged < m_dropCount && m_drops[size_t(judged)].Position < end) {
        const TDrop& drop = m_drops[size_t(judged)];
        if (insideLocked(drop.Position))
            m_lost += drop.Bytes;
        ++judged;
    }
    std::move(m_drops.begin() + judged, m_drops.begin() + m_dropCount, m_drops.begin());
    m_dropCount -= judged;

    const int64_t first = std::max(start, m_from);
    const int64_t last = std::min(end, m_until);
    if (first >= last)
        return {};
    return {uint32_t(first - start), uint32_t(last - first)};
}

int64_t TRecordSwitch::LostBytes() const {
    std::lock_guard lock(m_lock);
    // Drops the writer has not reached count as the stretch stands now (a
    // stop with nothing queued after a drop would still leave it outside).
    int64_t lost = m_lost;
    for (int32_t i = 0; i < m_dropCount; ++i)
        if (insideLocked(m_drops[size_t(i)].Position))
            lost += m_drops[size_t(i)].Bytes;
    return lost;
}

int64_t TRecordSwitch::DroppedBytes() const {
    std::lock_guard lock(m_lock);
    return m_dropped;
}

int64_t TRecordSwitch::OfferedBytes() const {
    std::lock_guard lock(m_lock);
    return m_in + m_dropped;
}

} // namespace mainwin
