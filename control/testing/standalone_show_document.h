#pragma once
// A show document of its own for the project files' tests, fuzz target and
// benchmark: the 28 lanes and the audio and slide headers, a marker list,
// the user curves, a slide store of its own, the scroll range the selection
// range is formed in, a locator and wave folders. It records what the file
// code tells it (modified flag, reads).

#include "arranger/show_document.h"

#include <array>
#include <memory>
#include <string>

namespace control::testing {

class TStandaloneShowDocument : public arranger::TShowDocument {
public:
    /// Lanes with the arranger's tags and default titles, 1000 pixels
    /// wide over 0..60000 ms (an aux cue's box then spans 3000 ms).
    TStandaloneShowDocument();
    ~TStandaloneShowDocument() override;

    arranger::TAudioPanelModel& AudioLane(int32_t N) override { return *m_audio.at(std::size_t(N)); }
    arranger::TDiaPanelModel& SlideLane(int32_t N) override { return *m_slide.at(std::size_t(N)); }
    arranger::TAuxPanelModel& AuxLane(int32_t N) override { return *m_aux.at(std::size_t(N)); }
    arranger::TAudioStatusModel* AudioHeader(int32_t N) override {
        return m_audioHeaders.at(std::size_t(N)).get();
    }
    arranger::TLaneStatusModel* SlideHeader(int32_t N) override {
        return m_slideHeaders.at(std::size_t(N)).get();
    }
    engine::TMMMarkerList& ShowMarkers() override { return Markers; }
    show::TCurveTable& Curves() override { return CurveTable; }
    show::TDias& Slides() override { return *m_slides; }
    /// Over every lane, in the scroll range RangeMin..RangeMax.
    void GetSelectionRange(int32_t& SelectionStart, int32_t& SelectionEnd, int32_t& ShowStart,
                           int32_t& ShowEnd) const override;
    int32_t Locator() const override { return LocatorMs; }
    std::array<std::string, 2> WaveFolders() const override { return Folders; }
    void BeginFileRead() override { ++FileReads; }
    void EndFileRead() override { ++FileReadsEnded; }
    void SetProjectModified(bool Value) override { Modified = Value; }

    /// Empties every lane, the markers and the slide store, resets the
    /// curves and the headers (as a new project).
    void Clear();
    /// Elements over all lanes.
    int32_t ElementCount();

    engine::TMMMarkerList Markers;
    show::TCurveTable CurveTable = show::ResetCurveTable();
    int32_t LocatorMs = 0;
    int32_t RangeMin = 0;
    int32_t RangeMax = 1800000;
    std::array<std::string, 2> Folders;
    bool Modified = false;
    int32_t FileReads = 0;
    int32_t FileReadsEnded = 0;

private:
    std::array<std::unique_ptr<arranger::TAudioPanelModel>, AudioLanes> m_audio;
    std::array<std::unique_ptr<arranger::TDiaPanelModel>, SlideLanes> m_slide;
    std::array<std::unique_ptr<arranger::TAuxPanelModel>, AuxLanes> m_aux;
    std::array<std::unique_ptr<arranger::TAudioStatusModel>, AudioLanes> m_audioHeaders;
    std::array<std::unique_ptr<arranger::TLaneStatusModel>, SlideLanes> m_slideHeaders;
    std::unique_ptr<show::TDias> m_slides;
};

} // namespace control::testing
