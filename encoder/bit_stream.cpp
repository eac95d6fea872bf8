/*
 * Opens a byte source either from a process-wide registry of built-in resources, from a memory
 * block the caller keeps alive, or from a plain file. A file is mapped into memory unless it is
 * empty, lies on a removable or CD-ROM volume, or mmap fails. In those cases it is read through a
 * 64 KiB window filled by pread. Each constructor then checks for an ID3 version 2 header and sets
 * the data start behind it. ReadAt serves all sources from memory or the window, and Close
 * releases the mapping and descriptor and sets the size to zero, so later reads return 0.
 */
#include "encoder/bit_stream.h"

#include "encoder/mpeg_errors.h"
#include "platform/ini_file.h"
#include "platform/volume.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace encoder {

namespace {

// Names opened through the resource prefix are always looked up under this type.
constexpr std::string_view ResourceType = "MPA";
constexpr int64_t WindowSize = 64 * 1024;
constexpr int64_t Id3HeaderSize = 10;

// Uppercases ASCII letters only, leaving other bytes as they are, so registration and lookup match
// regardless of case.
std::string upper(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return result;
}

// Keys are the uppercased type and name; the span records where the bytes lie without copying
// them, and the mutex guards registration against concurrent lookups.
struct ResourceTable {
    std::mutex lock;
    std::map<std::pair<std::string, std::string>, std::span<const uint8_t>> entries;
};

ResourceTable& resources() {
    static ResourceTable table;
    return table;
}

} // namespace

bool IsResourceName(std::string_view Source) {
    // The size check guards substr, so a name shorter than the prefix is simply not a resource.
    return Source.size() >= ResourcePrefix.size() &&
           platform::equalsNoCase(Source.substr(0, ResourcePrefix.size()), ResourcePrefix);
}

void RegisterResource(std::string_view Type, std::string_view Name,
                      std::span<const uint8_t> Bytes) {
    ResourceTable& table = resources();
    std::lock_guard guard(table.lock);
    // operator[] inserts or overwrites, so a second registration of the same pair replaces the
    // first.
    table.entries[{upper(Type), upper(Name)}] = Bytes;
}

TBitStream::TBitStream(const std::string& Source) {
    if (IsResourceName(Source))
        openResource(std::string_view(Source).substr(ResourcePrefix.size()));
    else
        openFile(Source);
    findDataStart();
}

TBitStream::TBitStream(std::span<const uint8_t> Block)
    : m_memory(Block.data()), m_size(int64_t(Block.size())) {
    findDataStart();
}

TBitStream::~TBitStream() {
    Close();
}

void TBitStream::openResource(std::string_view Name) {
    ResourceTable& table = resources();
    std::lock_guard guard(table.lock);
    const auto found = table.entries.find({upper(ResourceType), upper(Name)});
    if (found == table.entries.end())
        throw EBitStreamError("Resource not found");
    // The stream reads the registered bytes in place, so the resource has no descriptor, mapping
    // or window.
    m_memory = found->second.data();
    m_size = int64_t(found->second.size());
}

void TBitStream::openFile(const std::string& FileName) {
    const auto fail = [&FileName] {
        throw EBitStreamError("Datei " + FileName + " konnte nicht geöffnet werden");
    };
    // An open interrupted by a signal is retried rather than reported as a failure.
    do {
        m_fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
    } while (m_fd < 0 && errno == EINTR);
    if (m_fd < 0)
        fail();
    // Only plain files: a device or pipe typed as a name would never end.
    struct stat st {};
    if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        Close();
        fail();
    }
    m_size = st.st_size;
    const platform::VolumeKind kind = platform::volumeKind(FileName);
    // mmap of length zero fails, so an empty file skips mapping; a failed mapping falls back
    // quietly to the window.
    if (m_size > 0 && kind != platform::VolumeKind::Removable &&
        kind != platform::VolumeKind::CdRom) {
        void* mapping = ::mmap(nullptr, std::size_t(m_size), PROT_READ, MAP_PRIVATE, m_fd, 0);
        if (mapping != MAP_FAILED) {
            m_mapping = mapping;
            m_memory = static_cast<const uint8_t*>(mapping);
            ::madvise(mapping, std::size_t(m_size), MADV_SEQUENTIAL);
        }
    }
    if (!m_memory)
        m_window.resize(std::size_t(WindowSize));
}

void TBitStream::findDataStart() {
    uint8_t tag[Id3HeaderSize];
    // A source shorter than ten bytes, or not starting with "ID3", keeps data start at 0.
    if (ReadAt(0, tag, Id3HeaderSize) != Id3HeaderSize || std::memcmp(tag, "ID3", 3) != 0)
        return;
    // The size is 28 bits, seven in each of bytes 6 to 9, and excludes the
    // ten header bytes.
    int64_t size = 0;
    // Each byte adds its low seven bits; bytes 00 00 02 01 give 2 << 7 | 1 = 257, so data starts
    // at 267.
    for (int i = 6; i < 10; ++i)
        size = size << 7 | (tag[i] & 0x7F);
    m_dataStart = std::min(size + Id3HeaderSize, m_size);
}

bool TBitStream::fillWindow(int64_t Position) {
    int64_t filled = 0;
    // Short reads are repeated until the window is full or the file ends, so the window may end up
    // shorter than 64 KiB.
    while (filled < WindowSize && Position + filled < m_size) {
        const ssize_t n = ::pread(m_fd, m_window.data() + filled, std::size_t(WindowSize - filled),
                                  off_t(Position + filled));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        filled += n;
    }
    m_windowStart = Position;
    m_windowLength = filled;
    return true;
}

int64_t TBitStream::ReadAt(int64_t Position, void* Buffer, int64_t Count) {
    if (Position < 0 || Count < 0)
        return -1;
    if (Position >= m_size || Count == 0)
        return 0;
    Count = std::min(Count, m_size - Position);
    if (m_memory) {
        std::memcpy(Buffer, m_memory + Position, std::size_t(Count));
        return Count;
    }
    if (m_fd < 0)
        return -1;
    auto* out = static_cast<uint8_t*>(Buffer);
    int64_t done = 0;
    while (done < Count) {
        const int64_t at = Position + done;
        // Refills only when the next byte lies outside the window: 100 bytes at 65,500 with the
        // window at 0 take 36 bytes, then refill at 65,536 for the rest.
        if (at < m_windowStart || at >= m_windowStart + m_windowLength) {
            if (!fillWindow(at))
                return -1;
            if (m_windowLength == 0)
                break; // the file shrank since it was opened
        }
        const int64_t part = std::min(Count - done, m_windowStart + m_windowLength - at);
        std::memcpy(out + done, m_window.data() + (at - m_windowStart), std::size_t(part));
        done += part;
    }
    return done;
}

bool TBitStream::Close() {
    bool ok = true;
    if (m_mapping) {
        // munmap needs the mapped length, so the size is cleared only afterwards.
        ok = ::munmap(m_mapping, std::size_t(m_size)) == 0;
        m_mapping = nullptr;
    }
    if (m_fd >= 0) {
        // The descriptor is closed even when unmapping failed, and the result stays false.
        ok = ::close(m_fd) == 0 && ok;
        m_fd = -1;
    }
    // With size 0 and no memory, every later ReadAt returns 0.
    m_memory = nullptr;
    m_size = 0;
    m_windowLength = 0;
    return ok;
}

} // namespace encoder
