/*
 * A queue of fixed-size entries placed in an audio chain between an upstream producer and a
 * downstream consumer. In qmRead mode a worker thread fills it from upstream and BufferLoad
 * answers from it. In qmWrite mode BufferReady queues incoming data and the worker flushes it
 * downstream in chunks. qmDuplex queues and serves without a worker. Counters and indices are
 * guarded by m_lock, and m_workChanged wakes both the worker and writers waiting for room. Open
 * allocates entries and starts the worker, Stop and Reset empty the queue, and Close also joins
 * the worker and frees memory.
 */
#include "engine/mm_ring_buffer.h"

#include "engine/mm_strings.h"
#include "engine/mm_wave_device.h"

#include "platform/clock.h"
#include "platform/user_message.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>
#include <thread>

namespace engine {

namespace {

// Engine texts of the ring buffer.
constexpr int32_t TextChangeWhileOpen = 60;
constexpr int32_t TextAllocHeader = 64;
constexpr int32_t TextFillBuffer = 81;
constexpr int32_t TextCreateThread = 88;

/// The base of the read and write chunks.
constexpr int32_t ChunkBase = 65536;

} // namespace

class TMMCustomRingBuffer::TMMQueueThread final : public TMMDSPThread {
public:
    explicit TMMQueueThread(TMMCustomRingBuffer* Owner) : TMMDSPThread(Owner), m_owner(Owner) {}
    ~TMMQueueThread() override { endThreadsFirst(this); }

protected:
    void Execute() override { m_owner->workerLoop(); }

private:
    TMMCustomRingBuffer* m_owner;
};

TMMCustomRingBuffer::TMMCustomRingBuffer(TMMComponent* Owner) : TMMDSPComponent(Owner) {}

TMMCustomRingBuffer::~TMMCustomRingBuffer() = default;

void TMMCustomRingBuffer::endThreads() noexcept {
    BeginDestroy();
    try {
        // closeQueue stops and joins the worker and frees the queue; any error is swallowed
        // because endThreads is noexcept.
        closeQueue();
    } catch (...) {
        // A destructor has nobody to report to; the worker is joined and
        // the queue freed all the same.
    }
    m_token.revoke();
}

// ---------------------------------------------------------------------------
// Properties and queries

void TMMCustomRingBuffer::SetNumBuffers(int32_t Value) {
    // Fewer than 2 entries is ignored silently. The current value returns before the Allocated
    // check, so setting it again on an open queue does not raise.
    if (Value < 2 || Value == m_numBuffers)
        return;
    if (Allocated())
        throw EMMBufferError(LoadMMString(TextChangeWhileOpen));
    m_numBuffers = Value;
}

void TMMCustomRingBuffer::SetQueueMode(TMMQueueMode Value) {
    if (Value == m_queueMode)
        return;
    if (Allocated())
        throw EMMBufferError(LoadMMString(TextChangeWhileOpen));
    m_queueMode = Value;
}

void TMMCustomRingBuffer::SetBufferSize(int32_t Size) {
    Size = std::max(Size, 32);
    if (Size == BufferSize())
        return;
    if (Allocated())
        throw EMMBufferError(LoadMMString(TextChangeWhileOpen));
    TMMDSPComponent::SetBufferSize(Size);
}

bool TMMCustomRingBuffer::Allocated() const {
    std::lock_guard lock(m_lock);
    return m_allocated;
}

int32_t TMMCustomRingBuffer::Count() const {
    std::lock_guard lock(m_lock);
    return m_count;
}

int64_t TMMCustomRingBuffer::QueuedBytes() const {
    std::lock_guard lock(m_lock);
    return m_queuedBytes;
}

bool TMMCustomRingBuffer::Busy() const {
    std::lock_guard lock(m_lock);
    return m_working;
}

int64_t TMMCustomRingBuffer::freeSpace() const {
    // Caller holds m_lock. Space counts whole entries, so a partly read entry still occupies its
    // slot: 4096-byte entries, 8 entries and 5 used give 12288.
    return int64_t{m_entrySize} * (m_numBuffers - m_count);
}

uint8_t TMMCustomRingBuffer::silenceByte() const {
    // 8-bit PCM samples are unsigned with 128 as the midpoint, so silence there is 128; every
    // other format is filled with 0.
    const PWaveFormat format = GetPWaveFormat();
    return format && format->Format.wFormatTag == WAVE_FORMAT_PCM &&
                   format->Format.wBitsPerSample == 8
               ? 128
               : 0;
}

void TMMCustomRingBuffer::clearCounters() {
    // Caller holds m_lock; only the bookkeeping resets, and the entry memory keeps its old bytes.
    m_count = 0;
    m_queuedBytes = 0;
    m_writeIndex = 0;
    m_readIndex = 0;
    m_lastRead = 0;
    m_primed = false;
    m_endAfterLast = false;
    m_inputEnded = false;
}

// ---------------------------------------------------------------------------
// The queue

void TMMCustomRingBuffer::writeQueue(const uint8_t* Data, uint32_t Bytes, uintptr_t User,
                                     uint32_t Flags) {
    std::unique_lock lock(m_lock);
    if (!m_allocated || !m_enabled.load())
        return;
    const auto full = [this] { return m_count >= m_numBuffers; };
    // Without waiting, a full queue counts the bytes as dropped and calls DoOverflow after
    // unlocking, so DoOverflow runs without m_lock held.
    if (full() && !m_waitIfFull.load()) {
        m_dropped += Bytes;
        lock.unlock();
        DoOverflow();
        return;
    }
    if (!Data || Bytes == 0)
        return;
    // Only the first m_entrySize bytes fit an entry; the rest of a larger buffer is not queued.
    Bytes = std::min(Bytes, static_cast<uint32_t>(m_entrySize));
    // Flushing starts before the queue fills: with 8 entries it starts when this push brings the
    // count to 4 (count + 1 >= 4).
    if (m_queueMode == qmWrite && m_count + 1 >= m_numBuffers / 2)
        startWork();
    if (m_waitIfFull.load()) {
        // The worker may have gone idle after its last look at the queue and
        // before this push found it full: a full queue always has a flush
        // coming, or the writer would wait for ever.
        m_workChanged.wait(lock, [&] {
            if (full() && m_queueMode == qmWrite)
                startWork();
            // takeLocked, failWorker and closeQueue notify m_workChanged, which wakes this wait to
            // recheck.
            return !full() || !m_allocated || m_abort.load() || m_failed.load();
        });
        // When a close, an abort or a failure wakes the wait while the queue is still full, the
        // push is dropped and counted; after an abort that leaves room, the push is still written.
        if (!m_allocated || full()) {
            m_dropped += Bytes;
            return;
        }
    }
    Entry& entry = m_entries[static_cast<size_t>(m_writeIndex)];
    std::memcpy(entry.data, Data, Bytes);
    entry.bytes = Bytes;
    entry.user = User;
    entry.flags = Flags;
    m_writeIndex = (m_writeIndex + 1) % m_numBuffers;
    ++m_count;
    m_queuedBytes += Bytes;
}

void TMMCustomRingBuffer::takeLocked(uint8_t* Dest, uint32_t& Len, uint32_t& Flags,
                                     uintptr_t& User) {
    // Caller holds m_lock and has checked m_count > 0. Example: an entry of 1000 bytes read with
    // Len 300 returns 300, moves the other 700 to the front of the entry and leaves it queued.
    Entry& entry = m_entries[static_cast<size_t>(m_readIndex)];
    const uint32_t n = std::min(entry.bytes, Len);
    std::memcpy(Dest, entry.data, n);
    Len = n;
    Flags = entry.flags;
    User = entry.user;
    if (entry.bytes > n) {
        std::memmove(entry.data, entry.data + n, entry.bytes - n);
        entry.bytes -= n;
        // The end travels with the last part of its entry, so a smaller
        // request downstream never loses the rest.
        Flags &= ~EntryEnd;
    } else {
        // m_lastRead keeps the last fully read entry, whose bytes stay in place for readQueue to
        // replay when the queue runs empty.
        m_lastRead = m_readIndex;
        m_readIndex = (m_readIndex + 1) % m_numBuffers;
        --m_count;
    }
    m_queuedBytes -= n;
    m_workChanged.notify_all(); // room for a writer that waits
}

void TMMCustomRingBuffer::readQueue(uint8_t* Dest, uint32_t& Len, uint32_t& Flags,
                                    uintptr_t& User) {
    std::unique_lock lock(m_lock);
    // Len is in/out: the caller's capacity goes in and the bytes produced come out; a closed queue
    // or an empty request produces 0.
    if (!m_allocated || !Dest || Len == 0) {
        Len = 0;
        return;
    }
    Flags = 0;
    User = 0;
    if (m_failed.load()) {
        std::memset(Dest, silenceByte(), Len);
        return;
    }
    // startWork is evaluated before m_primed. A read while the queue is under half full therefore
    // starts a fill whenever the worker is idle, and only an unprimed read that started one waits
    // for it.
    if (m_queueMode == qmRead && m_enabled.load() && m_count < m_numBuffers / 2 && startWork() &&
        !m_primed) {
        // The first read after the open, a stop or a reset waits for the
        // fill it starts, at most TimeOut on the clock.
        const int32_t timeOut = m_timeOut.load();
        const platform::Clock& clock = platform::currentClock();
        // Example: a TimeOut of 500 ms sets the deadline 500000 microseconds ahead of the current
        // clock.
        const int64_t deadline = clock.microseconds() + int64_t{timeOut} * 1000;
        // m_lock is released for the wait because the worker needs it to fill the queue and set
        // m_fillDone.
        lock.unlock();
        platform::waitOnMainThread(
            [&] {
                return m_fillDone.load() || m_abort.load() ||
                       platform::currentClock().microseconds() >= deadline;
            },
            clock.movesByItself() ? timeOut : -1);
        lock.lock();
        if (m_allocated && m_failed.load()) {
            std::memset(Dest, silenceByte(), Len);
            return;
        }
        // A stop or close that cut the wait short wins over a fill that
        // ended in the same moment: the read gives up either way.
        if (!m_allocated || m_abort.load() || !m_fillDone.load() || m_count == 0) {
            Len = 0;
            return;
        }
        m_primed = true;
    }
    // Duplex output is zeros until more than half the entries are queued, for example 5 of 8; the
    // read that primes still returns zeros.
    if (m_queueMode == qmDuplex && !m_primed) {
        std::memset(Dest, 0, Len);
        if (m_count > m_numBuffers / 2)
            m_primed = true;
        return;
    }
    if (m_count > 0) {
        takeLocked(Dest, Len, Flags, User);
        return;
    }
    if (m_endAfterLast) {
        // The Input ended after its last data had been read: one buffer of
        // silence carries the end, so the output plays out and stops.
        m_endAfterLast = false;
        std::memset(Dest, silenceByte(), Len);
        Flags = EntryEnd;
        return;
    }
    const PWaveFormat format = GetPWaveFormat();
    if (m_loopIfEmpty.load() || (format && format->Format.wFormatTag != WAVE_FORMAT_PCM)) {
        // Replays the last fully read entry, its flags and user value included; Len shrinks to
        // that entry's size.
        const Entry& last = m_entries[static_cast<size_t>(m_lastRead)];
        const uint32_t n = std::min(last.bytes, Len);
        std::memcpy(Dest, last.data, n);
        Len = n;
        Flags = last.flags;
        User = last.user;
    } else {
        std::memset(Dest, silenceByte(), Len);
    }
    lock.unlock();
    DoEmpty();
}

bool TMMCustomRingBuffer::startWork() {
    // Caller holds m_lock. Returns true only when it starts new work; a busy or failed worker, or
    // a mode without one, gives false.
    if (m_working || m_failed.load() || !m_worker)
        return false;
    m_working = true;
    // Clearing m_fillDone is what makes the waiting first read in readQueue hold on until this
    // fill ends.
    m_fillDone.store(false);
    m_workChanged.notify_all();
    return true;
}

void TMMCustomRingBuffer::markEnd() {
    std::lock_guard lock(m_lock);
    if (!m_allocated || m_inputEnded)
        return;
    // m_inputEnded makes this run once per input; clearCounters clears it again.
    m_inputEnded = true;
    if (m_count > 0)
        m_entries[static_cast<size_t>((m_writeIndex + m_numBuffers - 1) % m_numBuffers)].flags |=
            EntryEnd;
    else
        m_endAfterLast = true;
}

// ---------------------------------------------------------------------------
// The worker

void TMMCustomRingBuffer::workerLoop() {
    // The lock is held only while waiting; fill and flush take it piecewise and call handlers
    // without it.
    std::unique_lock lock(m_lock);
    for (;;) {
        m_workChanged.wait(lock, [this] { return m_terminate || m_working; });
        if (m_terminate)
            return;
        const bool reading = m_queueMode == qmRead;
        lock.unlock();
        try {
            if (reading)
                fill();
            else
                flush();
        } catch (const std::exception& e) {
            // A failed fill or flush does not end the loop: failWorker records it and the worker
            // goes back to waiting.
            failWorker(e.what());
        } catch (...) {
            failWorker(LoadMMString(TextFillBuffer));
        }
        lock.lock();
        m_working = false;
        // m_fillDone is set even after a failure or an empty fill, so a waiting first read wakes
        // and then checks m_failed and m_count.
        m_fillDone.store(true);
        m_workChanged.notify_all();
        platform::wakeMainThreadWaiters();
    }
}

void TMMCustomRingBuffer::fill() {
    {
        std::lock_guard lock(m_lock);
        if (!m_allocated || freeSpace() <= 0)
            return;
    }
    DoFillQueue();
    PWaveHdr work = m_work;
    for (;;) {
        {
            std::lock_guard lock(m_lock);
            const int64_t space = freeSpace();
            if (!m_allocated || m_abort.load() || space < 1)
                break;
            // Each load asks for no more than the free space and no more than m_readChunk bytes.
            // The loop state is handed to the work header so that upstream continues its looping.
            work->dwBufferLength = static_cast<uint32_t>(std::min<int64_t>(space, m_readChunk));
            work->dwBytesRecorded = 0;
            work->Looping = m_loopLooping;
            work->LoopCount = m_loopCount;
            work->LoopsLeft = m_loopsLeft;
            work->Looped = m_looped;
        }
        bool more = false;
        TMMDSPComponent::BufferLoad(work, more);
        std::this_thread::yield();
        const uint32_t delivered = std::min(work->dwBytesRecorded, work->dwBufferLength);
        if (delivered == 0) {
            // A load of nothing ends the data, even when the last one
            // promised more.
            markEnd();
            break;
        }
        {
            std::lock_guard lock(m_lock);
            m_loopLooping = work->Looping;
            m_loopCount = work->LoopCount;
            m_loopsLeft = work->LoopsLeft;
            m_looped = work->Looped;
            // Delivered data is cut into entry-sized pieces: 10000 bytes with 4096-byte entries
            // fill three entries of 4096, 4096 and 1808, and only the last carries the end or
            // looped flag.
            for (uint32_t at = 0; at < delivered && m_count < m_numBuffers;) {
                const uint32_t piece = std::min(delivered - at, static_cast<uint32_t>(m_entrySize));
                const bool last = at + piece == delivered;
                Entry& entry = m_entries[static_cast<size_t>(m_writeIndex)];
                std::memcpy(entry.data, work->lpData + at, piece);
                entry.bytes = piece;
                entry.user = 0;
                entry.flags = last ? (more ? 0 : EntryEnd) | (m_looped ? EntryLooped : 0) : 0;
                if (entry.flags & EntryEnd)
                    m_inputEnded = true;
                m_writeIndex = (m_writeIndex + 1) % m_numBuffers;
                ++m_count;
                m_queuedBytes += piece;
                at += piece;
            }
            m_looped = 0;
        }
        if (!more || m_abort.load())
            break;
        std::this_thread::yield();
    }
    DoFillQueueEnd();
}

void TMMCustomRingBuffer::flush() {
    // The worker and a stop may both flush; one at a time keeps the order.
    std::lock_guard flushing(m_flushMutex);
    flushHeld();
}

void TMMCustomRingBuffer::FlushQueued(const std::function<void()>& Then) {
    assertMainThread();
    // Then runs in every case: at once when there is nothing to flush, otherwise after the flush
    // and before m_flushMutex is released.
    if (m_queueMode != qmWrite || !Allocated()) {
        if (Then)
            Then();
        return;
    }
    // The worker may be flushing: the main thread waits for it running the
    // hand-overs, never blocked on the lock the worker holds.
    std::unique_lock flushing(m_flushMutex, std::defer_lock);
    platform::waitOnMainThread([&flushing] { return flushing.try_lock(); }, -1);
    flushHeld();
    if (Then)
        Then();
}

void TMMCustomRingBuffer::flushHeld() {
    {
        std::lock_guard lock(m_lock);
        // Caller holds m_flushMutex. Nothing is announced when the queue is closed or empty.
        if (!m_allocated || m_queuedBytes == 0)
            return;
    }
    DoFlushQueue();
    PWaveHdr work = m_work;
    for (;;) {
        uint32_t got = 0;
        {
            std::lock_guard lock(m_lock);
            if (!m_allocated)
                break;
            // Each batch gathers up to m_writeChunk bytes across entries. With twenty full
            // 4096-byte entries and a 65536-byte chunk, one batch takes 16 entries and the next
            // the other 4; a batch ending inside an entry leaves the rest of that entry queued.
            const auto want = static_cast<uint32_t>(std::min<int64_t>(m_queuedBytes, m_writeChunk));
            while (got < want && m_count > 0) {
                uint32_t len = want - got;
                uint32_t flags = 0;
                uintptr_t user = 0;
                takeLocked(work->lpData + got, len, flags, user);
                got += len;
            }
        }
        if (got == 0)
            break;
        work->dwBytesRecorded = got;
        work->dwBufferLength = static_cast<uint32_t>(m_writeChunk);
        TMMDSPComponent::BufferReady(work);
        std::this_thread::yield();
    }
    DoFlushQueueEnd();
}

void TMMCustomRingBuffer::failWorker(const std::string& Error) {
    // Readers get silence from now on; the main thread shows the error and
    // closes the queue (it joins this worker first).
    m_failed.store(true);
    {
        // m_failed is set before the notify so that a writer waiting for room sees the failure and
        // gives up. The lock around the notify keeps a waiter from missing it between its check
        // and its sleep.
        std::lock_guard lock(m_lock);
        m_workChanged.notify_all();
    }
    platform::postToMainThread(m_token, [this, Error] {
        platform::showUserMessage(std::string("RingBuffer:\n\r") + Error);
        Close();
    });
}

void TMMCustomRingBuffer::waitForWorker(bool Force) {
    if (m_queueMode != qmRead && m_queueMode != qmWrite)
        return;
    {
        std::lock_guard lock(m_lock);
        if (!Force && !m_working)
            return;
    }
    platform::waitOnMainThread(
        [this] {
            std::lock_guard lock(m_lock);
            return !m_working;
        },
        -1);
}

// ---------------------------------------------------------------------------
// Chain operations

void TMMCustomRingBuffer::Open() {
    TMMDSPComponent::Open();
    if (Allocated())
        return;
    const int32_t entrySize = GetBufferSize();
    const bool threaded = m_queueMode == qmRead || m_queueMode == qmWrite;
    {
        std::lock_guard lock(m_lock);
        m_entrySize = entrySize;
        // m_readChunk is the largest whole number of entries within ChunkBase, and at least one
        // entry: 3000-byte entries give 21*3000 = 63000, and 100000-byte entries give 100000.
        m_readChunk = std::max((ChunkBase / entrySize) * entrySize, entrySize);
        m_writeChunk = m_readChunk;
        m_terminate = false;
        m_working = false;
    }
    m_failed.store(false);
    m_fillDone.store(false);
    try {
        std::vector<PWaveHdr> blocks;
        // Entries and their blocks are built in locals and moved in under m_lock only when every
        // allocation has succeeded.
        std::vector<Entry> entries(static_cast<size_t>(m_numBuffers));
        for (Entry& entry : entries) {
            blocks.push_back(AllocWaveHdr(entrySize));
            entry.data = blocks.back()->lpData;
        }
        PWaveHdr work =
            m_queueMode != qmNone ? AllocWaveHdr(std::max(ChunkBase, entrySize)) : nullptr;
        std::lock_guard lock(m_lock);
        m_blocks = std::move(blocks);
        m_entries = std::move(entries);
        m_work = work;
    } catch (const std::bad_alloc&) {
        freeQueue();
        throw EMMBufferError(PrefixedText("RingBuffer:", TextAllocHeader));
    }
    if (threaded) {
        try {
            m_worker = std::make_unique<TMMQueueThread>(this);
            m_worker->Resume();
            threadStarted();
        } catch (const std::exception&) {
            m_worker.reset();
            freeQueue();
            throw EMMBufferError(PrefixedText("RingBuffer:", TextCreateThread));
        }
    }
    std::lock_guard lock(m_lock);
    clearCounters();
    m_loopLooping = m_loopCount = m_loopsLeft = m_looped = 0;
    // m_allocated is set last, after the worker exists and the counters are cleared, because
    // readers and writers test it under m_lock before touching the queue.
    m_allocated = true;
    m_abort.store(false);
}

void TMMCustomRingBuffer::freeQueue() {
    std::lock_guard lock(m_lock);
    for (PWaveHdr& block : m_blocks)
        FreeWaveHdr(block);
    m_blocks.clear();
    m_entries.clear();
    if (m_work)
        FreeWaveHdr(m_work);
    clearCounters();
}

void TMMCustomRingBuffer::Start() {
    m_abort.store(false);
    m_dropped.store(0);
    TMMDSPComponent::Start();
}

void TMMCustomRingBuffer::Stop() {
    abortAndEmpty();
    TMMDSPComponent::Stop();
}

void TMMCustomRingBuffer::Reset() {
    abortAndEmpty();
    // Unlike Stop, where m_abort stays set until Start, Reset lets a fill run again right
    // afterwards.
    m_abort.store(false);
    TMMDSPComponent::Reset();
}

void TMMCustomRingBuffer::abortAndEmpty() {
    {
        std::lock_guard lock(m_lock);
        // m_primed is cleared so that the next read in qmRead waits for a fresh fill.
        m_primed = false;
        m_loopLooping = 0;
    }
    m_abort.store(true);
    platform::wakeMainThreadWaiters(); // a first read that waits gives up
    stopQueue();
}

void TMMCustomRingBuffer::Close() {
    closeQueue();
    TMMDSPComponent::Close();
}

void TMMCustomRingBuffer::stopQueue() {
    if (!Allocated())
        return;
    waitForWorker(false);
    // In qmWrite the queued data goes downstream instead of being discarded, and the second wait
    // covers a flush the worker started meanwhile.
    if (m_queueMode == qmWrite) {
        flush();
        waitForWorker(true);
    }
    std::lock_guard lock(m_lock);
    clearCounters();
}

void TMMCustomRingBuffer::closeQueue() {
    if (!Allocated())
        return;
    m_abort.store(true);
    platform::wakeMainThreadWaiters();
    // A flush that fails on the way (a handler downstream) still ends the
    // worker and frees the queue; its error goes on afterwards.
    std::exception_ptr failure;
    try {
        stopQueue();
    } catch (...) {
        failure = std::current_exception();
    }
    {
        std::lock_guard lock(m_lock);
        m_allocated = false;
        // Setting m_terminate under m_lock with the notify lets workerLoop leave its wait, so the
        // join below can finish.
        m_terminate = true;
        m_workChanged.notify_all();
    }
    // The worker is joined, whatever became of it, before its queue goes.
    m_worker.reset();
    freeQueue();
    if (failure)
        std::rethrow_exception(failure);
}

// ---------------------------------------------------------------------------
// Buffers

void TMMCustomRingBuffer::BufferReady(PWaveHdr lpWaveHdr) {
    if (m_queueMode == qmWrite || m_queueMode == qmDuplex) {
        // In qmWrite and qmDuplex, incoming buffers are queued with no flags instead of passed on;
        // in qmWrite the worker flushes them later.
        writeQueue(lpWaveHdr->lpData, lpWaveHdr->dwBytesRecorded, lpWaveHdr->dwUser, 0);
        return;
    }
    TMMDSPComponent::BufferReady(lpWaveHdr);
}

void TMMCustomRingBuffer::BufferLoad(PWaveHdr lpWaveHdr, bool& MoreBuffers) {
    if (m_queueMode != qmRead && m_queueMode != qmDuplex) {
        TMMDSPComponent::BufferLoad(lpWaveHdr, MoreBuffers);
        return;
    }
    bool passThrough = false;
    {
        std::lock_guard lock(m_lock);
        if (!m_allocated)
            return;
        // A disabled, empty qmRead queue is bypassed, and the request goes straight to upstream.
        passThrough = !m_enabled.load() && m_queuedBytes == 0 && m_queueMode == qmRead;
        // When the requester starts looping, its counts are adopted for the following fills; when
        // it stops, only the looping flag changes.
        if (!passThrough && (lpWaveHdr->Looping != 0) != (m_loopLooping != 0)) {
            m_loopLooping = lpWaveHdr->Looping;
            if (m_loopLooping) {
                m_loopCount = lpWaveHdr->LoopCount;
                m_loopsLeft = lpWaveHdr->LoopsLeft;
                m_looped = 0;
            }
        }
    }
    if (passThrough) {
        TMMDSPComponent::BufferLoad(lpWaveHdr, MoreBuffers);
        return;
    }
    lpWaveHdr->dwBytesRecorded = lpWaveHdr->dwBufferLength;
    uint32_t len = lpWaveHdr->dwBytesRecorded;
    uint32_t flags = 0;
    uintptr_t user = 0;
    readQueue(lpWaveHdr->lpData, len, flags, user);
    lpWaveHdr->dwBytesRecorded = len;
    lpWaveHdr->dwUser = user;
    lpWaveHdr->Looped = (flags & EntryLooped) ? 1 : 0;
    // Duplex always promises more; in other modes only an entry carrying EntryEnd ends the stream.
    MoreBuffers = m_queueMode == qmDuplex || !(flags & EntryEnd);
}

} // namespace engine
