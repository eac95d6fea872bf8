/*
 * Drives a serial device through the kernel terminal interface: serialPortPath turns a port number
 * into a device path, and TermiosSerialBackend opens that path non-blocking and exclusive, hands
 * line settings to the termios2 helper, and turns poll results, modem-line reads and break/ring
 * counters into SerialWaitResult. An eventfd made with the backend lets another thread end a wait.
 * open records the modem lines and counters as a baseline; each wait compares against it and moves
 * it forward, so a change is reported by one wait only.
 */
#include "platform/serial_device.h"

#include "platform/ini_file.h"
#include "platform/paths.h"
#include "platform/serial_line_settings.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace platform {

// Start bit plus data, parity and stop bits; any dataBits other than 7 counts as 8 and any
// stopBits other than 2 as 1, e.g. 8 data, even parity, 1 stop gives 1 + 8 + 1 + 1 = 11.
int SerialLineSettings::bitsPerCharacter() const {
    return 1 + (dataBits == 7 ? 7 : 8) + (parity == SerialParity::None ? 0 : 1) +
           (stopBits == 2 ? 2 : 1);
}

// A missing or empty COM<port> value falls back to /dev/ttyS<port-1>, so port 1 gives /dev/ttyS0;
// a new IniFile is made on every call.
std::string serialPortPath(int port) {
    IniFile ini(configDir() / "serial.ini");
    std::string fallback = "/dev/ttyS" + std::to_string(port - 1);
    std::string path = ini.readString("Ports", "COM" + std::to_string(port), fallback);
    return path.empty() ? fallback : path;
}

namespace {

// Modem lines are polled: the kernel's wait for a line change cannot be
// combined with a wait for data.
constexpr int kModemPollMs = 20;

class TermiosSerialBackend : public SerialBackend {
public:
    // Non-blocking so that wake() never stalls and wait() can drain the counter; when it cannot be
    // made, open refuses with EMFILE.
    TermiosSerialBackend() : m_wakeFd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
    ~TermiosSerialBackend() override {
        close();
        if (m_wakeFd >= 0)
            ::close(m_wakeFd);
    }

    // Any device held before is closed first; O_NONBLOCK keeps read and write from blocking, and a
    // path that is no terminal is refused with ENOTTY.
    int open(const std::string& path) override {
        close();
        if (m_wakeFd < 0)
            return EMFILE;
        int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return errno;
        if (!::isatty(fd)) {
            ::close(fd);
            return ENOTTY;
        }
        // No sharing: later opens of the device fail while we hold it.
        ::ioctl(fd, TIOCEXCL);
        m_fd = fd;
        int lines = 0;
        // A device that answers TIOCMGET has modem lines; its current lines become the baseline
        // pollLines compares against.
        m_hasModemLines = ::ioctl(fd, TIOCMGET, &lines) == 0;
        m_lastLines = m_hasModemLines ? lines : 0;
        serial_icounter_struct counts{};
        // Counters are only tried on a device with modem lines; without them counts stays zero and
        // pollLines reads ring ends from the line itself.
        m_hasCounters = m_hasModemLines && ::ioctl(fd, TIOCGICOUNT, &counts) == 0;
        m_lastBreaks = counts.brk;
        m_lastRings = counts.rng;
        return 0;
    }

    void close() override {
        if (m_fd >= 0) {
            // A terminal that others hold open keeps the exclusive mark past
            // our close; taken off so that we (or they) can open it again.
            ::ioctl(m_fd, TIOCNXCL);
            ::close(m_fd);
        }
        // Set even when nothing was open, so open can call close unconditionally and a second
        // close does nothing.
        m_fd = -1;
    }

    bool isOpen() const override { return m_fd >= 0; }

    int configure(const SerialLineSettings& settings) override {
        if (m_fd < 0)
            return EBADF;
        return detail::applyLineSettings(m_fd, settings);
    }

    // EAGAIN and EINTR fold into success with got 0, the same as nothing waiting, so only real
    // errors come back.
    int read(uint8_t* data, size_t size, size_t& got) override {
        got = 0;
        ssize_t n = ::read(m_fd, data, size);
        // Raw mode without a minimum count: 0 means nothing waits. A hang-up
        // shows in wait() and as EIO here.
        if (n < 0)
            return errno == EAGAIN || errno == EINTR ? 0 : errno;
        got = static_cast<size_t>(n);
        return 0;
    }

    // A full device or an interrupted call is success with written 0; the caller waits for
    // writable and tries again.
    int write(const uint8_t* data, size_t size, size_t& written) override {
        written = 0;
        ssize_t n = ::write(m_fd, data, size);
        if (n < 0)
            return errno == EAGAIN || errno == EINTR ? 0 : errno;
        written = static_cast<size_t>(n);
        return 0;
    }

    int inputQueued(size_t& bytes) override { return queued(FIONREAD, bytes); }
    int outputQueued(size_t& bytes) override { return queued(TIOCOUTQ, bytes); }

    // Without modem lines: status 0 and success, matching setDTR and setRTS.
    int modemStatus(uint32_t& status) override {
        status = 0;
        if (!m_hasModemLines)
            return 0;
        int lines = 0;
        if (::ioctl(m_fd, TIOCMGET, &lines) != 0)
            return errno;
        status = toModemStatus(lines);
        return 0;
    }

    int setDTR(bool on) override { return setLine(TIOCM_DTR, on); }
    int setRTS(bool on) override { return setLine(TIOCM_RTS, on); }

