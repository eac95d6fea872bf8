#pragma once
// A serial device in memory, for what a pseudo-terminal cannot do: modem
// lines, breaks, rings, a device that stops taking bytes, failing calls.
// The test keeps the FakeSerialLine; the port under test owns the backend.

#include "platform/serial_device.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace platform {
class ManualClock;
}
namespace control {
class TSerialAV;
}

namespace control::testing {

class FakeSerialLine {
public:
    // --- the far end, for the test ---
    /// Bytes the port will receive.
    void receive(const std::string& bytes);
    /// Sets the modem lines and reports the given events (kSerialEvent*),
    /// together with received bytes when given (so that one wait sees all).
    void signal(uint32_t events, uint32_t modemStatus, const std::string& bytes = {});
    /// Received bytes the port has not taken yet.
    size_t pendingInput() const { return m_input.size(); }
    void hangUp();
    /// Bytes the port has written so far.
    std::vector<uint8_t> written();
    /// Waits (real time) until at least `count` bytes were written.
    bool waitForWritten(size_t count, int timeoutMs);
    /// The device takes no more bytes (writes return 0) until released.
    void blockWrites(bool blocked);
    /// Wakes the port's thread for one round of its loop; returns the
    /// round's number for waitForPortRound.
    uint64_t askPortRound();
    /// Waits (real time) until the port's thread, woken for `round` or
    /// later, has come back to wait on the line: it has then seen the clock
    /// as it stood when the round was asked.
    bool waitForPortRound(uint64_t round, int timeoutMs);

    /// Runs f on the line under its lock (for the fields below, which the
    /// port's writer thread reads too), then wakes a waiting port.
    template <class F> auto with(F f) {
        std::lock_guard lock(m_mutex);
        struct Notify {
            std::condition_variable& c;
            ~Notify() { c.notify_all(); }
        } notify{m_changed};
        return f(*this);
    }

    // Failures the next calls return (errno values, 0 for none).
    int openError = 0;
    int configureError = 0;
    int waitError = 0;
    int writeError = 0;
    int purgeError = 0;

    // What the port did.
    std::string openedPath;
    platform::SerialLineSettings settings;
    bool dtr = false;
    bool rts = false;
    int opens = 0;
    int closes = 0;
    int outputPurges = 0;

private:
    friend class FakeSerialBackend;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<uint8_t> m_input;
    std::vector<uint8_t> m_output;
    uint32_t m_modemStatus = 0;
    uint32_t m_events = 0;
    bool m_hangup = false;
    bool m_woken = false;
    bool m_writesBlocked = false;
    // Rounds the test asked for, the last one a wait has answered, and the
    // last one after whose answer the port came back to wait.
    uint64_t m_roundsAsked = 0;
    uint64_t m_roundsAnswered = 0;
    uint64_t m_roundsDone = 0;
};

/// The port's thread (when it runs) goes once round its loop at the time
/// as it stands: it has then taken a waiting block, handed the line every
/// byte due and read what the line received. False when it did not come
/// round within 10 s of real time.
bool letPortCatchUp(FakeSerialLine& line, TSerialAV& port);

/// Moves a manual clock on by `ms` in steps of at most `stepMs`, running
/// the main thread's posted tasks after each. Before each step and after
/// the last the port's thread catches up, so that it takes and hands on
/// every byte when a real line would, however late a loaded machine wakes
/// it. False when it once did not.
bool advanceWithPort(platform::ManualClock& clock, FakeSerialLine& line, TSerialAV& port,
                     int32_t ms, int32_t stepMs);

class FakeSerialBackend : public platform::SerialBackend {
public:
    explicit FakeSerialBackend(std::shared_ptr<FakeSerialLine> line) : m_line(std::move(line)) {}

    int open(const std::string& path) override;
    void close() override;
    bool isOpen() const override { return m_open; }
    int configure(const platform::SerialLineSettings& settings) override;
    int read(uint8_t* data, size_t size, size_t& got) override;
    int write(const uint8_t* data, size_t size, size_t& written) override;
    int inputQueued(size_t& bytes) override;
    int outputQueued(size_t& bytes) override;
    int modemStatus(uint32_t& status) override;
    int setDTR(bool on) override;
    int setRTS(bool on) override;
    int purge(bool input, bool output) override;
    int wait(bool wantRead, bool wantWrite, int timeoutMs,
             platform::SerialWaitResult& result) override;
    void wake() override;

private:
    std::shared_ptr<FakeSerialLine> m_line;
    bool m_open = false;
};

} // namespace control::testing
