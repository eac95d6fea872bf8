#pragma once
// TMMTrigger: a sound component without a device. It pumps buffers from its
// Input to its Output in its own thread, as fast as the chain delivers them,
// to render audio offline (mixdowns, CD copies, the encoder tool). It
// reports its start and stop like a device, counts the bytes passed as its
// position, and stops by itself when the source has no more data.
//
// Threads: loading, OnBufferFilled, OnBufferReady and everything downstream
// run in the pump thread; handlers that touch windows go through
// CallSynchronized. Open, start, pause, restart, stop and close belong to the
// main thread; a stop or close asked for in another thread is carried out in
// the main thread, after the pump cycle that runs at the time. An error in a
// pump cycle ends the run the same way and is reported in the main thread
// (OnError, then the user message) after the stop.

#include "engine/mm_sound_device.h"
#include "engine/mm_wave.h"

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace engine {

class EMMTriggerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TMMTrigger final : public TMMSoundDevice {
public:
    explicit TMMTrigger(TMMComponent* Owner = nullptr);
    /// Closes the trigger; a pump cycle that runs is waited for (hand-overs
    /// to the main thread run meanwhile) and the pump thread joined.
    ~TMMTrigger() override;

    /// Pause of the pump thread after each buffer, in ms. A new value is
    /// taken as at least 1; 0 (the initial value) only yields.
    int32_t Interval() const { return m_interval.load(); }
    void SetInterval(int32_t Value);
    TMMTimeFormat TimeFormat() const { return m_timeFormat; }
    void SetTimeFormat(TMMTimeFormat Value) { m_timeFormat = Value; }

    /// The trigger takes no pushed buffers.
    void BufferReady(PWaveHdr) override {}
    /// Asks the Input for one working buffer without looping;
    /// dwBufferLength becomes the bytes delivered.
    void BufferLoad(PWaveHdr lpWaveHdr, bool& MoreBuffers) override;

    /// Bytes passed downstream by the pump cycles, in TimeFormat units; 0
    /// when not open, without a format or while closing. Any thread.
    int64_t GetPosition() const;
    /// Runs Method (with this trigger and Buffer) in the main thread while
    /// the pump thread exists and returns when it has run; else directly.
    void CallSynchronized(const TMMBufferEvent& Method, PWaveHdr Buffer);

private:
    /// An EMMTriggerError.
    std::exception_ptr errorWith(const std::string& Text) const override;
    /// The owner of a render learns of its end from OnStop and OnClose, also
    /// when the trigger goes first.
    bool reportsEndWhileDestroying() const override { return true; }

    // Opening and closing (the steps TMMSoundDevice calls).
    /// No format.
    void checkOpen() override;
    /// The chain part, the pump thread and the buffer.
    void openSteps() override;
    /// The chain part, the pump thread, then the buffer.
    void closeSteps() override;

    // Running the pump.
    void beginRun() override;
    /// Loads the first buffer and wakes the pump; a source with nothing
    /// fails the start.
    void startSteps() override;
    uint32_t loadBuffer();
    void fireBufferFilled();
    /// The chain part that a failed start started stops.
    void abandonRun() override;
    /// The pump finishes its cycle and waits.
    void pauseSteps() override;
    void restartSteps() override;
    /// Waits for no cycle: a running one posts the stop at its end.
    void stopSteps() override;
    /// The pump: one cycle on each work wake-up, then the Interval's pause.
    void threadLoop() override;
    void pumpCycle();

    std::atomic<int32_t> m_interval{0};
    TMMTimeFormat m_timeFormat = tfByte;
    PWaveHdr m_buffer = nullptr;

    // The pump's driving state: written by the main thread while the pump
    // is idle and by the pump inside its cycles; the lock hands it over.
    bool m_more = false;

    // Guarded by m_lock (with the shared state of TMMSoundDevice).
    int64_t m_bytesPassed = 0;
    bool m_work = false;   // the pump may run its next cycle
    bool m_paused = false; // the pump waits before its next cycle
};

} // namespace engine