    int purge(bool input, bool output) override {
        if (!input && !output)
            return 0;
        // Both flags give TCIOFLUSH, only input TCIFLUSH, only output TCOFLUSH.
        int which = input && output ? TCIOFLUSH : input ? TCIFLUSH : TCOFLUSH;
        return ::tcflush(m_fd, which) == 0 ? 0 : errno;
    }

    // With modem lines the timeout is cut to kModemPollMs, since poll cannot see line changes: an
    // unlimited or 1000 ms wait returns after 20 ms so the lines get checked, and the caller
    // loops. An interrupted poll is success with an empty result.
    int wait(bool wantRead, bool wantWrite, int timeoutMs, SerialWaitResult& result) override {
        result = {};
        if (m_hasModemLines && (timeoutMs < 0 || timeoutMs > kModemPollMs))
            timeoutMs = kModemPollMs;
        pollfd fds[2] = {};
        fds[0].fd = m_fd;
        fds[0].events = static_cast<short>((wantRead ? POLLIN : 0) | (wantWrite ? POLLOUT : 0));
        fds[1].fd = m_wakeFd;
        fds[1].events = POLLIN;
        int n = ::poll(fds, 2, timeoutMs);
        if (n < 0)
            return errno == EINTR ? 0 : errno;
        // Reading resets the eventfd counter, so several wake() calls before a wait end just that
        // one wait.
        if (fds[1].revents & POLLIN) {
            uint64_t count = 0;
            [[maybe_unused]] ssize_t ignored = ::read(m_wakeFd, &count, sizeof count);
            result.woken = true;
        }
        result.readable = (fds[0].revents & POLLIN) != 0;
        result.writable = (fds[0].revents & POLLOUT) != 0;
        result.hangup = (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
        // Line events are gathered after every poll, whatever ended it.
        return m_hasModemLines ? pollLines(result.lineEvents) : 0;
    }

    // Only bumps the eventfd counter, which makes the current or next poll in wait see POLLIN.
    void wake() override {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t ignored = ::write(m_wakeFd, &one, sizeof one);
    }

private:
    // Carrier detect reports as RLSD; DTR and RTS, which this side drives, are not reported.
    static uint32_t toModemStatus(int lines) {
        return (lines & TIOCM_CTS ? kModemCtsOn : 0) | (lines & TIOCM_DSR ? kModemDsrOn : 0) |
               (lines & TIOCM_RNG ? kModemRingOn : 0) | (lines & TIOCM_CAR ? kModemRlsdOn : 0);
    }

    // A device without the request (ENOTTY or EINVAL) reads as 0 bytes and success; a negative
    // count becomes 0.
    int queued(unsigned long request, size_t& bytes) {
        bytes = 0;
        int n = 0;
        if (m_fd < 0)
            return EBADF;
        if (::ioctl(m_fd, request, &n) != 0)
            return errno == ENOTTY || errno == EINVAL ? 0 : errno;
        bytes = n > 0 ? static_cast<size_t>(n) : 0;
        return 0;
    }

    int setLine(int line, bool on) {
        if (m_fd < 0)
            return EBADF;
        if (!m_hasModemLines)
            return 0;
        // TIOCMBIS sets and TIOCMBIC clears only the given bit, leaving the other lines as they
        // were.
        return ::ioctl(m_fd, on ? TIOCMBIS : TIOCMBIC, &line) == 0 ? 0 : errno;
    }

    // XOR with the last lines gives those that changed since the previous poll, e.g. CTS going
    // from on to off sets kSerialEventCts once. Events are ORed into the caller's value, which
    // wait has zeroed.
    int pollLines(uint32_t& events) {
        int lines = 0;
        if (::ioctl(m_fd, TIOCMGET, &lines) != 0)
            return errno;
        int changed = lines ^ m_lastLines;
        if (changed & TIOCM_CTS)
            events |= kSerialEventCts;
        if (changed & TIOCM_DSR)
            events |= kSerialEventDsr;
        if (changed & TIOCM_CAR)
            events |= kSerialEventRlsd;
        // Any change in the break or ring count is one event, however many breaks or rings
        // happened in between.
        if (m_hasCounters) {
            serial_icounter_struct counts{};
            if (::ioctl(m_fd, TIOCGICOUNT, &counts) == 0) {
                if (counts.brk != m_lastBreaks)
                    events |= kSerialEventBreak;
                if (counts.rng != m_lastRings)
                    events |= kSerialEventRing;
                m_lastBreaks = counts.brk;
                m_lastRings = counts.rng;
            }
        } else if ((changed & TIOCM_RNG) && !(lines & TIOCM_RNG)) {
            events |= kSerialEventRing; // the end of a ring, as the counters count it
        }
        // Stored only after a successful TIOCMGET; a failed counter read keeps its old baseline,
        // so the change shows on a later poll.
        m_lastLines = lines;
        return 0;
    }

    int m_fd = -1;
    int m_wakeFd = -1;
    bool m_hasModemLines = false;
    bool m_hasCounters = false;
    int m_lastLines = 0;
    int m_lastBreaks = 0;
    int m_lastRings = 0;
};

} // namespace

// Each backend gets its own wake eventfd.
std::unique_ptr<SerialBackend> createTermiosSerialBackend() {
    return std::make_unique<TermiosSerialBackend>();
}

} // namespace platform
