/*
 * Implements the CD drive API on a TCDContext: choosing a backend, selecting a drive by index,
 * applying the drive's read rules, and opening it for data reads with retries. It also covers
 * play, stop, door, eject, status and TOC calls. The open device, the open and data flags, the
 * read parameters and the raw buffer are shared state guarded by DeviceLock. Calls that need the
 * drive but find it closed open the current node just for that call through withDevice. A context
 * comes from CDOpen and ends with CDClose.
 */
#include "cdcopy/cd_access.h"

#include "cdcopy/cd_context.h"
#include "cdcopy/cd_drive_nodes.h"

#include "platform/clock.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <utility>

namespace cdcopy {

namespace {

constexpr int kOpenAttempts = 3;
constexpr int kReadAttempts = 20;
// Each failed read attempt pauses 1 ms, so a chunk that keeps failing costs 19 pauses before
// giving up.
constexpr int64_t kRetryPauseUs = 1000;

bool validIndex(const TCDContext& C, int32_t Index) {
    // Valid indices run from 0 to Count() - 1; with no drives, every index fails.
    return Index >= 0 && Index < C.Backend->Count();
}

/// Decides the read rules of the current drive on the open device and
/// sizes the buffer for raw blocks. Device lock held.
int32_t applyType(TCDContext& C, bool Apply) {
    // Params is reset first, so a skipped apply leaves the default rules.
    C.Params = {};
    if (Apply && C.Device) {
        const int32_t r =
            C.Backend->ApplyDeviceType(*C.Device, C.Current, C.Type, C.Params, C.Timeouts.CommandMs);
        if (r != CDERR_NONE)
            return r;
    }
    // Only blocks that differ from an audio sector need the side buffer. It is sized for the
    // largest single read: MaxBlocksPerRead blocks of BlockSize bytes. Raw stays empty for plain
    // sectors.
    if (C.Params.BlockSize != kCDSectorSize) {
        const auto size = static_cast<std::size_t>(C.Backend->MaxBlocksPerRead(C.Params)) *
                          static_cast<std::size_t>(C.Params.BlockSize);
        C.Raw.assign(size, 0);
    } else {
        C.Raw.clear();
    }
    return CDERR_NONE;
}

// FirstRead is left as it is; CDOpenDevice sets it again for a data open.
void closeDevice(TCDContext& C) {
    C.Device.reset();
    C.Open = false;
    C.DataMode = false;
}

/// Runs Call on the open device, or on the current node opened for the
/// call (not for data) and closed afterwards. Failure when there is no
/// device to call.
int32_t withDevice(TCDContext& C, int32_t Failure, const std::function<int32_t(platform::CdDevice&)>& Call) {
    // The lock is held across the whole call, temporary open included, so no other call can open
    // or close the device in between. A temporary device is released when this function returns.
    std::lock_guard lock(C.DeviceLock);
    if (C.Device)
        return Call(*C.Device);
    if (C.Current < 0)
        return Failure;
    std::unique_ptr<platform::CdDevice> device = OpenNode(C);
    if (!device)
        return Failure;
    return Call(*device);
}

/// A value of the Q sub-channel, or CDERR_NOTREADY.
int32_t fromSubchannel(PCDContext Context, const std::function<int32_t(const platform::CdSubchannel&)>& Value) {
    if (!Context)
        return CDERR_HANDLE;
    // A failed sub-channel query maps to CDERR_NOTREADY, just like a missing device.
    return withDevice(*Context, CDERR_NOTREADY, [&](platform::CdDevice& d) {
        platform::CdSubchannel sub;
        return d.subchannel(sub) < 0 ? CDERR_NOTREADY : Value(sub);
    });
}

/// One read attempt of at most one command's blocks. Device lock held.
int32_t readOnce(TCDContext& C, uint8_t* Buffer, int32_t Lba, int32_t Count) {
    if (!C.Open || !C.Device)
        return CDERR_READ;
    // When raw, Count must not exceed MaxBlocksPerRead, because Raw holds only that many blocks.
    // ReadOpenBlocks keeps to this by reading in chunks.
    const bool raw = C.Params.BlockSize != kCDSectorSize;
    uint8_t* target = raw ? C.Raw.data() : Buffer;
    const int32_t r = C.Backend->ReadBlocks(*C.Device, C.Params, Lba, Count, target, C.Timeouts.CommandMs);
    // Every backend error becomes CDERR_READ.
    if (r != CDERR_NONE)
        return CDERR_READ;
    // The caller's buffer holds 2352 bytes a sector: longer blocks are read
    // aside and only their audio part is copied.
    if (raw) {
        for (int32_t i = 0; i < Count; ++i)
            std::memcpy(Buffer + static_cast<std::size_t>(i) * kCDSectorSize,
                        target + static_cast<std::size_t>(i) * C.Params.BlockSize, kCDSectorSize);
    }
    // The swap runs on the caller's buffer after the copy, exchanging each byte pair over Count x
    // kCDSectorSize bytes.
    if (C.Params.ByteSwap) {
        const std::size_t bytes = static_cast<std::size_t>(Count) * kCDSectorSize;
        for (std::size_t i = 0; i + 1 < bytes; i += 2)
            std::swap(Buffer[i], Buffer[i + 1]);
    }
    return CDERR_NONE;
}

} // namespace

std::unique_ptr<platform::CdDevice> OpenNode(TCDContext& C) {
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        int error = 0;
        // Tries up to three times with no pause between tries; the error code from open is not
        // used.
        std::unique_ptr<platform::CdDevice> device = C.Nodes->open(C.Letter, error);
        if (device)
            return device;
    }
    return nullptr;
}

