// A player's thread holds published shows while the arranger edits, deletes
// and rebuilds: every show it holds answers exactly as the lists it was
// built from, and nothing it held is left behind once it stops. Run under
// ThreadSanitizer and AddressSanitizer.

#include "arranger/tests/arranger_fixture.h"

#include <atomic>
#include <random>
#include <thread>

namespace {

using arrangertest::ArrangerTest;

class ArrangerSnapshotReader : public ArrangerTest {};

/// Every build carries its number k: projector 15 holds one cue at TagBase
/// + k and aux lane 3 one cue at TagBase + k, beyond every probed time.
constexpr int32_t TagBase = 1000000;
constexpr int32_t Builds = 300;
constexpr std::array<int32_t, 6> Probes{0, 900, 2500, 7000, 15000, 31000};

struct CueExpectation {
    std::array<std::array<show::TProjectorState, show::ProjectorCount>, Probes.size()> states{};
};
struct AuxExpectation {
    std::array<show::TAuxState, Probes.size()> states{};
};

bool sameState(const show::TProjectorState& a, const show::TProjectorState& b) {
    return a.Slot == b.Slot && a.Snap == b.Snap && a.Brightness == b.Brightness;
}

TEST_F(ArrangerSnapshotReader, EachHeldShowAnswersAsTheListsItCameFrom) {
    std::mt19937 dice(7);
    const auto between = [&dice](int32_t lo, int32_t hi) {
        return std::uniform_int_distribution<int32_t>(lo, hi)(dice);
    };
    std::vector<CueExpectation> cueExpected(Builds + 1);
    std::vector<AuxExpectation> auxExpected(Builds + 1);
    std::unique_ptr<std::atomic<bool>[]> cueReady(new std::atomic<bool>[Builds + 1]);
    std::unique_ptr<std::atomic<bool>[]> auxReady(new std::atomic<bool>[Builds + 1]);
    for (int32_t k = 0; k <= Builds; ++k) {
        cueReady[k].store(false);
        auxReady[k].store(false);
    }

    // One build's edits: the tags move, and on the other lanes a cue is
    // deleted and another added where it fits.
    const auto edit = [&](int32_t k) {
        const arranger::TArrangerModel::TListUpdate update(*model);
        arranger::TDiaPanelModel& tagLane = model->SlideLane(15);
        if (tagLane.GetCount() > 0)
            tagLane.DeleteCue(0);
        ASSERT_TRUE(addCue(15, TagBase + k, TagBase + k + 1000, slide(15, 1)));
        arranger::TAuxPanelModel& auxTagLane = model->AuxLane(3);
        if (auxTagLane.GetCount() > 0)
            auxTagLane.DeleteElement(0);
        addAux(3, TagBase + k);
        for (int32_t n = 0; n < 4; ++n) {
            arranger::TDiaPanelModel& lane = model->SlideLane(n);
            if (lane.GetCount() > 3)
                lane.DeleteCue(between(0, lane.GetCount() - 1));
            const int32_t start = between(0, 30) * 1000;
            addCue(n, start, start + between(2, 9) * 300, slide(between(0, 3), between(0, 90)));
        }
        for (int32_t n = 0; n < 3; ++n) {
            arranger::TAuxPanelModel& lane = model->AuxLane(n);
            if (lane.GetCount() > 3)
                lane.DeleteElement(between(0, lane.GetCount() - 1));
            addAux(n, between(0, 300) * 100, between(0, 0xFFFF), between(0, 1) == 1,
                   between(0, 0xFFFF), int16_t(between(0, 1000)), between(0, 30));
        }
    };
    // What the lists answer right after build k; published to the reader
    // through the ready flags.
    const auto expect = [&](int32_t k) {
        for (std::size_t p = 0; p < Probes.size(); ++p) {
            for (int32_t n = 0; n < show::ProjectorCount; ++n)
                cueExpected[std::size_t(k)].states[p][std::size_t(n)] =
                    model->ProjectorCueLists()[std::size_t(n)].ProjectorStateAt(Probes[p]);
            auxExpected[std::size_t(k)].states[p] = model->AuxList().AuxStateAt(Probes[p]);
        }
        cueReady[k].store(true, std::memory_order_release);
        auxReady[k].store(true, std::memory_order_release);
    };

    edit(0);
    expect(0);

    std::atomic<bool> stop{false};
    std::atomic<int64_t> checked{0};
    std::atomic<int64_t> wrong{0};
    std::thread reader([&] {
        while (!stop.load(std::memory_order_acquire)) {
            const show::TShowSnapshotReader held(store);
            const show::TCueListSnapshot& tags = held->Projectors[15];
            const show::TAuxListSnapshot& aux = held->Aux;
            if (tags.Count() != 1 || aux.Count() == 0) {
                wrong.fetch_add(1);
                continue;
            }
            const int32_t kc = tags.Cue(0).Start - TagBase;
            const int32_t ka = aux.AuxData(aux.Count() - 1).Time - TagBase;
            // The aux list is rebuilt first: it is the cue lists' build or the next.
            if (kc < 0 || kc > Builds || (ka != kc && ka != kc + 1)) {
                wrong.fetch_add(1);
                continue;
            }
            while (!cueReady[kc].load(std::memory_order_acquire) ||
                   !auxReady[ka].load(std::memory_order_acquire))
                std::this_thread::yield();
            for (std::size_t p = 0; p < Probes.size(); ++p) {
                for (int32_t n = 0; n < show::ProjectorCount; ++n)
                    if (!sameState(held->ProjectorStateAt(n, Probes[p]),
                                   cueExpected[std::size_t(kc)].states[p][std::size_t(n)]))
                        wrong.fetch_add(1);
                const show::TAuxState want = auxExpected[std::size_t(ka)].states[p];
                const show::TAuxState got = aux.AuxStateAt(Probes[p]);
                if (got.RelayMask != want.RelayMask || got.Levels != want.Levels)
                    wrong.fetch_add(1);
            }
            checked.fetch_add(1);
        }
    });

    for (int32_t k = 1; k <= Builds; ++k) {
        edit(k);
        expect(k);
        store.CollectRetired(); // as the window's timer does
    }
    // Let the reader see the last build for a moment.
    while (checked.load() < 50)
        std::this_thread::yield();
    stop.store(true, std::memory_order_release);
    reader.join();

    EXPECT_EQ(wrong.load(), 0);
    EXPECT_GT(checked.load(), 0);
    store.CollectRetired();
    EXPECT_EQ(store.RetiredCount(), 0);
}

} // namespace
