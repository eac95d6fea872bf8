#include "cdcopy/image/disc_image.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cdcopy::image {

namespace {

constexpr int32_t kRawSector = 2352;
// A sheet is a few lines; anything far larger is not one.
constexpr std::uintmax_t kMaxSheetBytes = 1 << 20;

uint8_t bcd(int32_t Value) {
    return static_cast<uint8_t>((Value / 10) << 4 | (Value % 10));
}

/// The sync pattern and header of a data sector.
void dataHeader(int32_t Lba, int32_t Mode, uint8_t* Out) {
    Out[0] = 0x00;
    std::memset(Out + 1, 0xFF, 10);
    Out[11] = 0x00;
    const int32_t msf = Lba + 150;
    Out[12] = bcd(msf / 4500);
    Out[13] = bcd(msf / 75 % 60);
    Out[14] = bcd(msf % 75);
    Out[15] = static_cast<uint8_t>(Mode);
}

bool preadAll(int Fd, uint8_t* Out, std::size_t Size, int64_t Offset) {
    while (Size > 0) {
        const ssize_t got = ::pread(Fd, Out, Size, Offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        Out += got;
        Size -= static_cast<std::size_t>(got);
        Offset += got;
    }
    return true;
}

std::filesystem::path resolve(const std::filesystem::path& Folder, const std::string& Name) {
    const std::filesystem::path p(Name);
    return p.is_absolute() ? p : Folder / p;
}

uint32_t le32(const uint8_t* P) {
    return uint32_t(P[0]) | uint32_t(P[1]) << 8 | uint32_t(P[2]) << 16 | uint32_t(P[3]) << 24;
}
uint16_t le16(const uint8_t* P) {
    return uint16_t(P[0] | P[1] << 8);
}

/// The data chunk of a RIFF WAVE file; nothing for any other file. The
/// chunks are walked from the front (a file cut short keeps the samples it
/// has), at most a few thousand of them.
std::optional<TWaveSamples> waveSamplesOf(const std::filesystem::path& File) {
    const int fd = ::open(File.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    uint8_t head[12];
    if (::fstat(fd, &st) != 0 || !preadAll(fd, head, sizeof head, 0) ||
        std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    TWaveSamples wave;
    std::optional<bool> format;
    bool samples = false;
    int64_t at = 12;
    for (int chunk = 0; chunk < 4096 && !(format && samples) && at + 8 <= st.st_size; ++chunk) {
        uint8_t header[8];
        if (!preadAll(fd, header, sizeof header, at))
            break;
        const int64_t size = le32(header + 4);
        if (std::memcmp(header, "fmt ", 4) == 0) {
            uint8_t fmt[16];
            if (size < 16 || !preadAll(fd, fmt, sizeof fmt, at + 8))
                break;
            // PCM, or the extensible record (whose sub-format is PCM for
            // 16-bit integer samples of two channels in practice).
            const uint16_t tag = le16(fmt);
            format = (tag == 1 || tag == 0xFFFE) && le16(fmt + 2) == 2 && le32(fmt + 4) == 44100 &&
                     le16(fmt + 14) == 16;
        } else if (std::memcmp(header, "data", 4) == 0 && !samples) {
            // A size of 0 or past the end (a recording that was not
            // finished) runs to the end of the file.
            wave.Offset = at + 8;
            wave.Size =
                size == 0 || size > st.st_size - wave.Offset ? st.st_size - wave.Offset : size;
            samples = true;
        }
        at += 8 + size + (size & 1);
    }
    ::close(fd);
    if (!format.value_or(false))
        wave.Problem = "is no wave of 16-bit stereo samples at 44100 Hz";
    else if (!samples)
        wave.Problem = "holds no samples";
    return wave;
}

} // namespace

TDiscImage::~TDiscImage() {
    for (int fd : m_fds)
        if (fd >= 0)
            ::close(fd);
}

std::unique_ptr<TDiscImage> TDiscImage::Open(const std::filesystem::path& Sheet, std::string& Error) {
    std::error_code ec;
    const std::uintmax_t sheetSize = std::filesystem::file_size(Sheet, ec);
    if (ec || sheetSize > kMaxSheetBytes) {
        Error = "\"" + Sheet.string() + "\" cannot be read";
        return nullptr;
    }
    std::ifstream in(Sheet, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in && !in.eof()) {
        Error = "\"" + Sheet.string() + "\" cannot be read";
        return nullptr;
    }
    const std::filesystem::path folder = Sheet.parent_path();
    const FileSizeFunction size = [&](const std::string& Name) -> int64_t {
        std::error_code e;
        const std::filesystem::path p = resolve(folder, Name);
        if (!std::filesystem::is_regular_file(p, e))
            return -1;
        const std::uintmax_t s = std::filesystem::file_size(p, e);
        return e ? -1 : static_cast<int64_t>(s);
    };
    std::unique_ptr<TDiscImage> image(new TDiscImage);
    image->m_sheet = Sheet;
    std::string ext = Sheet.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    const WaveSamplesFunction wave = [&](const std::string& Name) {
        return waveSamplesOf(resolve(folder, Name));
    };
    const bool ok = ext == ".toc" ? ParseTocFile(text.str(), size, image->m_layout, Error, wave)
                                  : ParseCueSheet(text.str(), size, image->m_layout, Error);
    if (!ok) {
        Error = Sheet.filename().string() + ": " + Error;
        return nullptr;
    }
    for (const std::string& name : image->m_layout.Files) {
        const std::filesystem::path p = resolve(folder, name);
        const int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            Error = "\"" + p.string() + "\" cannot be opened";
            return nullptr;
        }
        image->m_fds.push_back(fd);
    }
    return image;
}

const TDiscTrackInfo* TDiscImage::TrackAt(int32_t Lba) const {
    if (Lba < 0 || Lba >= m_layout.LeadOut)
        return nullptr;
    const TDiscTrackInfo* found = nullptr;
    for (const TDiscTrackInfo& t : m_layout.Tracks)
        if (t.Start <= Lba)
            found = &t;
    return found ? found : (m_layout.Tracks.empty() ? nullptr : &m_layout.Tracks.front());
}

bool TDiscImage::IsAudio(int32_t Lba) const {
    const TDiscExtent* e = extentAt(Lba);
    return e && e->Audio;
}

const TDiscExtent* TDiscImage::extentAt(int32_t Lba) const {
    const auto it = std::upper_bound(m_layout.Extents.begin(), m_layout.Extents.end(), Lba,
                                     [](int32_t l, const TDiscExtent& e) { return l < e.Lba; });
    if (it == m_layout.Extents.begin())
        return nullptr;
    const TDiscExtent& e = *std::prev(it);
    return Lba < e.Lba + e.Count ? &e : nullptr;
}

bool TDiscImage::readSector(const TDiscExtent& E, int32_t Lba, uint8_t* Out) const {
    std::memset(Out, 0, kRawSector);
    if (E.File < 0) {
        if (!E.Audio)
            dataHeader(Lba, E.DataMode, Out);
        return true;
    }
    const int64_t offset = E.Offset + int64_t{Lba - E.Lba} * E.SectorSize;
    const int fd = m_fds[static_cast<std::size_t>(E.File)];
    if (E.SectorSize == kRawSector) {
        if (!preadAll(fd, Out, kRawSector, offset))
            return false;
        if (E.SwapBytes)
            for (int i = 0; i + 1 < kRawSector; i += 2)
                std::swap(Out[i], Out[i + 1]);
        return true;
    }
    // Cooked data sectors: header in front of the user data, the error
    // correction bytes left zero.
    dataHeader(Lba, E.DataMode, Out);
    return preadAll(fd, Out + 16, static_cast<std::size_t>(E.SectorSize), offset);
}

bool TDiscImage::ReadSectors(int32_t Lba, int32_t Count, uint8_t* Out) const {
    if (Count < 0 || Lba < 0 || Lba > m_layout.LeadOut - Count)
        return false;
    for (int32_t i = 0; i < Count;) {
        const TDiscExtent* e = extentAt(Lba + i);
        if (!e)
            return false;
        uint8_t* to = Out + static_cast<std::size_t>(i) * kRawSector;
        // Raw sectors that follow each other in one file come in one read.
        if (e->File >= 0 && e->SectorSize == kRawSector && !e->SwapBytes) {
            const int32_t run = std::min(Count - i, e->Lba + e->Count - (Lba + i));
            const int64_t offset = e->Offset + int64_t{Lba + i - e->Lba} * kRawSector;
            if (!preadAll(m_fds[static_cast<std::size_t>(e->File)], to, static_cast<std::size_t>(run) * kRawSector,
                          offset))
                return false;
            i += run;
            continue;
        }
        if (!readSector(*e, Lba + i, to))
            return false;
        ++i;
    }
    return true;
}

} // namespace cdcopy::image
