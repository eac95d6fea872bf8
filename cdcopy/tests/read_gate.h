#pragma once
// Holds a copy in the reader's Nth read (in the trigger's thread) until the
// test releases it, so a test can act while the copy runs.

#include "cdcopy/mm_cd_reader.h"

#include <condition_variable>
#include <mutex>

namespace cdtest {

class ReadGate {
public:
    void attach(cdcopy::TMMCDReader& Reader, int HoldAt) {
        m_holdAt = HoldAt;
        Reader.OnDataRead = [this](engine::TObject*) {
            std::unique_lock l(m_lock);
            if (++m_reads == m_holdAt) {
                m_changed.notify_all();
                m_changed.wait(l, [this] { return m_released; });
            }
        };
    }
    /// Whether the copy waits in the held read.
    bool held() {
        std::lock_guard l(m_lock);
        return m_reads >= m_holdAt;
    }
    void waitHeld() {
        std::unique_lock l(m_lock);
        m_changed.wait(l, [this] { return m_reads >= m_holdAt; });
    }
    void release() {
        std::lock_guard l(m_lock);
        m_released = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_reads = 0;
    int m_holdAt = 0;
    bool m_released = false;
};

} // namespace cdtest
