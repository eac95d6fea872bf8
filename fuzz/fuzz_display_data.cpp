// Waveform overview files (".SDD") from anywhere: a display file beside a
// known wave is checked for validity and read at many zooms and views (from
// its pyramid, and from the wave itself when zoomed in), then scaled by a
// fade list and drawn into a canvas. Half the inputs get the header the
// wave expects, so the reads get past the validity check.
#include "engine/mm_dib_canvas.h"
#include "engine/mm_enhanced_wave.h"
#include "engine/mm_files.h"
#include "engine/mm_stream.h"
#include "engine/wave_display_data.h"
#include "engine/wave_display_draw.h"
#include "engine/wave_io.h"
#include "fuzz/fuzz_support.h"
#include "platform/main_thread.h"

#include <memory>
#include <vector>

namespace {

/// Writes a PCM wave of `frames` frames whose samples change by frame.
std::string makeWave(const char* name, int bits, int channels, int rate, int frames) {
    const auto path = fuzzsupport::workDir() / name;
    engine::TWaveFormatEx format;
    engine::InitPCMFormat(format, bits, channels, rate);
    engine::PWaveIOInfo info;
    engine::CreateWaveInfo(info, &format);
    engine::CreateWaveFile(info.get(), path.string());
    std::vector<uint8_t> data(size_t(frames) * format.nBlockAlign);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 37 + i / 7);
    engine::WriteWaveData(info.get(), data.data(), int32_t(data.size()));
    engine::FinishWaveFile(info.get());
    return path.string();
}

struct Waves {
    std::unique_ptr<engine::TMMEnhancedWave> stereo = std::make_unique<engine::TMMEnhancedWave>();
    std::unique_ptr<engine::TMMEnhancedWave> mono = std::make_unique<engine::TMMEnhancedWave>();
    Waves() {
        platform::setMainThread();
        stereo->SetFileName(makeWave("stereo.wav", 16, 2, 44100, 4410));
        mono->SetFileName(makeWave("mono.wav", 8, 1, 22050, 2205));
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Waves waves;
    fuzzsupport::Input input(data, size);
    const uint8_t flags = input.byte();
    engine::TMMEnhancedWave& wave = flags & 1 ? *waves.mono : *waves.stereo;
    const int32_t first = int8_t(input.byte());
    const int32_t count = input.byte();
    const int32_t waveStart = int8_t(input.byte());
    const int32_t width = input.word() % 300;
    const auto finest = input.take(4);
    std::vector<uint8_t> file(input.rest().begin(), input.rest().end());

    // A fresh entry and display file for every input.
    engine::DeleteDisplayFile(wave.FileName());
    const std::string name = engine::GetDisplayFile(wave.FileName())->DisplayName;
    if (flags & 2) {
        file.resize(std::max<size_t>(file.size(), engine::DisplayHeaderSize));
        engine::putLE32(&file[0], uint32_t(engine::DisplayDataMagic));
        engine::putLE32(&file[4], uint32_t(wave.SampleCount()));
        engine::putLE32(&file[8], uint32_t(engine::FileAge(wave.FileName())));
        if (finest.size() == 4)
            std::copy(finest.begin(), finest.end(), file.begin() + 12);
        engine::putLE32(&file[16], 1);
    }
    fuzzsupport::writeFile(name, file);
    engine::DisplayDataValid(wave);

    std::vector<engine::TDisplayPoint> points(size_t(count) + 1);
    for (const int32_t w : {width, width / 8 + 1, width * 3 + 7}) {
        try {
            engine::ReadDisplayData(wave, first, first + count, points, waveStart + w, waveStart);
        } catch (const engine::EDisplayDataError&) {
        }
    }
    engine::TMMFadeList fades;
    for (int i = 0; i < 3; ++i) {
        engine::TMMFadePoint p;
        p.Position = int32_t(input.rest().size()) * i - 100;
        p.LeftGain = int32_t(flags) * 300 * i;
        p.RightGain = 40000 - 12000 * i;
        fades.Add(p);
    }
    engine::ApplyFadesToDisplay(first, first + width, count, points, &fades);

    static engine::TMMDIBCanvas canvas;
    canvas.SetSize(48, 5 + (flags >> 4));
    engine::TDIBDrawingScope scope(canvas);
    engine::DrawDisplayData(canvas, {first / 8, 0, first / 8 + count / 4, canvas.Height()}, points, 0x00FF00,
                            flags & 4, flags & 8);
    engine::DrawFadeEnvelope(canvas, first, first + width, 1, 2, 3, 4, 5, flags & 15, &fades,
                             {-2, -2, 50, canvas.Height() + 2});
    return 0;
}