int32_t ReadOpenBlocks(TCDContext& C, uint8_t* Buffer, int32_t Lba, int32_t Count,
                       const std::atomic<bool>* Cancel) {
    // From here on ReadsInProgress counts this call until its end, since no path returns early
    // after this check.
    if (Count <= 0 || !Buffer)
        return CDERR_PARAM;
    C.ReadsInProgress.fetch_add(1);
    int attempts = kReadAttempts;
    int32_t perRead = 1;
    {
        std::lock_guard lock(C.DeviceLock);
        // The first read after a data open is tried once: a drive that
        // just spun up answers the next read again.
        if (C.FirstRead)
            attempts = 1;
        C.FirstRead = false;
        // perRead is fixed for the whole call, so a later change of Params is not seen here.
        perRead = C.Backend->MaxBlocksPerRead(C.Params);
    }
    int32_t result = CDERR_NONE;
    // Reads in chunks of perRead blocks. If MaxBlocksPerRead gives 26, a Count of 60 reads 26, 26
    // and 8 blocks at Lba, Lba + 26 and Lba + 52. A chunk that still fails ends the loop with its
    // error.
    for (int32_t done = 0; done < Count && result == CDERR_NONE;) {
        const int32_t n = std::min(perRead, Count - done);
        uint8_t* to = Buffer + static_cast<std::size_t>(done) * kCDSectorSize;
        for (int attempt = 1;; ++attempt) {
            bool open = false;
            {
                // The lock is taken per attempt and released during the pause, so another thread
                // can close the device. A closed device or a set Cancel flag stops the retries at
                // once.
                std::lock_guard lock(C.DeviceLock);
                result = readOnce(C, to, Lba + done, n);
                open = C.Open;
            }
            if (result == CDERR_NONE || attempt >= attempts || !open || (Cancel && Cancel->load()))
                break;
            platform::currentClock().sleepMicroseconds(kRetryPauseUs);
        }
        done += n;
    }
    C.ReadsInProgress.fetch_sub(1);
    return result;
}

int32_t CheckStreamStart(PCDContext Context, int32_t Blocks, int32_t Count) {
    if (!Context)
        return CDERR_HANDLE;
    {
        std::lock_guard lock(Context->DeviceLock);
        if (!Context->Open)
            return CDERR_INIT;
    }
    // The open check comes before the argument check, so a closed device reports CDERR_INIT
    // whatever Blocks and Count are.
    return Blocks <= 0 || Count < 0 ? CDERR_PARAM : CDERR_NONE;
}

int32_t CheckStreamRead(PCDContext Context) {
    if (!Context)
        return CDERR_HANDLE;
    std::lock_guard lock(Context->DeviceLock);
    // A stream that finds the device closed gets CDERR_READ.
    return Context->Open ? CDERR_NONE : CDERR_READ;
}

PCDContext CDOpen(int32_t& Error, bool& UseGeneric, platform::CdDeviceNodes* Nodes) {
    // nothrow new turns an allocation failure into CDERR_UNKNOWN instead of an exception.
    auto* context = new (std::nothrow) TCDContext;
    if (!context) {
        Error = CDERR_UNKNOWN;
        return nullptr;
    }
    context->Nodes = Nodes ? Nodes : &CDDriveNodes();
    // UseGeneric works both ways. True on entry skips the SCSI backend, which is also dropped when
    // it finds no drives, leaving the kernel backend as the fallback. On return it reports whether
    // the chosen backend is generic.
    if (!UseGeneric) {
        context->Backend = MakeScsiBackend(*context->Nodes, context->Timeouts.CommandMs);
        if (context->Backend->Count() == 0)
            context->Backend.reset();
    }
    if (!context->Backend)
        context->Backend = MakeKernelBackend(*context->Nodes);
    UseGeneric = context->Backend->Generic();
    Error = CDERR_NONE;
    return context;
}

