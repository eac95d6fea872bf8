#include "engine/wave_display_data.h"

#include "engine/acm/acm_driver.h"
#include "engine/display_point.h"
#include "engine/mm_enhanced_wave.h"
#include "engine/mm_files.h"
#include "engine/mm_mul_div.h"
#include "engine/overview_run_scanner.h"
#include "engine/riff_file.h"
#include "engine/wave_format.h"

#include "platform/file_descriptor.h"
#include "platform/main_thread.h"
#include "platform/temp_file.h"
#include "platform/volume.h"
#include "platform/worker_thread.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <span>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace engine {

namespace fs = std::filesystem;

namespace {

constexpr const char* SUnableToCreate = "Unable to create Display Data";
constexpr const char* SCouldNotRead = "Could not read Display Data";
constexpr int32_t Resolution = 1; // ms per finest point
/// Points of a level gathered before they are written.
constexpr int32_t PointBufferPoints = 8192;
/// Bytes of the wave read at a time while the levels are built, and the
/// pieces read ahead.
constexpr int64_t StreamPieceBytes = 256 << 10;
constexpr int64_t StreamPieces = 4;
/// Frames read through the conversion chain for one zoomed-in view at most.
/// A view past the finest level covers about two frames per millisecond of
/// its pixels, far below this; only a hostile header reaches it, and the
/// pixels beyond stay empty.
constexpr int64_t MaxChainFrames = int64_t{1} << 22;

// ---------------------------------------------------------------------------
// The shape of a wave's pyramid

/// How a wave is read when zoomed in beyond the finest level.
enum class ZoomedRead : uint8_t {
    None,  ///< coded data (ADPCM, MPEG, ...): nothing is shown
    Bytes, ///< 8- or 16-bit PCM, scanned where it lies in the file
    Chain, ///< other plain samples (wider PCM, floats, extensible records):
           ///< through the conversion chain, as the levels were built
};

/// What the pyramid of a wave looks like: taken from the file's own format,
/// which the PCM it is read in keeps (channels and rate; 8 or 16 bits).
struct Shape {
    int32_t samples = 0;    // N, frames of the file
    int32_t levels = 0;     // G
    int32_t pointSize = 0;  // P
    int32_t rate = 0;
    ZoomedRead zoomed = ZoomedRead::None;
    int64_t finestPoints() const { return int64_t{1} << levels; }
    int64_t finestBytes() const { return finestPoints() * pointSize; }
};

int32_t levelsFor(int64_t Samples, int32_t Rate) {
    if (Rate <= 0)
        return 0;
    const double ms = double(Samples + 1) / Rate * 1000.0 / Resolution;
    int32_t levels = ms >= 1.0 ? int32_t(std::min(std::trunc(std::log2(ms)), 30.0)) : 0;
    // Never more finest points than the file holds samples: a header with
    // a tiny rate would otherwise size the file in gigabytes of points
    // that all stand for the same few samples.
    while (levels > 0 && (int64_t{1} << levels) > Samples)
        --levels;
    return levels;
}

/// Samples stored one frame per block, each converted on its own: any run
/// of them reads through the chain exactly, wherever it starts.
bool plainSamples(const TMMWave& Wave) {
    const std::optional<WaveFormatBlock> file = CopyWaveFormat(Wave.GetFileFormat(), Wave.GetFileFormatExtra());
    if (!file)
        return false;
    const TWaveFormatEx& f = file->Format;
    const uint16_t tag = f.wFormatTag == WAVE_FORMAT_EXTENSIBLE ? acm::extensibleSubFormatTag(*file) : f.wFormatTag;
    return (tag == WAVE_FORMAT_PCM || tag == WAVE_FORMAT_IEEE_FLOAT) && f.wBitsPerSample % 8 == 0 &&
           f.nBlockAlign == f.nChannels * (f.wBitsPerSample / 8);
}

bool shapeOf(const TMMWave& Wave, Shape& Out) {
    const TWaveFormatEx* file = Wave.GetFileFormat();
    if (!file || Wave.SampleCount() <= 0)
        return false;
    Out.samples = Wave.SampleCount();
    Out.rate = int32_t(std::min<uint32_t>(file->nSamplesPerSec, INT32_MAX));
    Out.pointSize = file->nChannels == 2 ? 8 : 4;
    Out.levels = levelsFor(Out.samples, Out.rate);
    if (file->wFormatTag == WAVE_FORMAT_PCM && (file->wBitsPerSample == 8 || file->wBitsPerSample == 16))
        Out.zoomed = ZoomedRead::Bytes;
    else if (plainSamples(Wave))
        Out.zoomed = ZoomedRead::Chain;
    return true;
}

/// Points hold 8- or 16-bit values, but a PCM file plays in its own width:
/// samples wider than 16 bits are read as 16-bit PCM of their channels and
/// rate. Before the wave opens.
void readNarrow(TMMEnhancedWave& Source) {
    const TWaveFormatEx* play = Source.GetPlayFormat();
    if (!play || play->wFormatTag != WAVE_FORMAT_PCM || play->wBitsPerSample == 8 || play->wBitsPerSample == 16)
        return;
    TWaveFormatEx narrow;
    InitPCMFormat(narrow, 16, play->nChannels, int32_t(std::min<uint32_t>(play->nSamplesPerSec, INT32_MAX)));
    Source.SetAutoPlayFormat(false);
    Source.SetPlayFormat(&narrow);
}

// ---------------------------------------------------------------------------
// Files

/// Moves Bytes between Buffer and the file at Offset with pread or pwrite,
/// as far as the file goes: the bytes moved.
template <class Transfer, class Pointer>
int64_t transferAt(Transfer Call, int Fd, Pointer Buffer, int64_t Bytes, int64_t Offset) {
    int64_t done = 0;
    while (done < Bytes) {
        const ssize_t n = Call(Fd, Buffer + done, size_t(Bytes - done), off_t(Offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += n;
    }
    return done;
}

bool readAt(int Fd, void* Buffer, int64_t Bytes, int64_t Offset, int64_t* Got = nullptr) {
    const int64_t done = transferAt(::pread, Fd, static_cast<uint8_t*>(Buffer), Bytes, Offset);
    if (Got)
        *Got = done;
    return done == Bytes;
}

bool writeAt(int Fd, const void* Buffer, int64_t Bytes, int64_t Offset) {
    return transferAt(::pwrite, Fd, static_cast<const uint8_t*>(Buffer), Bytes, Offset) == Bytes;
}

std::string upperAscii(std::string Text) {
    for (char& c : Text)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return Text;
}

/// The display file's name as it has always been made, without folder
/// and ".SDD": the wave's file name upper-cased, the first three letters of
/// an extension other than ".WAV" kept ("song.mp3" -> "SONGMP3").
std::string upperCaseStem(const fs::path& Wave) {
    const std::string extension = Wave.extension().string();
    std::string name = Wave.stem().string();
    if (upperAscii(extension) != ".WAV" && extension.size() > 1)
        name += extension.substr(1, 3);
    return upperAscii(name);
}

/// Whether another file of the wave's folder has the same upper-cased name
/// (Take.wav and take.wav, song.mp3 and songmp3.wav): on a file system
/// that tells letter cases apart, one ".SDD" file would serve both.
bool sharesUpperCaseName(const std::string& WaveName) {
    const fs::path wave(WaveName);
    const std::string own = wave.filename().string();
    const std::string stem = upperCaseStem(wave);
    std::error_code ec;
    for (fs::directory_iterator it(wave.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        if (it->path().filename() != own && upperCaseStem(it->path()) == stem && it->is_regular_file(kind))
            return true;
    }
    return false;
}

/// 64-bit FNV-1a of a text, as 16 upper-case hex digits.
std::string folderHash(const std::string& Text) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (const unsigned char c : Text) {
        h ^= c;
        h *= 0x100000001B3ull;
    }
    char out[17];
    std::snprintf(out, sizeof out, "%016llX", static_cast<unsigned long long>(h));
    return out;
}

/// Where the wave's display file lies: beside the wave on a fixed, writable
/// volume with room, else in the private cache (the wave's folder folded
/// into the name). Its name is the upper-cased one the files have always
/// had, or with Own the wave's file name as it stands and ".sdd", a form
/// the upper-cased names never take, one per wave.
std::string displayFileName(const std::string& WaveName, bool Own) {
    if (WaveName.empty())
        return {};
    const fs::path wave(WaveName);
    // Only the file name: folder names on this system are case-sensitive.
    const std::string name = Own ? wave.filename().string() : upperCaseStem(wave);
    const std::string extension = Own ? ".sdd" : ".SDD";
    const fs::path folder = wave.parent_path();
    std::error_code ec;
    const bool fixed = platform::volumeKind(folder) == platform::VolumeKind::Fixed;
    if (fixed && fs::is_directory(folder, ec) && ::access(folder.c_str(), W_OK) == 0 &&
        EnoughDiskSpace(folder, GetDisplayDataSize(WaveName)))
        return (folder / (name + extension)).string();
    // CD-ROM, network, removable or RAM volumes, and full or read-only
    // folders: the private cache, where two "song.wav" of different folders
    // must not meet.
    try {
        return (platform::privateCacheDir("overview") /
                (name + "-" + folderHash(folder.lexically_normal().string()) + extension))
            .string();
    } catch (const std::exception&) {
        return {};
    }
}

// ---------------------------------------------------------------------------
// The registry

class Registry {
public:
    Registry() = default;
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;
    ~Registry() {
        for (const auto& e : m_entries)
            close(*e);
    }

    TDataFile* find(const std::string& WaveName) {
        for (const auto& e : m_entries)
            if (e->WaveName == WaveName)
                return e.get();
        return nullptr;
    }

    TDataFile& get(const std::string& WaveName) {
        if (TDataFile* e = find(WaveName))
            return *e;
        auto entry = std::make_unique<TDataFile>();
        entry->WaveName = WaveName;
        entry->References = 1;
        entry->DisplayName = displayNameFor(WaveName);
        m_entries.push_back(std::move(entry));
        return *m_entries.back();
    }

    void release(const std::string& WaveName, bool Delete) {
        const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                     [&](const auto& e) { return e->WaveName == WaveName; });
        if (it == m_entries.end())
            return;
        TDataFile& e = **it;
        if (--e.References > 0)
            return;
        close(e);
        if (Delete && !e.DisplayName.empty())
            ::unlink(e.DisplayName.c_str());
        m_entries.erase(it);
    }

    void close(TDataFile& E) {
        if (E.Handle >= 0) {
            ::close(E.Handle);
            E.Handle = -1;
            --m_open;
        }
        std::vector<uint8_t>().swap(E.Window);
        E.WindowBytes = 0;
    }

    /// Opens the entry's display file; the least recently used one closes
    /// when all 25 are open.
    void open(TDataFile& E) {
        E.LastUse = ++m_clock;
        if (E.Handle >= 0)
            return;
        const int fd = ::open(E.DisplayName.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        std::vector<uint8_t> window;
        if (m_open >= MaxOpenDisplayFiles) {
            TDataFile* oldest = nullptr;
            for (const auto& other : m_entries)
                if (other->Handle >= 0 && (!oldest || other->LastUse < oldest->LastUse))
                    oldest = other.get();
            if (oldest) {
                window = std::move(oldest->Window);
                close(*oldest);
            }
        }
        window.resize(DisplayWindowSize);
        struct stat st {};
        E.FileSize = ::fstat(fd, &st) == 0 ? int64_t(st.st_size) : 0;
        E.Window = std::move(window);
        E.WindowBytes = 0;
        E.WindowStart = 0;
        E.Handle = fd;
        ++m_open;
    }

    int32_t openCount() const { return m_open; }

    /// A new entry's display file. A name that another wave's entry holds
    /// (its file was named while it had the folder's upper-cased name to
    /// itself) is that wave's: this one takes its own.
    std::string displayNameFor(const std::string& WaveName) {
        const bool shared = sharesUpperCaseName(WaveName);
        std::string name = displayFileName(WaveName, shared);
        if (!shared && heldByAnother(name, WaveName))
            name = displayFileName(WaveName, true);
        // A file under the upper-cased name that two waves share may have
        // been made for either of them: it is read for neither, and goes
        // unless an entry uses it.
        if (shared) {
            const std::string old = displayFileName(WaveName, false);
            if (!old.empty() && !heldByAnother(old, WaveName))
                ::unlink(old.c_str());
        }
        return name;
    }

    /// The buffer for reading wave data directly.
    std::vector<uint8_t>& readBuffer() {
        if (m_buffer.empty())
            m_buffer.resize(DisplayReadBufferSize);
        return m_buffer;
    }

private:
    bool heldByAnother(const std::string& DisplayName, const std::string& WaveName) const {
        return std::any_of(m_entries.begin(), m_entries.end(), [&](const auto& e) {
            return e->WaveName != WaveName && e->DisplayName == DisplayName;
        });
    }

    std::vector<std::unique_ptr<TDataFile>> m_entries;
    int32_t m_open = 0;
    uint64_t m_clock = 0;
    std::vector<uint8_t> m_buffer;
};

Registry& registry() {
    static Registry r;
    return r;
}

// ---------------------------------------------------------------------------
// Generation

/// The play data, read ahead on a reader thread while the points of the
/// piece before are made: reading a wave from the cache costs about as much
/// as making its points. The pieces take turns; each has room in front for
/// the bytes of a point that the piece before began, so that a point's
/// bytes always lie together. While the stream lives only its reader reads
/// Source; the stream stops and joins the reader when it goes. Where no
/// thread can be made, the taker reads the pieces itself.
class PlayStream {
public:
    /// Longest: the most bytes one take asks for.
    PlayStream(TMMEnhancedWave& Source, int64_t Longest) : m_source(Source), m_longest(Longest) {
        for (Piece& p : m_pieces)
            p.Bytes.resize(size_t(Longest + StreamPieceBytes));
        try {
            m_reader.start([this] { readAhead(); });
        } catch (const std::system_error&) {
            m_readHere = true;
        }
    }

    ~PlayStream() {
        {
            const std::lock_guard lock(m_lock);
            m_stop = true;
        }
        m_changed.notify_all();
        try {
            m_reader.join();
        } catch (...) {
            // The reader hands its failures over with the pieces.
        }
    }

    PlayStream(const PlayStream&) = delete;
    PlayStream& operator=(const PlayStream&) = delete;

    /// The next Bytes (at most Longest) bytes of the stream, fewer where
    /// the wave gives out. Raises what reading the wave raised.
    std::span<const uint8_t> take(int64_t Bytes) {
        while (m_end - m_begin < Bytes && !m_over)
            next();
        const int64_t n = std::min(Bytes, m_end - m_begin);
        const std::span<const uint8_t> out(m_piece ? m_piece->Bytes.data() + m_begin : nullptr,
                                           size_t(n));
        m_begin += n;
        return out;
    }

private:
    struct Piece {
        std::vector<uint8_t> Bytes; ///< Longest bytes of room, then the data
        int64_t Filled = 0;         ///< bytes read after the room
        bool Last = false;          ///< the wave ended, or failed, in this piece
        std::exception_ptr Error;
    };

    void fill(Piece& P) {
        P.Filled = 0;
        P.Last = false;
        P.Error = nullptr;
        try {
            while (P.Filled < StreamPieceBytes) {
                const int32_t n = m_source.ReadPlayData(P.Bytes.data() + m_longest + P.Filled,
                                                        int32_t(StreamPieceBytes - P.Filled));
                if (n <= 0) {
                    P.Last = true;
                    return;
                }
                P.Filled += n;
            }
        } catch (...) {
            P.Error = std::current_exception();
            P.Last = true;
        }
    }

    /// The reader: fills piece n once the taker has handed back the piece
    /// that used its place before.
    void readAhead() {
        for (int64_t n = 0;; ++n) {
            {
                std::unique_lock lock(m_lock);
                m_changed.wait(lock, [&] { return m_stop || n - m_handedBack < StreamPieces; });
                if (m_stop)
                    return;
            }
            Piece& p = m_pieces[n % StreamPieces];
            fill(p);
            {
                const std::lock_guard lock(m_lock);
                m_filled = n + 1;
            }
            m_changed.notify_all();
            if (p.Last)
                return;
        }
    }

    /// Moves on to the next piece, with the bytes not taken yet in front.
    void next() {
        const int64_t n = m_current + 1;
        const int64_t rest = m_end - m_begin;
        Piece& p = m_pieces[m_readHere ? 0 : n % StreamPieces];
        if (m_readHere) {
            std::memmove(p.Bytes.data() + m_longest - rest, p.Bytes.data() + m_begin, size_t(rest));
            fill(p);
        } else {
            {
                std::unique_lock lock(m_lock);
                m_changed.wait(lock, [&] { return m_filled > n; });
            }
            if (rest > 0)
                std::memcpy(p.Bytes.data() + m_longest - rest, m_piece->Bytes.data() + m_begin,
                            size_t(rest));
            if (m_current >= 0) {
                {
                    const std::lock_guard lock(m_lock);
                    m_handedBack = m_current + 1;
                }
                m_changed.notify_all();
            }
        }
        m_current = n;
        m_piece = &p;
        m_begin = m_longest - rest;
        m_end = m_longest + p.Filled;
        finishPiece(p);
    }

    void finishPiece(const Piece& P) {
        if (!P.Last)
            return;
        m_over = true;
        if (P.Error)
            std::rethrow_exception(P.Error);
    }

    TMMEnhancedWave& m_source;
    const int64_t m_longest;
    Piece m_pieces[StreamPieces];
    std::mutex m_lock;
    std::condition_variable m_changed;
    int64_t m_filled = 0;     ///< pieces the reader has filled (under m_lock)
    int64_t m_handedBack = 0; ///< pieces the taker is done with (under m_lock)
    bool m_stop = false;      ///< under m_lock
    bool m_readHere = false;  ///< no reader thread
    // The taker's own.
    int64_t m_current = -1;         ///< the piece taken from, counted from 0
    const Piece* m_piece = nullptr; ///< and where it is
    int64_t m_begin = 0;            ///< the first byte not taken
    int64_t m_end = 0;              ///< just past the bytes read
    bool m_over = false;            ///< the wave gave no more
    platform::WorkerThread m_reader;
};

/// Writes the levels and the header of a display file being generated.
/// The coarser levels are made as the finer points come, each from the
/// level below it: point j of level k merges points 2j and 2j + 1 of level
/// k + 1 (runs of a PCM file come with their lower levels made). Every
/// level gathers its points and writes them at its place a buffer at a
/// time, so the file is written once and nothing read back.
class Generator {
public:
    /// Direct: the wave's file as the scanner reads it, Fd -1 to read the
    /// play data as a stream.
    Generator(TMMWave& Wave, TMMEnhancedWave& Source, const Shape& S, int Fd,
              const OverviewRunScanner::Wave& Direct, const TDisplayProgressEvent& OnProgress)
        : m_wave(Wave), m_source(Source), m_shape(S), m_fd(Fd), m_direct(Direct),
          m_onProgress(OnProgress) {
        const TWaveFormatEx& play = *Source.GetPlayFormat();
        m_format = play;
        m_frame = std::max<int32_t>(play.nBlockAlign, 1);
        m_total = 4 * S.finestBytes() + int64_t{S.samples} * m_frame;
        for (int32_t k = 0; k <= S.levels; ++k) {
            Level& l = m_levels.emplace_back();
            l.Offset = DisplayHeaderSize + (int64_t{1} << k) * S.pointSize;
            l.Pending.resize(
                size_t(std::min<int64_t>((int64_t{1} << k) + 1, PointBufferPoints) * S.pointSize));
        }
    }

    /// False when the generation was cancelled.
    bool run() {
        if (!levels())
            return false;
        writeHeader();
        if (m_onProgress && m_percent < 100) {
            bool cancel = false;
            m_onProgress(&m_wave, 100, cancel);
        }
        return true;
    }

private:
    struct Level {
        int64_t Offset = 0;           ///< where its next points go
        std::vector<uint8_t> Pending; ///< room for the points gathered
        size_t Used = 0;              ///< bytes of Pending gathered, not yet written
        bool Halved = false;          ///< Half waits for its pair
        TDisplayPoint Half;
    };

    static void fail() { throw EMMWaveError(SUnableToCreate); }

    /// Reports the progress when its percent changed; false to cancel.
    bool progress(int64_t Bytes) {
        m_done += Bytes;
        if (m_done < m_nextPercent)
            return true;
        const int32_t percent =
            int32_t(std::min<int64_t>(m_total > 0 ? m_done * 100 / m_total : 100, 100));
        // The least done that makes the next percent.
        m_nextPercent = percent < 100 ? ((percent + 1) * m_total + 99) / 100 : INT64_MAX;
        if (percent == m_percent)
            return true;
        m_percent = percent;
        bool cancel = false;
        if (m_onProgress)
            m_onProgress(&m_wave, percent, cancel);
        return !cancel;
    }

    void write(Level& L) {
        if (L.Used > 0 && !writeAt(m_fd, L.Pending.data(), int64_t(L.Used), L.Offset))
            fail();
        L.Offset += int64_t(L.Used);
        L.Used = 0;
    }

    /// Adds point P of level From and what it completes to the coarser
    /// levels; the points merged there.
    int64_t add(TDisplayPoint P, int32_t From) {
        const auto p = size_t(m_shape.pointSize);
        for (int32_t k = From;; --k) {
            Level& l = m_levels[size_t(k)];
            PutDisplayPoint(&l.Pending[l.Used], P, int32_t(p));
            l.Used += p;
            if (l.Used + 2 * p > l.Pending.size())
                write(l);
            if (k == 0 || !l.Halved) {
                l.Half = P;
                l.Halved = k > 0;
                return From - k;
            }
            l.Halved = false;
            P = MergeDisplayPoints(l.Half, P);
        }
    }

    /// Adds points of a level as stored, in their order.
    void append(Level& L, const uint8_t* Points, size_t Bytes) {
        while (Bytes > 0) {
            const size_t n = std::min(Bytes, L.Pending.size() - L.Used);
            std::memcpy(&L.Pending[L.Used], Points, n);
            L.Used += n;
            Points += n;
            Bytes -= n;
            if (L.Used == L.Pending.size())
                write(L);
        }
    }

    /// Progress counts each wave byte read and each point written; a merge
    /// as the two points it reads and the one it writes.
    bool addFinest(const TDisplayPoint& P, int64_t BytesRead) {
        const int64_t merges = add(P, m_shape.levels);
        return progress(BytesRead + m_shape.pointSize + 3 * m_shape.pointSize * merges);
    }

    bool levels() {
        if (!(m_direct.Fd >= 0 ? runsFromFile() : pointsFromStream()))
            return false;
        for (Level& l : m_levels)
            write(l);
        return true;
    }

    /// Plain 8- or 16-bit PCM: the lower levels come a run at a time from
    /// the file, made on several threads; each run's top is added here.
    bool runsFromFile() {
        const Shape& s = m_shape;
        const int32_t p = s.pointSize;
        OverviewRunScanner scanner(m_direct, OverviewRunScanner::DefaultWorkers());
        OverviewRunScanner::Run run;
        int64_t start = 0; // the next point's first frame
        while (scanner.next(run)) {
            const uint8_t* stored = run.Stored.data();
            for (int32_t j = 0; j < run.Levels; ++j) {
                const auto bytes = size_t((int64_t{1} << (run.Levels - j)) * p);
                append(m_levels[size_t(s.levels - j)], stored, bytes);
                stored += bytes;
            }
            add(run.Top, s.levels - run.Levels);
            // Finest point i completes one merge for each trailing zero bit.
            const int64_t end = run.FirstPoint + (int64_t{1} << run.Levels);
            for (int64_t i = run.FirstPoint + 1; i <= end; ++i) {
                const int64_t next = FinestPointStart(i, s.samples, s.levels);
                const int64_t merges = std::min<int64_t>(std::countr_zero(uint64_t(i)), s.levels);
                if (!progress((next - start) * m_frame + p + 3 * p * merges))
                    return false;
                start = next;
            }
        }
        return true;
    }

    /// Any other wave: its play data, read ahead as one stream, a finest
    /// point at a time.
    bool pointsFromStream() {
        const Shape& s = m_shape;
        const int64_t points = s.finestPoints();
        const int64_t longest = (s.samples / points + 1) * m_frame;
        PlayStream stream(m_source, longest);
        int64_t read = 0;
        int64_t written = 0;
        for (int64_t i = 1; i <= points; ++i) {
            const int64_t wanted =
                std::min(FinestPointStart(i, s.samples, s.levels) * m_frame - read, longest);
            const std::span<const uint8_t> bytes = stream.take(wanted);
            if (wanted > 0 && bytes.empty())
                break; // the wave gave out
            read += int64_t(bytes.size());
            ++written;
            if (!addFinest(ScanDisplayPoint(m_format, bytes.data(), int32_t(bytes.size())),
                           int64_t(bytes.size())))
                return false;
        }
        // Points the wave did not reach stay silent.
        for (; written < points; ++written)
            if (!addFinest(TDisplayPoint{}, 0))
                return false;
        return true;
    }

    void writeHeader() {
        uint8_t header[DisplayHeaderSize] = {};
        const uint32_t fields[6] = {uint32_t(DisplayDataMagic),
                                    uint32_t(m_shape.samples),
                                    uint32_t(FileAge(fs::path(m_wave.FileName()))),
                                    uint32_t(std::min<int64_t>(m_shape.finestBytes(), INT32_MAX)),
                                    uint32_t(Resolution),
                                    0};
        for (int i = 0; i < 6; ++i)
            putLE32(&header[4 * i], fields[i]);
        if (!writeAt(m_fd, header, DisplayHeaderSize, 0))
            fail();
    }

    TMMWave& m_wave;
    TMMEnhancedWave& m_source;
    Shape m_shape;
    int m_fd;
    OverviewRunScanner::Wave m_direct;
    const TDisplayProgressEvent& m_onProgress;
    TWaveFormatEx m_format;
    int32_t m_frame = 1;
    int64_t m_total = 0;
    int64_t m_done = 0;
    int32_t m_percent = -1;
    int64_t m_nextPercent = 0;
    std::vector<Level> m_levels; ///< level k at k, the finest last
};

/// Creates the display file exclusively (an old one is deleted first, and a
/// link planted in its place is never followed).
int createDisplayFile(const std::string& Name) {
    ::unlink(Name.c_str());
    return ::open(Name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
}

/// The wave as the run scanner reads it from Fd, its file: 8- or 16-bit
/// PCM that plays as it is stored and that the file holds whole, so its
/// bytes there are its play data. Fd -1 for any other wave (converted,
/// narrowed, cut short, or with points longer than a scanner's run).
OverviewRunScanner::Wave directWave(const TMMEnhancedWave& Source, const Shape& S, int Fd) {
    OverviewRunScanner::Wave w;
    const TWaveFormatEx* play = Source.GetPlayFormat();
    PWaveIOInfo info;
    struct stat st {};
    if (Fd < 0 || Source.Converter() || !play || ::fstat(Fd, &st) != 0 ||
        OpenWaveInfo(info, Source.FileName(), WaveModeFile) != WaveIOOk)
        return w;
    const TWaveFormatEx& file = info->Format;
    if (file.wFormatTag != play->wFormatTag || file.nChannels != play->nChannels ||
        file.nSamplesPerSec != play->nSamplesPerSec ||
        file.wBitsPerSample != play->wBitsPerSample || file.nBlockAlign != play->nBlockAlign ||
        info->SampleCount < S.samples ||
        info->DataOffset + int64_t{S.samples} * file.nBlockAlign > int64_t{st.st_size})
        return w;
    w.DataOffset = info->DataOffset;
    w.Format = *play;
    w.Samples = S.samples;
    w.Levels = S.levels;
    w.Fd = Fd;
    if (!OverviewRunScanner::Suits(w))
        w.Fd = -1;
    return w;
}

void generate(TMMWave& Wave, const TDisplayProgressEvent& OnProgress) {
    if (Wave.FileName().empty() || Wave.SampleCount() <= 0)
        return;
    TMMEnhancedWave source;
    Shape shape;
    try {
        source.Assign(&Wave);
        source.SetCutList(nullptr);
        readNarrow(source);
        source.SetTimeFormat(tfByte);
        source.SetStartPos(0);
        source.SetEndPos(source.DataSize());
        source.SetPosition(0);
        source.SetIOBufferSize(100000);
        source.OpenFile();
    } catch (const std::exception&) {
        throw EMMWaveError(SUnableToCreate);
    }
    const TWaveFormatEx* play = source.GetPlayFormat();
    if (!source.CanConvert() || !play || play->wFormatTag != WAVE_FORMAT_PCM || !shapeOf(source, shape))
        throw EMMWaveError(SUnableToCreate);

    Registry& r = registry();
    TDataFile& entry = r.get(Wave.FileName());
    r.close(entry);
    const std::string name = entry.DisplayName;
    const int fd = createDisplayFile(name);
    if (fd < 0)
        throw EMMWaveError(SUnableToCreate);
    bool finished = false;
    try {
        platform::TFileDescriptor file(fd);
        const platform::TFileDescriptor waveFile(::open(source.FileName().c_str(), O_RDONLY | O_CLOEXEC));
        Generator generator(Wave, source, shape, fd, directWave(source, shape, waveFile.fd),
                            OnProgress);
        finished = generator.run();
    } catch (...) {
        ::unlink(name.c_str());
        throw;
    }
    if (!finished)
        ::unlink(name.c_str());
}

// ---------------------------------------------------------------------------
// Reading

int64_t sampleAtPixel(int64_t X, int64_t WaveStart, int64_t Width, int64_t Samples) {
    // LinearInterpolate (x, WaveStart, WaveEnd, 0, N) truncated toward zero.
    return (X - WaveStart) * Samples / Width;
}

/// Zoomed in beyond the finest level on 8- or 16-bit PCM: the points come
/// from the wave file's bytes.
int32_t readFromWave(const TMMWave& Wave, const Shape& S, int64_t First, int64_t Count,
                     std::span<TDisplayPoint> Points, int64_t WaveStart, int64_t Width) {
    PWaveIOInfo info;
    if (OpenWaveInfo(info, Wave.FileName(), WaveModeFile) != WaveIOOk)
        throw EDisplayDataError(SCouldNotRead);
    const platform::TFileDescriptor file(::open(Wave.FileName().c_str(), O_RDONLY | O_CLOEXEC));
    if (file.fd < 0)
        throw EDisplayDataError(SCouldNotRead);
    const TWaveFormatEx& format = info->Format;
    const int64_t frame = std::max<int32_t>(format.nBlockAlign, 1);
    const int64_t samples = std::min<int64_t>(S.samples, info->DataSize / frame);
    std::vector<uint8_t>& buffer = registry().readBuffer();
    const int64_t capacity = int64_t(buffer.size()) / frame;
    const int64_t last = sampleAtPixel(First + Count, WaveStart, Width, S.samples);
    int64_t held = 0;     // frames in the buffer
    int64_t heldFrom = 0; // the first of them
    for (int64_t i = 0; i < Count; ++i) {
        const int64_t from = sampleAtPixel(First + i, WaveStart, Width, S.samples);
        if (from < 0 || from >= samples)
            continue;
        const int64_t to = std::clamp<int64_t>(sampleAtPixel(First + i + 1, WaveStart, Width, S.samples),
                                               from + 1, std::min(samples, from + capacity));
        if (from < heldFrom || to > heldFrom + held) {
            const int64_t frames = std::min({capacity, last - from + 10, samples - from});
            int64_t got = 0;
            readAt(file.fd, buffer.data(), frames * frame, info->DataOffset + from * frame, &got);
            heldFrom = from;
            held = got / frame;
        }
        const int64_t have = std::min(to, heldFrom + held) - from;
        if (have > 0)
            Points[size_t(i)] = ScanDisplayPoint(format, &buffer[size_t((from - heldFrom) * frame)],
                                                 int32_t(have * frame));
    }
    return 1;
}

/// Zoomed in beyond the finest level on plain samples the byte scan does
/// not know: the frames of the pixels shown, read in one run through the
/// conversion chain (16-bit PCM of the file's rate and channels).
int32_t readThroughChain(const TMMWave& Wave, const Shape& S, int64_t First, int64_t Count,
                         std::span<TDisplayPoint> Points, int64_t WaveStart, int64_t Width) {
    const auto frameOf = [&](int64_t Pixel) { return sampleAtPixel(Pixel, WaveStart, Width, S.samples); };
    const int64_t from = std::clamp<int64_t>(frameOf(First), 0, S.samples);
    const int64_t to = std::min(std::clamp<int64_t>(frameOf(First + Count) + 1, 0, S.samples), from + MaxChainFrames);
    if (to <= from)
        return 1;
    TMMEnhancedWave source;
    std::vector<uint8_t> data;
    int32_t frame = 1;
    TWaveFormatEx play{};
    try {
        source.Assign(&Wave);
        source.SetCutList(nullptr);
        readNarrow(source);
        source.SetTimeFormat(tfByte); // no volume fades
        if (!source.GetPlayFormat() || source.GetPlayFormat()->wFormatTag != WAVE_FORMAT_PCM || !source.CanConvert())
            return 1;
        play = *source.GetPlayFormat();
        frame = std::max<int32_t>(play.nBlockAlign, 1);
        if (to * frame > INT32_MAX) // beyond what the wave's byte positions reach
            return 1;
        source.SetEndPos(source.DataSize());
        source.SetStartPos(int32_t(from * frame));
        source.SetEndPos(int32_t(to * frame));
        source.SetPosition(0);
        source.OpenFile();
        data.resize(size_t((to - from) * frame));
        int64_t got = 0;
        while (got < int64_t(data.size())) {
            const int32_t n = source.ReadPlayData(data.data() + got, int32_t(int64_t(data.size()) - got));
            if (n <= 0)
                break;
            got += n;
        }
        data.resize(size_t(got - got % frame));
    } catch (const std::exception&) {
        throw EDisplayDataError(SCouldNotRead);
    }
    const int64_t held = int64_t(data.size()) / frame;
    for (int64_t i = 0; i < Count; ++i) {
        const int64_t at = frameOf(First + i);
        if (at < from || at >= from + held)
            continue;
        const int64_t end = std::clamp<int64_t>(frameOf(First + i + 1), at + 1, from + held);
        Points[size_t(i)] =
            ScanDisplayPoint(play, &data[size_t((at - from) * frame)], int32_t((end - at) * frame));
    }
    return 1;
}

/// The point at a byte of the levels (from byte 24), through the entry's window.
bool pointAt(TDataFile& E, int64_t Position, int32_t PointSize, TDisplayPoint& Out) {
    if (Position < E.WindowStart || Position + PointSize > E.WindowStart + E.WindowBytes) {
        E.WindowStart = std::max<int64_t>(Position - DisplayWindowSize / 2, 0);
        int64_t got = 0;
        readAt(E.Handle, E.Window.data(), DisplayWindowSize, DisplayHeaderSize + E.WindowStart, &got);
        E.WindowBytes = int32_t(got);
        if (Position + PointSize > E.WindowStart + E.WindowBytes)
            return false;
    }
    Out = GetDisplayPoint(&E.Window[size_t(Position - E.WindowStart)], PointSize);
    return true;
}

int32_t readFromPyramid(const TMMWave& Wave, const Shape& S, int64_t First, int64_t Count,
                        std::span<TDisplayPoint> Points, int64_t WaveStart, int64_t Width) {
    // Only a wave that someone shows has an entry; a read takes none, as
    // nobody would release it.
    Registry& r = registry();
    TDataFile* found = r.find(Wave.FileName());
    if (!found)
        return 0;
    TDataFile& entry = *found;
    r.open(entry);
    if (!entry.IsOpen())
        throw EDisplayDataError(SCouldNotRead);
    const int32_t l = int32_t(std::trunc(std::log2(double(Width) + 0.5)));
    const int64_t slots = std::max<int64_t>(entry.FileSize - DisplayHeaderSize, 0) / S.pointSize;
    const int64_t points = std::min<int64_t>(int64_t{2} << std::min(l, 61), slots / 2);
    if (points < 2)
        return 0;
    for (int64_t i = 0; i < Count; ++i) {
        const int64_t index = points * (First + i - WaveStart) / Width;
        if (index < 0 || index >= points)
            continue; // outside the wave
        TDisplayPoint p;
        if (pointAt(entry, S.pointSize * (points + index), S.pointSize, p))
            Points[size_t(i)] = p;
    }
    return 0;
}

int32_t clampSample(int64_t v) {
    return int32_t(std::clamp<int64_t>(v, -32767, 32767));
}

} // namespace

// ---------------------------------------------------------------------------
// Registry

void AddDisplayFile(const std::string& WaveName) {
    assertMainThread();
    Registry& r = registry();
    if (TDataFile* e = r.find(WaveName))
        ++e->References;
    else
        r.get(WaveName);
}

const TDataFile* FindDisplayFile(const std::string& WaveName) {
    assertMainThread();
    return registry().find(WaveName);
}

const TDataFile* GetDisplayFile(const std::string& WaveName) {
    assertMainThread();
    return &registry().get(WaveName);
}

void ReleaseDisplayFile(const std::string& WaveName, bool Delete) {
    assertMainThread();
    registry().release(WaveName, Delete);
}

void DeleteDisplayFile(const std::string& WaveName) {
    assertMainThread();
    Registry& r = registry();
    while (r.find(WaveName))
        r.release(WaveName, true);
}

void AddWaveDisplayFile(const TMMWave& Wave) {
    AddDisplayFile(Wave.FileName());
}

void ReleaseWaveDisplayFile(const TMMWave& Wave, bool Delete) {
    ReleaseDisplayFile(Wave.FileName(), Delete);
}

std::string GetDisplayFileName(const std::string& WaveName) {
    assertMainThread();
    if (const TDataFile* e = registry().find(WaveName)) {
        std::error_code ec;
        if (fs::exists(e->DisplayName, ec))
            return e->DisplayName;
    }
    return MakeDisplayFileName(WaveName);
}

const TDataFile* OpenDisplayFile(const std::string& WaveName) {
    assertMainThread();
    Registry& r = registry();
    TDataFile& e = r.get(WaveName);
    r.open(e);
    return &e;
}

int32_t OpenDisplayFileCount() {
    return registry().openCount();
}

int32_t GetDisplayDataSize(const std::string& WaveName) {
    TMMEnhancedWave wave;
    Shape shape;
    try {
        wave.SetFileName(WaveName);
    } catch (const std::exception&) {
        return 0;
    }
    if (!shapeOf(wave, shape))
        return 0;
    return int32_t(std::min<int64_t>(2 * shape.finestBytes(), INT32_MAX));
}

std::string MakeDisplayFileName(const std::string& WaveName) {
    return displayFileName(WaveName, sharesUpperCaseName(WaveName));
}

// ---------------------------------------------------------------------------
// Generation and validity

bool DisplayDataValid(const TMMWave& Wave) {
    assertMainThread();
    if (Wave.FileName().empty())
        return false;
    const TDataFile& entry = *GetDisplayFile(Wave.FileName());
    const platform::TFileDescriptor file(::open(entry.DisplayName.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.fd < 0)
        return false;
    uint8_t header[DisplayHeaderSize];
    struct stat st {};
    if (!readAt(file.fd, header, DisplayHeaderSize, 0) || ::fstat(file.fd, &st) != 0)
        return false;
    const int32_t finest = int32_t(getLE32(&header[12]));
    return int32_t(getLE32(&header[0])) == DisplayDataMagic &&
           int32_t(getLE32(&header[4])) == Wave.SampleCount() &&
           int32_t(getLE32(&header[8])) == FileAge(fs::path(Wave.FileName())) &&
           int32_t(getLE32(&header[16])) == Resolution && finest >= 0 &&
           int64_t(st.st_size) >= 2 * int64_t{finest};
}

void UpdateDisplayData(TMMWave& Wave, const TDisplayProgressEvent& OnProgress) {
    assertMainThread();
    if (DisplayDataValid(Wave))
        return;
    // The old file goes; the entry and its references stay for the lanes
    // that show the wave.
    Registry& r = registry();
    TDataFile& entry = r.get(Wave.FileName());
    r.close(entry);
    ::unlink(entry.DisplayName.c_str());
    GenerateDisplayData(Wave, OnProgress);
}

void GenerateDisplayData(TMMWave& Wave, const TDisplayProgressEvent& OnProgress) {
    assertMainThread();
    generate(Wave, OnProgress);
}

// ---------------------------------------------------------------------------
// Reading

int32_t ReadDisplayData(const TMMWave& Wave, int32_t FirstPixel, int32_t EndPixel,
                        std::span<TDisplayPoint> Points, int32_t WaveEndPixel,
                        int32_t WaveStartPixel) {
    assertMainThread();
    const int64_t count = std::min<int64_t>(int64_t{EndPixel} - FirstPixel, int64_t(Points.size()));
    Shape shape;
    if (count <= 0 || !shapeOf(Wave, shape))
        return 0;
    std::fill_n(Points.begin(), count, TDisplayPoint{});
    const int64_t width = int64_t{WaveEndPixel} - WaveStartPixel;
    if (width <= 0)
        return 0;
    if (width > std::max<int64_t>(shape.finestPoints(), 1)) {
        switch (shape.zoomed) {
        case ZoomedRead::Bytes:
            return readFromWave(Wave, shape, FirstPixel, count, Points, WaveStartPixel, width);
        case ZoomedRead::Chain:
            return readThroughChain(Wave, shape, FirstPixel, count, Points, WaveStartPixel, width);
        case ZoomedRead::None:
            return 1;
        }
    }
    return readFromPyramid(Wave, shape, FirstPixel, count, Points, WaveStartPixel, width);
}

void GetFadeGainAt(int32_t Position, const TMMFadeList* FadeList, int32_t& LeftGain,
                   int32_t& RightGain) {
    LeftGain = RightGain = FadeUnity;
    if (!FadeList || FadeList->Count() < 2 || Position < FadeList->Points(0).Position)
        return;
    const int32_t i = std::clamp(FadeList->FindIndex(Position), 1, FadeList->Count() - 1);
    const TMMFadePoint& a = FadeList->Points(i - 1);
    const TMMFadePoint& b = FadeList->Points(i);
    if (b.Position == a.Position) {
        LeftGain = a.LeftGain;
        RightGain = a.RightGain;
        return;
    }
    const int64_t run = int64_t{Position} - a.Position;
    const int64_t span = int64_t{b.Position} - a.Position;
    const auto line = [&](int32_t from, int32_t to) {
        return int32_t(std::clamp<int64_t>(from + (int64_t{to} - from) * run / span, INT32_MIN, INT32_MAX));
    };
    LeftGain = line(a.LeftGain, b.LeftGain);
    RightGain = line(a.RightGain, b.RightGain);
}

void ApplyFadesToDisplay(int32_t FirstPos, int32_t EndPos, int32_t Count,
                         std::span<TDisplayPoint> Points, const TMMFadeList* FadeList) {
    if (!FadeList || Points.empty() || Count <= 0 || EndPos <= FirstPos)
        return;
    const int64_t n = std::min<int64_t>(Count, int64_t(Points.size()));
    for (int64_t i = 0; i < n; ++i) {
        int32_t left = 0;
        int32_t right = 0;
        GetFadeGainAt(int32_t(FirstPos + (int64_t{EndPos} - FirstPos) * i / Count), FadeList, left, right);
        TDisplayPoint& p = Points[size_t(i)];
        p.LeftFirst = int16_t(clampSample(int64_t{p.LeftFirst} * left / FadeUnity));
        p.LeftSecond = int16_t(clampSample(int64_t{p.LeftSecond} * left / FadeUnity));
        p.RightFirst = int16_t(clampSample(int64_t{p.RightFirst} * right / FadeUnity));
        p.RightSecond = int16_t(clampSample(int64_t{p.RightSecond} * right / FadeUnity));
    }
}

} // namespace engine
