// Cue sheets and TOC files handed to the image drives: parsed against a
// small image file and a small wave, the layout's promises checked
// (contiguous runs from sector 0 to the lead-out, every run inside its
// file), and sectors read from the start, the end and the middle of the
// disc. The first byte picks the reader ('t': TOC file, else cue sheet).
#include "fuzz/fuzz_support.h"

#include "cdcopy/image/disc_image.h"
#include "cdcopy/image/disc_layout.h"

#include <cstdlib>
#include <vector>

namespace {

constexpr int32_t kBinSectors = 12;

const std::filesystem::path& binFile() {
    static const std::filesystem::path bin = [] {
        const auto p = fuzzsupport::workDir() / "a.bin";
        std::vector<uint8_t> bytes(kBinSectors * 2352 + 100);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<uint8_t>(i * 31 + 7);
        fuzzsupport::writeFile(p, bytes);
        return p;
    }();
    return bin;
}

/// A wave of 16-bit stereo samples at 44100 Hz whose data chunk follows a
/// chunk of its own (so its samples do not start at a sector's multiple).
const std::filesystem::path& waveFile() {
    static const std::filesystem::path wave = [] {
        const auto p = fuzzsupport::workDir() / "a.wav";
        const uint32_t data = kBinSectors * 2352;
        std::vector<uint8_t> bytes;
        const auto put = [&](std::initializer_list<uint32_t> Values, int Width) {
            for (uint32_t v : Values)
                for (int i = 0; i < Width; ++i)
                    bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        };
        const auto tag = [&](const char* Tag) { bytes.insert(bytes.end(), Tag, Tag + 4); };
        tag("RIFF");
        put({4 + 24 + 14 + 8 + data}, 4);
        tag("WAVE");
        tag("fmt ");
        put({16}, 4);
        put({1, 2}, 2);
        put({44100, 44100 * 4}, 4);
        put({4, 16}, 2);
        tag("LIST");
        put({6}, 4);
        put({0, 0, 0}, 2);
        tag("data");
        put({data}, 4);
        for (uint32_t i = 0; i < data; ++i)
            bytes.push_back(static_cast<uint8_t>(i * 13 + 5));
        fuzzsupport::writeFile(p, bytes);
        return p;
    }();
    return wave;
}

void check(bool Holds) {
    if (!Holds)
        std::abort();
}

void checkLayout(const cdcopy::image::TDiscLayout& L, int64_t FileSize) {
    int32_t lba = 0;
    for (const auto& e : L.Extents) {
        check(e.Lba == lba && e.Count > 0);
        check(e.File < static_cast<int32_t>(L.Files.size()));
        if (e.File >= 0)
            check(e.Offset >= 0 && e.Offset + int64_t{e.Count} * e.SectorSize <= FileSize);
        lba += e.Count;
    }
    check(lba == L.LeadOut && L.LeadOut <= cdcopy::image::kMaxDiscSectors);
    check(!L.Tracks.empty() && L.Tracks.size() <= 99);
    for (const auto& t : L.Tracks)
        check(t.Start >= 0 && t.Start < L.LeadOut);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const bool toc = data[0] == 't';
    const auto sheet = fuzzsupport::workDir() / (toc ? "fuzz.toc" : "fuzz.cue");
    binFile();
    waveFile();
    fuzzsupport::writeFile(sheet, {data + 1, size - 1});
    std::string error;
    const auto image = cdcopy::image::TDiscImage::Open(sheet, error);
    if (!image)
        return 0;
    // Every name the sheet can reach that is a file is a.bin, a.wav (or the sheet).
    int64_t largest = 0;
    for (const auto& name : image->Layout().Files) {
        std::error_code ec;
        const auto p = std::filesystem::path(name).is_absolute() ? std::filesystem::path(name)
                                                                   : fuzzsupport::workDir() / name;
        largest = std::max<int64_t>(largest, static_cast<int64_t>(std::filesystem::file_size(p, ec)));
    }
    checkLayout(image->Layout(), largest);
    std::vector<uint8_t> out(4 * 2352);
    const int32_t leadOut = image->LeadOut();
    for (int32_t lba : {0, leadOut / 2, leadOut - 4, leadOut - 1}) {
        const int32_t count = std::min(4, leadOut - std::max(lba, 0));
        if (lba >= 0 && count > 0)
            check(image->ReadSectors(lba, count, out.data()));
        image->TrackAt(lba);
        image->IsAudio(lba);
    }
    return 0;
}
