#pragma once
// TArrangerFormLink: the arranger as the main window reaches it, with its
// window: showing and hiding it, its caption and its headers' peak meters
// go to the arranger window. Main thread only.

#include "arranger/ui/arranger_form.h"
#include "mainwin/arranger_link.h"

#include <QString>

#include <algorithm>

namespace mainwin {

class TArrangerFormLink : public TArrangerLink {
public:
    explicit TArrangerFormLink(arranger::TArrangerForm& Form) : TArrangerLink(Form.Model()), m_form(Form) {}

    void SetVisible(bool Visible) override {
        TArrangerLink::SetVisible(Visible);
        m_form.setVisible(Visible);
    }
    void SetCaption(const std::string& Caption) override {
        TArrangerLink::SetCaption(Caption);
        m_form.setWindowTitle(QString::fromStdString(Caption));
    }
    void ShowTrackPeaks(std::span<const int32_t> Peaks) override {
        TArrangerLink::ShowTrackPeaks(Peaks);
        std::array<int32_t, arranger::AudioLaneCount> Values{};
        std::copy_n(Peaks.begin(), std::min(Peaks.size(), Values.size()), Values.begin());
        m_form.ShowTrackPeaks(Values);
    }
    void ResetTrackPeakMeters() override {
        TArrangerLink::ResetTrackPeakMeters();
        m_form.ResetTrackPeakMeters();
    }
    bool InsertWaveFile(const std::string& FileName) override {
        m_form.InsertWaveFile(FileName);
        return true;
    }

private:
    arranger::TArrangerForm& m_form;
};

} // namespace mainwin
