#pragma once
// TArrangerLink: the arranger model as the main window reaches it
// (mainwin/main_arranger.h). What only a window can do (show or hide it,
// its caption, the peak meters of its headers) goes through virtual calls
// that the arranger window's link overrides; without a window the link
// keeps the caption and the peaks it was given. Main thread only.

#include "arranger/arranger_model.h"
#include "mainwin/main_arranger.h"

#include <array>
#include <string>

namespace mainwin {

class TArrangerLink : public TMainArranger {
public:
    explicit TArrangerLink(arranger::TArrangerModel& Model) : m_model(Model) {}

    arranger::TArrangerModel& Model() const { return m_model; }

    int32_t Locator() const override { return m_model.Locator(); }
    void SetLocator(int32_t T) override { m_model.SetLocator(T); }
    /// Playback's following on the time ruler.
    void ScrollToShow(int32_t T) override;
    int32_t PlayStart() const override { return m_model.PlayStart; }
    void SetPlayStart(int32_t T) override { m_model.PlayStart = T; }
    void SendStateAtLocator() override { m_model.SendStateAtLocator(); }

    arranger::TAudioPanelModel& AudioLane(int32_t N) override { return m_model.AudioLane(N); }
    const show::TCueList& ProjectorCueList(int32_t P) const override {
        return m_model.ProjectorCueLists()[size_t(P)];
    }
    const show::TAuxList& AuxList() const override { return m_model.AuxList(); }
    engine::TMMMarkerList& ShowMarkers() override { return m_model.ShowMarkers; }
    void BuildAllLists() override { m_model.BuildAllLists(); }
    void BuildWaveOverview(engine::TMMWave& Wave) override { m_model.BuildWaveOverview(Wave); }

    void ShowTrackPeaks(std::span<const int32_t> Peaks) override;
    void ResetTrackPeakMeters() override { m_peaks.fill(0); }
    void SetStatusText(int32_t Panel, const std::string& Text) override { m_model.SetStatusText(Panel, Text); }
    void SetCaption(const std::string& Caption) override { m_caption = Caption; }
    void SetVisible(bool Visible) override { m_visible = Visible; }
    void SetSlideTrayLimit(int32_t Count) override;
    /// Lanes emptied from the last element on (the lists rebuilt once), the
    /// markers emptied, the headers back to their defaults; none of it
    /// marks the project modified.
    void ClearShow() override;
    void ApplyOptions(const show::TSettings& Options) override;
    void RepaintSlideLanes() override { m_model.RepaintSlideLanes(); }
    void SaveSettings(platform::IniFile& Settings) const override { m_model.SaveSettings(Settings); }
    void LoadSettings(const platform::IniFile& Settings) override { m_model.LoadSettings(Settings); }

    const std::string& Caption() const { return m_caption; }
    bool Visible() const { return m_visible; }
    const std::array<int32_t, 8>& Peaks() const { return m_peaks; }

private:
    arranger::TArrangerModel& m_model;
    std::string m_caption;
    bool m_visible = false;
    std::array<int32_t, 8> m_peaks{};
};

} // namespace mainwin
