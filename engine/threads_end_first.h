#pragma once
// The rule for every object that a thread of its own calls into (a device's
// buffer thread, a pump, a queue's worker, a timer's thread, a read-ahead):
// the thread has ended before the object's first destructor starts. From
// that moment the object is no longer what the thread calls: each destructor
// in turn makes it an object of its own class, so virtual calls land there,
// and frees what its class added. A thread stopped in a base's destructor
// has already run on a half-destroyed object.
//
// So the class whose objects are made is final, and its destructor begins
// with endThreadsFirst(this), which ends and joins the threads (through the
// bases' endThreads) while the object is whole; the destructors then only
// free. endThreadsFirst does not compile in a class that is not final, so it
// is always the destructor that runs first; and in debug builds the base's
// destructor checks that an object which started a thread went through it.

#include <atomic>
#include <cassert>
#include <type_traits>

namespace engine {

class ThreadsEndFirst {
protected:
    ThreadsEndFirst() = default;
    ~ThreadsEndFirst() {
        assert((m_ended || !m_started.load()) &&
               "the destructor of the final class ends the threads first (endThreadsFirst)");
    }
    ThreadsEndFirst(const ThreadsEndFirst&) = delete;
    ThreadsEndFirst& operator=(const ThreadsEndFirst&) = delete;

    /// The first step of the destructor of Final, the object's own class:
    /// ends the threads while the object is whole. Main thread.
    template <class Final> void endThreadsFirst(const Final* /*Self*/) noexcept {
        static_assert(std::is_final_v<Final>,
                      "only the destructor of a final class runs before every other");
        if (m_ended)
            return;
        m_ended = true;
        endThreads();
    }
    /// Notes that the object started a thread that calls into it. Any thread.
    void threadStarted() { m_started.store(true); }

private:
    /// Ends every thread that calls into the object and waits for its end;
    /// what the threads used stays for the destructors to free.
    virtual void endThreads() noexcept = 0;

    bool m_ended = false;
    std::atomic<bool> m_started{false};
};

} // namespace engine
