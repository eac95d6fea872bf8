// MP3 files from anywhere: ID3 tags at both ends, the search for the first
// frame, the audio a chain reads, the frame scan, and the precomputed ".scn"
// table beside a file.
// The first byte chooses between a memory image and a file with a table
// (the next two bytes give the table's length, taken from the front).
#include "encoder/frame_index.h"
#include "encoder/mm_mpeg.h"
#include "encoder/mpeg_errors.h"
#include "fuzz/fuzz_support.h"

#include <exception>
#include <vector>

namespace {

void fromMemory(std::span<const uint8_t> image) {
    encoder::TMMMpeg mpeg;
    try {
        mpeg.OpenMemory(image);
    } catch (const std::exception&) {
        return;
    }
    // What the component hands down a chain: the format record and the
    // audio read to its end, never past what the open found.
    (void)encoder::MpegWaveFormat(mpeg.Info());
    uint8_t buffer[1000];
    int64_t offset = 0;
    int32_t read = 0;
    while (mpeg.ReadAudio(offset, buffer, int32_t(sizeof buffer), read) == encoder::MpegOk &&
           read > 0)
        offset += read;
    if (offset > mpeg.Info().AudioBytes)
        __builtin_trap();
    try {
        mpeg.Scan({}, 0);
    } catch (const std::exception&) {
    }
}

void fromFile(fuzzsupport::Input& input) {
    const size_t tableSize = input.word();
    const auto table = input.take(tableSize);
    const auto stream = input.rest();
    const auto file = fuzzsupport::workDir() / "fuzz.mp3";
    fuzzsupport::writeFile(file, stream);
    fuzzsupport::writeFile(fuzzsupport::workDir() / "fuzz.scn", table);
    encoder::TMMMpeg mpeg;
    try {
        encoder::WriteMfiFile(mpeg, file, {});
    } catch (const std::exception&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::Input input(data, size);
    if (input.byte() & 1)
        fromFile(input);
    else
        fromMemory(input.rest());
    return 0;
}
