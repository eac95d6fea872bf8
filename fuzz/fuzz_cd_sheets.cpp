// Cue sheets and TOC files handed to the image drives: parsed against a
// small image file, the layout's promises checked (contiguous runs from
// sector 0 to the lead-out, every run inside its file), and sectors read
// from the start, the end and the middle of the disc. The first byte picks
// the reader ('t': TOC file, else cue sheet).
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
    fuzzsupport::writeFile(sheet, {data + 1, size - 1});
    std::string error;
    const auto image = cdcopy::image::TDiscImage::Open(sheet, error);
    if (!image)
        return 0;
    // Every name the sheet can reach that is a file is a.bin (or the sheet).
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
