#pragma once
// The lower levels of a waveform overview's pyramid, made on several
// threads straight from the bytes of an 8- or 16-bit PCM wave file. An
// hour's wave is 635 MB: one thread copying it from the page cache, scanning
// it and merging its points takes more than twice as long as `cat` takes to
// read it. So the finest points are cut into runs of 2^c, each a whole
// subtree of the pyramid; worker threads read a run's bytes (pread, into a
// buffer of their own), scan its points and merge them up to the run's top,
// while the owner takes the runs in their order. The points are exactly
// those that scanning the same bytes point by point gives.
//
// Threads: one owner (the thread that builds the overview) makes, asks and
// destroys the scanner; its workers are joined before it goes, after a
// failure or an early end too. Nothing is allocated after construction.

#include "engine/display_point.h"
#include "engine/pcm_format.h"

#include "platform/worker_thread.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace engine {

/// The first frame of finest point Point of a wave of Samples frames with
/// 2^Levels finest points; Point = 2^Levels gives Samples.
inline int64_t FinestPointStart(int64_t Point, int64_t Samples, int32_t Levels) {
    return Point * Samples >> Levels;
}

class OverviewRunScanner {
public:
    /// Where the samples lie and what the overview looks like.
    struct Wave {
        int Fd = -1;            ///< the wave file, open for reading while the scanner lives
        int64_t DataOffset = 0; ///< file offset of the first sample byte
        TWaveFormatEx Format{}; ///< 8- or 16-bit PCM, mono or stereo, packed frames
        int64_t Samples = 0;    ///< frames (N), all of them in the file
        int32_t Levels = 0;     ///< G: 2^G finest points
    };

    /// 2^Levels finest points from FirstPoint: a whole subtree of the pyramid.
    struct Run {
        int64_t FirstPoint = 0;
        int32_t Levels = 0; ///< c
        /// Its points of levels G down to G - c + 1 as stored (P bytes
        /// each), the finest first; level G - j holds 2^(c - j) of them.
        std::span<const uint8_t> Stored;
        /// All its points merged: its one point of level G - c.
        TDisplayPoint Top;
    };

    /// Bytes of the wave a worker reads and scans at a time, at most.
    static constexpr int64_t RunBytes = 256 << 10;

    /// Whether the scanner takes this wave: PCM as above with no point
    /// longer than RunBytes.
    static bool Suits(const Wave& W);
    /// Workers for this machine: its cores, at most four (the copy from the
    /// page cache gains little beyond).
    static int DefaultWorkers();

    /// Starts up to Workers threads (fewer where the system makes none: the
    /// owner then scans the runs itself). Only for a wave that Suits.
    OverviewRunScanner(const Wave& W, int Workers);
    /// Stops the workers and joins them.
    ~OverviewRunScanner();
    OverviewRunScanner(const OverviewRunScanner&) = delete;
    OverviewRunScanner& operator=(const OverviewRunScanner&) = delete;

    /// The next run in the order of the wave, valid until the next call;
    /// false after the last. Points whose bytes the file no longer holds (it
    /// shrank meanwhile) are silent. Raises EMMWaveError "Unable to create
    /// Display Data" when the file cannot be read.
    bool next(Run& Out);

private:
    struct Slot {
        std::vector<TDisplayPoint> Points;
        std::vector<uint8_t> Stored;
        TDisplayPoint Top;
        int64_t Run = -1; ///< the run it holds (under m_lock)
        bool Failed = false;
    };

    void work(int Worker);
    /// Reads run R into Buffer and makes its levels in its slot; false when
    /// the file cannot be read.
    bool scan(int64_t R, std::vector<uint8_t>& Buffer);
    /// Fills Buffer with Bytes from Offset as far as the file goes: the
    /// bytes read, -1 for a failure.
    int64_t read(std::vector<uint8_t>& Buffer, int64_t Bytes, int64_t Offset) const;
    Slot& slotOf(int64_t R) { return m_slots[size_t(R % int64_t(m_slots.size()))]; }

    const Wave m_wave;
    int64_t m_frame = 1;
    int32_t m_pointSize = 8;
    int32_t m_runLevels = 0; ///< c
    int64_t m_runs = 0;
    std::vector<std::vector<uint8_t>> m_buffers; ///< one per worker, the owner's last
    std::vector<Slot> m_slots;

    std::mutex m_lock;
    std::condition_variable m_roomFreed; ///< workers wait for a free slot
    std::condition_variable m_runReady;  ///< the owner waits for its run
    int64_t m_claimed = 0;               ///< runs handed out (under m_lock)
    int64_t m_released = 0;              ///< runs the owner is done with (under m_lock)
    bool m_stop = false;                 ///< under m_lock

    int64_t m_current = -1; ///< the owner's: the run given last
    std::vector<std::unique_ptr<platform::WorkerThread>> m_workers;
};

} // namespace engine
