#pragma once
// TMMRingBuffer: a plain chain element that decouples the two sides of a
// chain with a queue of buffers and a worker thread. In read mode it reads
// ahead: the worker pulls large chunks from the Input into the queue while
// the element downstream (the wave output) takes buffers out of it. In write
// mode it writes behind: buffers pushed from upstream (the wave input) go
// into the queue and the worker writes them to the Output in large chunks.
// Duplex mode couples a pushing and a pulling side without a worker.
//
// Threads: open, start, stop, reset and close belong to the main thread;
// reads and writes come from the driving sound component's thread; fills
// and flushes run in the worker. One lock guards the queue (held for every
// counter change and entry copy, never while an event fires or a thread
// waits); conditions hand work to the worker and report its end. OnEmpty,
// OnOverlow and the fill and flush events fire in the thread that met the
// condition. A failing worker gives readers silence from then on; its error
// is shown and the queue closed in the main thread. The worker calls into
// the object, so only the destructor of a final class made of
// TMMCustomRingBuffer ends it, first thing (engine/threads_end_first.h):
// TMMRingBuffer, or a queue of its own such as the recorder's.

#include "engine/mm_dsp_component.h"
#include "engine/threads_end_first.h"

#include "platform/main_thread.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {

class EMMBufferError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum TMMQueueMode : int32_t { qmNone = 0, qmRead = 1, qmWrite = 2, qmDuplex = 3 };

/// The ring buffer's behaviour; objects are made of a final class of it.
class TMMCustomRingBuffer : public TMMDSPComponent, protected ThreadsEndFirst {
public:
    /// Flags of a queue entry.
    static constexpr uint32_t EntryEnd = 1;    ///< the Input had no more data after this entry
    static constexpr uint32_t EntryLooped = 2; ///< the Input wrapped while this entry was filled

    explicit TMMCustomRingBuffer(TMMComponent* Owner = nullptr);

    /// "OnOverlow" is spelt as it always has been.
    TNotifyEvent OnOverlow, OnEmpty, OnFillQueue, OnFillQueueEnd, OnFlushQueue, OnFlushQueueEnd;

    bool PublishesInput() const override { return true; }
    bool PublishesOutput() const override { return true; }

    int32_t NumBuffers() const { return m_numBuffers; }
    /// Ignored below 2; engine text 60 while the queue is allocated.
    void SetNumBuffers(int32_t Value);
    TMMQueueMode QueueMode() const { return m_queueMode; }
    /// Engine text 60 while the queue is allocated.
    void SetQueueMode(TMMQueueMode Value);
    bool Enabled() const { return m_enabled.load(); }
    void SetEnabled(bool Value) { m_enabled.store(Value); }
    bool WaitIfFull() const { return m_waitIfFull.load(); }
    void SetWaitIfFull(bool Value) { m_waitIfFull.store(Value); }
    bool LoopIfEmpty() const { return m_loopIfEmpty.load(); }
    void SetLoopIfEmpty(bool Value) { m_loopIfEmpty.store(Value); }
    /// Longest wait of the first read for the first fill, in ms on the clock
    /// in force (platform/clock.h).
    int32_t TimeOut() const { return m_timeOut.load(); }
    void SetTimeOut(int32_t Value) { m_timeOut.store(Value); }

    /// At least 32; engine text 60 while the queue is allocated.
    void SetBufferSize(int32_t Size) override;
    void Open() override;
    void Close() override;
    void Start() override;
    void Stop() override;
    void Reset() override;
    /// A push from upstream: queued in write and duplex modes.
    void BufferReady(PWaveHdr lpWaveHdr) override;
    /// A request from downstream: answered from the queue in read and duplex
    /// modes.
    void BufferLoad(PWaveHdr lpWaveHdr, bool& MoreBuffers) override;

    /// Write mode, main thread: writes what the queue holds now to the
    /// Output (after a flush of the worker's that runs), then runs Then
    /// while no flush can start, so Then may touch what the Output writes.
    /// Only Then without a queue.
    void FlushQueued(const std::function<void()>& Then);

    bool Allocated() const;
    /// Entries filled, and the bytes they hold.
    int32_t Count() const;
    int64_t QueuedBytes() const;
    /// Whether the worker fills or flushes now.
    bool Busy() const;
    /// Bytes that write mode dropped on a full queue since the start (the
    /// recorder reports them).
    int64_t DroppedBytes() const { return m_dropped.load(); }

protected:
    /// The final class has closed the queue (endThreadsFirst).
    ~TMMCustomRingBuffer() override;

