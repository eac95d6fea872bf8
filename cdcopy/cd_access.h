#pragma once
// The CD access layer: flat calls on a context that find the CD drives,
// read a disc's table of contents, play, stop, lock and eject, and read
// digital audio sectors (2352 bytes, 75 a second) in three styles: plain
// block reads, a double-buffered read-ahead thread (burst), and overlapping
// reads aligned on the previous data (sector synchronisation, against the
// jitter of drives that do not position exactly).
//
// The drives are reached in one of two ways, chosen by CDOpen: SCSI
// commands passed through (the default), or the kernel's CD-ROM controls
// (asked for, or when no drive answers SCSI commands). Player calls always
// use the kernel's controls. Every call returns 0 (or a value) or a
// negative code whose text CDErrorText gives.
//
// Threads: a context belongs to one owner thread plus its own read-ahead
// thread; the owner makes every call.

#include "cdcopy/cd_errors.h"
#include "cdcopy/cd_types.h"

#include <cstdint>
#include <string>

namespace platform {
class CdDeviceNodes;
}

namespace cdcopy {

struct TCDContext;
using PCDContext = TCDContext*;

// The player's modes, as the CD player control reports them.
inline constexpr int32_t MCI_MODE_NOT_READY = 524;
inline constexpr int32_t MCI_MODE_STOP = 525;
inline constexpr int32_t MCI_MODE_PLAY = 526;
inline constexpr int32_t MCI_MODE_RECORD = 527;
inline constexpr int32_t MCI_MODE_SEEK = 528;
inline constexpr int32_t MCI_MODE_PAUSE = 529;
inline constexpr int32_t MCI_MODE_OPEN = 530;

/// The name every drive has when the kernel's controls reach it.
inline constexpr const char* kGenericDeviceName = "Generic Linux Device";

/// Creates a context over the drives of CDDriveNodes() (Nodes when given).
/// Unless UseGeneric is set the drives are asked by SCSI INQUIRY; when none
/// answers, or with UseGeneric, the kernel's controls are used. UseGeneric
/// returns whether they are. Error: 0, or CDERR_UNKNOWN when no context
/// could be made (then nullptr).
PCDContext CDOpen(int32_t& Error, bool& UseGeneric, platform::CdDeviceNodes* Nodes = nullptr);
/// Stops the read-ahead thread (joined), closes the device, frees the
/// context and sets it to nullptr.
int32_t CDClose(PCDContext& Context);

int32_t CDDeviceCount(PCDContext Context);
/// CDERR_DEVICEID when Index is the current device or outside the list.
int32_t CDSelectDevice(PCDContext Context, int32_t Index);
/// SCSI: vendor and product of the drive's INQUIRY data; kernel controls:
/// kGenericDeviceName.
int32_t CDGetDeviceName(PCDContext Context, int32_t Index, std::string& Name);
/// The drive's node name ("sr0"; image drives "img0", ...).
int32_t CDGetDriveLetter(PCDContext Context, int32_t Index, std::string& Letter);
/// Records the command set and resets the read rules (2352-byte blocks, no
/// swap, READ CD); with Apply on an open SCSI device the rules are decided
/// and the mode page selected.
int32_t CDSetDeviceType(PCDContext Context, TCDDeviceType Type, bool Apply);
/// Opens the current drive, for sector reads (DataMode) or for the player.
int32_t CDOpenDevice(PCDContext Context, bool DataMode);
int32_t CDCloseDevice(PCDContext Context);

/// 0 when a disc is in the drive, else CDERR_NOTREADY.
int32_t CDMediaPresent(PCDContext Context);
/// An MCI_MODE_... value, or CDERR_NOTREADY.
int32_t CDGetMode(PCDContext Context);
/// The play position as MSF, or CDERR_NOTREADY.
int32_t CDGetPosition(PCDContext Context);
/// The current track number, or CDERR_NOTREADY.
int32_t CDGetCurrentTrack(PCDContext Context);
/// Plays from Start (MSF) through the frame Start + Length - 1.
int32_t CDPlay(PCDContext Context, uint32_t Start, uint32_t Length);
int32_t CDStop(PCDContext Context);
int32_t CDLockDoor(PCDContext Context, bool Lock);
/// Closes the tray (Load) or ejects.
int32_t CDLoadEject(PCDContext Context, bool Load);
int32_t CDReadTOC(PCDContext Context, TCDTOC& Toc);

/// Reads Count sectors from Lba into Buffer (Count * 2352 bytes). A failed
/// read is tried again after 1 ms, up to 20 times in all while the device
/// stays open; the first read after a data open is tried once.
int32_t CDReadBlocks(PCDContext Context, uint8_t* Buffer, int32_t Lba, int32_t Count);

/// Read-ahead of Blocks sectors a read over Count sectors from Lba.
int32_t CDStartBurst(PCDContext Context, int32_t Blocks, int32_t Lba, int32_t Count);
/// The next buffer of the read-ahead into Buffer (Size bytes, at least
/// Blocks * 2352): its sectors' bytes. Waits for the thread at most the
/// read wait; CDERR_READ for a failed read, a stop, or a read that does not
/// end within it.
int32_t CDReadBurst(PCDContext Context, uint8_t* Buffer, int32_t Size);
/// Stops the read-ahead and joins its thread before it frees the buffers.
int32_t CDStopBurst(PCDContext Context);

/// Synchronised reading of Count sectors from Lba, Blocks sectors a call.
int32_t CDStartSync(PCDContext Context, int32_t Blocks, int32_t Lba, int32_t Count);
/// The next Blocks * 2352 bytes (fewer at the end) into Buffer (Size bytes).
/// CDERR_SYNC when the new data cannot be aligned on the previous.
int32_t CDReadSync(PCDContext Context, uint8_t* Buffer, int32_t Size);
int32_t CDStopSync(PCDContext Context);

/// Times of a context: one passed-through command, and the longest
/// CDReadBurst waits for the thread (defaults 10000 ms and twenty commands
/// plus a second).
struct TCDTimeouts {
    int CommandMs = 10000;
    int ReadWaitMs = 20 * 10000 + 1000;
};
int32_t CDSetTimeouts(PCDContext Context, const TCDTimeouts& Timeouts);

} // namespace cdcopy
