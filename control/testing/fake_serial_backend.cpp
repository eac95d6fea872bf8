/*
 * Simulates a serial device in memory for tests. FakeSerialLine holds the whole device state under
 * one mutex: input queue, written bytes, modem status, pending events, hang-up, write blocking and
 * injected errors. FakeSerialBackend, owned by the port under test, reads and changes that same
 * state from the port's thread. Every change notifies m_changed, so a backend wait or a test-side
 * wait re-checks its predicate. Numbered rounds keep the test and the port's thread in step:
 * askPortRound wakes the port, wait answers the round, and the port's next wait marks it done;
 * advanceWithPort uses this between steps of a manual clock.
 */
#include "control/testing/fake_serial_backend.h"

#include "control/serial_av.h"
#include "platform/clock.h"
#include "platform/main_thread.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <utility>

namespace control::testing {
namespace {

// How long letPortCatchUp waits for the round before it asks whether the
// port's thread still runs, and in all.
constexpr int kRoundSliceMs = 10;
constexpr int kRoundLimitMs = 10000;

} // namespace

void FakeSerialLine::receive(const std::string& bytes) {
    std::lock_guard lock(m_mutex);
    m_input.insert(m_input.end(), bytes.begin(), bytes.end());
    m_changed.notify_all();
}

void FakeSerialLine::signal(uint32_t events, uint32_t modemStatus, const std::string& bytes) {
    std::lock_guard lock(m_mutex);
    m_input.insert(m_input.end(), bytes.begin(), bytes.end());
    // Events accumulate by OR until a wait takes them, so two signals before one wait are both
    // seen; the modem status is replaced, not merged.
    m_events |= events;
    m_modemStatus = modemStatus;
    m_changed.notify_all();
}

void FakeSerialLine::hangUp() {
    std::lock_guard lock(m_mutex);
    m_hangup = true;
    m_changed.notify_all();
}

std::vector<uint8_t> FakeSerialLine::written() {
    std::lock_guard lock(m_mutex);
    // Returns a copy taken under the lock, so the test can inspect it while the writer thread
    // keeps appending.
    return m_output;
}

bool FakeSerialLine::waitForWritten(size_t count, int timeoutMs) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_output.size() >= count; });
}

void FakeSerialLine::blockWrites(bool blocked) {
    std::lock_guard lock(m_mutex);
    m_writesBlocked = blocked;
    m_changed.notify_all();
}

uint64_t FakeSerialLine::askPortRound() {
    std::lock_guard lock(m_mutex);
    m_woken = true;
    m_changed.notify_all();
    // Pre-increment makes the first round 1, which waitForPortRound cannot see as done while
    // m_roundsDone is still 0.
    return ++m_roundsAsked;
}

bool FakeSerialLine::waitForPortRound(uint64_t round, int timeoutMs) {
    std::unique_lock lock(m_mutex);
    // Example: round 3 is asked; the port's wait returns woken and sets m_roundsAnswered to 3;
    // when the port calls wait again, m_roundsDone becomes 3 and this predicate holds.
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_roundsDone >= round; });
}

bool letPortCatchUp(FakeSerialLine& line, TSerialAV& port) {
    const uint64_t round = line.askPortRound();
    // A thread that ends (a failing line) never comes round, and says so
    // nowhere the line could see: asked again between short waits.
    for (int waited = 0; port.WriterRunning(); waited += kRoundSliceMs) {
        // WriterRunning is checked before each slice, so a port thread that has stopped makes this
        // return true instead of waiting out the limit.
        if (line.waitForPortRound(round, kRoundSliceMs))
            return true;
        if (waited >= kRoundLimitMs)
            return false;
    }
    return true;
}

bool advanceWithPort(platform::ManualClock& clock, FakeSerialLine& line, TSerialAV& port,
                     int32_t ms, int32_t stepMs) {
    bool keptUp = true;
    for (int32_t done = 0; done < ms;) {
        // The call comes before && so it runs on every step even after an earlier failure.
        keptUp = letPortCatchUp(line, port) && keptUp;
        // Clamped to at least 1 so a stepMs of 0 or less still ends; example: ms 25, stepMs 10
        // gives steps 10, 10, 5.
        const int32_t step = std::min(std::max(stepMs, 1), ms - done);
        // Scaled by 1000 in 64 bits, so a large step cannot overflow int32.
        clock.advance(int64_t{step} * 1000);
        done += step;
        platform::processPostedTasks();
    }
    return letPortCatchUp(line, port) && keptUp;
}

