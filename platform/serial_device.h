#pragma once
// The serial line as the show program sees it: a device opened by path in
// raw mode with line settings, modem lines, purge and one wait for
// everything that can happen on the line.
//
// The termios implementation drives real ports and pseudo-terminals. Tests
// put a fake behind the same interface for what a pseudo-terminal cannot
// produce (modem-line changes, breaks, rings, failing writes).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

enum class SerialParity { None, Odd, Even, Mark, Space };
enum class SerialFlow { None, RtsCts, DtrDsr, XonXoff };

struct SerialLineSettings {
    int baudRate = 9600;
    int dataBits = 8; // 7 or 8
    SerialParity parity = SerialParity::None;
    int stopBits = 1; // 1 or 2
    bool checkParity = true;
    SerialFlow flow = SerialFlow::None;
    uint8_t xonChar = 17;
    uint8_t xoffChar = 19;

    /// Bits one character occupies on the line: start, data, parity, stop.
    int bitsPerCharacter() const;
};

// Line events; the numbers are those of the comm-event mask the show
// program's port code was written against, so masks read the same.
inline constexpr uint32_t kSerialEventRxChar = 0x0001;
inline constexpr uint32_t kSerialEventTxEmpty = 0x0004;
inline constexpr uint32_t kSerialEventCts = 0x0008;
inline constexpr uint32_t kSerialEventDsr = 0x0010;
inline constexpr uint32_t kSerialEventRlsd = 0x0020;
inline constexpr uint32_t kSerialEventBreak = 0x0040;
inline constexpr uint32_t kSerialEventRing = 0x0100;

// Modem status bits (the same numbering).
inline constexpr uint32_t kModemCtsOn = 0x10;
inline constexpr uint32_t kModemDsrOn = 0x20;
inline constexpr uint32_t kModemRingOn = 0x40;
inline constexpr uint32_t kModemRlsdOn = 0x80;

/// What ended a SerialBackend::wait.
struct SerialWaitResult {
    bool readable = false; // input is waiting
    bool writable = false; // the device takes output again
    bool hangup = false;   // the other end is gone; reads and writes will fail
    bool woken = false;    // wake() was called
    /// kSerialEventCts/Dsr/Rlsd (a line changed), kSerialEventBreak,
    /// kSerialEventRing; each change is reported once.
    uint32_t lineEvents = 0;
};

/// One open serial device. Calls return 0 or an errno value. Reads, writes
/// and waits may run on one thread while another calls the other members;
/// open, configure and close belong to the owner's thread.
class SerialBackend {
public:
    virtual ~SerialBackend() = default;

    /// Opens the device for reading and writing, exclusively, without
    /// making it the controlling terminal.
    virtual int open(const std::string& path) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    /// Raw mode with these line settings. Rates without a standard
    /// constant go through the kernel's arbitrary-rate call.
    virtual int configure(const SerialLineSettings& settings) = 0;

    /// Never blocks: `got` is 0 when nothing waits.
    virtual int read(uint8_t* data, size_t size, size_t& got) = 0;
    /// Never blocks: `written` may be less than `size` (0 when the device is full).
    virtual int write(const uint8_t* data, size_t size, size_t& written) = 0;
    virtual int inputQueued(size_t& bytes) = 0;
    virtual int outputQueued(size_t& bytes) = 0;

    /// kModem* bits; a device without modem lines (a pseudo-terminal) reports 0.
    virtual int modemStatus(uint32_t& status) = 0;
    /// Without modem lines these succeed and change nothing.
    virtual int setDTR(bool on) = 0;
    virtual int setRTS(bool on) = 0;
    /// Discards input and/or output the device still holds.
    virtual int purge(bool input, bool output) = 0;

    /// Waits up to timeoutMs (-1: without limit) until input waits (only
    /// when wantRead), output fits again (only when wantWrite), a line
    /// event or a hang-up happens, or wake() is called.
    virtual int wait(bool wantRead, bool wantWrite, int timeoutMs, SerialWaitResult& result) = 0;
    /// Any thread: ends the current or the next wait at once.
    virtual void wake() = 0;
};

/// The backend for real ports and pseudo-terminals.
std::unique_ptr<SerialBackend> createTermiosSerialBackend();

/// The device that "COM n" stands for: the value "COM<n>" of section
/// [Ports] in serial.ini of configDir(), else /dev/ttyS<n-1>.
std::string serialPortPath(int port);

} // namespace platform
