/*
 * Tests the link between TMMObservable and TMMObserver. An observer belongs to at most one
 * observable, notification runs from the most recently attached observer back to the first, and a
 * disabled observer or observable stays quiet. Watcher's OnNotify appends its name, and the first
 * char of the data when some is given, to a shared log, so the log records who was notified and in
 * what order. The lifetime tests destroy either side first, and one has a handler destroy another
 * observer mid-notification.
 */
#include "engine/mm_observer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace engine;

namespace {

struct Watcher {
    TMMObserver observer;
    // log is captured by reference, so it must outlive the Watcher and any notification sent to
    // it.
    Watcher(std::string name, std::string& log) {
        observer.OnNotify = [name, &log](TMMObserver*, void* data) {
            log += name;
            if (data)
                log += *static_cast<const char*>(data);
        };
    }
};

TEST(ObserverTest, ObserversAreNotifiedLastAttachedFirst) {
    std::string log;
    TMMObservable subject;
    Watcher a("A", log), b("B", log), c("C", log);
    subject.AddObserver(&a.observer);
    subject.AddObserver(&b.observer);
    subject.AddObserver(&c.observer);
    char data = '!';
    subject.NotifyObservers(&data);
    EXPECT_EQ(log, "C!B!A!");
}

TEST(ObserverTest, AttachingElsewhereDetachesFromTheFirst) {
    std::string log;
    TMMObservable first, second;
    Watcher a("A", log);
    first.AddObserver(&a.observer);
    // Adding to second moves the observer: first's count falls to 0, and first's notifications no
    // longer reach it.
    second.AddObserver(&a.observer);
    EXPECT_EQ(a.observer.Observable(), &second);
    EXPECT_EQ(first.ObserverCount(), 0);
    first.NotifyObservers(nullptr);
    EXPECT_EQ(log, "");
    second.NotifyObservers(nullptr);
    EXPECT_EQ(log, "A");
}

TEST(ObserverTest, RemovingFromAnObservableItIsNotOnChangesNothing) {
    std::string log;
    TMMObservable first, second;
    Watcher a("A", log);
    first.AddObserver(&a.observer);
    // Removing from an observable the observer is not on, removing null and adding null must all
    // leave the existing link as it was.
    second.RemoveObserver(&a.observer);
    second.RemoveObserver(nullptr);
    first.AddObserver(nullptr);
    EXPECT_EQ(a.observer.Observable(), &first);
    EXPECT_EQ(first.ObserverCount(), 1);
}

TEST(ObserverTest, DisabledObserverOrObservableStaysQuiet) {
    std::string log;
    TMMObservable subject;
    Watcher a("A", log), b("B", log);
    subject.AddObserver(&a.observer);
    subject.AddObserver(&b.observer);
    b.observer.SetEnabled(false);
    subject.NotifyObservers(nullptr);
    EXPECT_EQ(log, "A");
    subject.SetNotificationEnabled(false);
    subject.NotifyObservers(nullptr);
    EXPECT_EQ(log, "A");
}

TEST(ObserverTest, DyingObserverDetachesItself) {
    std::string log;
    TMMObservable subject;
    Watcher a("A", log);
    subject.AddObserver(&a.observer);
    {
        Watcher b("B", log);
        subject.AddObserver(&b.observer);
        EXPECT_EQ(subject.ObserverCount(), 2);
    }
    // B's destructor took it off the list, so the notification below reaches only A.
    EXPECT_EQ(subject.ObserverCount(), 1);
    subject.NotifyObservers(nullptr);
    EXPECT_EQ(log, "A");
}

TEST(ObserverTest, DyingObservableLeavesObserversUnattached) {
    std::string log;
    Watcher a("A", log);
    {
        TMMObservable subject;
        subject.AddObserver(&a.observer);
    }
    // The observable's destructor cleared the observer's back-pointer to null.
    EXPECT_EQ(a.observer.Observable(), nullptr);
    // Destroying the observer afterwards must not touch the dead observable
    // (the sanitizer build catches it if it does).
}

TEST(ObserverTest, AHandlerMayDestroyObserversNotYetNotified) {
    std::string log;
    TMMObservable subject;
    auto a = std::make_unique<Watcher>("A", log);
    auto b = std::make_unique<Watcher>("B", log);
    Watcher c("C", log);
    subject.AddObserver(&a->observer);
    subject.AddObserver(&b->observer);
    subject.AddObserver(&c.observer);
    // C is notified first as the last attached; its handler destroys B, which detaches itself, so
    // the loop must skip B, still reach A and notify nobody twice, giving "CA".
    c.observer.OnNotify = [&](TMMObserver*, void*) {
        log += "C";
        b.reset();
    };
    subject.NotifyObservers(nullptr);
    EXPECT_EQ(log, "CA") << "B died before its turn and must be skipped, nobody notified twice";
}

} // namespace
