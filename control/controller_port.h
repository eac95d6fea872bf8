#pragma once
// What the live feed and the memory transfer need of the controller link:
// queue a command, queue a pause, see how much still waits on the line and
// drop it.
// THardware is the real one; tests use a recording fake.

#include <cstdint>
#include <string_view>

namespace control {

class TControllerPort {
public:
    virtual ~TControllerPort() = default;
    /// Queues the text, a CR and NUL bytes up to at least 50 bytes; nothing
    /// when the port is closed or the text is empty.
    virtual void SendCommand(std::string_view Text) = 0;
    /// Queues NUL bytes that take Ms milliseconds on the line at its rate.
    virtual void SendPause(int32_t Ms) = 0;
    /// Bytes queued and not yet on the line.
    virtual int32_t GetSendQueueLength() = 0;
    /// Drops everything queued and not yet on the line.
    virtual void ClearSendQueue() = 0;
    /// False when nothing queued now would reach the controller: the port
    /// is closed or its line has failed. A port that cannot tell says true.
    virtual bool LineOpen() { return true; }
    /// The line's rate; a byte takes 10 bit times (start, 8 data, stop).
    virtual int32_t LineBaudrate() { return 9600; }
};

} // namespace control
