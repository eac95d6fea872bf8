/*
 * Reads and writes RIFF files over a POSIX descriptor, or reads from a memory block that is
 * borrowed, not copied. One buffer serves either as a read cache or as a write-behind buffer
 * starting at m_bufferStart; m_readLength and m_writeLength tell which and how much. Reads flush
 * pending writes first and writes drop cached reads. descend, ascend and createChunk walk and
 * build chunks on top of read, write and seek. Write errors latch in m_failed and m_writeError and
 * surface in close.
 */
#include "engine/riff_file.h"

#include "engine/mm_stream.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace engine {

// Pads with spaces and ignores characters past the fourth: "ab" becomes "ab  ".
FOURCC StringToFOURCC(std::string_view text) {
    char c[4] = {' ', ' ', ' ', ' '};
    for (size_t i = 0; i < 4 && i < text.size(); ++i)
        c[i] = text[i];
    return MakeFOURCC(c[0], c[1], c[2], c[3]);
}

// The lowest byte is the first character; unprintable bytes show as '?'.
std::string FOURCCToString(FOURCC id) {
    std::string s(4, ' ');
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>((id >> (8 * i)) & 0xFF);
        s[static_cast<size_t>(i)] = (c >= 0x20 && c < 0x7F) ? c : '?';
    }
    return s;
}

std::unique_ptr<RiffFile> RiffFile::openRead(const std::filesystem::path& path, int64_t bufferSize) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    // Directories, devices and other non-regular files are refused with errno EINVAL after closing
    // the descriptor.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return nullptr;
    }
    std::unique_ptr<RiffFile> f(new RiffFile);
    f->m_fd = fd;
    f->m_diskSize = st.st_size;
    // A negative size gives an empty buffer, so every read goes straight to the file.
    f->m_buffer.resize(static_cast<size_t>(std::max<int64_t>(bufferSize, 0)));
    return f;
}

std::unique_ptr<RiffFile> RiffFile::create(const std::filesystem::path& path, int64_t bufferSize) {
    // An existing file is truncated to zero length.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return nullptr;
    std::unique_ptr<RiffFile> f(new RiffFile);
    f->m_fd = fd;
    f->m_writable = true;
    f->m_buffer.resize(static_cast<size_t>(std::max<int64_t>(bufferSize, 0)));
    return f;
}

std::unique_ptr<RiffFile> RiffFile::openMemory(const void* data, int64_t size) {
    if (!data || size <= 0)
        return nullptr;
    std::unique_ptr<RiffFile> f(new RiffFile);
    // Only the pointer is kept; the block must outlive this object.
    f->m_memory = static_cast<const uint8_t*>(data);
    f->m_memorySize = size;
    return f;
}

RiffFile::~RiffFile() {
    if (m_fd >= 0) {
        // A flush failure here is not reported; close() returns it.
        flush();
        ::close(m_fd);
    }
}

int64_t RiffFile::size() const {
    if (m_memory)
        return m_memorySize;
    // Buffered bytes past the disk end count: 100 bytes on disk plus 10 buffered from offset 96
    // gives 106.
    return m_writeLength > 0 ? std::max(m_diskSize, m_bufferStart + m_writeLength) : m_diskSize;
}

