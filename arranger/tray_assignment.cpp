/*
 * Places light-table slides into projector tray slots, one cue at a time in start order.
 * AssignSlidesToTrays collects the cues, which rebuilds the cue lists and resets each slide's
 * UseCount and ExcludeMask. For each slide still on the light table and not fixed, it tries every
 * allowed projector and every usable free slot, and keeps the slot with the largest marginAt.
 * place then moves the slide and adds its cues to that projector's list. ResolveTrayConflicts
 * widens the exclusion masks when a slide has several cues, and the lists are rebuilt before the
 * busy cursor goes off.
 */
#include "arranger/tray_assignment.h"

#include "arranger/arranger_model.h"

#include <algorithm>
#include <cstdlib>
#include <unordered_set>

namespace arranger {

namespace {

uint32_t trayBit(int32_t Tray) {
    // One bit per tray in a 32-bit mask; projector J's tray is bit J.
    return uint32_t{1} << uint32_t(Tray);
}

bool onLightTable(const show::TCue& C) {
    return C.Dia && C.Dia->Tray < 0;
}

/// Restores the cursor however the assignment ends.
class TBusyScope {
public:
    // Keeps a reference, so the function must outlive the scope (here it is a member of m_source).
    // The destructor turns the cursor off even when the assignment throws.
    explicit TBusyScope(const std::function<void(bool)>& Busy) : m_busy(Busy) {
        if (m_busy)
            m_busy(true);
    }
    ~TBusyScope() {
        if (m_busy)
            m_busy(false);
    }
    TBusyScope(const TBusyScope&) = delete;
    TBusyScope& operator=(const TBusyScope&) = delete;

private:
    const std::function<void(bool)>& m_busy;
};

} // namespace

/// What of projector J's cue list the margins of one cue depend on: the
/// cues of J just before and after it.
struct TTrayAssignment::TNeighbours {
    int32_t Count = 0; ///< cues in J's list
    int32_t N = 0;     ///< cues of J starting before the cue
    // PrevEnd and PrevSlot stay 0 unless N >= 1, and NextStart and NextSlot stay 0 unless N <
    // Count.
    int32_t PrevEnd = 0;
    int32_t PrevSlot = 0;
    int32_t NextStart = 0;
    int32_t NextSlot = 0;
};

TTrayAssignmentSource ArrangerTraySource(TArrangerModel& Model,
                                         std::function<void(bool Busy)> BusyCursor) {
    const TArrangerParts& parts = Model.Parts();
    // The lambda holds Model by reference and the span views its lanes, so the source must not
    // outlive the model.
    return {std::span<TDiaPanelModel* const>(parts.SlideLanes), &Model.ProjectorCueLists(),
            [&Model] { Model.BuildAllCueLists(); }, std::move(BusyCursor)};
}

TTrayAssignment::TTrayAssignment(TTrayAssignmentSource Source, show::TDias& Dias,
                                 const show::TSettings& Settings)
    : m_source(std::move(Source)), m_dias(Dias), m_settings(Settings) {}

void TTrayAssignment::CollectLightTableCues() {
    if (m_source.BuildAllCueLists)
        m_source.BuildAllCueLists();
    for (int32_t tray = 0; tray < show::TDias::TrayCount; ++tray)
        for (int32_t slot = 0; slot < show::TDias::TraySlots; ++slot)
            if (const show::TDiaRef dia = m_dias.GetDia(tray, slot)) {
                dia->UseCount = 0;
                // A slide already in a tray excludes its own tray.
                dia->ExcludeMask = trayBit(tray);
            }
    for (int32_t place = 0; place < show::TDias::LightTablePlaces; ++place)
        if (const show::TDiaRef dia = m_dias.GetDia(show::LightTableTray, place)) {
            dia->UseCount = 0;
            dia->ExcludeMask = 0;
        }
    m_list.Clear();
    for (TDiaPanelModel* lane : m_source.SlideLanes) {
        if (!lane || lane->InActive())
            continue;
        for (int32_t i = 0; i < lane->GetCount(); ++i) {
            show::TCue* c = lane->GetCue(i);
            if (!c->Active || !onLightTable(*c))
                continue;
            m_list.Add(c);
            ++c->Dia->UseCount;
        }
    }
    // Start order is needed by the scans in ResolveTrayConflicts and by place, which only looks
    // from the placed cue onwards.
    m_list.SortByStart();
}

bool TTrayAssignment::ResolveTrayConflicts() {
    bool anyChange = false;
    bool changed = true;
    // Masks only gain bits, so the passes end once no mask can grow.
    while (changed) {
        changed = false;
        for (int32_t i = 0; i < m_list.Count(); ++i) {
            const show::TCue& c = *m_list.GetCue(i);
            if (!onLightTable(c))
                continue;
            uint32_t mask = c.Dia->ExcludeMask;
            const auto exclude = [&](const show::TCue& other) {
                if (other.Dia && other.Dia->Tray >= 0)
                    mask |= trayBit(other.Dia->Tray);
            };
            // Stops at the first cue that starts after c ends; since the list is sorted by start,
            // no later cue overlaps.
            for (int32_t k = i + 1; k < m_list.Count() && m_list.GetCue(k)->Start <= c.End; ++k)
                exclude(*m_list.GetCue(k));
            // Backward only while the cues end at or after its start: the
            // list is in start order, so an earlier cue that ends later
            // still is not looked at.
            for (int32_t k = i - 1; k >= 0 && m_list.GetCue(k)->End >= c.Start; --k)
                exclude(*m_list.GetCue(k));
            if (mask != c.Dia->ExcludeMask) {
                c.Dia->ExcludeMask = mask;
                changed = anyChange = true;
            }
        }
    }
    return anyChange;
}

TTrayAssignment::TNeighbours TTrayAssignment::neighbours(const show::TCue& C, int32_t J) const {
    const show::TCueList& list = cueList(J);
    TNeighbours n;
    n.Count = list.Count();
    if (n.Count == 0)
        return n;
    // The cue before index N is the previous neighbour, and the cue at N is the next.
    n.N = list.IndexOfTime(C.Start);
    if (n.N >= 1) {
        const show::TCue& p = *list.GetCue(n.N - 1);
        n.PrevEnd = p.End;
        n.PrevSlot = p.DiaSlot();
    }
    if (n.N < n.Count) {
        const show::TCue& q = *list.GetCue(n.N);
        n.NextStart = q.Start;
        n.NextSlot = q.DiaSlot();
    }
    return n;
}

int64_t TTrayAssignment::marginAt(const TNeighbours& N, const show::TCue& C, int32_t J,
                                  int32_t K) const {
    const show::TCueList& list = cueList(J);
    // An empty list has nothing after C, so only the transport from slot 0 to K before C's start
    // counts.
    if (N.Count == 0)
        return int64_t{C.Start} - list.TransportTime(0, K);
    // The margin is the smaller gap, each less its transport time. For example, previous end
    // 10000, start 15000 and a 3000 transport give 2000 before; next start 30000, end 20000 and a
    // 4000 transport give 6000 after; the margin is 2000. The last cue measures its after gap to
    // the clamped maximum arranger time.
    int64_t before;
    if (N.N == 0) {
        before = int64_t{C.Start} - list.TransportTime(0, K);
    } else {
        before = int64_t{C.Start} - N.PrevEnd - std::abs(list.TransportTime(N.PrevSlot, K));
        if (N.N == N.Count)
            return std::min(int64_t{m_settings.clampedMaxArrangerTime()} - C.End, before);
    }
    return std::min(int64_t{N.NextStart} - C.End - std::abs(list.TransportTime(K, N.NextSlot)),
                    before);
}

int64_t TTrayAssignment::TrayMarginAt(const show::TCue& C, int32_t J, int32_t K) const {
    return marginAt(neighbours(C, J), C, J, K);
}

bool TTrayAssignment::SlotUsable(int32_t J, int32_t K) const {
    // With a clampedDiaMax of 50, position 51 of any section is refused.
    const int32_t position = K % show::TraySectionSize;
    // A tray that holds fewer than 80 slides has no slot at the positions
    // beyond it, though the store has them.
    return position != 0 &&
           position <= m_settings.ProjectorSettings[std::size_t(J)].clampedDiaMax();
}

void TTrayAssignment::place(int32_t I, int32_t J, int32_t K) {
    const show::TDiaRef dia = m_list.GetCue(I)->Dia;
    // Read before the slide is stored into J's tray; the light-table place is cleared only if it
    // still holds this slide.
    const int32_t lightTablePlace = dia->Slot;
    m_dias.SetDia(J, K, dia);
    if (m_dias.GetDia(show::LightTableTray, lightTablePlace) == dia)
        m_dias.SetDia(show::LightTableTray, lightTablePlace, nullptr);
    for (int32_t k = I; k < m_list.Count(); ++k)
        if (m_list.GetCue(k)->Dia == dia)
            cueList(J).AddSorted(m_list.GetCue(k));
}

int32_t TTrayAssignment::AssignSlidesToTrays() {
    int32_t unplaced = 0;
    {
        TBusyScope busy(m_source.BusyCursor);
        CollectLightTableCues();
        std::unordered_set<const show::TDia*> counted;
        for (int32_t i = 0; i < m_list.Count(); ++i) {
            const show::TCue& c = *m_list.GetCue(i);
            if (!onLightTable(c) || c.Dia->Fixed)
                continue;
            // The strict > keeps the first projector and slot among equal margins, and never takes
            // a margin at or below NoMargin.
            int64_t best = NoMargin;
            int32_t bestJ = -1;
            int32_t bestK = -1;
            for (int32_t j = 0; j < show::ProjectorCount; ++j) {
                if (!m_settings.DefProjector[std::size_t(j)] ||
                    m_settings.ProjectorSettings[std::size_t(j)].ProScreen != c.Dia->Screen ||
                    (c.Dia->ExcludeMask & trayBit(j)) != 0)
                    continue;
                // Neighbours depend only on the cue and the projector, so they are found once per
                // projector and reused for every slot.
                const TNeighbours n = neighbours(c, j);
                for (int32_t k = 0; k < show::TDias::TraySlots; ++k) {
                    if (!SlotUsable(j, k) || !m_dias.IsFree(j, k))
                        continue;
                    const int64_t m = marginAt(n, c, j, k);
                    if (m > best) {
                        best = m;
                        bestJ = j;
                        bestK = k;
                    }
                }
            }
            if (bestJ < 0) {
                // A slide whose several cues all fail is counted only once.
                if (counted.insert(c.Dia.get()).second)
                    ++unplaced;
                continue;
            }
            // Read before place changes the slide.
            const int32_t useCount = c.Dia->UseCount;
            place(i, bestJ, bestK);
            // The conflict passes over the whole list rerun only for a slide shown by more than
            // one cue.
            if (useCount > 1)
                ResolveTrayConflicts();
        }
        // The cues placed above joined their projectors' lists without
        // timing; nobody may read them so.
        if (m_source.BuildAllCueLists)
            m_source.BuildAllCueLists();
    }
    return unplaced;
}

} // namespace arranger
