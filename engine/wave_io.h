#pragma once
// The record below the wave object: one RIFF WAVE file (or a WAVE image in
// memory) with operations to parse its header, reopen it for reading, seek
// and read sample data, create a new file, append sample data and finish it.
// Plus the file-name utilities the wave layers share.
//
// A written file is laid out as RIFF WAVE, "fmt ", "data", "fact" (also for
// PCM), any DISP chunks and the LIST INFO chunk when there are texts.
//
// Wave files are outside input: every size and offset from a header is
// checked against its chunk and the file before use. Damaged files that show
// producers really have are accepted: a RIFF size past the end of the file
// (truncated copies), a "data" size of 0 or past the end (interrupted
// recordings: the samples run to the end of the file), a wrong block align or
// byte rate in a PCM format. A "data" size that lies inside the file is
// honoured, so chunks or tags after the samples are never played as audio.
//
// Sizes, offsets and counts are 32-bit: files are written and read up to 2 GiB
// (about three hours of 16-bit stereo at 44.1 kHz); a write that would pass
// that fails cleanly and leaves the file ready to finish.
//
// Operations return result codes and raise nothing. One record is used by one
// thread at a time.

#include "engine/pcm_format.h"
#include "engine/riff_file.h"
#include "engine/riff_lists.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// Result codes of the wave file operations.
enum : int32_t {
    WaveIOOk = 0,
    WaveIOStructureError = 101, // no usable "fmt "/"data", a failed INFO or DISP read, list copy failed
    WaveIOBadArgument = 104,    // no record
    WaveIOFileError = 106,      // cannot open, not RIFF WAVE, read, seek or write failure
    WaveIOOutOfMemory = 107,
};

/// Record modes.
inline constexpr int32_t WaveModeFile = 1;
inline constexpr int32_t WaveModeMemory = 4;

struct TWaveIOInfo {
    int32_t Mode = 0;
    std::unique_ptr<RiffFile> Handle; // none while closed
    RiffChunkInfo RiffChunk;
    RiffChunkInfo DataChunk;
    int32_t FileSize = 0;    // bytes
    int32_t DataSize = 0;    // bytes of sample data, whole blocks
    int32_t DataOffset = 0;  // file offset of the first data byte
    int32_t SampleCount = 0; // frames
    int32_t StartSample = 0; // readable range, frames
    int32_t EndSample = 0;
    int32_t BytesLeft = 0;   // from the position to EndSample
    int32_t Position = 0;    // frames from StartSample
    std::string Name;        // the file's name (empty for a memory image)
    int WriteError = 0;      // the system's error number of the first failed write, 0 when none
    const void* MemoryData = nullptr; // the memory image, owned by the caller
    int64_t MemorySize = 0;
    std::unique_ptr<TDispList> Disp;
    std::unique_ptr<TInfoList> Info;
    TWaveFormatEx Format;
    std::vector<uint8_t> FormatExtra; // Format.cbSize bytes after the record
};

using PWaveIOInfo = std::unique_ptr<TWaveIOInfo>;

/// Parses a named file's header (Mode must be WaveModeFile; memory images go
/// through OpenWaveMemory) into a new record; the file is closed again.
int32_t OpenWaveInfo(PWaveIOInfo& Info, std::string_view Name, int32_t Mode);
/// The same for a WAVE image in memory, read only. 106 for no data or Size <= 0.
/// The bytes must outlive the record.
int32_t OpenWaveMemory(PWaveIOInfo& Info, const void* Data, int64_t Size);
/// True when the header of the named file parses.
bool IsValidWaveFile(std::string_view Name);

/// A new record for writing with a copy of Format and its cbSize extra bytes
/// (missing ones zero), and empty INFO and DISP lists. 104 for no format.
int32_t CreateWaveInfo(PWaveIOInfo& Info, const TWaveFormatEx* Format, std::span<const uint8_t> Extra = {});
/// Copies the INFO and DISP lists of Source into Dest.
int32_t CopyWaveInfoLists(TWaveIOInfo* Dest, const TWaveIOInfo* Source);

/// Creates (or truncates) the file and writes the RIFF, "fmt " and an open
/// "data" chunk. A failure deletes the half-made file (106).
int32_t CreateWaveFile(TWaveIOInfo* Info, std::string_view Name);
/// Appends bytes to the open "data" chunk: the count written, or -1 (no open
/// record, Bytes <= 0, a write failure, or a write that would take the file
/// past its largest size; then nothing is written and the file can still be
/// finished).
int32_t WriteWaveData(TWaveIOInfo* Info, const void* Data, int32_t Bytes);
/// WriteWaveData counted in samples.
int32_t WriteWaveSamples(TWaveIOInfo* Info, const void* Data, int32_t Samples);
/// Makes what a file being written holds so far a whole wave file on disk
/// (RIFF, "fmt " and "data" with their true sizes, buffered samples
/// written), so a reader or a crash now finds it whole, and keeps it open:
/// later samples are appended and FinishWaveFile finishes it as usual. 106
/// when a write failed (the file is then finished as after any failure).
int32_t CommitWaveFile(TWaveIOInfo* Info);
/// Finishes a written file (sizes, pad byte, "fact", DISP, INFO) and closes
/// the handle in every case. When writing failed on the way (disk full), the
/// file is cut back to the samples that reached the disk, its sizes are set
/// to match, and 106 is returned: what was saved stays readable.
int32_t FinishWaveFile(TWaveIOInfo* Info);

/// Reopens a closed record read-only and seeks to Position.
int32_t ReopenWaveForRead(TWaveIOInfo* Info);
/// I/O buffer of an open named file (0 = unbuffered). 101 when not open or Size < 0.
int32_t SetWaveIOBuffer(TWaveIOInfo* Info, int32_t Size);
/// Positions at Sample (from StartSample), clamped to the last sample of the
/// range; 106 for a negative Sample or a failed seek.
int32_t SeekWave(TWaveIOInfo* Info, int32_t Sample);
/// Reads up to Bytes bytes of sample data, never past EndSample: the count,
/// 0 at the end, -1 for a closed record or nothing left.
int32_t ReadWaveData(TWaveIOInfo* Info, void* Buffer, int32_t Bytes);
/// Closes and frees the record; 104 for none.
int32_t FreeWaveInfo(PWaveIOInfo& Info);

// File names.

/// Replaces Name by its absolute, normalised form. False for an empty name.
bool ParseWaveFileName(std::string& Name);
bool WaveFileExists(std::string_view Name);
bool DeleteWaveFile(std::string_view Name);
/// Cuts the name back to its folder, keeping the trailing "/".
void StripFileName(std::string& Name);
/// A new temporary file "w<hex>.TMP" in Path's folder (the private temporary
/// folder when Path is empty), created exclusively so that no existing file
/// is ever replaced or deleted. Path receives its absolute name. False when
/// no name could be created.
bool MakeTempFileName(std::string& Path);

} // namespace engine
