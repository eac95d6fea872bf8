#pragma once
// What the arranger model's tests share: a main window and a controller link
// that record what the arranger tells them, an arranger without windows on
// its own snapshot store, and slide, aux and sample placing in one line.

#include "arranger/arranger_model.h"
#include "arranger/tests/lane_fixtures.h"
#include "show/language_texts.h"
#include "show/settings.h"

#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace arrangertest {

/// The main window as the arranger sees it: what it was told.
struct RecordingMainWindow : arranger::TArrangerMainWindow {
    std::vector<int32_t> timesShown;
    std::vector<int32_t> commentsAt;
    int32_t standPosition = -1;
    int32_t modifiedCount = 0;
    int32_t locatorMoves = 0;
    int32_t starts = 0;
    int32_t frontRequests = 0;
    int32_t overloadClears = 0;
    bool startEnabled = true;
    std::vector<uint16_t> playKeys;

    void ShowTime(int32_t Ms) override { timesShown.push_back(Ms); }
    void ShowMarkerComment(int32_t Ms) override { commentsAt.push_back(Ms); }
    bool StartEnabled() const override { return startEnabled; }
    void BtnStartClick() override { ++starts; }
    void HandlePlayKeys(uint16_t& Key) override {
        playKeys.push_back(Key);
        if (Key == 32)
            Key = 0; // Space is taken
    }
    void BringToFront() override { ++frontRequests; }
    void SetStandPosition(int32_t Ms) override { standPosition = Ms; }
    void SetProjectModified() override { ++modifiedCount; }
    void LocatorMoved() override { ++locatorMoves; }
    void ClearMixerOverload() override { ++overloadClears; }

    // The mouse editing's calls: the wave dialogs answer from queues.
    std::deque<std::string> openAnswers;
    std::deque<std::string> saveAnswers;
    std::vector<std::string> saveAsked;
    bool saveSucceeds = true;
    int32_t projectSaves = 0;
    int32_t syncSuspends = 0;
    int32_t syncResumes = 0;
    std::vector<bool> editModeButton;

    /// Keeps the wave dialog open (its answer waits for AnswerWaveDialog),
    /// as the dialog stays while the press that opened it is released.
    bool waveDialogWaits = false;
    int32_t waveDialogs = 0;
    std::function<void(const std::string&)> waveDialogOpen;

    void AnswerWaveDialog(const std::string& File) {
        if (auto done = std::exchange(waveDialogOpen, {}))
            done(File);
    }
    void OpenWaveDialog(std::function<void(const std::string&)> Done) override {
        ++waveDialogs;
        if (waveDialogWaits) {
            waveDialogOpen = std::move(Done);
            return;
        }
        const std::string file = openAnswers.empty() ? std::string() : openAnswers.front();
        if (!openAnswers.empty())
            openAnswers.pop_front();
        Done(file);
    }
    void SaveWaveDialog(const std::string& File,
                        std::function<void(const std::string&)> Done) override {
        saveAsked.push_back(File);
        const std::string name = saveAnswers.empty() ? std::string() : saveAnswers.front();
        if (!saveAnswers.empty())
            saveAnswers.pop_front();
        Done(name);
    }
    bool SaveProjectFile() override {
        ++projectSaves;
        return saveSucceeds;
    }
    void SuspendSyncOutput() override { ++syncSuspends; }
    void ResumeSyncOutput() override { ++syncResumes; }
    void SetEditModeButton(bool Down) override { editModeButton.push_back(Down); }
};

/// The controller link as the arranger drives it: the last value of each
/// indicator and how often the state was sent.
struct RecordingController : arranger::TArrangerController {
    int32_t clock = -1;
    std::array<int32_t, 16> positions{};
    std::array<int32_t, 16> levels{};
    std::array<bool, 16> snaps{};
    std::array<bool, 12> relays{};
    std::array<int32_t, 16> dimmers{};
    int32_t sends = 0;

    void SetClock(int32_t Ms) override { clock = Ms; }
    void SetProjectorPos(int32_t P, uint16_t Position) override { positions[std::size_t(P)] = Position; }
    void SetProjectorHell(int32_t P, int32_t B) override { levels[std::size_t(P)] = B; }
    void SetProjectorSnap(int32_t P, bool S) override { snaps[std::size_t(P)] = S; }
    void SetRelaisState(int32_t R, bool S) override { relays[std::size_t(R)] = S; }
    void SetDimmerVolt(int32_t C, int32_t L) override { dimmers[std::size_t(C)] = L; }
    void SendProjectorState() override { ++sends; }
};

/// An arranger without windows, 1000 pixels wide and 10 lanes high, on a
/// snapshot store of its own.
class ArrangerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(show::LoadLanguageLibrary(KL4STR_STUB_FILE));
        show::Settings = show::TSettings();
        show::CurveTable = show::ResetCurveTable();
        model = std::make_unique<arranger::TArrangerModel>(parts.Parts(), main, controller, store);
        model->ArrangerPanelResize(1000, 10 * arranger::LaneHeight);
        main.modifiedCount = 0;
    }
    void TearDown() override {
        model.reset();
        // Later suites see the program's defaults and no language texts.
        show::Settings = show::TSettings();
        show::FreeLanguageLibrary();
    }

    /// A slide in Tray at Slot (the light table for tray -1).
    show::TDiaRef slide(int32_t Tray, int32_t Slot) {
        auto dia = std::make_shared<show::TDia>(uint32_t(++slideIds));
        dia->Tray = Tray;
        dia->Slot = Slot;
        slides.push_back(dia);
        return dia;
    }
    /// A slide whose source bitmap exists, so the virtual screen would show it.
    show::TDiaRef pictureSlide(int32_t Tray, int32_t Slot) {
        show::TDiaRef dia = slide(Tray, Slot);
        const std::filesystem::path file =
            wavetest::scratchDir("arranger") / ("slide" + std::to_string(dia->ID) + ".bmp");
        std::ofstream(file) << "BM";
        dia->SourceFile = file.string();
        return dia;
    }
    /// Adds a cue Start..End with 100 ms fades showing Dia onto slide lane N.
    bool addCue(int32_t N, int32_t Start, int32_t End, show::TDiaRef Dia, bool Active = true) {
        show::TCue cue = lanetest::cueAt(Start, Start + 100, End - 100, End);
        cue.Dia = std::move(Dia);
        cue.Active = Active;
        return model->SlideLane(N).AddCue(cue);
    }
    /// Adds an aux cue at Time onto aux lane N; returns its index.
    int32_t addAux(int32_t N, int32_t Time, int32_t RelayMask = 0, bool RelayOn = true,
                   int32_t DimmerMask = 0, int16_t Level = 0, int32_t Rate = 0) {
        show::TAuxCue cue = lanetest::auxAt(Time);
        cue.RelayMask = RelayMask;
        cue.RelayOn = RelayOn;
        cue.DimmerMask = DimmerMask;
        cue.Level = Level;
        cue.Rate = Rate;
        return model->AuxLane(N).AddCue(cue);
    }

    arranger::TWindowlessParts parts;
    RecordingMainWindow main;
    RecordingController controller;
    show::TShowSnapshotStore store;
    std::unique_ptr<arranger::TArrangerModel> model;
    std::vector<show::TDiaRef> slides;
    int32_t slideIds = 0;
};

} // namespace arrangertest