int64_t RiffFile::read(void* buffer, int64_t bytes) {
    if (bytes < 0 || (bytes > 0 && !buffer))
        return -1;
    auto* out = static_cast<uint8_t*>(buffer);
    if (m_memory) {
        // Past the end this clamps to 0 and returns 0.
        const int64_t n = std::clamp<int64_t>(m_memorySize - m_pos, 0, bytes);
        if (n > 0)
            std::memcpy(out, m_memory + m_pos, static_cast<size_t>(n));
        m_pos += n;
        return n;
    }
    // Flushing first lets a read see bytes just written.
    if (m_fd < 0 || !flush())
        return -1;
    const auto capacity = static_cast<int64_t>(m_buffer.size());
    int64_t done = 0;
    while (done < bytes) {
        if (m_pos >= m_bufferStart && m_pos < m_bufferStart + m_readLength) {
            const int64_t n = std::min(bytes - done, m_bufferStart + m_readLength - m_pos);
            std::memcpy(out + done, m_buffer.data() + (m_pos - m_bufferStart), static_cast<size_t>(n));
            m_pos += n;
            done += n;
            continue;
        }
        // Includes the empty buffer: with capacity 0 this test always holds.
        if (bytes - done >= capacity) {
            // Large reads go straight into the caller's buffer.
            const ssize_t got = ::pread(m_fd, out + done, static_cast<size_t>(bytes - done), m_pos);
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                return -1;
            }
            // End of file returns a short count.
            if (got == 0)
                break;
            m_pos += got;
            done += got;
            continue;
        }
        if (!fillReadBuffer())
            return -1;
        // An empty refill means end of file.
        if (m_readLength == 0)
            break;
    }
    return done;
}

bool RiffFile::fillReadBuffer() {
    // The cache always starts at the current position; near the end of the file it holds fewer
    // bytes than its size.
    m_bufferStart = m_pos;
    m_readLength = 0;
    for (;;) {
        const ssize_t got = ::pread(m_fd, m_buffer.data(), m_buffer.size(), m_pos);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        m_readLength = got;
        return true;
    }
}

bool RiffFile::readExact(void* buffer, int64_t bytes) { return read(buffer, bytes) == bytes; }

int64_t RiffFile::write(const void* buffer, int64_t bytes) {
    if (!m_writable || bytes < 0 || (bytes > 0 && !buffer))
        return -1;
    if (bytes == 0)
        return 0;
    // A write that would pass m_sizeLimit is refused whole.
    if (m_pos + bytes > m_sizeLimit)
        return -1;
    // After a write failure, only bytes inside what already reached the disk may be rewritten.
    if (m_failed && m_pos + bytes > m_diskSize)
        return -1;
    m_written = true;
    // The buffer is about to hold written bytes, so any cached read data is dropped.
    m_readLength = 0;
    // The buffer holds one contiguous run; a write elsewhere flushes it first.
    if (m_writeLength > 0 && m_pos != m_bufferStart + m_writeLength && !flush())
        return -1;
    const auto* in = static_cast<const uint8_t*>(buffer);
    if (m_writeLength == 0)
        m_bufferStart = m_pos;
    // A write that would fill the buffer exactly goes through writeThrough: 4000 buffered plus 96
    // new in a 4096-byte buffer is written out.
    if (m_writeLength + bytes < static_cast<int64_t>(m_buffer.size())) {
        std::memcpy(m_buffer.data() + m_writeLength, in, static_cast<size_t>(bytes));
        m_writeLength += bytes;
    } else if (!writeThrough(in, bytes)) {
        return -1;
    }
    m_pos += bytes;
    return bytes;
}

bool RiffFile::writeThrough(const uint8_t* data, int64_t bytes) {
    // The kernel copies whole pages of the cache fastest: the write ends on
    // a page boundary when the bytes after it fit the buffer, so the next
    // one starts on a page too, wherever the file's data began.
    static const int64_t page = ::sysconf(_SC_PAGESIZE) > 0 ? ::sysconf(_SC_PAGESIZE) : 4096;
    const int64_t buffered = m_writeLength;
    const int64_t start = m_bufferStart;
    const int64_t end = start + buffered + bytes;
    // With 4096-byte pages, start 1000, 3000 buffered and 5000 new, end is 9000 and cut 8192; the
    // 808 bytes past it stay buffered if they fit.
    int64_t cut = end / page * page;
    if (cut <= start || end - cut > static_cast<int64_t>(m_buffer.size()))
        cut = end;
    // The buffered bytes come first in the file, then the new data.
    const int64_t fromBuffer = std::min(buffered, cut - start);
    const int64_t fromData = cut - start - fromBuffer;
    m_writeLength = 0; // what could not be written is dropped; failed() tells
    if (!writeOut(m_buffer.data(), fromBuffer, data, fromData, start))
        return false;
    // The rest waits in the buffer: buffered bytes past the cut, then new ones.
    // An unbuffered file has no buffer at all: nothing is copied then.
    const int64_t restOfBuffer = buffered - fromBuffer;
    if (restOfBuffer > 0)
        std::memmove(m_buffer.data(), m_buffer.data() + fromBuffer, static_cast<size_t>(restOfBuffer));
    if (bytes > fromData)
        std::memcpy(m_buffer.data() + restOfBuffer, data + fromData, static_cast<size_t>(bytes - fromData));
    // The buffer now holds the tail from the cut onward.
    m_bufferStart = cut;
    m_writeLength = end - cut;
    return true;
}

