/*
 * A show document that owns its lanes, headers, marker list, curves and slide store instead of
 * borrowing an arranger's. The constructor creates the audio, slide and aux lane models with their
 * tags and one fixed geometry, then calls Clear to put everything in its empty state. Tests can
 * call Clear again between cases. GetSelectionRange folds every element of every lane into a show
 * range and a selection range, then converts both from ms to frames.
 */
#include "control/testing/standalone_show_document.h"

#include <algorithm>
#include <limits>

namespace control::testing {

TStandaloneShowDocument::TStandaloneShowDocument() : m_slides(std::make_unique<show::TDias>()) {
    // Every lane gets the same 1000 by 50 size over 0..60000 ms, so one pixel spans 60 ms.
    const auto setUp = [](arranger::TLanePanelModel& Lane, int32_t Tag, uint8_t Kind) {
        Lane.Tag = Tag;
        Lane.PanelKind = Kind;
        Lane.SetSize(1000, 50);
        Lane.SetDisplayRange(0, 60000);
    };
    for (int32_t n = 0; n < AudioLanes; ++n) {
        m_audio[std::size_t(n)] = std::make_unique<arranger::TAudioPanelModel>();
        setUp(*m_audio[std::size_t(n)], n, arranger::lkAudio);
        m_audioHeaders[std::size_t(n)] = std::make_unique<arranger::TAudioStatusModel>();
        m_audioHeaders[std::size_t(n)]->Tag = n;
    }
    for (int32_t n = 0; n < SlideLanes; ++n) {
        m_slide[std::size_t(n)] = std::make_unique<arranger::TDiaPanelModel>();
        // Slide lanes take tags from 8 and aux lanes from 24, while audio lanes start at 0. Each
        // header carries the same tag as its lane.
        setUp(*m_slide[std::size_t(n)], 8 + n, arranger::lkSlide);
        m_slideHeaders[std::size_t(n)] =
            std::make_unique<arranger::TLaneStatusModel>(arranger::TLaneStatusKind::Slide);
        m_slideHeaders[std::size_t(n)]->Tag = 8 + n;
    }
    for (int32_t n = 0; n < AuxLanes; ++n) {
        m_aux[std::size_t(n)] = std::make_unique<arranger::TAuxPanelModel>();
        setUp(*m_aux[std::size_t(n)], 24 + n, arranger::lkAux);
    }
    // Clear runs only after every lane and header exists, since it calls into each of them and
    // copies the lanes' titles into the headers.
    Clear();
}

TStandaloneShowDocument::~TStandaloneShowDocument() = default;

void TStandaloneShowDocument::Clear() {
    for (auto& lane : m_audio) {
        lane->Clear();
        // Besides being emptied, audio lanes go back to unmuted, unity volume and panning 0, and
        // slide lanes become active again.
        lane->SetMuted(false);
        lane->SetVolume(arranger::LaneVolumeUnity);
        lane->SetPanning(0);
    }
    for (auto& lane : m_slide) {
        lane->Clear();
        lane->SetInActive(false);
    }
    for (auto& lane : m_aux)
        lane->Clear();
    // The headers show their lanes' titles, as the arranger keeps them.
    for (int32_t n = 0; n < AudioLanes; ++n) {
        m_audioHeaders[std::size_t(n)]->Reset();
        m_audioHeaders[std::size_t(n)]->SetTitle(m_audio[std::size_t(n)]->Title());
    }
    for (int32_t n = 0; n < SlideLanes; ++n) {
        m_slideHeaders[std::size_t(n)]->Reset();
        m_slideHeaders[std::size_t(n)]->SetTitle(m_slide[std::size_t(n)]->Title());
    }
    Markers.Clear();
    m_slides->Clear();
    CurveTable = show::ResetCurveTable();
}

// Only lane elements are counted; markers, headers and slides in the store add nothing.
int32_t TStandaloneShowDocument::ElementCount() {
    int32_t count = 0;
    for (auto& lane : m_audio)
        count += lane->GetCount();
    for (auto& lane : m_slide)
        count += lane->GetCount();
    for (auto& lane : m_aux)
        count += lane->GetCount();
    return count;
}

void TStandaloneShowDocument::GetSelectionRange(int32_t& SelectionStart, int32_t& SelectionEnd,
                                                int32_t& ShowStart, int32_t& ShowEnd) const {
    // The starts are seeded from the scroll range and the ends from -1. Since showStart only moves
    // down, the show range never starts after RangeMin. With no element selected, the selection
    // stays RangeMax..-1.
    int32_t selStart = RangeMax, selEnd = -1, showStart = RangeMin, showEnd = -1;
    const auto take = [&](int32_t Start, int32_t End, bool Selected) {
        showStart = std::min(showStart, Start);
        showEnd = std::max(showEnd, End);
        if (Selected) {
            selStart = std::min(selStart, Start);
            selEnd = std::max(selEnd, End);
        }
    };
    for (const auto& lane : m_audio)
        for (int32_t i = 0; i < lane->GetCount(); ++i)
            take(lane->SampleStart(i), lane->SampleEnd(i), lane->GetSelected(i));
    for (const auto& lane : m_slide)
        for (int32_t i = 0; i < lane->GetCount(); ++i)
            take(lane->CueStart(i), lane->CueEnd(i), lane->GetSelected(i));
    for (const auto& lane : m_aux)
        for (int32_t i = 0; i < lane->GetCount(); ++i)
            take(lane->CueTime(i), lane->CueEnd(i), lane->GetSelected(i));
    // Frames at 44100 Hz, held to 32 bits for times past 13 hours.
    const auto frames = [](int32_t Ms) {
        // The product is taken in 64 bits before the clamp. For example, 1000 ms gives 44100
        // frames, and an end left at -1 ms becomes -44 frames through integer division.
        return int32_t(std::clamp<int64_t>(int64_t{Ms} * 44100 / 1000,
                                           std::numeric_limits<int32_t>::min(),
                                           std::numeric_limits<int32_t>::max()));
    };
    SelectionStart = frames(selStart);
    SelectionEnd = frames(selEnd);
    ShowStart = frames(showStart);
    ShowEnd = frames(showEnd);
}

} // namespace control::testing
