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
};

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
