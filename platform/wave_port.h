#pragma once
// Inside the wave devices: what moves the samples of one open device. The
// header queue, the order of the notices, pause, reset and the position are
// the stream's (platform/wave_stream.h); a port only plays or records frames
// (ALSA's PCM, or the virtual device). Every call but wake() comes from the
// stream's own thread, with the stream's lock held except in wait().

#include "platform/virtual_wave_device.h"

#include <atomic>
#include <cstdint>

namespace platform {

class WavePort {
public:
    virtual ~WavePort() = default;

    /// What the virtual device's hook says about a step; ALSA's ports always
    /// go on normally.
    virtual WaveStepAction step(WaveStep) { return {}; }

    /// Frames the port moves now: room to play into, or frames ready to be
    /// recorded. ArrivalUs is the clock's reading when the frames (or the
    /// header to record into) at the stream's cursor were queued.
    virtual int64_t ready(int64_t ArrivalUs) = 0;
    /// Plays Frames frames from Data, or records them into it (at most
    /// ready()). The frames moved, or -1 when the device failed for good.
    virtual int64_t transfer(uint8_t* Data, int64_t Frames) = 0;
    /// Output: frames moved that have not been heard yet. Input: 0.
    virtual int64_t latency() { return 0; }

    /// Output: the stream plays from a restart, after a pause or an idle
    /// spell. Input: recording starts.
    virtual void resumeStream() = 0;
    /// Holds the stream where it is. False when the port cannot hold what it
    /// has: it then drops it, and the stream moves its cursor back to the
    /// last frame heard, so nothing is lost.
    virtual bool pauseStream() = 0;
    /// Forgets everything moved and not heard; the next frames start a new
    /// stream (a reset).
    virtual void drop() = 0;
    /// The stream has nothing to play, or no header to record into, while
    /// it runs.
    virtual void starved() = 0;
    /// Blocks until FramesWanted more frames can move, until the next of the
    /// unheard frames has been heard after FramesUntilHeard frames, until
    /// Interrupt is set (with a wake()), or earlier; 0 for either means that
    /// one does not matter.
    virtual void wait(int64_t FramesWanted, int64_t FramesUntilHeard,
                      const std::atomic<bool>& Interrupt) = 0;
    /// Makes a wait look at Interrupt again. Any thread.
    virtual void wake() = 0;
    /// Ends the stream; no other call follows.
    virtual void close() = 0;

    /// Underruns (output) or overruns (input) met since the port opened.
    virtual int64_t xruns() const = 0;
};

} // namespace platform
