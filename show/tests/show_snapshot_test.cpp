/*
 * Tests the immutable show snapshot and the store that publishes it. MakeShowSnapshot copies each
 * projector's cue list and a curve table. The tests check that the copy answers every state and
 * index query exactly as the lists did, ignores later edits to cues, slides and curves, and reads
 * its own curves rather than the global CurveTable. TShowSnapshotStore hands out its current
 * snapshot through TShowSnapshotReader. A snapshot replaced while a reader holds it waits on a
 * retired list until the main thread calls CollectRetired, and a concurrent reader must never see
 * two builds mixed in one answer.
 */
#include "show/show_snapshot.h"

#include "show/testing/generated_show.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace show;
using show::testing::TGeneratedShow;
using show::testing::TGeneratedShowOptions;

namespace {

// Takes the curves from the generated show itself, not from the global CurveTable.
std::shared_ptr<const TShowSnapshot> snapshotOf(const TGeneratedShow& show) {
    return MakeShowSnapshot(show.ListPointers(), show.Curves);
}

TEST(ShowSnapshotTest, SnapshotAnswersExactlyAsTheCueListsItWasTakenFrom) {
    // The same comparison runs on an intact and a damaged generated show, so the copy must
    // reproduce the lists' answers for both.
    for (bool damaged : {false, true}) {
        TGeneratedShow show({.Seed = 11, .CueCount = 400, .Duration = 600000, .Damaged = damaged});
        const auto snapshot = snapshotOf(show);
        // The global table is saved here and put back after the projector loop, so the tests that
        // follow see it unchanged.
        const TCurveTable saved = CurveTable;
        CurveTable = show.Curves; // the lists read the program's curves
        for (int32_t p = 0; p < ProjectorCount; ++p) {
            const TCueList& list = show.Lists[std::size_t(p)];
            const TCueListSnapshot& copy = snapshot->Projectors[std::size_t(p)];
            ASSERT_EQ(copy.Count(), list.Count());
            EXPECT_EQ(copy.LastEnd, list.LastEnd);
            EXPECT_EQ(copy.ShowEnd, list.ShowEnd);
            EXPECT_EQ(copy.EndMode, list.EndMode);
            // Sampling from -100 to past the 600000 ms duration covers times before the first cue
            // and after the show's end, and a step of 37 keeps the samples off round times.
            for (int32_t t = -100; t < 620000; t += 37) {
                ASSERT_EQ(snapshot->ProjectorStateAt(p, t), list.ProjectorStateAt(t))
                    << "projector " << p << " at " << t << (damaged ? " (damaged)" : "");
                ASSERT_EQ(copy.IndexOfTime(t), list.IndexOfTime(t));
            }
        }
        CurveTable = saved;
    }
}

// Answers are recorded every 250 ms up to 70000, past the 60000 duration. Then every cue is moved,
// dimmed and given new curves, every slide is moved, curve 0 is zeroed and the lists are rebuilt,
// and the snapshot must still give the recorded answers.
TEST(ShowSnapshotTest, EditsAfterPublishingDoNotReachTheSnapshot) {
    TGeneratedShow show({.Seed = 3, .CueCount = 64, .Duration = 60000});
    const auto snapshot = snapshotOf(show);
    std::vector<TProjectorState> before;
    for (int32_t p = 0; p < ProjectorCount; ++p)
        for (int32_t t = 0; t < 70000; t += 250)
            before.push_back(snapshot->ProjectorStateAt(p, t));

    for (auto& cue : show.Cues) {
        cue->MoveBy(777);
        cue->Brightness = 3;
        cue->UpCurve = cue->DownCurve = 1;
    }
    for (const TDiaRef& dia : show.Dias)
        dia->Slot = 250;
    show.Curves[0].Values.fill(0);
    show.Rebuild();

    std::size_t k = 0;
    for (int32_t p = 0; p < ProjectorCount; ++p)
        for (int32_t t = 0; t < 70000; t += 250)
            ASSERT_EQ(snapshot->ProjectorStateAt(p, t), before[k++]) << p << " at " << t;
}

TEST(ShowSnapshotTest, SnapshotCarriesTheCurvesOfItsBuild) {
    TCue cue;
    cue.SetTimes(1000, 2100, 9000, 8000);
    cue.UpCurve = 1;
    cue.Dia = std::make_shared<TDia>(1);
    TCueList list;
    list.Add(&cue);
    list.ComputeCueTiming(0);
    TCurveTable curves = ResetCurveTable();
    curves[0].Values.fill(UserCurveTop); // at full at once
    // The snapshot is taken before the local table is zeroed, and its first curve value stays
    // UserCurveTop afterwards, which shows that it holds its own copy.
    const auto snapshot = MakeShowSnapshot({&list}, curves);
    curves[0].Values.fill(0);
    EXPECT_EQ(snapshot->Curves[0].Values[0], UserCurveTop);
    // Both samples read 1000, matching the copied curve that is at full from its first value
    // rather than the zeroed local table.
    EXPECT_EQ(snapshot->ProjectorStateAt(0, 1001).Brightness, 1000);
    EXPECT_EQ(snapshot->ProjectorStateAt(0, 1550).Brightness, 1000);
}

TEST(ShowSnapshotTest, ProjectorsOutsideTheShowAreDark) {
    TGeneratedShow show({.Seed = 5, .CueCount = 16, .Duration = 16000});
    const auto snapshot = snapshotOf(show);
    // Index -1 and index 16 are both treated as outside the projectors and give a default, dark
    // state instead of an error.
    EXPECT_EQ(snapshot->ProjectorStateAt(-1, 500), TProjectorState{});
    EXPECT_EQ(snapshot->ProjectorStateAt(16, 500), TProjectorState{});
}

TEST(ShowSnapshotStoreTest, StartsWithAnEmptyDarkShow) {
    TShowSnapshotStore store;
    // A new store already holds a snapshot, so Current does not return null, and a reader
    // dereferences to that same object.
    ASSERT_NE(store.Current(), nullptr);
    const TShowSnapshotReader current(store);
    EXPECT_EQ(&*current, store.Current().get());
    for (int32_t p = 0; p < ProjectorCount; ++p)
        EXPECT_EQ(current->ProjectorStateAt(p, 1000), TProjectorState{});
}

TEST(ShowSnapshotStoreTest, ReplacedSnapshotLivesWhileAReaderHoldsItAndTheMainThreadFreesIt) {
    TShowSnapshotStore store;
    TGeneratedShow show({.Seed = 9, .CueCount = 32, .Duration = 32000});
    // The weak pointer watches the first snapshot's lifetime without keeping it alive.
    std::weak_ptr<const TShowSnapshot> watch;
    {
        auto snapshot = snapshotOf(show);
        watch = snapshot;
        store.Publish(std::move(snapshot));
    }
    auto reader = std::make_unique<TShowSnapshotReader>(store);
    EXPECT_EQ(&**reader, watch.lock().get());

    store.Publish(nullptr); // an empty show
    EXPECT_EQ(TShowSnapshotReader(store)->Projectors[0].Count(), 0);
    EXPECT_EQ(store.Current()->Projectors[0].Count(), 0);
    // The reader still sees the old snapshot after the replacement, and because a reader was
    // active when it was replaced, it is counted as retired rather than freed.
    EXPECT_FALSE(watch.expired());
    EXPECT_EQ((*reader)->Projectors[0].Count(), show.Lists[0].Count());
    EXPECT_EQ(store.RetiredCount(), 1);
    // Collecting while the reader still holds the old snapshot must leave it alive.
    store.CollectRetired();
    EXPECT_FALSE(watch.expired());

    reader.reset(); // letting go frees nothing on the reader's side...
    EXPECT_FALSE(watch.expired());
    store.CollectRetired(); // ...the main thread does
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(store.RetiredCount(), 0);
}

TEST(ShowSnapshotStoreTest, PublishingFreesReplacedSnapshotsWhenNoReaderIsActive) {
    TShowSnapshotStore store;
    TGeneratedShow show({.Seed = 9, .CueCount = 32, .Duration = 32000});
    for (int i = 0; i < 5; ++i)
        store.Publish(snapshotOf(show));
    // With no reader active, each Publish frees the snapshot it replaces at once, so five
    // publishes leave nothing retired.
    EXPECT_EQ(store.RetiredCount(), 0);
}

/// A show in which every projector shows the same slot and level, so a
/// reader can tell whether one answer mixes two builds.
std::shared_ptr<const TShowSnapshot> uniformShow(int32_t slot, int16_t level) {
    // The cues, lists and pointer array are locals that end when the function returns, so the
    // returned snapshot must carry copies of everything it answers from.
    std::vector<TCue> cues(ProjectorCount);
    std::array<TCueList, ProjectorCount> lists;
    std::array<const TCueList*, ProjectorCount> pointers{};
    for (int32_t p = 0; p < ProjectorCount; ++p) {
        TCue& cue = cues[std::size_t(p)];
        // Every cue gets the same times, so at 50000 each projector answers with its show's one
        // slot and level.
        cue.SetTimes(1000, 1000, 100000, 100000);
        cue.Brightness = level;
        cue.Dia = std::make_shared<TDia>(uint32_t(p + 1));
        cue.Dia->Tray = p;
        cue.Dia->Slot = slot;
        lists[std::size_t(p)].Add(&cue);
        lists[std::size_t(p)].ComputeCueTiming(0);
        pointers[std::size_t(p)] = &lists[std::size_t(p)];
    }
    return MakeShowSnapshot(pointers, ResetCurveTable());
}

// Two shows that differ in slot and level are published in turn. The reader checks that all
// projectors agree within one read and that the state is one of the two built states; a read
// spanning two publishes would break one of these checks.
TEST(ShowSnapshotStoreTest, ConcurrentReaderNeverSeesAHalfPublishedShow) {
    TShowSnapshotStore store;
    const auto showA = uniformShow(5, 1000);
    const auto showB = uniformShow(9, 400);
    // Each publish is a separate copy, so freeing a replaced snapshot never frees showA or showB.
    store.Publish(std::make_shared<const TShowSnapshot>(*showA));

    std::atomic<bool> done{false};
    std::atomic<int> mixed{0};
    std::atomic<int> reads{0};
    std::thread reader([&] {
        while (!done.load()) {
            const TShowSnapshotReader snapshot(store);
            const TProjectorState first = snapshot->ProjectorStateAt(0, 50000);
            for (int32_t p = 1; p < ProjectorCount; ++p)
                if (snapshot->ProjectorStateAt(p, 50000) != first)
                    mixed.fetch_add(1);
            if (first != TProjectorState{5, false, 1000} && first != TProjectorState{9, false, 400})
                mixed.fetch_add(1);
            reads.fetch_add(1);
        }
    });
    // Each rebuild publishes a snapshot of its own, as the arranger does.
    for (int i = 0; i < 2000 || reads.load() < 100; ++i)
        store.Publish(std::make_shared<const TShowSnapshot>(i % 2 ? *showA : *showB));
    done.store(true);
    reader.join();
    // The reader thread has been joined, so nothing holds a replaced snapshot any more and the
    // retired list must end empty.
    store.CollectRetired();
    EXPECT_EQ(mixed.load(), 0);
    EXPECT_EQ(store.RetiredCount(), 0);
}

} // namespace
