#pragma once
// The byte source beneath the MPEG file layer: a file (mapped into memory,
// or read through a buffer on removable and CD-ROM volumes, whose media may
// go away under a mapping), a resource built into the program, or a memory
// block of the program's own. A source that begins with an ID3 version 2 tag
// is read from behind it.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace encoder {

/// Names of this form open a resource of type "MPA" built into the program.
inline constexpr std::string_view ResourcePrefix = "RESOURCE://";
/// True when Source names a built-in resource (the prefix in any case).
bool IsResourceName(std::string_view Source);

/// The name a memory-block source reports. A name never opens a block: only
/// the program's own code can hand one over (TBitStream's span constructor).
inline constexpr std::string_view PointerPrefix = "POINTER://";

/// Makes Bytes, built into the program, known as resource Name of Type
/// (both compared without regard to case). The bytes must stay valid while
/// the program runs. A second registration of a name replaces the first.
void RegisterResource(std::string_view Type, std::string_view Name, std::span<const uint8_t> Bytes);

class TBitStream {
public:
    /// Opens a file for reading (others may go on reading and writing it), or
    /// "RESOURCE://" + a resource name. Throws EBitStreamError with the
    /// reader's own texts.
    explicit TBitStream(const std::string& Source);
    /// Reads a memory block of the program's own; the caller keeps it alive.
    explicit TBitStream(std::span<const uint8_t> Block);
    ~TBitStream();
    TBitStream(const TBitStream&) = delete;
    TBitStream& operator=(const TBitStream&) = delete;

    int64_t Size() const { return m_size; }
    /// Offset of the first byte behind an ID3 version 2 tag, 0 without one.
    /// A tag that claims more bytes than the source holds gives Size().
    int64_t DataStart() const { return m_dataStart; }
    /// True when the bytes come straight from memory (a mapped file, a
    /// resource, a block), false when a file is read through a buffer.
    bool InMemory() const { return m_memory != nullptr; }

    /// Copies up to Count bytes at Position: fewer at the end of the source,
    /// 0 at or beyond it, -1 on a read error.
    int64_t ReadAt(int64_t Position, void* Buffer, int64_t Count);
    /// Releases the file; false when unmapping or closing failed. The stream
    /// reads nothing afterwards.
    bool Close();

private:
    void openFile(const std::string& FileName);
    void openResource(std::string_view Name);
    void findDataStart();
    bool fillWindow(int64_t Position);

    const uint8_t* m_memory = nullptr;
    int64_t m_size = 0;
    int64_t m_dataStart = 0;
    int m_fd = -1;
    void* m_mapping = nullptr;
    std::vector<uint8_t> m_window;
    int64_t m_windowStart = 0;
    int64_t m_windowLength = 0;
};

} // namespace encoder
