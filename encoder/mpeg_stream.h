#pragma once
// The handle layer of the MPEG file object: one open stream, its first frame,
// the facts derived from it, and the walk over all frames. Every operation
// returns a number of mpeg_errors.h (MpegOk on success) and holds the
// handle's own lock, so one stream may be used from several threads; the lock
// is re-entrant, so a scan's progress callback may ask for the information.

#include "encoder/bit_stream.h"
#include "encoder/mpeg_header.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace encoder {

/// What is known of an open stream; refilled at every open and scan.
struct TMpegInfo {
    TMpegVersion Version = v1;
    int32_t Layer = 0;
    int32_t SampleRate = 0;   // Hz, the MPEG-1 value of the sampling-rate index
    int32_t PlayBackRate = 0; // Hz, the true rate
    int32_t BitRate = 0;      // kbit/s of the first frame; 0 for a variable stream
    TSampleMode Mode = smStereo;
    int32_t Frames = 0;
    int32_t Time = 0;                  // ms
    double FrameTime = 0;              // ms per frame
    double FrameBytes = 0;             // average frame length
    std::array<uint8_t, 128> Id3Tag{}; // ID3 version 1 tag at the end; zeros when none
    int64_t FirstFrame = 0;            // source offset of frame 0
    int64_t AudioBytes = 0;            // bytes from frame 0 to the end of the audio (tags left out)
    bool Exact = false;                // Frames and Time come from a walk over every frame
};

/// Called for every frame a scan finds: Percent 0..100 of the frames known
/// before the scan, the caller's value, the frame's index from 0 and the
/// bytes of all frames before it.
using TMpegScanProgress =
    std::function<void(int32_t Percent, int32_t UserValue, int32_t Index, int64_t BytesBefore)>;

class MpegStream {
public:
    MpegStream() = default;
    MpegStream(const MpegStream&) = delete;
    MpegStream& operator=(const MpegStream&) = delete;

    /// Opens a file or "RESOURCE://" source and finds its first frame. The
    /// bit-stream reader's own failures propagate as EBitStreamError.
    int32_t Open(const std::string& Source);
    /// Opens a memory block of the program's own; the caller keeps it alive.
    int32_t OpenMemory(std::span<const uint8_t> Block);
    int32_t Close();
    bool IsOpen() const;

    int32_t GetInfo(TMpegInfo& Info) const;
    /// Walks every frame from the first (headers only) and makes Frames and
    /// Time exact, without pausing: a caller with a window keeps it alive
    /// from the callback. MpegNoHeader when not even the first frame is whole.
    int32_t Scan(const TMpegScanProgress& Progress, int32_t UserValue);
    /// The length of every frame the last walk found, or that a ".scn" file
    /// gave (empty while only an estimate is known).
    int32_t GetFrameLengths(std::vector<uint16_t>& Lengths) const;
    /// Copies up to Count bytes of the audio as stored, Offset bytes after the
    /// start of frame 0; Read is what was copied (0 at or beyond the end of
    /// the audio). Tags before and after the frames are not part of it.
    int32_t ReadAudio(int64_t Offset, void* Buffer, int32_t Count, int32_t& Read);

private:
    struct Walk {
        int32_t frames = 0;
        int64_t bytes = 0;
        double time = 0;
        int32_t error = 0;
    };
    using FrameVisitor = std::function<void(int32_t Index, int64_t BytesBefore)>;

    int32_t start(std::unique_ptr<TBitStream> Bits, const std::string& FileName);
    /// Drops the source and everything known of it; returns Error.
    int32_t abandon(int32_t Error);
    int32_t findAudio();
    int32_t findFirstFrame();
    /// Whether the frame Candidate heads at Position is followed by a
    /// header of the same stream or ends the audio exactly; Error is set
    /// when the source cannot be read.
    bool confirmed(const THeader& Candidate, int64_t Position, int32_t& Error);
    void readId3Tag();
    bool variableBitRate();
    void estimate();
    bool readFrameTable(const std::string& ScnFile);
    Walk walk(const FrameVisitor& Visit);
    void takeWalk(const Walk& W);
    bool readWord(int64_t Position, uint32_t& Word, int32_t& Error);

    mutable std::recursive_mutex m_lock;
    std::unique_ptr<TBitStream> m_bits;
    THeader m_first;
    int64_t m_searchStart = 0;
    int64_t m_audioEnd = 0;
    TMpegInfo m_info;
    std::vector<uint16_t> m_frameLengths;
};

} // namespace encoder
