// TArrangerModel: what other windows ask of the lanes (slides in use, the
// slides visible at a time, the selection's range) and what spans lanes.

#include "arranger/arranger_model.h"

#include "engine/mm_mul_div.h"
#include "engine/wave_display_data.h"

#include <algorithm>
#include <climits>
#include <set>

namespace arranger {

namespace {

/// The span of the cues on a lane that show a slide; false when none does.
bool slideSpan(const TDiaPanelModel& Lane, const show::TDia* Dia, int32_t& From, int32_t& To) {
    // The span starts inverted (From above To), so a lane with no matching cue fails the From <=
    // To test. Example: cues at 1000–2000 and 5000–6000 showing Dia give From 1000 and To 6000,
    // which also covers the gap between them.
    From = INT32_MAX;
    To = INT32_MIN;
    for (int32_t i = 0; i < Lane.GetCount(); ++i) {
        const show::TCue& cue = *Lane.GetCue(i);
        if (cue.Dia.get() != Dia)
            continue;
        From = std::min(From, cue.Start);
        To = std::max(To, cue.End);
    }
    return From <= To;
}

/// Ms as frames at 44100 Hz, truncated toward zero; held to 32 bits rather
/// than raising for a time a damaged project put near the end of the range.
int32_t framesAt44100(int64_t Ms) { return engine::MulDivAddSaturated(Ms, 44100, 1000, 0); }

} // namespace

void TArrangerModel::RepaintSlideCues(const show::TDia* Dia) {
    // A null Dia returns at once; otherwise slideSpan would match every cue that has no slide.
    if (!Dia)
        return;
    for (TDiaPanelModel* lane : m_parts.SlideLanes) {
        int32_t from = 0;
        int32_t to = 0;
        if (slideSpan(*lane, Dia, from, to))
            lane->RedrawRange(from, to);
    }
}

void TArrangerModel::RepaintSlideLanes() {
    for (TDiaPanelModel* lane : m_parts.SlideLanes)
        lane->RedrawShownRange();
}

bool TArrangerModel::IsSlideUsed(const show::TDia* Dia) const { return CountSlideUses(Dia) > 0; }

int32_t TArrangerModel::CountSlideUses(const show::TDia* Dia) const {
    if (!Dia)
        return 0;
    int32_t uses = 0;
    for (const TDiaPanelModel* lane : m_parts.SlideLanes)
        for (int32_t i = 0; i < lane->GetCount(); ++i)
            uses += lane->GetCue(i)->Dia.get() == Dia ? 1 : 0;
    return uses;
}

void TArrangerModel::DeleteSlideCues(const show::TDia* Dia) {
    if (!Dia)
        return;
    // The update is held across every deletion, so the lists are rebuilt once, when it leaves
    // scope.
    const TListUpdate update(*this);
    for (TDiaPanelModel* lane : m_parts.SlideLanes)
        for (int32_t i = lane->GetCount() - 1; i >= 0; --i)
            if (lane->GetCue(i)->Dia.get() == Dia)
                lane->DeleteCue(i);
}

void TArrangerModel::CollectVisibleSlides(int32_t T, bool Large) {
    arranger::CollectVisibleSlides(VisibleSlideTable, m_parts.SlideLanes, T, Large);
}

void TArrangerModel::CollectSingleSlide(const show::TDia* Dia) {
    arranger::CollectSingleSlide(VisibleSlideTable, Dia);
}

void TArrangerModel::GetSelectionRange(int32_t& SelectionStart, int32_t& SelectionEnd,
                                       int32_t& ShowStart, int32_t& ShowEnd) const {
    const TScrollPanelModel& hor = *m_parts.HorScrollPanel;
    // The selection starts inverted (start at the range's end, end at -1), so it stays inverted
    // when nothing is selected. The show span starts at RangeMin, so its start is never later than
    // the range's start.
    int64_t selectionStart = hor.RangeMax();
    int64_t selectionEnd = -1;
    int64_t showStart = hor.RangeMin();
    int64_t showEnd = -1;
    const auto take = [&](int32_t start, int32_t end, bool selected) {
        showStart = std::min<int64_t>(showStart, start);
        showEnd = std::max<int64_t>(showEnd, end);
        if (selected) {
            selectionStart = std::min<int64_t>(selectionStart, start);
            selectionEnd = std::max<int64_t>(selectionEnd, end);
        }
    };
    for (const TAudioPanelModel* lane : m_parts.AudioLanes)
        for (int32_t i = 0; i < lane->GetCount(); ++i)
            take(lane->SampleStart(i), lane->SampleEnd(i), lane->GetSelected(i));
    for (const TDiaPanelModel* lane : m_parts.SlideLanes)
        for (int32_t i = 0; i < lane->GetCount(); ++i)
            take(lane->CueStart(i), lane->CueEnd(i), lane->GetSelected(i));
    for (const TAuxPanelModel* lane : m_parts.AuxLanes)
        for (int32_t i = 0; i < lane->GetCount(); ++i)
            take(lane->CueTime(i), lane->CueEnd(i), lane->GetSelected(i));
    // Example: 1000 ms becomes 44100 frames and 1500 ms becomes 66150.
    SelectionStart = framesAt44100(selectionStart);
    SelectionEnd = framesAt44100(selectionEnd);
    ShowStart = framesAt44100(showStart);
    ShowEnd = framesAt44100(showEnd);
}

std::vector<TAudioPanelModel*> TArrangerModel::LanesForMixer() const {
    std::vector<TAudioPanelModel*> lanes;
    // Only audio lanes holding at least one sample are returned, in lane order.
    for (TAudioPanelModel* lane : m_parts.AudioLanes)
        if (lane->GetCount() > 0)
            lanes.push_back(lane);
    return lanes;
}

int32_t TArrangerModel::SelectedCount() const {
    int32_t count = 0;
    forEachLane([&count](const TLanePanelModel& lane) { count += lane.GetSelectedCount(); });
    return count;
}

int32_t TArrangerModel::NextFreeGroup() const {
    std::set<int32_t> used;
    forEachLane([&used](const TLanePanelModel& lane) {
        for (int32_t i = 0; i < lane.GetCount(); ++i)
            used.insert(lane.GetGroup(i));
    });
    // Returns the lowest group from 1 up that no element on any lane uses; groups {1, 2, 4} give
    // 3. The result is never 0.
    int32_t group = 1;
    while (used.count(group) != 0)
        ++group;
    return group;
}

void TArrangerModel::BuildWaveOverview(engine::TMMWave& Wave) {
    try {
        engine::UpdateDisplayData(Wave, [this](engine::TMMWave*, int32_t percent, bool&) {
            // Only the percentage is forwarded; the cancel flag is never set here, so the build
            // runs to its end.
            ShowProgress(percent, 129);
        });
    } catch (...) {
        // Progress is cleared on the error path and on the normal path, and the exception is
        // rethrown unchanged.
        ClearProgress();
        throw;
    }
    ClearProgress();
}

} // namespace arranger
