#pragma once
// TArrangerShowDocument: the arranger model as the project files reach it
// (arranger/show_document.h): its lanes, their headers and its marker list,
// with the program's user curves and slide store. While a file is read the
// arranger holds back what each added element would cause: marker changes
// do not mark the project modified, header changes fire no events, and the
// cue lists and the aux list are rebuilt once at the end. The modified flag
// goes to the main window through OnProjectModified. Main thread only.

#include "arranger/arranger_model.h"
#include "arranger/show_document.h"

#include <functional>

namespace arranger {

class TArrangerShowDocument : public TShowDocument {
public:
    /// The model must outlive the document; Slides and Curves default to
    /// the program's store and curves.
    explicit TArrangerShowDocument(TArrangerModel& Model, show::TDias& Slides = show::Dias,
                                   show::TCurveTable& Curves = show::CurveTable);

    /// The project's modified flag as the file code sets or clears it.
    std::function<void(bool Modified)> OnProjectModified;

    TAudioPanelModel& AudioLane(int32_t N) override { return m_model.AudioLane(N); }
    TDiaPanelModel& SlideLane(int32_t N) override { return m_model.SlideLane(N); }
    TAuxPanelModel& AuxLane(int32_t N) override { return m_model.AuxLane(N); }
    TAudioStatusModel* AudioHeader(int32_t N) override;
    TLaneStatusModel* SlideHeader(int32_t N) override;
    engine::TMMMarkerList& ShowMarkers() override { return m_model.ShowMarkers; }
    show::TCurveTable& Curves() override { return m_curves; }
    show::TDias& Slides() override { return m_slides; }
    void GetSelectionRange(int32_t& SelectionStart, int32_t& SelectionEnd, int32_t& ShowStart,
                           int32_t& ShowEnd) const override {
        m_model.GetSelectionRange(SelectionStart, SelectionEnd, ShowStart, ShowEnd);
    }
    int32_t Locator() const override { return m_model.Locator(); }
    void BeginFileRead() override;
    void EndFileRead() override;
    void SetProjectModified(bool Modified) override;
    void UpdateWaveOverview(engine::TMMWave& Wave) override { m_model.BuildWaveOverview(Wave); }

    TArrangerModel& Model() const { return m_model; }

private:
    void setHeadersLoading(bool Loading);

    TArrangerModel& m_model;
    show::TDias& m_slides;
    show::TCurveTable& m_curves;
    int32_t m_reads = 0;
    bool m_wasLoading = false;
};

} // namespace arranger
