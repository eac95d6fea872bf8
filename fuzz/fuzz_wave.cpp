// Wave files from anywhere: the RIFF header with its INFO and DISP lists,
// read from a memory image and from a file (the two back ends), the samples
// read in pieces and after a seek, and the lists written into a new file.
#include "engine/riff_lists.h"
#include "engine/wave_io.h"
#include "fuzz/fuzz_support.h"

#include <vector>

namespace {

void readRecord(engine::TWaveIOInfo* info, int32_t piece, uint8_t seekTo) {
    if (engine::ReopenWaveForRead(info) != engine::WaveIOOk)
        return;
    std::vector<uint8_t> buffer(static_cast<size_t>(piece));
    while (engine::ReadWaveData(info, buffer.data(), piece) > 0) {
    }
    if (engine::SeekWave(info, static_cast<int32_t>(int64_t{info->SampleCount} * seekTo / 255)) ==
        engine::WaveIOOk)
        engine::ReadWaveData(info, buffer.data(), piece);
    if (info->Info)
        for (int i = 0; i < engine::InfoIdCount; ++i)
            engine::InfoText(*info->Info, i);
    if (info->Disp)
        for (const engine::TDispEntry& entry : info->Disp->Entries)
            engine::DispData(entry);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::Input input(data, size);
    const int32_t piece = 1 + input.word() % 5000;
    const uint8_t seekTo = input.byte();
    const auto image = input.rest();

    engine::PWaveIOInfo memory;
    if (engine::OpenWaveMemory(memory, image.data(), static_cast<int64_t>(image.size())) ==
        engine::WaveIOOk)
        readRecord(memory.get(), piece, seekTo);
    engine::FreeWaveInfo(memory);

    const auto file = fuzzsupport::workDir() / "fuzz.wav";
    fuzzsupport::writeFile(file, image);
    engine::PWaveIOInfo read;
    if (engine::OpenWaveInfo(read, file.string(), engine::WaveModeFile) != engine::WaveIOOk)
        return 0;
    readRecord(read.get(), piece, seekTo);
    engine::PWaveIOInfo written;
    if (engine::CreateWaveInfo(written, &read->Format, read->FormatExtra) == engine::WaveIOOk &&
        engine::CopyWaveInfoLists(written.get(), read.get()) == engine::WaveIOOk &&
        engine::CreateWaveFile(written.get(), (fuzzsupport::workDir() / "copy.wav").string()) ==
            engine::WaveIOOk) {
        const uint8_t block[64] = {};
        engine::WriteWaveData(written.get(), block, sizeof block);
        engine::FinishWaveFile(written.get());
    }
    engine::FreeWaveInfo(written);
    engine::FreeWaveInfo(read);
    return 0;
}
