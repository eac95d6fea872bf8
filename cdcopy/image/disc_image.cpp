/*
 * Opens a disc described by a cue sheet, or by a .toc file, and serves its sectors as 2352-byte
 * raw sectors. Open reads the sheet, parses it into a layout with callbacks that find file sizes
 * and wave data chunks relative to the sheet's folder, and then opens one descriptor per layout
 * file. Reads find the extent that holds an LBA; file sectors are read and byte-swapped where
 * needed, cooked data sectors get a built sync and header, and gaps are zero sectors.
 */
#include "cdcopy/image/disc_image.h"

#include "engine/wave_io.h"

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

// Two-digit BCD; Value must be 0..99. Example: 42 gives 0x42.
uint8_t bcd(int32_t Value) {
    return static_cast<uint8_t>((Value / 10) << 4 | (Value % 10));
}

/// The sync pattern and header of a data sector.
void dataHeader(int32_t Lba, int32_t Mode, uint8_t* Out) {
    Out[0] = 0x00;
    std::memset(Out + 1, 0xFF, 10);
    Out[11] = 0x00;
    // Example: LBA 0 is MSF 150, so the header reads 00:02:00.
    const int32_t msf = Lba + 150;
    Out[12] = bcd(msf / 4500);
    Out[13] = bcd(msf / 75 % 60);
    Out[14] = bcd(msf % 75);
    Out[15] = static_cast<uint8_t>(Mode);
}

// Reads exactly Size bytes, retrying reads broken by a signal. End of file before Size bytes, or
// any error, gives false.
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

/// The samples of a RIFF WAVE file as every wave file of the program is
/// read (engine::OpenWaveInfo, with its care for damaged and cut-off
/// files); nothing for any other file, whose bytes are raw samples.
std::optional<TWaveSamples> waveSamplesOf(const std::filesystem::path& File) {
    const int fd = ::open(File.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    uint8_t head[12];
    // The RIFF and WAVE marks are checked first, so a file of raw samples gets nothing, while a
    // wave that cannot be used gets a Problem text.
    const bool riffWave = preadAll(fd, head, sizeof head, 0) &&
                          std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0;
    ::close(fd);
    if (!riffWave)
        return std::nullopt;
    TWaveSamples wave;
    engine::PWaveIOInfo info;
    if (engine::OpenWaveInfo(info, File.string(), engine::WaveModeFile) != engine::WaveIOOk) {
        wave.Problem = "cannot be read as a wave";
        return wave;
    }
    // PCM, or the extensible record (whose sub-format is PCM for 16-bit
    // integer samples of two channels in practice).
    const engine::TWaveFormatEx& f = info->Format;
    if ((f.wFormatTag != engine::WAVE_FORMAT_PCM && f.wFormatTag != engine::WAVE_FORMAT_EXTENSIBLE) ||
        f.nChannels != 2 || f.nSamplesPerSec != 44100 || f.wBitsPerSample != 16) {
        wave.Problem = "is no wave of 16-bit stereo samples at 44100 Hz";
        return wave;
    }
    wave.Offset = info->DataOffset;
    wave.Size = info->DataSize;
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
    // Sheets over 1 MiB are refused before they are read.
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
    // The size callback returns -1 for a missing file or anything that is not a regular file. It
    // and the wave callback capture folder by reference and are used only during the parse below.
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
    // The format is chosen by the extension alone, compared in lower case: .toc, and otherwise a
    // cue sheet.
    const bool ok = ext == ".toc" ? ParseTocFile(text.str(), size, image->m_layout, Error, wave)
                                  : ParseCueSheet(text.str(), size, image->m_layout, Error, wave);
    if (!ok) {
        Error = Sheet.filename().string() + ": " + Error;
        return nullptr;
    }
    // The descriptors are stored in Layout.Files order, which is the order an extent's File field
    // indexes. An early return here still closes the descriptors already opened, through the
    // destructor.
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

// Gives the last track whose Start is at or before Lba, so it relies on Tracks rising in Start. An
// LBA before the first track's start, inside its pregap, gets the first track.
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

// Relies on extents sorted by Lba without overlap, which AppendExtent's placing keeps. Example:
// extents at 0 (150 sectors) and 150 give the first for LBA 149 and the second for 150.
const TDiscExtent* TDiscImage::extentAt(int32_t Lba) const {
    const auto it = std::upper_bound(m_layout.Extents.begin(), m_layout.Extents.end(), Lba,
                                     [](int32_t l, const TDiscExtent& e) { return l < e.Lba; });
    if (it == m_layout.Extents.begin())
        return nullptr;
    const TDiscExtent& e = *std::prev(it);
    return Lba < e.Lba + e.Count ? &e : nullptr;
}

bool TDiscImage::readSector(const TDiscExtent& E, int32_t Lba, uint8_t* Out) const {
    // Zeroing first makes gaps silence and leaves the error-correction bytes of cooked sectors
    // zero.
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
    // The end is checked as Lba > LeadOut - Count, so Lba + Count is never formed and cannot
    // overflow. Out must hold Count * 2352 bytes.
    if (Count < 0 || Lba < 0 || Lba > m_layout.LeadOut - Count)
        return false;
    for (int32_t i = 0; i < Count;) {
        const TDiscExtent* e = extentAt(Lba + i);
        if (!e)
            return false;
        uint8_t* to = Out + static_cast<std::size_t>(i) * kRawSector;
        // Raw sectors that follow each other in one file come in one read.
        if (e->File >= 0 && e->SectorSize == kRawSector && !e->SwapBytes) {
            // The run ends at the extent's end or at the last sector asked for, whichever comes
            // first.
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
