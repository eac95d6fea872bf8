#pragma once
// What the main window's tests share: a fresh home (registry, settings
// files) per test, the language texts, the virtual sound device, the
// stand-in arranger wired to the main window as the arranger is in the
// program, and a small show of slide cues built into cue lists.

#include "mainwin/main_model.h"
#include "mainwin/tests/fresh_start.h"
#include "mainwin/testing/recording_view.h"
#include "mainwin/testing/stand_in_arranger.h"

#include "show/cue.h"
#include "show/cue_list.h"
#include "show/dia.h"
#include "show/language_texts.h"
#include "show/picture_ids.h"
#include "show/settings.h"

#include "platform/clock.h"
#include "platform/main_thread.h"
#include "platform/wave_device_list.h"
#include "platform/testing/wait_cap.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mainwin::testing {

/// Slide cues on the 16 projectors, built into cue lists as the arranger
/// builds them.
struct TTinyShow {
    std::vector<std::unique_ptr<show::TCue>> Cues;
    std::array<show::TCueList, 16> Lists;
    show::TAuxList Aux;

    /// A cue of projector P showing slot Slot from Start to End (ms), with
    /// fades of Fade ms.
    show::TCue& add(int32_t P, int32_t Slot, int32_t Start, int32_t End, int32_t Fade = 500) {
        auto Dia = std::make_shared<show::TDia>(uint32_t(0x1000 + Cues.size()));
        Dia->Tray = P;
        Dia->Slot = Slot;
        auto Cue = std::make_unique<show::TCue>();
        Cue->SetTimes(Start, Start + Fade, End, End - Fade);
        Cue->Dia = Dia;
        Cues.push_back(std::move(Cue));
        return *Cues.back();
    }
    void rebuild() {
        for (show::TCueList& L : Lists)
            L.Clear();
        for (const auto& C : Cues)
            Lists[size_t(C->Dia->Tray)].Add(C.get());
        int32_t ShowEnd = 0;
        for (show::TCueList& L : Lists) {
            L.SortByStart();
            for (int32_t i = 0; i < L.Count(); ++i)
                L.ComputeCueTiming(i);
            L.SetLastEnd(L.Count() > 0 ? L.GetCue(L.Count() - 1)->End : 0);
            ShowEnd = std::max(ShowEnd, L.LastEnd);
        }
        for (show::TCueList& L : Lists)
            L.ShowEnd = ShowEnd;
        Aux.SortByTime();
        Aux.FillChannelArrays();
    }
    std::array<const show::TCueList*, 16> pointers() const {
        std::array<const show::TCueList*, 16> P{};
        for (size_t i = 0; i < 16; ++i)
            P[i] = &Lists[i];
        return P;
    }
};

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        Home = freshStart();
        show::NewPictureIDs.clear();
        show::DeletedPictureIDs.clear();
        platform::processPostedTasks();
    }
    void TearDown() override {
        Model.reset();
        platform::processPostedTasks();
    }

    /// The sound devices of the test (before the model is made).
    void useDevices(const std::string& Selection) { Devices.emplace(Selection); }

    /// The main window as the program makes it; FormCreate with Arguments.
    bool create(const std::vector<std::string>& Arguments = {}) {
        if (!Devices)
            useDevices("virtual");
        Arranger.Hardware = nullptr; // a previous main window's link is gone
        Model.reset();
        Model = std::make_unique<TMainModel>(View);
        Arranger.OnLocator = [this](int32_t T) {
            Model->ShowTime(T);
            Model->ShowMarkerComment(T);
        };
        Arranger.OnSendState = [this](int32_t T) { Model->SetStandPosition(T); };
        const bool Created = Model->FormCreate(Arguments);
        Arranger.Hardware = Model->Hardware();
        return Created;
    }

    /// Runs posted work until Done holds (real time guard).
    bool pumpUntil(const std::function<bool()>& Done, int TimeoutMs = platform::testsupport::WaitCapMs) {
        const auto Guard = std::chrono::steady_clock::now() + std::chrono::milliseconds(TimeoutMs);
        while (!Done()) {
            if (std::chrono::steady_clock::now() > Guard)
                return false;
            platform::waitForPostedTasks(2);
        }
        return true;
    }

    /// The virtual device of the test.
    platform::VirtualWaveDevice& device() { return *Devices->virtualDevice(); }

    std::filesystem::path Home;
    std::optional<platform::ScopedWaveDevices> Devices;
    TStandInArranger Arranger;
    TFakeShowFiles Files;
    TRecordingView View{Arranger, Files};
    std::unique_ptr<TMainModel> Model;
};

/// Moves a manual clock in steps, letting the virtual device do what falls
/// due and the main thread run what was posted, until Done holds.
inline bool advanceUntil(platform::ManualClock& Clock, platform::VirtualWaveDevice& Device,
                         const std::function<bool()>& Done, int64_t StepUs = 20'000,
                         int64_t LimitUs = 120'000'000) {
    for (int64_t Moved = 0; !Done(); Moved += StepUs) {
        if (Moved > LimitUs)
            return false;
        Clock.advance(StepUs);
        Device.settle();
        platform::waitForPostedTasks(1);
    }
    return true;
}

} // namespace mainwin::testing