// Writes both parts at offset with pwritev, retrying partial writes; a zero return counts as
// ENOSPC, and only the first error is kept.
bool RiffFile::writeOut(const void* first, int64_t firstBytes, const void* second,
                        int64_t secondBytes, int64_t offset) {
    iovec parts[2] = {{const_cast<void*>(first), static_cast<size_t>(firstBytes)},
                      {const_cast<void*>(second), static_cast<size_t>(secondBytes)}};
    int next = 0;
    while (next < 2) {
        if (parts[next].iov_len == 0) {
            ++next;
            continue;
        }
        const ssize_t put = ::pwritev(m_fd, parts + next, 2 - next, offset);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0) {
            if (!m_failed)
                m_writeError = put < 0 ? errno : ENOSPC;
            m_failed = true;
            return false;
        }
        offset += put;
        m_diskSize = std::max(m_diskSize, offset);
        // Advances past the bytes written, which may end inside either part.
        for (auto left = static_cast<size_t>(put); left > 0;) {
            const size_t n = std::min(left, parts[next].iov_len);
            parts[next].iov_base = static_cast<uint8_t*>(parts[next].iov_base) + n;
            parts[next].iov_len -= n;
            left -= n;
            if (parts[next].iov_len == 0)
                ++next;
        }
    }
    return true;
}

bool RiffFile::flush() {
    if (m_writeLength == 0)
        return true;
    const int64_t length = m_writeLength;
    // Cleared before writing, so a failed run is never retried.
    m_writeLength = 0; // what could not be written is dropped; failed() tells
    return writeOut(m_buffer.data(), length, nullptr, 0, m_bufferStart);
}

int64_t RiffFile::seek(int64_t offset, int origin) {
    int64_t base = 0;
    if (origin == SEEK_CUR)
        base = m_pos;
    else if (origin == SEEK_END)
        base = size();
    else if (origin != SEEK_SET)
        return -1;
    // Positions past the end are allowed; overflow and negative results are refused.
    if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0)
        return -1;
    m_pos = base + offset;
    return m_pos;
}

bool RiffFile::close() {
    // Already closed: the result still tells whether any write failed.
    if (m_fd < 0)
        return !m_failed;
    bool ok = flush();
    // The descriptor is closed even when the flush failed.
    ok = (::close(m_fd) == 0) && ok;
    m_fd = -1;
    return ok && !m_failed;
}

bool RiffFile::truncate(int64_t newSize) {
    if (m_fd < 0 || !m_writable || newSize < 0 || !flush())
        return false;
    // Only shrinking is supported; a larger size is refused.
    if (newSize > m_diskSize)
        return false;
    if (::ftruncate(m_fd, newSize) != 0)
        return false;
    m_diskSize = newSize;
    m_readLength = 0;
    return true;
}

bool RiffFile::setBuffer(int64_t bytes) {
    // Pending writes are flushed before the buffer is resized; a size of 0 makes the file
    // unbuffered.
    if (bytes < 0 || !flush())
        return false;
    m_readLength = 0;
    m_buffer.resize(static_cast<size_t>(bytes));
    m_buffer.shrink_to_fit();
    return true;
}