int FakeSerialBackend::open(const std::string& path) {
    std::lock_guard lock(m_line->m_mutex);
    // On failure nothing is recorded and the backend stays closed.
    if (m_line->openError)
        return m_line->openError;
    m_line->openedPath = path;
    ++m_line->opens;
    m_open = true;
    return 0;
}

void FakeSerialBackend::close() {
    std::lock_guard lock(m_line->m_mutex);
    // Counts only a close of an open backend, so a repeated close counts once.
    if (m_open)
        ++m_line->closes;
    m_open = false;
}

int FakeSerialBackend::configure(const platform::SerialLineSettings& settings) {
    std::lock_guard lock(m_line->m_mutex);
    // Settings are recorded even when configureError is returned.
    m_line->settings = settings;
    return m_line->configureError;
}

int FakeSerialBackend::read(uint8_t* data, size_t size, size_t& got) {
    std::lock_guard lock(m_line->m_mutex);
    got = 0;
    while (got < size && !m_line->m_input.empty()) {
        data[got++] = m_line->m_input.front();
        m_line->m_input.pop_front();
    }
    // EIO comes only once the input is drained, so bytes received before hangUp are still
    // delivered.
    if (got == 0 && m_line->m_hangup)
        return EIO;
    return 0;
}

int FakeSerialBackend::write(const uint8_t* data, size_t size, size_t& written) {
    std::lock_guard lock(m_line->m_mutex);
    written = 0;
    // Checks run in a fixed order: injected error, then hang-up, then blocking; a blocked write
    // succeeds with written 0.
    if (m_line->writeError)
        return m_line->writeError;
    if (m_line->m_hangup)
        return EIO;
    if (m_line->m_writesBlocked)
        return 0;
    m_line->m_output.insert(m_line->m_output.end(), data, data + size);
    written = size;
    m_line->m_changed.notify_all();
    return 0;
}

int FakeSerialBackend::inputQueued(size_t& bytes) {
    std::lock_guard lock(m_line->m_mutex);
    bytes = m_line->m_input.size();
    return 0;
}

int FakeSerialBackend::outputQueued(size_t& bytes) {
    // Nothing is ever queued, since write stores everything at once.
    bytes = 0;
    return 0;
}

int FakeSerialBackend::modemStatus(uint32_t& status) {
    std::lock_guard lock(m_line->m_mutex);
    status = m_line->m_modemStatus;
    return 0;
}

int FakeSerialBackend::setDTR(bool on) {
    std::lock_guard lock(m_line->m_mutex);
    m_line->dtr = on;
    return 0;
}

int FakeSerialBackend::setRTS(bool on) {
    std::lock_guard lock(m_line->m_mutex);
    m_line->rts = on;
    return 0;
}

int FakeSerialBackend::purge(bool input, bool output) {
    std::lock_guard lock(m_line->m_mutex);
    if (input)
        m_line->m_input.clear();
    if (output)
        ++m_line->outputPurges;
    return m_line->purgeError;
}

int FakeSerialBackend::wait(bool wantRead, bool wantWrite, int timeoutMs,
                            platform::SerialWaitResult& result) {
    std::unique_lock lock(m_line->m_mutex);
    result = {};
    FakeSerialLine& l = *m_line;
    // The port has come back after answering a round, which means it finished that round.
    if (l.m_roundsDone != l.m_roundsAnswered) {
        // Back after a wake that answered a round: that round is done.
        l.m_roundsDone = l.m_roundsAnswered;
        l.m_changed.notify_all();
    }
    auto ready = [&] {
        return l.waitError != 0 || l.m_woken || l.m_events != 0 || l.m_hangup ||
               (wantRead && !l.m_input.empty()) || (wantWrite && !l.m_writesBlocked);
    };
    // A negative timeout waits with no limit.
    if (timeoutMs < 0)
        l.m_changed.wait(lock, ready);
    else
        l.m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
    if (l.waitError)
        return l.waitError;
    if (l.m_woken)
        l.m_roundsAnswered = l.m_roundsAsked; // every round asked so far
    // Woken and events are consumed by the wait; hang-up, readable and writable are reported as
    // standing levels.
    result.woken = std::exchange(l.m_woken, false);
    result.lineEvents = std::exchange(l.m_events, 0u);
    result.hangup = l.m_hangup;
    result.readable = !l.m_input.empty();
    result.writable = !l.m_writesBlocked;
    return 0;
}

void FakeSerialBackend::wake() {
    std::lock_guard lock(m_line->m_mutex);
    // Sets woken without asking a new round, so it completes no round beyond those already asked.
    m_line->m_woken = true;
    m_line->m_changed.notify_all();
}

} // namespace control::testing
