#include "show/show_snapshot.h"

#include "platform/main_thread.h"

#include <algorithm>

namespace show {

TCueListSnapshot::TCueListSnapshot(const TCueList& List)
    : ProjSettings(List.ProjSettings), LastEnd(List.LastEnd), ShowEnd(List.ShowEnd),
      EndMode(List.EndMode) {
    m_cues.reserve(std::size_t(List.Count()));
    for (int32_t i = 0; i < List.Count(); ++i) {
        TPlayedCue played;
        static_cast<TCueData&>(played) = List.CueData(i);
        played.Slot = List.CueSlot(i);
        m_cues.push_back(played);
    }
}

int32_t TCueListSnapshot::IndexOfTime(int32_t t) const {
    return detail::CountStartsBelow(Count(), t,
                                    [this](int32_t i) { return m_cues[std::size_t(i)].Start; });
}

TProjectorState TCueListSnapshot::ProjectorStateAt(int32_t t, const TCurveTable& Curves) const {
    return detail::ProjectorStateOf(*this, t, Curves);
}

TProjectorState TShowSnapshot::ProjectorStateAt(int32_t Projector, int32_t t) const {
    if (Projector < 0 || Projector >= ProjectorCount)
        return {};
    return Projectors[std::size_t(Projector)].ProjectorStateAt(t, Curves);
}

std::shared_ptr<const TShowSnapshot> MakeShowSnapshot(const std::array<const TCueList*, ProjectorCount>& Lists,
                                                      const TCurveTable& Curves) {
    auto snapshot = std::make_shared<TShowSnapshot>();
    for (std::size_t n = 0; n < Lists.size(); ++n)
        if (Lists[n])
            snapshot->Projectors[n] = TCueListSnapshot(*Lists[n]);
    snapshot->Curves = Curves;
    return snapshot;
}

TShowSnapshotStore::TShowSnapshotStore() : m_current(std::make_shared<const TShowSnapshot>()) {}

std::shared_ptr<const TShowSnapshot> TShowSnapshotStore::Acquire() const {
    return m_current.load(std::memory_order_acquire);
}

void TShowSnapshotStore::Publish(std::shared_ptr<const TShowSnapshot> Snapshot) {
    assertMainThread();
    if (!Snapshot)
        Snapshot = std::make_shared<const TShowSnapshot>();
    m_retired.push_back(m_current.exchange(std::move(Snapshot), std::memory_order_acq_rel));
    CollectRetired();
}

void TShowSnapshotStore::CollectRetired() {
    assertMainThread();
    // Once replaced, a snapshot can no longer be acquired: a use count of 1
    // (ours) stays 1, so dropping it here frees it on this thread.
    std::erase_if(m_retired, [](const std::shared_ptr<const TShowSnapshot>& s) { return s.use_count() == 1; });
}

TShowSnapshotStore ShowSnapshots;

} // namespace show