    // The events, one dynamic method each.
    virtual void DoOverflow() { fire(OnOverlow); }
    virtual void DoEmpty() { fire(OnEmpty); }
    virtual void DoFillQueue() { fire(OnFillQueue); }
    virtual void DoFillQueueEnd() { fire(OnFillQueueEnd); }
    virtual void DoFlushQueue() { fire(OnFlushQueue); }
    virtual void DoFlushQueueEnd() { fire(OnFlushQueueEnd); }

private:
    class TMMQueueThread;
    struct Entry {
        uint8_t* data = nullptr;
        uint32_t bytes = 0;
        uintptr_t user = 0;
        uint32_t flags = 0;
    };

    void fire(const TNotifyEvent& Event) {
        if (Event)
            Event(this);
    }
    /// Writes Bytes into the queue (drops them on a full queue unless
    /// WaitIfFull).
    void writeQueue(const uint8_t* Data, uint32_t Bytes, uintptr_t User, uint32_t Flags);
    /// Reads up to Len bytes; Len becomes the bytes given.
    void readQueue(uint8_t* Dest, uint32_t& Len, uint32_t& Flags, uintptr_t& User);
    /// Takes up to Len bytes from the oldest entry (the lock is held and the
    /// queue holds one).
    void takeLocked(uint8_t* Dest, uint32_t& Len, uint32_t& Flags, uintptr_t& User);
    /// Starts the worker unless it works already (the lock is held).
    bool startWork();
    void workerLoop();
    void fill();
    void flush();
    /// The flush with m_flushMutex held.
    void flushHeld();
    /// Marks the last data of the queue as the end.
    void markEnd();
    /// Waits until the worker has no work (Force: also when none was asked).
    void waitForWorker(bool Force);
    void stopQueue();
    /// Stop's and Reset's part: the first read waits again, a fill ends
    /// early, the queue is emptied (a write mode queue flushed).
    void abortAndEmpty();
    void closeQueue();
    void freeQueue();
    void clearCounters();
    void failWorker(const std::string& Error);
    int64_t freeSpace() const;
    uint8_t silenceByte() const;
    /// Closes the queue: the worker is joined before anything is freed.
    void endThreads() noexcept override;

    int32_t m_numBuffers = 20;
    TMMQueueMode m_queueMode = qmNone;
    std::atomic<bool> m_enabled{true};
    std::atomic<bool> m_waitIfFull{false};
    std::atomic<bool> m_loopIfEmpty{false};
    std::atomic<int32_t> m_timeOut{10000};
    std::atomic<int64_t> m_dropped{0};
    platform::MainThreadToken m_token;
    std::unique_ptr<TMMQueueThread> m_worker;

    std::mutex m_flushMutex; ///< one flush at a time

    // Guarded by m_lock.
    mutable std::mutex m_lock;
    std::condition_variable m_workChanged; ///< work asked for or ended, room made, termination
    std::vector<Entry> m_entries;
    std::vector<PWaveHdr> m_blocks; ///< the entries' memory, one block each
    PWaveHdr m_work = nullptr;      ///< the worker's buffer
    int32_t m_entrySize = 0;        ///< the working size fixed by Open
    int32_t m_count = 0;
    int64_t m_queuedBytes = 0;
    int32_t m_writeIndex = 0;
    int32_t m_readIndex = 0;
    int32_t m_lastRead = 0;
    int32_t m_readChunk = 0;
    int32_t m_writeChunk = 0;
    bool m_allocated = false;
    bool m_primed = false;
    bool m_working = false; ///< the work event: the worker has work
    bool m_terminate = false;
    bool m_endAfterLast = false; ///< the end came with no entry left to carry it
    bool m_inputEnded = false;   ///< the end is queued (or given) since the last stop
    int32_t m_loopLooping = 0;   ///< the loop state
    int32_t m_loopCount = 0;
    int32_t m_loopsLeft = 0;
    int32_t m_looped = 0;
    std::atomic<bool> m_abort{false};
    std::atomic<bool> m_failed{false};
    std::atomic<bool> m_fillDone{false}; ///< the done event, for the first read's wait
};

class TMMRingBuffer final : public TMMCustomRingBuffer {
public:
    using TMMCustomRingBuffer::TMMCustomRingBuffer;
    /// Closes the queue, the worker joined, while the ring buffer is whole.
    ~TMMRingBuffer() override { endThreadsFirst(this); }
};

} // namespace engine