int32_t CDClose(PCDContext& Context) {
    if (!Context)
        return CDERR_HANDLE;
    // CDStopBurst and CDStopSync run before the device is closed and the context deleted. The
    // caller's pointer is then nulled through the reference.
    CDStopBurst(Context);
    CDStopSync(Context);
    CDCloseDevice(Context);
    delete Context;
    Context = nullptr;
    return CDERR_NONE;
}

int32_t CDDeviceCount(PCDContext Context) {
    if (!Context)
        return CDERR_HANDLE;
    return Context->Backend->Count();
}

int32_t CDSelectDevice(PCDContext Context, int32_t Index) {
    if (!Context)
        return CDERR_HANDLE;
    std::lock_guard lock(Context->DeviceLock);
    // Selecting the drive that is already current is refused with CDERR_DEVICEID, and its open
    // device is left alone.
    if (Index == Context->Current || !validIndex(*Context, Index))
        return CDERR_DEVICEID;
    // The open device belongs to the drive that was current.
    closeDevice(*Context);
    Context->Current = Index;
    Context->Letter = Context->Backend->Node(Index);
    // Params returns to its defaults, while Raw keeps its size until applyType runs again.
    Context->Params = {};
    return CDERR_NONE;
}

int32_t CDGetDeviceName(PCDContext Context, int32_t Index, std::string& Name) {
    if (!Context)
        return CDERR_HANDLE;
    if (!validIndex(*Context, Index)) {
        // On an invalid index Name receives the error text, so a caller listing names still gets a
        // string.
        Name = CDErrorString(CDERR_DEVICEID);
        return CDERR_DEVICEID;
    }
    Name = Context->Backend->Name(Index);
    return CDERR_NONE;
}

int32_t CDGetDriveLetter(PCDContext Context, int32_t Index, std::string& Letter) {
    if (!Context)
        return CDERR_HANDLE;
    if (!validIndex(*Context, Index))
        return CDERR_DEVICEID;
    Letter = Context->Backend->Node(Index);
    return CDERR_NONE;
}

int32_t CDSetDeviceType(PCDContext Context, TCDDeviceType Type, bool Apply) {
    if (!Context)
        return CDERR_HANDLE;
    std::lock_guard lock(Context->DeviceLock);
    // The type is stored in every case, even when it is not applied now.
    Context->Type = CDDeviceTypeFromOrdinal(Type);
    // When not applying, on a generic backend or with no current drive, this only resets Params
    // and the raw buffer.
    if (!Apply || Context->Backend->Generic() || Context->Current < 0)
        return applyType(*Context, false);
    if (Context->Device)
        return applyType(*Context, true);
    // A mode page outlives the handle it was selected through.
    Context->Device = OpenNode(*Context);
    if (!Context->Device)
        return CDERR_OPEN;
    const int32_t r = applyType(*Context, true);
    // The temporary device is taken back out of Context->Device, so Open stays false and later
    // calls still see a closed drive.
    Context->Device.reset();
    return r;
}

int32_t CDOpenDevice(PCDContext Context, bool DataMode) {
    if (!Context)
        return CDERR_HANDLE;
    std::lock_guard lock(Context->DeviceLock);
    if (Context->Current < 0)
        return CDERR_DEVICEID;
    if (Context->Open)
        return CDERR_ALREADYOPEN;
    Context->Device = OpenNode(*Context);
    if (!Context->Device)
        return CDERR_OPEN;
    // Read rules are applied only for a data open on a non-generic backend; any other open uses
    // default Params. A failed apply closes the device again.
    const int32_t r = applyType(*Context, DataMode && !Context->Backend->Generic());
    if (r != CDERR_NONE) {
        closeDevice(*Context);
        return r;
    }
    Context->Open = true;
    Context->DataMode = DataMode;
    if (DataMode)
        Context->FirstRead = true;
    return CDERR_NONE;
}

int32_t CDCloseDevice(PCDContext Context) {
    if (!Context)
        return CDERR_HANDLE;
    std::lock_guard lock(Context->DeviceLock);
    closeDevice(*Context);
    return CDERR_NONE;
}

int32_t CDMediaPresent(PCDContext Context) {
    if (!Context)
        return CDERR_HANDLE;
    return withDevice(*Context, CDERR_NOTREADY, [](platform::CdDevice& d) {
        platform::CdDriveStatus status{};
        // A failed query, or any status other than DiscOk, counts as no medium.
        if (d.driveStatus(status) < 0 || status != platform::CdDriveStatus::DiscOk)
            return CDERR_NOTREADY;
        return CDERR_NONE;
    });
}

