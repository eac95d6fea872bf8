#pragma once
// The two elements of the recorder's chain that know the recording switch
// (mainwin/recorder_switch.h): the ring buffer notes what its queue took
// and dropped, and the wave file writes only the part of each flushed
// chunk that lies inside the recorded stretch. The wave file keeps its
// Enabled set; the switch is where recording goes on and off.

#include "mainwin/recorder_switch.h"

#include "engine/mm_ring_buffer.h"
#include "engine/mm_wave_file.h"

#include <functional>

namespace mainwin {

/// The recorder's ring buffer (write mode).
class TRecordQueue final : public engine::TMMCustomRingBuffer {
public:
    explicit TRecordQueue(TRecordSwitch& Switch) : m_switch(Switch) {}
    /// Closes the queue, the worker joined, while the queue is whole.
    ~TRecordQueue() override { endThreadsFirst(this); }

    /// Queues the buffer (or drops it on a full queue) and tells the switch
    /// which. The input's thread.
    void BufferReady(engine::PWaveHdr lpWaveHdr) override;

private:
    TRecordSwitch& m_switch;
};

/// The recorder's wave file.
class TRecordWaveFile : public engine::TMMWaveFile {
public:
    explicit TRecordWaveFile(TRecordSwitch& Switch) : m_switch(Switch) {}

    /// Tests: runs in the writer's thread before each chunk is written (a
    /// writer that stalls there makes the queue fill up and drop). Set only
    /// while the chain is closed.
    std::function<void()> BeforeWrite;

    /// Appends the chunk's part inside the recorded stretch. The ring
    /// buffer's writer (or the main thread while the queue stops).
    void BufferReady(engine::PWaveHdr lpWaveHdr) override;

private:
    TRecordSwitch& m_switch;
};

} // namespace mainwin
