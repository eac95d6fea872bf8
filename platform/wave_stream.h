#pragma once
// Inside the wave devices: one open device of either direction over a port
// (platform/wave_port.h). The stream keeps the queued headers as a list
// linked through their own lpNext (so queuing allocates nothing), moves
// frames between them and the port on its own thread, and gives headers
// back in queue order: an output header once the port has heard its last
// frame, an input header once it is full.
//
// Pause, restart, start, stop and reset are carried out by the thread and
// return once it has done them (a reset after every header has come back
// through the callback); writes only queue and wake it.

#include "platform/wave_device.h"
#include "platform/wave_port.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace platform {

class WaveStream final : public WaveDevice {
public:
    enum class Direction { Output, Input };

    /// Starts the stream's thread (std::system_error when it cannot).
    WaveStream(Direction Dir, const WaveFormatEx& Format, std::unique_ptr<WavePort> Port,
               WaveCallback Callback);
    /// Resets and closes a stream that is still open.
    ~WaveStream() override;

    MMRESULT prepareHeader(WaveHdr* Header) override;
    MMRESULT unprepareHeader(WaveHdr* Header) override;
    MMRESULT write(WaveHdr* Header) override;
    MMRESULT pause() override;
    MMRESULT restart() override;
    MMRESULT start() override;
    MMRESULT stop() override;
    MMRESULT reset() override;
    MMRESULT getPosition(WaveTimeUnit& Unit, int64_t& Value) override;
    MMRESULT close() override;
    int64_t xruns() const override { return m_port->xruns(); }

    /// Sends the Open notice unless the port's hook keeps it silent. The
    /// opener calls it once the stream exists.
    void notifyOpen();

private:
    enum Request : uint32_t {
        ReqPause = 1,
        ReqRestart = 2,
        ReqStart = 4,
        ReqStop = 8,
        ReqReset = 16,
        ReqEnd = 32,
    };

    /// A pause, restart, start or stop: refused for the other direction,
    /// then as the port's hook says, then carried out by the thread.
    MMRESULT control(Direction For, WaveStep Step, uint32_t What);
    /// Hands a request to the thread and waits until it has been carried out.
    void request(uint32_t What);
    /// Wakes the thread (the lock is held).
    void poke();
    void run();
    void waitForWork(std::unique_lock<std::mutex>& Lock);
    bool moveOutput();
    bool moveInput();
    /// Serves the requests taken; the headers that come back join the
    /// delivery list.
    void serve(uint32_t Requests);
    void collectDone();
    /// Moves the oldest header to the delivery list.
    void popHead();
    /// Marks the headers done and hands them to the owner, in order.
    void deliver(WaveHdr* List);
    int64_t framesOf(const WaveHdr* Header) const;
    int64_t endOf(const WaveHdr* Header) const;
    bool isOpen() const { return !m_closed.load(); }

    const Direction m_direction;
    const WaveFormatEx m_format;
    const int64_t m_align;
    std::unique_ptr<WavePort> m_port;
    const WaveCallback m_callback;

    std::mutex m_mutex;
    std::condition_variable m_served; // requests carried out
    // The queue (guarded by m_mutex): m_head is the oldest header not given
    // back, m_cursor the header frames move from or into next.
    WaveHdr* m_head = nullptr;
    WaveHdr* m_tail = nullptr;
    WaveHdr* m_cursor = nullptr;
    WaveHdr* m_doneHead = nullptr; // to be delivered by the thread
    WaveHdr* m_doneTail = nullptr;
    int64_t m_queuedEnd = 0;      ///< output: stream frame where the last header ends
    int64_t m_moved = 0;          ///< frames moved to or from the port since the reset
    int64_t m_arrivalUs = 0;      ///< clock reading when the cursor's header was queued
    bool m_paused = false;        ///< output held by pause()
    bool m_running = false;       ///< input recording
    bool m_failed = false;        ///< the port failed for good
    bool m_ended = false;         ///< the thread has ended with nothing queued
    WaveHdr* m_stallAt = nullptr; ///< a silent write hung the device here until the next reset
    uint32_t m_requests = 0;
    uint64_t m_asked = 0; ///< requests handed over
    uint64_t m_done = 0;  ///< requests carried out

    std::atomic<bool> m_interrupt{false}; ///< something waits for the thread
    std::atomic<int64_t> m_heard{0};      ///< the position in frames
    std::atomic<bool> m_closed{false};
    std::atomic<bool> m_silentDelivery{false}; ///< the owner is gone: no Done notices
    std::thread m_thread;
};

} // namespace platform
