// The read-ahead: a thread of the context fills one of two buffers while the
// owner copies the other out. The owner asks for a buffer, waits for it on
// the condition (bounded, and ended by a stop), and asks for the next one
// as soon as it has taken a buffer, so the drive reads while the data is
// written elsewhere.
#include "cdcopy/cd_access.h"
#include "cdcopy/cd_context.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace cdcopy {

namespace {

/// The thread: fills the slot it is asked for, in turn, until stopped.
void burstLoop(TCDContext& C) {
    TCDBurst& b = C.Burst;
    std::unique_lock lock(b.Lock);
    for (;;) {
        b.Changed.wait(lock, [&] { return b.Stop || b.Slots[static_cast<std::size_t>(b.FillSlot)].Busy; });
        if (b.Stop)
            return;
        const int fill = b.FillSlot;
        TCDBurst::Slot& slot = b.Slots[static_cast<std::size_t>(fill)];
        const int32_t lba = b.NextLba;
        const int32_t count = std::min(b.Blocks, b.Left);
        lock.unlock();
        const int32_t r = count > 0 ? ReadOpenBlocks(C, slot.Buffer.data(), lba, count, &b.Cancel) : CDERR_READ;
        lock.lock();
        if (r == CDERR_NONE) {
            slot.Filled = count;
            b.NextLba += count;
            b.Left -= count;
        } else {
            slot.Filled = -2;
        }
        slot.Busy = false;
        b.FillSlot = 1 - fill;
        b.Changed.notify_all();
    }
}

/// Asks the thread for slot Index when it is empty, idle and blocks are
/// left. Burst lock held.
void request(TCDBurst& B, int Index) {
    TCDBurst::Slot& slot = B.Slots[static_cast<std::size_t>(Index)];
    if (slot.Filled == -1 && !slot.Busy && B.Left > 0) {
        slot.Busy = true;
        B.Changed.notify_all();
    }
}

} // namespace

int32_t CDStartBurst(PCDContext Context, int32_t Blocks, int32_t Lba, int32_t Count) {
    if (const int32_t r = CheckStreamStart(Context, Blocks, Count); r != CDERR_NONE)
        return r;
    CDStopBurst(Context);
    TCDBurst& b = Context->Burst;
    {
        std::lock_guard lock(b.Lock);
        b.Stop = false;
        b.Cancel.store(false);
        b.Blocks = Blocks;
        b.NextLba = Lba;
        b.Left = Count;
        b.ReadSlot = 0;
        b.FillSlot = 0;
        for (TCDBurst::Slot& slot : b.Slots) {
            slot.Buffer.assign(static_cast<std::size_t>(Blocks) * kCDSectorSize, 0);
            slot.Filled = -1;
            slot.Busy = false;
        }
    }
    try {
        b.Thread.start([Context] { burstLoop(*Context); });
    } catch (const std::exception&) {
        return CDERR_INIT;
    }
    std::lock_guard lock(b.Lock);
    b.Active = true;
    return CDERR_NONE;
}

int32_t CDReadBurst(PCDContext Context, uint8_t* Buffer, int32_t Size) {
    if (const int32_t r = CheckStreamRead(Context); r != CDERR_NONE)
        return r;
    TCDBurst& b = Context->Burst;
    const auto wait = std::chrono::milliseconds(std::max(Context->Timeouts.ReadWaitMs, 0));
    std::unique_lock lock(b.Lock);
    if (!b.Active || b.Stop || !b.Thread.joinable())
        return CDERR_READ;
    const int r = b.ReadSlot;
    TCDBurst::Slot& slot = b.Slots[static_cast<std::size_t>(r)];
    request(b, r);
    if (!b.Changed.wait_for(lock, wait, [&] { return !slot.Busy || b.Stop; }))
        return CDERR_READ; // the read has not ended: a time-out, never a hang
    if (b.Stop || slot.Filled <= 0)
        return CDERR_READ;
    const std::size_t bytes = static_cast<std::size_t>(slot.Filled) * kCDSectorSize;
    if (!Buffer || Size < 0 || bytes > static_cast<std::size_t>(Size))
        return CDERR_PARAM;
    std::memcpy(Buffer, slot.Buffer.data(), bytes);
    slot.Filled = -1;
    b.ReadSlot = 1 - r;
    request(b, b.ReadSlot);
    return CDERR_NONE;
}

int32_t CDStopBurst(PCDContext Context) {
    if (!Context)
        return CDERR_HANDLE;
    TCDBurst& b = Context->Burst;
    {
        std::lock_guard lock(b.Lock);
        b.Stop = true;
        b.Cancel.store(true);
        b.Changed.notify_all();
    }
    // A read the thread is in ends at its command time-out at the latest;
    // the buffers it fills are freed only once it has been joined.
    if (b.Thread.joinable()) {
        try {
            b.Thread.join();
        } catch (...) {
            // The loop reports through its slots; nothing escapes it.
        }
    }
    std::lock_guard lock(b.Lock);
    b.Active = false;
    for (TCDBurst::Slot& slot : b.Slots) {
        slot.Buffer.clear();
        slot.Buffer.shrink_to_fit();
        slot.Filled = -1;
        slot.Busy = false;
    }
    return CDERR_NONE;
}

} // namespace cdcopy
