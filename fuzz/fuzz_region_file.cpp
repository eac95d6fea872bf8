// The cutter's region files: the fuzzer's bytes are the file, with "@WAVE@"
// standing for the name of a small real wave, so that reads get as far as
// the play range, fades, cuts and markers. A file that reads is played
// through its cuts and fades, written and read again twice: the second and
// third reads must agree (the first read normalises what the writer cannot
// keep, such as blanks around values).
#include "cutter/region_file.h"
#include "engine/mm_cut_list.h"
#include "engine/mm_enhanced_wave.h"
#include "engine/mm_marker_list.h"
#include "fuzz/fuzz_support.h"
#include "platform/main_thread.h"

#include <cstdlib>
#include <string>
#include <vector>

using namespace engine;

namespace {

const std::string& waveName() {
    static const std::string name = [] {
        // 2000 frames: left i * 13, right ~(i * 7) for frame i.
        const std::vector<uint8_t> b = fuzzsupport::stereoWave(2000, [](uint32_t i) {
            return i % 2 == 0 ? (i / 2) * 13 : ~((i / 2) * 7);
        });
        const auto path = fuzzsupport::workDir() / "region.wav";
        fuzzsupport::writeFile(path, b);
        return path.string();
    }();
    return name;
}

struct Read {
    bool ok = false;
    std::string file;
    int32_t start = 0, end = 0;
    std::vector<TMMFadePoint> fades;
    std::vector<TMMCut> cuts;
    std::vector<TMMMarker> markers;
    bool operator==(const Read&) const = default;
};

Read readRegion(const std::string& path) {
    TMMCutList cuts;
    TMMMarkerList markers;
    TMMEnhancedWave wave;
    wave.SetCutList(&cuts);
    wave.SetMarkerList(&markers);
    Read r;
    r.ok = cutter::ReadRegionFile(wave, path);
    if (!r.ok)
        return r;
    r.file = wave.FileName();
    r.start = wave.GetStartPos();
    r.end = wave.GetEndPos();
    for (int32_t i = 0; i < wave.VolumeFades().Count(); ++i)
        r.fades.push_back(wave.VolumeFades().Points(i));
    for (int32_t i = 0; i < cuts.Count(); ++i)
        r.cuts.push_back(cuts.Cuts(i));
    for (int32_t i = 0; i < markers.Count(); ++i)
        r.markers.push_back(markers.Markers(i));

    // Played through what was read.
    if (!wave.IsEmpty()) {
        std::vector<uint8_t> buffer(4096);
        try {
            wave.SetPosition(0);
            wave.OpenFile();
            for (int i = 0; i < 8 && wave.ReadPlayData(buffer.data(), int32_t(buffer.size())) > 0; ++i) {
            }
            wave.CloseFile();
        } catch (const std::exception&) {
        }
    }

    // Written out again.
    const std::string again = (fuzzsupport::workDir() / "again.cut").string();
    cutter::WriteRegionFile(wave, again);
    return r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    platform::setMainThread();
    std::string text(reinterpret_cast<const char*>(data), size);
    for (size_t at = text.find("@WAVE@"); at != std::string::npos; at = text.find("@WAVE@", at))
        text.replace(at, 6, waveName());
    const auto path = fuzzsupport::workDir() / "input.cut";
    fuzzsupport::writeFile(path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));

    const Read first = readRegion(path.string());
    if (!first.ok)
        return 0;
    const std::string again = (fuzzsupport::workDir() / "again.cut").string();
    const std::string third = (fuzzsupport::workDir() / "third.cut").string();
    std::rename(again.c_str(), third.c_str());
    const Read second = readRegion(third);
    if (!second.ok)
        std::abort();
    const Read last = readRegion(again);
    if (!(last == second))
        std::abort();
    return 0;
}
