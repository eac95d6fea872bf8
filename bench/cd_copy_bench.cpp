// Copying a 10-minute audio track from a disc image into a wave file in each
// copy mode (CD reader -> trigger -> wave file, through an image drive and
// the access layer), beside bchunk writing the same image's tracks as wave
// files. Goals: plain and read-ahead copies within twice bchunk's time,
// synchronised copies within three times. Also one synchronised read of 26
// sectors over digital silence and over music (the search's two ends).
// Real time: the page cache is part of what is measured, as it is for the
// program.
#include "cdcopy/cd_drive_nodes.h"
#include "cdcopy/image/image_drives.h"
#include "cdcopy/mm_cd_reader.h"
#include "cdcopy/testing/test_disc.h"

#include "engine/mm_trigger.h"
#include "engine/mm_wave_file.h"

#include "platform/main_thread.h"
#include "platform/testing/run_program.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace cdcopy;

constexpr int32_t kTenMinutes = 10 * 60 * 75;


constexpr int32_t kMinute = 60 * 75;

/// Two images in image drives that the access layer lists, made once: a
/// 10-minute track of music (img0), and a minute of silence before a minute
/// of music (img1).
struct Setup {
    fs::path dir;
    testing::TTestDisc disc;
    testing::TTestDisc mixed;
    image::TImageDrives drives;
    std::unique_ptr<ScopedCDDriveNodes> scoped;

    Setup() {
        std::string p = (fs::temp_directory_path() / "kaleon-cd-bench-XXXXXX").string();
        dir = ::mkdtemp(p.data());
        disc = testing::MakeTestDisc(dir, "disc", {{true, kTenMinutes}});
        mixed = testing::MakeTestDisc(dir, "mixed", {{true, kMinute, true}, {true, kMinute}});
        for (const fs::path& sheet : {disc.Cue, mixed.Cue}) {
            auto drive = std::make_shared<image::TImageDrive>(drives.NextNode());
            std::string error;
            drive->InsertDisc(sheet, error);
            drives.Add(drive);
        }
        scoped = std::make_unique<ScopedCDDriveNodes>(drives);
        platform::setMainThread();
    }
    ~Setup() {
        scoped.reset();
        fs::remove_all(dir);
    }
};

Setup& setup() {
    static Setup s;
    return s;
}

void copyTrack(benchmark::State& State, TMMCDCopyMode Mode) {
    Setup& s = setup();
    TMMCDReader reader;
    reader.SetDeviceID(0);
    reader.SetBlockCount(26);
    reader.SetCopyMode(Mode);
    reader.ReadTOC();
    const TCDTrack track = reader.Tracks().Tracks[0];
    const fs::path wave = s.dir / "copy.wav";
    for (auto _ : State) {
        engine::TMMTrigger trigger;
        engine::TMMWaveFile file;
        file.Wave()->SetFileMustExist(false);
        file.Wave()->SetFileName(wave.string());
        trigger.SetInput(&reader);
        trigger.SetOutput(&file);
        trigger.SetBufferSize(35280);
        bool stopped = false;
        trigger.OnStop = [&](engine::TObject*) {
            stopped = true;
            trigger.Close();
        };
        reader.SetRange(track.Start, track.Length);
        trigger.Start();
        while (!stopped)
            platform::waitForPostedTasks(5);
        trigger.SetInput(nullptr);
    }
    State.SetBytesProcessed(State.iterations() * int64_t{kTenMinutes} * kCDSectorSize);
}

void BM_CopyNormal(benchmark::State& State) {
    copyTrack(State, cmNormal);
}
void BM_CopyBurst(benchmark::State& State) {
    copyTrack(State, cmBurst);
}
void BM_CopySectorsync(benchmark::State& State) {
    copyTrack(State, cmSync);
}

void BM_Bchunk(benchmark::State& State) {
    Setup& s = setup();
    const fs::path out = s.dir / "bchunk";
    for (auto _ : State) {
        if (platform::testsupport::runProgram({"bchunk", "-w", s.disc.Bin.string(), s.disc.Cue.string(),
                                               out.string()})
                .exitCode != 0)
            State.SkipWithError("bchunk failed");
    }
    State.SetBytesProcessed(State.iterations() * int64_t{kTenMinutes} * kCDSectorSize);
}

/// One CDReadSync of 26 sectors at a time, over music or silence.
void syncRead(benchmark::State& State, int32_t FirstLba) {
    setup();
    int32_t error = 0;
    bool generic = false;
    PCDContext c = CDOpen(error, generic);
    CDSelectDevice(c, 1);
    CDOpenDevice(c, true);
    std::vector<uint8_t> buffer(26 * kCDSectorSize);
    constexpr int32_t kRange = 50 * 75;
    int32_t left = 0;
    for (auto _ : State) {
        if (left == 0) {
            State.PauseTiming();
            CDStopSync(c);
            CDStartSync(c, 26, FirstLba, kRange);
            left = kRange;
            State.ResumeTiming();
        }
        if (CDReadSync(c, buffer.data(), static_cast<int32_t>(buffer.size())) != CDERR_NONE)
            State.SkipWithError("read failed");
        left -= std::min(26, left);
    }
    CDClose(c);
}

void BM_SyncReadMusic(benchmark::State& State) {
    syncRead(State, kMinute + 5);
}
void BM_SyncReadSilence(benchmark::State& State) {
    syncRead(State, 5);
}

BENCHMARK(BM_Bchunk)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyNormal)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyBurst)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopySectorsync)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SyncReadMusic)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SyncReadSilence)->Unit(benchmark::kMicrosecond);

} // namespace
