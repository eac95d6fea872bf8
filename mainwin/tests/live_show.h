#pragma once
// A show on the real arranger for the main window's end-to-end tests:
// samples of seeded noise on the audio lanes, slide cues with their slides
// on the slide lanes, relay cues on an aux lane, markers. Adding an element
// rebuilds and publishes the arranger's lists as editing does.

#include "mainwin/tests/main_fixture.h"
#include "mainwin/testing/windowless_arranger.h"

#include "engine/tests/wave_fixtures.h"
#include "show/aux_cue.h"
#include "show/dias.h"
#include "show/sample.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace mainwin::testing {

/// A 16-bit stereo wave at 44100 Hz of seeded noise within +-8000, Ms long.
inline std::filesystem::path noiseWave(const std::filesystem::path& Folder, int32_t Ms, uint32_t Seed) {
    const std::filesystem::path File =
        Folder / ("noise-" + std::to_string(Ms) + "-" + std::to_string(Seed) + ".wav");
    if (std::filesystem::exists(File))
        return File;
    const size_t Frames = size_t(int64_t(Ms) * 44100 / 1000);
    wavetest::Bytes Data;
    Data.reserve(Frames * 4);
    uint32_t X = Seed * 2654435761u + 1;
    for (size_t i = 0; i < Frames * 2; ++i) {
        X = X * 1664525u + 1013904223u;
        wavetest::put16(Data, uint16_t(int16_t(int32_t(X >> 16) % 8001)));
    }
    std::filesystem::create_directories(Folder);
    EXPECT_EQ(wavetest::writeWave(File, 16, 2, 44100, Data), engine::WaveIOOk);
    return File;
}

/// The main window with the real arranger (without its window) and the
/// project files over it.
class LiveWindow : public MainWindow {
protected:
    void SetUp() override {
        MainWindow::SetUp();
        View.OnCreateWindows = [this](control::THardware& Hardware, arranger::TArrangerMainWindow& Main) {
            Real = std::make_unique<TWindowlessArranger>(
                Hardware, Main, [this](bool Modified) { Model->SetProjectModified(Modified); });
            View.SetWindows(Real->Link, Real->Files);
        };
    }
    void TearDown() override {
        // The arranger drives the rules' controller link: it goes between
        // the rules' shutdown and the rules.
        if (Model)
            Model->Shutdown();
        Real.reset();
        Model.reset();
        show::Dias.Clear();
        MainWindow::TearDown();
    }

    arranger::TArrangerModel& arranger() { return Real->Model; }

    /// A sample of File at StartMs on audio lane Lane.
    void addSample(int32_t Lane, const std::filesystem::path& File, int32_t StartMs) {
        show::TSample Sample;
        Sample.SetFileName(File.string());
        Sample.SetTimes(StartMs, StartMs, show::UnsetFadeOutStart);
        ASSERT_TRUE(arranger().AudioLane(Lane).AddSample(Sample)) << File << " at " << StartMs;
    }
    /// A slide cue of projector P showing a new slide in tray slot Slot.
    show::TCue& addCue(int32_t P, int32_t Slot, int32_t Start, int32_t End, int32_t Fade = 400) {
        auto Dia = std::make_shared<show::TDia>();
        show::Dias.SetDia(P, Slot, Dia);
        show::TCue Cue;
        Cue.SetTimes(Start, Start + Fade, End, End - Fade);
        Cue.Dia = Dia;
        EXPECT_TRUE(arranger().SlideLane(P).AddCue(Cue)) << "projector " << P << " at " << Start;
        arranger::TDiaPanelModel& Lane = arranger().SlideLane(P);
        for (int32_t i = 0; i < Lane.GetCount(); ++i)
            if (Lane.GetCue(i)->Start == Start)
                return *Lane.GetCue(i);
        return *Lane.GetCue(0);
    }
    /// Relays of Mask switched on (or off) at TimeMs on aux lane 0.
    void addRelays(int32_t TimeMs, int32_t Mask, bool On) {
        show::TAuxCue Cue;
        Cue.SetTime(TimeMs);
        Cue.RelayMask = Mask;
        Cue.RelayOn = On;
        arranger().AuxLane(0).AddCue(Cue);
    }

    std::unique_ptr<TWindowlessArranger> Real;
};

} // namespace mainwin::testing