bool RiffFile::readHeader(RiffChunkInfo& ck, int64_t limit) {
    const int64_t start = m_pos;
    // The 8-byte header must lie wholly inside limit.
    if (start < 0 || start + 8 > limit)
        return false;
    uint8_t header[8];
    if (!readExact(header, 8))
        return false;
    ck.ckid = getLE32(header);
    ck.cksize = getLE32(header + 4);
    ck.fccType = 0;
    ck.dwDataOffset = start + 8;
    ck.dwFlags = 0;
    // A RIFF header always carries its form type, even when its size was
    // never filled in; a LIST too short for one has none.
    if (ck.ckid == FOURCC_RIFF || (ck.ckid == FOURCC_LIST && ck.cksize >= 4)) {
        // Reading the form type leaves the position 4 bytes into the data, past dwDataOffset.
        if (start + 12 > limit || !readExact(header, 4))
            return false;
        ck.fccType = getLE32(header);
    }
    return true;
}

bool RiffFile::descend(RiffChunkInfo& ck, const RiffChunkInfo* parent, RiffFind find) {
    // The search keys are taken from ck before readHeader overwrites it.
    const FOURCC wantedId = ck.ckid;
    const FOURCC wantedType = ck.fccType;
    int64_t limit = size();
    // Inside a parent the search stops at the parent's data end.
    if (parent)
        limit = std::min(limit, parent->dataEnd());
    for (;;) {
        if (!readHeader(ck, limit))
            return false;
        bool match = false;
        switch (find) {
        case RiffFind::Next: match = true; break;
        case RiffFind::Chunk: match = ck.ckid == wantedId; break;
        case RiffFind::Riff: match = ck.ckid == FOURCC_RIFF && ck.fccType == wantedType; break;
        case RiffFind::List: match = ck.ckid == FOURCC_LIST && ck.fccType == wantedType; break;
        }
        if (match)
            return true;
        // Stops when the next chunk would start at or past the limit.
        if (ck.nextChunk() >= limit || seek(ck.nextChunk(), SEEK_SET) < 0)
            return false;
    }
}

bool RiffFile::ascend(RiffChunkInfo& ck) {
    if (!(ck.dwFlags & RiffChunkCreated))
        return seek(ck.nextChunk(), SEEK_SET) >= 0;
    const int64_t end = m_pos;
    // The data written runs from dwDataOffset to the current position and must fit the 32-bit size
    // field.
    const int64_t length = end - ck.dwDataOffset;
    if (length < 0 || length > int64_t{0xFFFFFFFF})
        return false;
    if (static_cast<uint32_t>(length) != ck.cksize) {
        uint8_t size[4];
        putLE32(size, static_cast<uint32_t>(length));
        if (seek(ck.dwDataOffset - 4, SEEK_SET) < 0 || write(size, 4) != 4)
            return false;
        ck.cksize = static_cast<uint32_t>(length);
        // Returns to the data's end so the pad byte and later writes follow it.
        seek(end, SEEK_SET);
    }
    // Odd data is padded: 5 data bytes keep size 5 and add one zero byte.
    if (length & 1) {
        const uint8_t pad = 0;
        if (write(&pad, 1) != 1)
            return false;
    }
    return true;
}

bool RiffFile::createChunk(RiffChunkInfo& ck, RiffFind form) {
    uint8_t header[12];
    int64_t length = 8;
    if (form == RiffFind::Riff || form == RiffFind::List) {
        ck.ckid = form == RiffFind::Riff ? FOURCC_RIFF : FOURCC_LIST;
        // A form needs at least 4 bytes for its type, which counts as data because dwDataOffset
        // lies after the 8-byte header.
        ck.cksize = std::max<uint32_t>(ck.cksize, 4);
        putLE32(header + 8, ck.fccType);
        length = 12;
    }
    putLE32(header, ck.ckid);
    putLE32(header + 4, ck.cksize);
    const int64_t start = m_pos;
    if (write(header, length) != length)
        return false;
    ck.dwDataOffset = start + 8;
    // The flag makes ascend patch the size and add the pad byte.
    ck.dwFlags = RiffChunkCreated;
    return true;
}

} // namespace engine
