#pragma once
// The access layer's context (internal to the layer's sources). The device
// lock guards the opened device, the open state and the read rules; every
// device command runs under it, so the owner and the read-ahead thread
// never use the device at once. The read-ahead keeps its buffers under its
// own lock and condition.

#include "cdcopy/cd_access.h"
#include "cdcopy/cd_backend.h"

#include "platform/cd_device.h"
#include "platform/worker_thread.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace cdcopy {

/// The read-ahead: two buffers that the thread fills in turn.
struct TCDBurst {
    struct Slot {
        std::vector<uint8_t> Buffer;
        int32_t Filled = -1; ///< blocks held; -1 empty, -2 the read failed
        bool Busy = false;   ///< asked for and not yet filled
    };

    std::mutex Lock;
    std::condition_variable Changed;
    bool Active = false;
    bool Stop = false;
    std::atomic<bool> Cancel{false}; ///< Stop, read by the thread between attempts
    int32_t Blocks = 0;
    int32_t NextLba = 0;
    int32_t Left = 0;
    std::array<Slot, 2> Slots;
    int ReadSlot = 0;
    int FillSlot = 0;
    platform::WorkerThread Thread;
};

/// Synchronised reading: the owner's thread only.
struct TCDSync {
    bool Active = false;
    int32_t Blocks = 0;   ///< B
    int32_t StartLba = 0; ///< the range
    int32_t EndLba = 0;
    int32_t NextLba = 0;
    int64_t BytesLeft = 0;   ///< bytes of the range not yet taken
    int64_t Accepted = 0;    ///< bytes of the range taken so far
    std::vector<uint8_t> Data; ///< one read of 2B blocks
    int32_t KeptFrom = 0;    ///< bytes of Data taken and not yet delivered
    int32_t KeptLength = 0;
    std::vector<uint8_t> Anchor; ///< bytes of the previous read to align the next one on
    int64_t AnchorAt = 0;        ///< their place in the range
    bool HaveAnchor = false;
    bool ReadAgain = false; ///< the last read reached the end and fell short
    int32_t Idle = 0;       ///< reads in a row that took nothing
};

struct TCDContext {
    platform::CdDeviceNodes* Nodes = nullptr;
    std::unique_ptr<TCDBackend> Backend;
    TCDTimeouts Timeouts;

    std::mutex DeviceLock;
    int32_t Current = -1;
    std::string Letter;
    bool Open = false;
    bool DataMode = false;
    std::unique_ptr<platform::CdDevice> Device;
    TCDDeviceType Type = dtAUTO;
    scsi::TReadParams Params;
    bool FirstRead = false;
    std::vector<uint8_t> Raw; ///< raw blocks of a read when they are not 2352 bytes

    std::atomic<int> ReadsInProgress{0};

    TCDBurst Burst;
    TCDSync Sync;
};

/// Reads Count sectors at Lba into Buffer with the retries of CDReadBlocks,
/// on the device that is open (CDERR_READ when none is). Retries end early
/// once Cancel is set.
int32_t ReadOpenBlocks(TCDContext& Context, uint8_t* Buffer, int32_t Lba, int32_t Count,
                       const std::atomic<bool>* Cancel = nullptr);

/// Opens the current node: up to three attempts. Device lock held.
std::unique_ptr<platform::CdDevice> OpenNode(TCDContext& Context);

/// What the starts of read-ahead and synchronised reading check: a context
/// (CDERR_HANDLE), an open device (CDERR_INIT), blocks and a count
/// (CDERR_PARAM). 0 when they may start.
int32_t CheckStreamStart(PCDContext Context, int32_t Blocks, int32_t Count);
/// What their reads check: a context, an open device (CDERR_READ).
int32_t CheckStreamRead(PCDContext Context);

} // namespace cdcopy
