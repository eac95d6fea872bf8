#include "show/show_snapshot.h"

#include "platform/main_thread.h"

#include <utility>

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

std::shared_ptr<const TShowSnapshot>
MakeShowSnapshot(const std::array<const TCueList*, ProjectorCount>& Lists,
                 const TCurveTable& Curves) {
    return MakeShowSnapshot(Lists, TAuxList(), Curves);
}

std::shared_ptr<const TShowSnapshot>
MakeShowSnapshot(const std::array<const TCueList*, ProjectorCount>& Lists, const TAuxList& Aux,
                 const TCurveTable& Curves) {
    auto snapshot = std::make_shared<TShowSnapshot>();
    for (std::size_t n = 0; n < Lists.size(); ++n)
        if (Lists[n])
            snapshot->Projectors[n] = TCueListSnapshot(*Lists[n]);
    snapshot->Curves = Curves;
    snapshot->Aux = TAuxListSnapshot(Aux);
    return snapshot;
}

TShowSnapshotStore::TShowSnapshotStore() : m_owner(std::make_shared<const TShowSnapshot>()) {
    m_current.store(m_owner.get());
}

void TShowSnapshotStore::Publish(std::shared_ptr<const TShowSnapshot> Snapshot) {
    assertMainThread();
    if (!Snapshot)
        Snapshot = std::make_shared<const TShowSnapshot>();
    m_current.store(Snapshot.get(), std::memory_order_seq_cst);
    m_retired.push_back(std::exchange(m_owner, std::move(Snapshot)));
    CollectRetired();
}

void TShowSnapshotStore::CollectRetired() {
    assertMainThread();
    // A reader counts itself in before it loads the pointer (both in the
    // single order of sequentially consistent operations). A reader that
    // loaded a replaced pointer counted itself in before the swap, so a count
    // of zero seen after the swap means it has let go; its release of the
    // count orders its reads before the free. Readers that count themselves
    // in later load the new pointer.
    if (!m_retired.empty() && m_readers.load(std::memory_order_seq_cst) == 0)
        m_retired.clear();
}

TShowSnapshotReader::TShowSnapshotReader(const TShowSnapshotStore& Store) : m_store(Store) {
    m_store.m_readers.fetch_add(1, std::memory_order_seq_cst);
    m_snapshot = m_store.m_current.load(std::memory_order_seq_cst);
}

TShowSnapshotReader::~TShowSnapshotReader() {
    m_store.m_readers.fetch_sub(1, std::memory_order_release);
}

TShowSnapshotStore ShowSnapshots;

} // namespace show
