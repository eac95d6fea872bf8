#pragma once
// The recorder's recording switch and its byte accounting.
//
// The recorder's chain runs wave input -> connector -> ring buffer (write
// mode) -> wave file. The switch acts where the ring buffer's writer hands
// buffers to the file: switched on, everything the writer flushes from then
// on goes into the file, including what was already queued (so a start by
// hand or by level keeps up to a second of audio before it); switched off,
// what was queued before the stop still goes in, and nothing queued after
// it. In positions of the queued stream that is one stretch
// [From, Until): From is the writer's position when the switch went on
// (a start before the writer reached the last stop continues the stretch),
// Until the queue's position when it went off.
//
// The queue drops a buffer when it is full (the writer fell behind). A drop
// is noted at the queue's position; it is a gap in the file when it lies
// strictly inside the stretch. Drops are judged when the writer passes
// their position, or at once when asked for the loss.
//
// Threads: Queued and Dropped come from the input's thread, Flushed and
// Written from the ring buffer's writer (or the main thread while the queue
// stops), the rest from the main thread; SetOn also from the input's
// thread (the automatic start). One short lock guards the positions; no
// call allocates.

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

namespace mainwin {

class TRecordSwitch {
public:
    /// The part of a flushed chunk that goes into the file.
    struct TPart {
        uint32_t Skip = 0;  ///< bytes at the chunk's start that stay out
        uint32_t Count = 0; ///< bytes that go in after them
        bool operator==(const TPart&) const = default;
    };

    /// A new target: off, nothing queued, flushed, written or lost. Only
    /// while the chain is closed.
    void Reset();

    /// The recording switch.
    bool On() const { return m_on.load(); }
    void SetOn(bool On);

    /// The queue took Bytes. The input's thread.
    void Queued(uint32_t Bytes);
    /// The queue dropped Bytes (it was full). The input's thread.
    void Dropped(uint32_t Bytes);
    /// The writer flushes the next Bytes of the queue; the part for the file.
    TPart Flushed(uint32_t Bytes);

    /// The file took Bytes. The writer's thread.
    void Written(uint32_t Bytes) { m_written.fetch_add(Bytes); }
    /// Bytes the file holds, as far as this recording put them there.
    int64_t WrittenBytes() const { return m_written.load(); }
    /// Sets the file's true size (after a failed write). Main thread.
    void SetWrittenBytes(int64_t Bytes) { m_written.store(Bytes); }

    /// Bytes dropped inside the stretch so far: gaps in the file.
    int64_t LostBytes() const;
    /// Bytes the queue dropped in all since the reset.
    int64_t DroppedBytes() const;
    /// Bytes offered to the queue since the reset (taken or dropped): how
    /// far the input's buffers have gone through.
    int64_t OfferedBytes() const;

private:
    static constexpr int64_t Open = INT64_MAX;
    struct TDrop {
        int64_t Position = 0;
        int64_t Bytes = 0;
    };

    bool insideLocked(int64_t Position) const { return m_from < Position && Position < m_until; }

    std::atomic<bool> m_on{false};
    std::atomic<int64_t> m_written{0};

    mutable std::mutex m_lock;
    int64_t m_in = 0;    ///< bytes the queue took
    int64_t m_out = 0;   ///< bytes the writer flushed
    int64_t m_from = 0;  ///< the stretch that goes into the file
    int64_t m_until = 0; ///< Open while the switch is on
    int64_t m_lost = 0;  ///< judged drops inside the stretch
    int64_t m_dropped = 0;
    // Drops the writer has not passed yet, oldest first. A full list takes
    // further drops into its newest entry (their bytes still count).
    std::array<TDrop, 64> m_drops{};
    int32_t m_dropCount = 0;
};

} // namespace mainwin
