#include "engine/overview_run_scanner.h"

#include "engine/mm_wave.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <thread>
#include <unistd.h>

namespace engine {

namespace {

/// Runs in flight for each thread: on a busy machine a worker may wait
/// for a processor for a while, and the others go on that many runs ahead
/// meanwhile. At most SlotBytes for all of them, at least two per thread.
constexpr int64_t SlotsPerThread = 16;
constexpr int64_t SlotBytes = 4 << 20;

int64_t longestPoint(const OverviewRunScanner::Wave& W) {
    return (W.Samples / (int64_t{1} << W.Levels) + 1) * W.Format.nBlockAlign;
}

} // namespace

bool OverviewRunScanner::Suits(const Wave& W) {
    const TWaveFormatEx& f = W.Format;
    return W.Fd >= 0 && W.Samples > 0 && W.Levels >= 0 && W.Levels <= 30 &&
           (int64_t{1} << W.Levels) <= W.Samples && f.wFormatTag == WAVE_FORMAT_PCM &&
           (f.nChannels == 1 || f.nChannels == 2) &&
           (f.wBitsPerSample == 8 || f.wBitsPerSample == 16) &&
           f.nBlockAlign == f.nChannels * f.wBitsPerSample / 8 && longestPoint(W) <= RunBytes;
}

int OverviewRunScanner::DefaultWorkers() {
    return int(std::clamp<unsigned>(std::thread::hardware_concurrency(), 1, 4));
}

OverviewRunScanner::OverviewRunScanner(const Wave& W, int Workers) : m_wave(W) {
    m_frame = W.Format.nBlockAlign;
    m_pointSize = W.Format.nChannels == 2 ? 8 : 4;
    const int64_t longest = longestPoint(W);
    const auto points = std::bit_floor(uint64_t(std::max<int64_t>(RunBytes / longest, 1)));
    m_runLevels = std::min(int32_t(std::countr_zero(points)), W.Levels);
    m_runs = int64_t{1} << (W.Levels - m_runLevels);
    const int64_t runPoints = int64_t{1} << m_runLevels;

    const int workers = int(std::clamp<int64_t>(Workers, 0, m_runs - 1));
    m_buffers.resize(size_t(workers) + 1);
    for (std::vector<uint8_t>& b : m_buffers)
        b.resize(size_t(runPoints * longest));
    const int64_t slotBytes = runPoints * int64_t(sizeof(TDisplayPoint) + 2 * m_pointSize);
    const int64_t slots = std::clamp<int64_t>(SlotBytes / slotBytes, 2 * (workers + 1),
                                              SlotsPerThread * (workers + 1));
    m_slots.resize(size_t(std::min(slots, m_runs)));
    for (Slot& s : m_slots) {
        s.Points.resize(size_t(runPoints));
        s.Stored.resize(size_t((2 * runPoints - 2) * m_pointSize));
    }
    // No exception leaves the constructor once a worker runs: the
    // destructor that stops the workers would not run.
    m_workers.reserve(size_t(workers));
    for (int w = 0; w < workers; ++w) {
        try {
            auto thread = std::make_unique<platform::WorkerThread>();
            thread->start([this, w] { work(w); });
            m_workers.push_back(std::move(thread));
        } catch (const std::exception&) {
            break; // no thread to be had: the owner scans what no worker takes
        }
    }
}

OverviewRunScanner::~OverviewRunScanner() {
    {
        const std::lock_guard lock(m_lock);
        m_stop = true;
    }
    m_roomFreed.notify_all();
    for (const std::unique_ptr<platform::WorkerThread>& w : m_workers) {
        try {
            w->join();
        } catch (...) {
            // A worker hands its failures over with its runs.
        }
    }
}

bool OverviewRunScanner::next(Run& Out) {
    const int64_t r = m_current + 1;
    if (r >= m_runs)
        return false;
    bool mine = false;
    {
        const std::lock_guard lock(m_lock);
        m_released = r;
        // Nobody took the run yet (every worker is busy, or there is none):
        // the owner scans it rather than wait.
        if (m_claimed == r) {
            ++m_claimed;
            mine = true;
        }
    }
    m_roomFreed.notify_one();
    Slot& slot = slotOf(r);
    if (mine) {
        slot.Failed = !scan(r, m_buffers.back());
    } else {
        std::unique_lock lock(m_lock);
        m_runReady.wait(lock, [&] { return slot.Run == r; });
    }
    m_current = r;
    if (slot.Failed)
        throw EMMWaveError("Unable to create Display Data");
    Out.FirstPoint = r << m_runLevels;
    Out.Levels = m_runLevels;
    Out.Stored = slot.Stored;
    Out.Top = slot.Top;
    return true;
}

void OverviewRunScanner::work(int Worker) {
    std::vector<uint8_t>& buffer = m_buffers[size_t(Worker)];
    const auto slots = int64_t(m_slots.size());
    for (;;) {
        int64_t r = 0;
        {
            std::unique_lock lock(m_lock);
            m_roomFreed.wait(lock, [&] {
                return m_stop || m_claimed >= m_runs || m_claimed - m_released < slots;
            });
            if (m_stop || m_claimed >= m_runs)
                return;
            r = m_claimed++;
        }
        const bool ok = scan(r, buffer);
        Slot& slot = slotOf(r);
        {
            const std::lock_guard lock(m_lock);
            slot.Failed = !ok;
            slot.Run = r;
        }
        m_runReady.notify_one();
    }
}

int64_t OverviewRunScanner::read(std::vector<uint8_t>& Buffer, int64_t Bytes,
                                 int64_t Offset) const {
    int64_t got = 0;
    while (got < Bytes) {
        const ssize_t n =
            ::pread(m_wave.Fd, Buffer.data() + got, size_t(Bytes - got), off_t(Offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break; // the file shrank since the build began
        got += n;
    }
    return got;
}

bool OverviewRunScanner::scan(int64_t R, std::vector<uint8_t>& Buffer) {
    const int64_t count = int64_t{1} << m_runLevels;
    const int64_t first = R << m_runLevels;
    const auto startOf = [this](int64_t Point) {
        return FinestPointStart(Point, m_wave.Samples, m_wave.Levels);
    };
    const int64_t from = startOf(first);
    const int64_t got =
        read(Buffer, (startOf(first + count) - from) * m_frame, m_wave.DataOffset + from * m_frame);
    if (got < 0)
        return false;
    Slot& slot = slotOf(R);
    TDisplayPoint* points = slot.Points.data();
    for (int64_t i = 0; i < count; ++i) {
        const int64_t at = (startOf(first + i) - from) * m_frame;
        const int64_t have = std::min((startOf(first + i + 1) - from) * m_frame, got) - at;
        points[i] = have > 0 ? ScanDisplayPoint(m_wave.Format, Buffer.data() + at, int32_t(have))
                             : TDisplayPoint{};
    }
    // Each level of the run as stored, then its points merged pairwise into
    // the level above, in place: point j is made from points 2j and 2j + 1.
    uint8_t* out = slot.Stored.data();
    for (int64_t n = count; n > 1; n /= 2) {
        PutDisplayPoints(out, points, n, m_pointSize);
        out += n * m_pointSize;
        MergeDisplayPointPairs(points, n / 2, points);
    }
    slot.Top = points[0];
    return true;
}

} // namespace engine
