/*
 * Builds test disc images. MakeTestDisc writes every sector of every track to a .bin and to a
 * byte-swapped .be.bin, while a .cue and a TOC file describe the same tracks, one over each image.
 * Sector content comes from PatternByte on the absolute byte offset, so TTestDisc::Bytes and
 * TrackBytes can read any range back from the .bin to compare with what a drive returned.
 * ScratchFolder gives each test an emptied folder for these files.
 */
#include "cdcopy/testing/test_disc.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <unistd.h>
#include <utility>

namespace cdcopy::testing {

namespace {

// The raw sector size; every offset in both images is an LBA times this.
constexpr int32_t kSector = 2352;

// Formats a frame count as mm:ss:ff without the 150-frame pregap, since cue and TOC times count
// from the file's start; 225 gives 00:03:00.
std::string msf(int32_t Frames) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", Frames / 4500, Frames / 75 % 60, Frames % 75);
    return text;
}

} // namespace

// Two multiply-xorshift rounds on the offset, keeping the low byte, so neighbouring offsets give
// unrelated bytes.
uint8_t PatternByte(uint64_t Offset) {
    uint64_t x = Offset + 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return static_cast<uint8_t>(x ^ (x >> 31));
}

std::vector<uint8_t> TTestDisc::Bytes(int32_t Lba, int32_t Count) const {
    std::vector<uint8_t> out(static_cast<std::size_t>(Count) * kSector);
    std::ifstream in(Bin, std::ios::binary);
    // The 64-bit offset keeps large LBAs from overflowing; a range past the file's end leaves the
    // stream failed, which throws.
    in.seekg(int64_t{Lba} * kSector);
    in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
    if (!in)
        throw std::runtime_error("test disc shorter than asked");
    return out;
}

std::vector<uint8_t> TTestDisc::TrackBytes(std::size_t Track) const {
    // at throws for a track index outside the disc.
    return Bytes(Starts.at(Track), Tracks.at(Track).Sectors);
}

TTestDisc MakeTestDisc(const std::filesystem::path& Folder, const std::string& Name,
                       const std::vector<TTestTrack>& Tracks) {
    TTestDisc disc;
    disc.Tracks = Tracks;
    disc.Bin = Folder / (Name + ".bin");
    disc.Cue = Folder / (Name + ".cue");
    disc.Toc = Folder / (Name + ".toc");
    disc.TocAudio = Folder / (Name + ".be.bin");
    std::ofstream bin(disc.Bin, std::ios::binary | std::ios::trunc);
    std::ofstream bigEndian(disc.TocAudio, std::ios::binary | std::ios::trunc);
    std::ofstream cue(disc.Cue, std::ios::trunc);
    std::ofstream toc(disc.Toc, std::ios::trunc);
    cue << "FILE \"" << disc.Bin.filename().string() << "\" BINARY\n";
    toc << "CD_ROM\n";
    int32_t lba = 0;
    std::vector<uint8_t> sector(kSector);
    for (std::size_t t = 0; t < Tracks.size(); ++t) {
        const TTestTrack& track = Tracks[t];
        // Each track starts where the previous track's sectors ended.
        disc.Starts.push_back(lba);
        char number[24];
        std::snprintf(number, sizeof number, "%02zu", t + 1);
        cue << "  TRACK " << number << (track.Audio ? " AUDIO\n" : " MODE1/2352\n");
        cue << "    INDEX 01 " << msf(lba) << "\n";
        toc << "TRACK " << (track.Audio ? "AUDIO" : "MODE1_RAW") << "\n";
        // libcdio takes a TOC file's names from the working folder, so the
        // TOC file names the image by its whole path. Its raw audio is
        // big-endian, as cdrdao writes it.
        if (track.Audio)
            toc << "FILE \"" << disc.TocAudio.string() << "\" " << msf(lba) << " "
                << msf(track.Sectors) << "\n";
        else
            toc << "DATAFILE \"" << disc.Bin.string() << "\" #" << int64_t{lba} * kSector << " "
                << msf(track.Sectors) << "\n";
        for (int32_t s = 0; s < track.Sectors; ++s, ++lba) {
            const uint64_t base = uint64_t(lba) * kSector;
            for (int32_t i = 0; i < kSector; ++i)
                sector[static_cast<std::size_t>(i)] = track.Silent ? 0 : PatternByte(base + static_cast<uint64_t>(i));
            if (!track.Audio) {
                // Data sectors get the 12-byte sync, a BCD address of lba + 150 and mode 1, while
                // the rest keeps the pattern; LBA 1000 gives 1150, written 0x00 0x15 0x25.
                sector[0] = 0;
                for (int i = 1; i <= 10; ++i)
                    sector[static_cast<std::size_t>(i)] = 0xFF;
                sector[11] = 0;
                const int32_t m = lba + 150;
                sector[12] = static_cast<uint8_t>((m / 4500 / 10) << 4 | (m / 4500 % 10));
                sector[13] = static_cast<uint8_t>((m / 75 % 60 / 10) << 4 | (m / 75 % 60 % 10));
                sector[14] = static_cast<uint8_t>((m % 75 / 10) << 4 | (m % 75 % 10));
                sector[15] = 1;
            }
            bin.write(reinterpret_cast<const char*>(sector.data()), kSector);
            // Swaps each 16-bit sample in place for the big-endian copy; this cannot leak into the
            // next sector, because every byte is regenerated.
            for (int32_t i = 0; i < kSector; i += 2)
                std::swap(sector[static_cast<std::size_t>(i)],
                          sector[static_cast<std::size_t>(i) + 1]);
            bigEndian.write(reinterpret_cast<const char*>(sector.data()), kSector);
        }
    }
    // The lead-out is the total sector count, 675 for three 225-sector tracks.
    disc.LeadOut = lba;
    // Stream states are checked once, after all writes; any failure throws.
    if (!bin || !bigEndian || !cue || !toc)
        throw std::runtime_error("cannot write the test disc");
    return disc;
}

TTestDisc MakeStandardDisc(const std::filesystem::path& Folder, const std::string& Name, int32_t Sectors) {
    return MakeTestDisc(Folder, Name, {{true, Sectors}, {true, Sectors}, {false, Sectors}});
}

std::filesystem::path ScratchFolder(const std::string& Name) {
    const char* home = std::getenv("KALEON_HOME");
    // A non-empty KALEON_HOME is used as given; otherwise a per-process folder in the temporary
    // directory is used.
    const std::filesystem::path base = home && *home ? std::filesystem::path(home)
                                                     : std::filesystem::temp_directory_path() /
                                                           ("kaleon-cd-" + std::to_string(::getpid()));
    const std::filesystem::path dir = base / Name;
    // The folder is removed first so each call starts empty.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

} // namespace cdcopy::testing