int32_t CDGetMode(PCDContext Context) {
    if (!Context)
        return CDERR_HANDLE;
    // The return value mixes MCI_MODE_* values with CDERR_NOTREADY.
    return withDevice(*Context, CDERR_NOTREADY, [](platform::CdDevice& d) {
        platform::CdDriveStatus status{};
        if (d.driveStatus(status) < 0)
            return CDERR_NOTREADY;
        if (status == platform::CdDriveStatus::TrayOpen)
            return MCI_MODE_OPEN;
        if (status != platform::CdDriveStatus::DiscOk)
            return MCI_MODE_NOT_READY;
        platform::CdSubchannel sub;
        if (d.subchannel(sub) < 0)
            return CDERR_NOTREADY;
        switch (sub.audio) {
        case platform::CdAudioStatus::Playing:
            return MCI_MODE_PLAY;
        case platform::CdAudioStatus::Paused:
            return MCI_MODE_PAUSE;
        default:
            return MCI_MODE_STOP;
        }
    });
}

int32_t CDGetPosition(PCDContext Context) {
    return fromSubchannel(Context, [](const platform::CdSubchannel& Sub) {
        // Adds kCDMsfOffset to the sub-channel's absolute address and packs the frames as MSF;
        // CDPlay subtracts the same offset.
        return static_cast<int32_t>(FramesToMSF(Sub.absoluteLba + kCDMsfOffset));
    });
}

int32_t CDGetCurrentTrack(PCDContext Context) {
    return fromSubchannel(Context, [](const platform::CdSubchannel& Sub) { return int32_t{Sub.track}; });
}

int32_t CDPlay(PCDContext Context, uint32_t Start, uint32_t Length) {
    if (!Context)
        return CDERR_HANDLE;
    const int32_t first = MSFToFrames(Start) - kCDMsfOffset;
    const int32_t frames = MSFToFrames(Length);
    // A start before the offset, or an empty length, is refused before the drive is touched.
    if (first < 0 || frames <= 0)
        return CDERR_START;
    // The player's end is the frame after the last one played.
    return withDevice(*Context, CDERR_START, [&](platform::CdDevice& d) {
        return d.playAudio(first, first + frames) < 0 ? CDERR_START : CDERR_NONE;
    });
}

int32_t CDStop(PCDContext Context) {
    if (!Context)
        return CDERR_HANDLE;
    return withDevice(*Context, CDERR_STOP, [](platform::CdDevice& d) {
        return d.stopAudio() < 0 ? CDERR_STOP : CDERR_NONE;
    });
}

int32_t CDLockDoor(PCDContext Context, bool Lock) {
    if (!Context)
        return CDERR_HANDLE;
    TCDContext& c = *Context;
    return withDevice(c, CDERR_LOCK, [&](platform::CdDevice& d) {
        // The backend's code is returned as is.
        return c.Backend->LockDoor(d, Lock, c.Timeouts.CommandMs);
    });
}

int32_t CDLoadEject(PCDContext Context, bool Load) {
    if (!Context)
        return CDERR_HANDLE;
    TCDContext& c = *Context;
    return withDevice(c, CDERR_LOADEJECT, [&](platform::CdDevice& d) {
        return c.Backend->LoadEject(d, Load, c.Timeouts.CommandMs);
    });
}

int32_t CDReadTOC(PCDContext Context, TCDTOC& Toc) {
    if (!Context)
        return CDERR_HANDLE;
    // The TOC is cleared first, so on failure the caller sees an empty TOC.
    Toc = {};
    TCDContext& c = *Context;
    TRawToc raw;
    const int32_t r = withDevice(c, CDERR_NOTREADY, [&](platform::CdDevice& d) {
        return c.Backend->ReadToc(d, raw, c.Timeouts.CommandMs);
    });
    if (r != CDERR_NONE)
        return r;
    BuildTrackList(raw, Toc);
    return CDERR_NONE;
}

int32_t CDReadBlocks(PCDContext Context, uint8_t* Buffer, int32_t Lba, int32_t Count) {
    if (!Context)
        return CDERR_HANDLE;
    bool openedHere = false;
    {
        std::lock_guard lock(Context->DeviceLock);
        if (Context->Current < 0)
            return CDERR_DEVICEID;
        // The lock is released before CDOpenDevice, which takes it itself.
        openedHere = !Context->Open;
    }
    if (openedHere) {
        // Opening here sets FirstRead, so this one-shot read tries each chunk once. The device is
        // closed again after the read, whatever its result.
        const int32_t r = CDOpenDevice(Context, true);
        if (r != CDERR_NONE)
            return r;
    }
    const int32_t r = ReadOpenBlocks(*Context, Buffer, Lba, Count);
    if (openedHere)
        CDCloseDevice(Context);
    return r;
}

int32_t CDSetTimeouts(PCDContext Context, const TCDTimeouts& Timeouts) {
    if (!Context)
        return CDERR_HANDLE;
    std::lock_guard lock(Context->DeviceLock);
    // New timeouts take effect with the next command, and an ongoing read uses them from its next
    // attempt.
    Context->Timeouts = Timeouts;
    return CDERR_NONE;
}

} // namespace cdcopy
