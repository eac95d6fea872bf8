#pragma once
// An arranger for the main window's tests: eight audio lanes, the cue lists
// and the aux list of a show the test supplies (an empty one by default),
// the show's markers, a locator and a play start, and a record of what the
// main window asked. Its locator moves the controller clock and shows the
// state at the locator as the arranger does, so the controller link and
// the feed see what they see in the program. Main thread only.

#include "arranger/audio_panel_model.h"
#include "engine/mm_marker_list.h"
#include "mainwin/main_arranger.h"
#include "show/aux_list.h"
#include "show/cue_list.h"
#include "show/user_curve.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace control {
class THardware;
}

namespace mainwin::testing {

class TStandInArranger : public TMainArranger {
public:
    TStandInArranger();
    ~TStandInArranger() override;

    /// The show's lists (not owned; null: empty ones of its own). Publish
    /// them with BuildAllLists.
    void SetShow(const std::array<const show::TCueList*, 16>& Lists, const show::TAuxList* Aux,
                 const show::TCurveTable* Curves = nullptr);
    /// The controller link its locator drives (null: none).
    control::THardware* Hardware = nullptr;
    /// Called with each locator it takes (the main window's time display
    /// and marker comment follow it in the program).
    std::function<void(int32_t)> OnLocator;
    /// Called by SendStateAtLocator with the locator (the main window's
    /// standing position follows it).
    std::function<void(int32_t)> OnSendState;

    // TMainArranger
    int32_t Locator() const override { return m_locator; }
    void SetLocator(int32_t T) override;
    void ScrollToShow(int32_t T) override { ++Scrolls; }
    int32_t PlayStart() const override { return m_playStart; }
    void SetPlayStart(int32_t T) override { m_playStart = T; }
    void SendStateAtLocator() override;
    arranger::TAudioPanelModel& AudioLane(int32_t N) override { return *m_lanes[size_t(N)]; }
    const show::TCueList& ProjectorCueList(int32_t P) const override { return *m_lists[size_t(P)]; }
    const show::TAuxList& AuxList() const override { return *m_aux; }
    engine::TMMMarkerList& ShowMarkers() override { return m_markers; }
    void BuildAllLists() override;
    void ShowTrackPeaks(std::span<const int32_t> Peaks) override;
    void ResetTrackPeakMeters() override { ++PeakResets; }
    void SetStatusText(int32_t Panel, const std::string& Text) override { Status[Panel] = Text; }
    void SetCaption(const std::string& Text) override { Caption = Text; }
    void SetVisible(bool On) override { Visible = On; }
    void SetSlideTrayLimit(int32_t Count) override { TrayLimit = Count; }
    void ClearShow() override;
    void ApplyOptions(const show::TSettings& Options) override { ++OptionsApplied; }
    void RepaintSlideLanes() override { ++SlideRepaints; }
    void SaveSettings(platform::IniFile& Settings) const override;
    void LoadSettings(const platform::IniFile& Settings) override;

    // What was asked.
    int32_t Scrolls = 0;
    int32_t PeakResets = 0;
    int32_t OptionsApplied = 0;
    int32_t SlideRepaints = 0;
    int32_t Clears = 0;
    int32_t ListBuilds = 0;
    int32_t StatesSent = 0;
    int32_t TrayLimit = 0;
    bool Visible = false;
    std::string Caption;
    std::map<int32_t, std::string> Status;
    std::vector<int32_t> LastPeaks;
    /// Every locator taken, in order.
    std::vector<int32_t> Locators;
    /// The locator LoadSettings read (-1: none).
    int32_t LoadedLocator = -1;

private:
    std::array<std::unique_ptr<arranger::TAudioPanelModel>, 8> m_lanes;
    std::array<show::TCueList, 16> m_ownLists;
    show::TAuxList m_ownAux;
    show::TCurveTable m_ownCurves = show::ResetCurveTable();
    std::array<const show::TCueList*, 16> m_lists{};
    const show::TAuxList* m_aux = nullptr;
    const show::TCurveTable* m_curves = nullptr;
    engine::TMMMarkerList m_markers;
    int32_t m_locator = 0;
    int32_t m_playStart = 0;
};

} // namespace mainwin::testing
