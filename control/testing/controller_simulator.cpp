/*
 * Simulates a dissolve controller on the master side of a pseudo-terminal for tests. A reader
 * thread (run) polls the line and an eventfd: incoming bytes go to take, which splits them into
 * commands at CR and hands each to execute, which updates the SimulatedControllerState and builds
 * the answer. Answers are queued in m_outgoing, or in m_later when they are due later, and run
 * writes them out whenever the line can take them. HEX lines of a memory upload pass through
 * answerHexLine and then checkUploadLine, a stage machine that assembles a place image. An
 * optional clock thread (runClock) sends ticks and time code through reply; m_mutex guards what
 * the controller saw and holds, m_writeMutex the bytes to send, m_clockMutex the clock, and the
 * code never holds two of them at once.
 */
#include "control/testing/controller_simulator.h"

#include "control/controller_memory_protocol.h"
#include "platform/clock.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <utility>
#include <sys/eventfd.h>
#include <unistd.h>

namespace control::testing {
namespace {

// Parses hex digits of either case; an empty view gives no value, so a field missing from a short
// command fails its check.
std::optional<uint32_t> hexValue(std::string_view digits) {
    if (digits.empty())
        return std::nullopt;
    uint32_t value = 0;
    for (char c : digits) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else
            return std::nullopt;
        // No bound on the digit count: callers check the command's length before trusting the
        // value.
        value = value * 16 + static_cast<uint32_t>(d);
    }
    return value;
}

// Same as hexValue for decimal digits: "12" gives 12, "" or "1x" gives no value.
std::optional<int> decimalValue(std::string_view digits) {
    if (digits.empty())
        return std::nullopt;
    int value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

std::string hexText(uint32_t value, int minDigits) {
    char buffer[16];
    // Upper-case hex, zero-padded to at least minDigits: value 0x7B with 3 gives "07B"; wider
    // values keep all their digits.
    std::snprintf(buffer, sizeof buffer, "%0*X", minDigits, value);
    return buffer;
}

} // namespace

ControllerSimulator::ControllerSimulator(PseudoTerminal& line)
    : m_line(line), m_fd(line.masterFd()), m_wakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    // Writes never block the simulator's thread: what does not fit waits
    // in the outgoing queue until the program has read.
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    // The thread starts in the body, after every member (mutexes, state, queues) is constructed,
    // since run reaches all of them.
    m_thread = std::thread(&ControllerSimulator::run, this);
}

ControllerSimulator::~ControllerSimulator() {
    // The threads are joined before the eventfd is closed, because run polls m_wakeFd until it
    // returns.
    stop();
    ::close(m_wakeFd);
}

void ControllerSimulator::stop() {
    {
        // m_stop is set under the clock mutex so runClock, which tests it in its wait predicate
        // while holding that mutex, cannot miss the notification between test and wait.
        std::lock_guard lock(m_clockMutex);
        m_stop.store(true);
    }
    m_clockChanged.notify_all();
    // The joinable checks let stop run twice, as unplug followed by the destructor does.
    if (m_clockThread.joinable())
        m_clockThread.join();
    // The reader may be blocked in poll with no timeout; the eventfd write ends that poll so it
    // sees m_stop.
    wake();
    if (m_thread.joinable())
        m_thread.join();
}

void ControllerSimulator::startClock(int64_t ms, bool running, bool tellsTime) {
    {
        std::lock_guard lock(m_clockMutex);
        m_clockMs = ms;
        m_clockRuns = running;
        m_clockTellsTime = tellsTime;
    }
    // Only the first call starts the thread; later calls just reset time and flags, and none
    // starts it once stop has run.
    if (!m_clockThread.joinable() && !m_stop.load())
        m_clockThread = std::thread(&ControllerSimulator::runClock, this);
}

void ControllerSimulator::setClockRunning(bool running) {
    std::lock_guard lock(m_clockMutex);
    m_clockRuns = running;
}

void ControllerSimulator::moveClock(int64_t ms) {
    int64_t now;
    {
        std::lock_guard lock(m_clockMutex);
        // Clamped at zero: a clock at 300 ms moved by -500 ends at 0, and the time code sent is
        // "Z000\r".
        m_clockMs = std::max<int64_t>(m_clockMs + ms, 0);
        now = m_clockMs;
    }
    sendTimeCode(now);
}

int64_t ControllerSimulator::clockTime() const {
    std::lock_guard lock(m_clockMutex);
    return m_clockMs;
}

// Each tick adds 50 ms only while m_clockRuns; every 20th tick (one second) also sends time code
// if m_clockTellsTime, and ticks go on counting while the controller is switched off.
void ControllerSimulator::runClock() {
    // Ticks on a fixed schedule, so a late wake-up does not slow the clock.
    auto next = std::chrono::steady_clock::now();
    int ticks = 0;
    std::unique_lock lock(m_clockMutex);
    for (;;) {
        next += std::chrono::milliseconds(50);
        // Returns true only when m_stop was set; a timeout falls through to the tick.
        if (m_clockChanged.wait_until(lock, next, [&] { return m_stop.load(); }))
            return;
        if (m_clockRuns)
            m_clockMs += 50;
        const bool runs = m_clockRuns;
        const bool second = ++ticks % 20 == 0 && m_clockTellsTime;
        const int64_t now = m_clockMs;
        // The mutex is released before sending, because reply takes m_mutex and m_writeMutex and
        // setClockRunning or moveClock must not wait on the line.
        lock.unlock();
        if (!m_off.load()) {
            sendTick(runs);
            if (second)
                sendTimeCode(now);
        }
        lock.lock();
    }
}

// Adds one to the eventfd counter, waking run's poll; the write's result is ignored.
void ControllerSimulator::wake() {
    uint64_t one = 1;
    [[maybe_unused]] ssize_t ignored = ::write(m_wakeFd, &one, sizeof one);
}

// stop comes first so neither thread still uses the master descriptor when the terminal closes it.
void ControllerSimulator::unplug() {
    stop();
    m_line.closeMaster();
    m_fd = -1;
}

// Each pass moves due late replies into m_outgoing, asks for POLLOUT only while there is something
// to write, and sleeps until line activity, a wake, or the earliest late reply is due.
void ControllerSimulator::run() {
    while (!m_stop.load()) {
        sendDue();
        bool sending;
        int timeoutMs = -1;
        {
            std::lock_guard lock(m_writeMutex);
            sending = !m_outgoing.empty();
            if (!m_later.empty()) {
                // The earliest due time among late replies sets the poll timeout, rounded up so
                // the wake-up is never before it; an overdue reply gives 0.
                auto next = std::min_element(m_later.begin(), m_later.end())->first;
                auto wait = std::chrono::ceil<std::chrono::milliseconds>(
                    next - std::chrono::steady_clock::now());
                timeoutMs = static_cast<int>(std::max<int64_t>(wait.count(), 0));
            }
        }
        pollfd fds[2] = {{m_fd, static_cast<short>(POLLIN | (sending ? POLLOUT : 0)), 0},
                         {m_wakeFd, POLLIN, 0}};
        if (::poll(fds, 2, timeoutMs) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents & POLLIN) {
            uint64_t count;
            // Drains the eventfd counter so the next poll blocks again.
            [[maybe_unused]] ssize_t ignored = ::read(m_wakeFd, &count, sizeof count);
        }
        // With the master fd set to -1 poll reports nothing for it, so this is reached only on a
        // real error of the descriptor.
        if (fds[0].revents & (POLLERR | POLLNVAL)) {
            // Nobody holds the slave side: wait for the stop instead of spinning.
            pollfd stopped{m_wakeFd, POLLIN, 0};
            while (!m_stop.load())
                ::poll(&stopped, 1, 100);
            return;
        }
        // POLLHUP alone means no one has the slave open; a short wait on the wake fd keeps the
        // loop from spinning and still lets stop end it.
        if ((fds[0].revents & POLLHUP) && !(fds[0].revents & POLLIN)) {
            // No program holds the slave side just now.
            pollfd woken{m_wakeFd, POLLIN, 0};
            ::poll(&woken, 1, 10);
            continue;
        }
        if (fds[0].revents & POLLIN) {
            uint8_t buffer[512];
            ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n > 0)
                take(buffer, static_cast<size_t>(n), platform::currentClock().microseconds());
        }
        if (fds[0].revents & POLLOUT) {
            std::lock_guard lock(m_writeMutex);
            // The master is non-blocking, so a write may take only part of the queue; only what
            // was written is erased and the rest waits for the next POLLOUT.
            ssize_t n = ::write(m_fd, m_outgoing.data(), m_outgoing.size());
            if (n > 0)
                m_outgoing.erase(0, static_cast<size_t>(n));
        }
    }
}

void ControllerSimulator::take(const uint8_t* data, size_t size, int64_t now) {
    // While switched off, bytes are neither counted in m_bytes nor stamped in m_arrivals; only
    // CR-ended, non-empty texts land in m_unheard, NULs dropped and each text capped at
    // kMaxCommandLength.
    if (m_off.load()) {
        // Switched off: the controller takes none of it; the tap on the
        // line still tells the test what came.
        {
            std::lock_guard lock(m_mutex);
            for (size_t i = 0; i < size; ++i) {
                const char c = static_cast<char>(data[i]);
                if (c == '\r' && !m_unheardPending.empty())
                    m_unheard.push_back(std::exchange(m_unheardPending, std::string()));
                else if (c != '\r' && c != '\0' && m_unheardPending.size() < kMaxCommandLength)
                    m_unheardPending.push_back(c);
            }
        }
        m_changed.notify_all();
        return;
    }
    std::string answers;
    std::vector<std::pair<int, std::string>> late;
    {
        std::lock_guard lock(m_mutex);
        // Records the byte count before this read with its time, which arrivalOfByte searches;
        // reads arrive with at least one byte, so the first record always starts at 0.
        m_arrivals.emplace_back(m_bytes, now);
        const size_t before = m_bytes;
        m_bytes += size;
        for (size_t i = 0; i < size; ++i) {
            char c = static_cast<char>(data[i]);
            if (m_joining) {
                // Switched on amid a command: its tail is no command.
                m_joining = c != '\0' && c != '\r';
                continue;
            }
            if (c == '\0')
                continue;
            if (c == '\r') {
                // An overlong command ends here without being executed: it is only counted.
                if (m_overlong) {
                    ++m_state.overlongCommands;
                } else if (!m_pending.empty()) {
                    // The state changes before the command shows as arrived.
                    answers += execute(m_pending);
                    // firstByte and endByte count every byte received, NULs included; endByte is
                    // one past the CR.
                    m_commands.push_back({m_pending, m_pendingStart, now, m_pendingFirstByte, before + i + 1});
                    for (auto& [delayMs, text] : m_lateAnswers)
                        late.emplace_back(delayMs, withTicks(text));
                    m_lateAnswers.clear();
                }
                m_pending.clear();
                m_pendingStart = -1;
                m_overlong = false;
                continue;
            }
            // Start time and first byte are taken only at a command's first byte; after an
            // overflow m_pending is empty but m_overlong stops them from being reset.
            if (m_pending.empty() && !m_overlong) {
                m_pendingStart = now;
                m_pendingFirstByte = before + i;
            }
            // The limit is exceeded on the byte after kMaxCommandLength characters: a command of
            // exactly 4096 characters still runs, one of 4097 is overlong and everything up to its
            // CR is dropped.
            if (m_pending.size() >= kMaxCommandLength) {
                m_overlong = true;
                m_pending.clear();
            }
            if (!m_overlong)
                m_pending.push_back(c);
        }
    }
    // Waiters are woken after m_mutex is released, so waitForCommands and waitForState see
    // commands and state already updated.
    m_changed.notify_all();
    if (!answers.empty())
        reply(answers);
    // Late answers are timed from now on the steady clock; wake makes run recompute its poll
    // timeout for the new due time.
    if (!late.empty()) {
        std::lock_guard lock(m_writeMutex);
        for (auto& [delayMs, text] : late)
            m_later.emplace_back(std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs),
                                 text);
    }
    if (!late.empty())
        wake();
}

// m_pending is never empty here, so c[0] exists; body is the command without its letter.
std::string ControllerSimulator::execute(const std::string& c) {
    // Under m_mutex.
    std::string answer;
    {
        SimulatedControllerState& s = m_state;
        std::string_view body = std::string_view(c).substr(1);
        auto mask = [&](size_t at) { return hexValue(body.substr(at, 4)); };
        bool ok = true;
        switch (c[0]) {
        case 'G': {
            auto address = decimalValue(body.substr(1));
            // "G012" gives body "012": three characters, a leading '0', and address 12; "G12" or
            // "G112" are rejected.
            ok = body.size() == 3 && body[0] == '0' && address.has_value();
            if (ok) {
                s.online = true;
                s.address = *address;
                // Counted even when silent, so a test can see identification requests the
                // controller did not answer.
                ++s.identifications;
                if (!m_silent)
                    answer = !m_identityReply.empty()
                                 ? m_identityReply
                                 : "G" + hexText(static_cast<uint32_t>(m_model), 1) +
                                       (m_version ? hexText(static_cast<uint32_t>(m_version), 1)
                                                  : "") +
                                       "\r";
                // A delayed identification moves from the immediate answer to m_lateAnswers, which
                // take schedules after the command.
                if (m_answerDelayMs > 0 && !answer.empty())
                    m_lateAnswers.emplace_back(m_answerDelayMs, std::exchange(answer, std::string()));
            }
            break;
        }
        case 'Q':
        case 'U':
            // Only the exact texts are accepted: "Q" goes offline, "Q0754" and "U1783" start an
            // upload, any other Q or U command is rejected.
            if (c == "Q") {
                s.online = false;
            } else if (c == "Q0754" || c == "U1783") {
                s.uploadOpen = true;
                ++s.uploads;
                m_uploadLine = 0;
                m_place = -1;
                m_nextAddress = -1;
                m_dataStart = -1;
                // Everything from a previous upload is dropped, including a half-built image, so a
                // restarted upload begins at stage Started.
                m_image = {};
                const bool flash = m_model == 7 || m_model == 8;
                // Models 7 and 8 must start with "U1783", all others with "Q0754"; the wrong one
                // is still counted in uploads but leaves the stage Idle, so its HEX lines fail.
                if ((c == "U1783") == flash) {
                    m_stage = UploadStage::Started;
                } else {
                    m_stage = UploadStage::Idle;
                    uploadError(c + " is not the upload command of model " + std::to_string(m_model));
                }
            } else {
                ok = false;
            }
            break;
        case '[': {
            auto address = decimalValue(body.substr(1));
            ok = body.size() == 3 && body[0] == '0' && address.has_value();
            if (ok)
                s.address = *address;
            break;
        }
        case 'S': {
            auto m = mask(0);
            ok = body.size() == 4 && m;
            if (ok)
                s.snapMask = static_cast<uint16_t>(*m);
            break;
        }
        case 'O':
        case 'P': {
            auto p = hexValue(body.substr(0, 1));
            auto pos = hexValue(body.substr(1));
            // "O312" sets projector 3 (the first hex digit, 0..15) to position 0x12 = 18; the size
            // check keeps the index inside the 16 positions.
            ok = body.size() == 3 && p && pos;
            if (ok)
                s.positions[*p] = static_cast<int>(*pos);
            break;
        }
        case 'H': {
            auto m = mask(0);
            ok = body.size() == 5 && m;
            if (ok) {
                // XOR toggles each projector whose bit is set and leaves the others; the fifth
                // body character is kept as the speed letter without checking it.
                s.lampMask ^= static_cast<uint16_t>(*m);
                s.lastSpeedLetter = body[4];
            }
            break;
        }
        case 'J': {
            auto m = mask(0);
            auto level = hexValue(body.substr(5));
            // The level is one hex digit (body size 6), so levels stay 0..15; "J0005A3" switches
            // on projectors 0 and 2 at step 3.
            ok = body.size() == 6 && m && level;
            if (ok) {
                s.lampMask |= static_cast<uint16_t>(*m);
                s.lastSpeedLetter = body[4];
                for (int p = 0; p < 16; ++p)
                    if (*m & (1u << p))
                        s.levelSteps[p] = static_cast<int>(*level);
            }
            break;
        }
        case 'R': {
            auto m = mask(0);
            ok = body.size() == 4 && m;
            if (ok) {
                // Replaces the whole mask and zeroes the level of each projector whose bit is
                // clear, so the levels of switched-off lamps read 0.
                s.lampMask = static_cast<uint16_t>(*m);
                for (int p = 0; p < 16; ++p)
                    if (!(*m & (1u << p)))
                        s.levelSteps[p] = 0;
            }
            break;
        }
        case 'K': {
            auto m = mask(0);
            // The two trailing hex digits are checked for form but not kept; only the mask is
            // added to pulseMask.
            ok = body.size() == 6 && m && hexValue(body.substr(4));
            if (ok)
                s.pulseMask |= static_cast<uint16_t>(*m);
            break;
        }
        case 'L': {
            auto m = mask(0);
            ok = body.size() == 4 && m;
            if (ok)
                s.pulseMask &= static_cast<uint16_t>(~*m);
            break;
        }
        case 'M': {
            auto m = mask(0);
            ok = body.size() == 4 && m;
            if (ok)
                s.relayState = static_cast<uint16_t>(*m);
            break;
        }
        case 'N': {
            auto speed = hexValue(body);
            ok = body.size() == 2 && speed;
            if (ok)
                s.speedCode = static_cast<int>(*speed);
            break;
        }
        case 'Y':
            // Five hex digits after the letter; the whole command is kept as text, not decoded.
            ok = body.size() == 5 && hexValue(body);
            if (ok)
                s.voltageCommands.push_back(c);
            break;
        case 'X':
            ok = c == "XFFFC" || c == "XFFFE";
            if (ok && !m_silent) {
                // With exactly four entries the answer is a form feed followed by them and no CR;
                // any other count, zero included, is the entries followed by CR.
                if (m_directory.size() == 4)
                    answer = "\f";
                for (const std::string& entry : m_directory)
                    answer += entry;
                if (m_directory.size() != 4)
                    answer += "\r";
            }
            break;
        case ':': {
            s.hexLines.push_back(c);
            // Every ":" line is recorded and checked; once m_acks reaches a non-negative
            // m_ackLimit, even a correct line is refused, though it still advanced the upload
            // stage.
            const bool accepted = answerHexLine(c) && (m_ackLimit < 0 || m_acks < m_ackLimit);
            if (accepted)
                ++m_acks;
            // Lines are numbered from 0 after the start command; the counter advances even when
            // silent, so fault numbers stay aligned with the lines sent.
            const auto fault = m_faults.find(m_uploadLine++);
            if (m_silent)
                break;
            // With a Missing fault none of these branches sets an answer, so nothing is sent; Late
            // delays the real verdict, Wrong always sends "N".
            if (fault == m_faults.end()) {
                answer = accepted ? "Y" : "N";
            } else if (fault->second.first == AckFault::Late) {
                m_lateAnswers.emplace_back(fault->second.second, accepted ? "Y" : "N");
            } else if (fault->second.first == AckFault::Wrong) {
                answer = "N";
            }
            break;
        }
        default: ok = false; break;
        }
        // A ":" line never counts as rejected, whatever its verdict.
        if (!ok)
            ++s.rejectedCommands;
    }
    return answer;
}

bool ControllerSimulator::answerHexLine(const std::string& line) {
    // Under m_mutex. ":LLAAAATT" + data + checksum, the checksum making the
    // byte sum zero.
    const std::string at = " (" + line.substr(0, 9) + ")";
    // At least ':' plus five bytes (count, two address bytes, type, checksum) as an even number of
    // hex digits: ":00000001FF" is the shortest accepted form.
    if (line.size() < 11 || (line.size() - 1) % 2 != 0)
        return uploadError("a malformed HEX line" + at);
    std::vector<uint8_t> bytes;
    for (size_t i = 1; i + 1 < line.size(); i += 2) {
        auto v = hexValue(std::string_view(line).substr(i, 2));
        // hexValue accepts lower case, so lower-case digits are refused here separately.
        if (!v || std::any_of(line.begin() + long(i), line.begin() + long(i) + 2,
                              [](char c) { return c >= 'a' && c <= 'f'; }))
            return uploadError("a HEX line with digits other than 0-9 and A-F" + at);
        bytes.push_back(static_cast<uint8_t>(*v));
    }
    uint8_t sum = 0;
    for (uint8_t b : bytes)
        sum = static_cast<uint8_t>(sum + b);
    // bytes has at least five entries after the size check; ":00000001FF" gives count 0 and five
    // bytes, and its sum 0x100 wraps to 0.
    size_t length = bytes[0];
    if (bytes.size() != length + 5)
        return uploadError("a HEX line whose length is not its count" + at);
    if (sum != 0)
        return uploadError("a wrong checksum" + at);
    // The address is big-endian from the second and third bytes; data excludes the four leading
    // bytes and the trailing checksum.
    uint32_t address = static_cast<uint32_t>(bytes[1]) << 8 | bytes[2];
    uint8_t type = bytes[3];
    std::vector<uint8_t> data(bytes.begin() + 4, bytes.end() - 1);
    // Data records are stored by address before the stage check, so a line the upload rejects
    // still appears in uploadedData; a repeated address overwrites.
    if (type == 0x00)
        m_state.uploadedData[address] = data;
    else if (type == 0x01)
        m_state.uploadOpen = false;
    return checkUploadLine(type, address, data, line);
}

// Returning to Idle makes every later line of this upload fail as outside an upload until a new
// start command.
bool ControllerSimulator::uploadError(const std::string& what) {
    // Under m_mutex. The controller takes nothing more of this upload.
    m_state.uploadErrors.push_back(what);
    m_stage = UploadStage::Idle;
    return false;
}

std::vector<int> ControllerSimulator::placeAddresses() const {
    // Under m_mutex: positions 54..57 of each entry, as the controller sends them.
    std::vector<int> addresses;
    for (const std::string& entry : m_directory) {
        // setDirectory pads each entry to 62 characters, so this substring always exists; an entry
        // without four hex digits there gives -1.
        auto a = hexValue(std::string_view(entry).substr(53, 4));
        addresses.push_back(a ? static_cast<int>(*a) : -1);
    }
    return addresses;
}

// Moves m_stage through Started, Erased (models 7 and 8 only), Enabled and HeaderDone; a line that
// does not fit its stage records an error and ends the upload.
bool ControllerSimulator::checkUploadLine(uint8_t type, uint32_t address,
                                          const std::vector<uint8_t>& data,
                                          const std::string& line) {
    // Under m_mutex.
    const bool flash = m_model == 7 || m_model == 8;
    const std::vector<int> places = placeAddresses();
    const std::string at = " (line " + std::to_string(m_uploadLine) + ": " + line.substr(0, 9) + ")";
    switch (m_stage) {
    case UploadStage::Idle:
        return uploadError("a HEX line outside an upload" + at);
    case UploadStage::Started:
        if (flash) {
            if (type != PlaceEraseRecordType || data.size() != 2)
                return uploadError("the erase line is missing" + at);
            // The two data bytes form the sector big-endian and must equal one of the directory's
            // place addresses; its index becomes the place.
            const int sector = data[0] << 8 | data[1];
            auto it = std::find(places.begin(), places.end(), sector);
            if (it == places.end())
                return uploadError("the erase line names no place" + at);
            m_place = static_cast<int>(it - places.begin());
            // Flash data must then start at address 0: m_nextAddress is already set, so the
            // place-address check below does not apply to it.
            m_nextAddress = 0;
            m_stage = UploadStage::Erased;
            return true;
        }
        if (line != WriteEnableLineOther)
            return uploadError("the write-enable line is missing" + at);
        m_stage = UploadStage::Enabled;
        return true;
    case UploadStage::Erased:
        if (line != WriteEnableLineFlash)
            return uploadError("the write-enable line is missing" + at);
        m_stage = UploadStage::Enabled;
        return true;
    case UploadStage::Enabled: {
        // Models 7 and 8 have one header address; the others take any line in 0x8A00..0x8AFF as a
        // header and check its alignment below.
        const bool header = flash ? address == 0x7FC0 : (address & 0xFF00) == 0x8A00;
        if (type == 0x00 && !header) {
            if (data.size() != 64)
                return uploadError("a data line without 64 bytes" + at);
            // The first data line of a non-flash upload fixes the start, which must be a place
            // address; each next line must follow 64 bytes later, e.g. 0x4000, 0x4040, 0x4080.
            if (m_nextAddress < 0) {
                if (std::find(places.begin(), places.end(), static_cast<int>(address)) == places.end())
                    return uploadError("the data starts at no place" + at);
                m_nextAddress = m_dataStart = address;
            }
            if (address != m_nextAddress)
                return uploadError("a data line out of order" + at);
            // The last byte must lie below the model's limit: 0x7FC0 for models 7 and 8, the 64
            // KiB address space otherwise.
            if (address + 64 > (flash ? 0x7FC0u : 0x10000u))
                return uploadError("the data reaches past the place's memory" + at);
            for (size_t i = 0; i < data.size(); ++i)
                m_image.data.push_back(flash ? data[i] : uint8_t(data[i] ^ ScrambleTable[i]));
            m_nextAddress += 64;
            return true;
        }
        if (type != 0x00 || !header)
            return uploadError("the header line is missing" + at);
        if (flash) {
            if (data.size() != 54)
                return uploadError("a header line of the wrong size" + at);
        } else {
            // Each 64-byte slot above 0x8A00 is one place: 0x8A80 gives place 2, and that index
            // must exist in the directory.
            const int place = static_cast<int>((address - 0x8A00) / 64);
            if (address % 64 != 0 || place >= static_cast<int>(places.size()) || data.size() != 55)
                return uploadError("a header line of no place" + at);
            // Checked only when data came first; a header with no data lines before it is accepted
            // for its place.
            if (m_dataStart >= 0 && m_dataStart != places[static_cast<size_t>(place)])
                return uploadError("the header names another place than the data" + at);
            m_place = place;
        }
        m_image.header = data;
        if (!flash)
            for (size_t i = 0; i < data.size(); ++i)
                m_image.header[i] ^= ScrambleTable[i];
        m_stage = UploadStage::HeaderDone;
        return true;
    }
    case UploadStage::HeaderDone:
        if (line != HexEndLine)
            return uploadError("the end line is missing" + at);
        m_image.complete = true;
        // Flash uploads store under the place from the erase line, the others under the header's
        // place; a later upload to the same place replaces the image.
        m_state.places[m_place] = m_image;
        m_stage = UploadStage::Idle;
        return true;
    }
    return false;
}

// With every 2 and tick '.', "ABC" becomes ".AB.C": one tick first, then one after each full
// group; every <= 0 leaves the bytes as they are.
std::string ControllerSimulator::withTicks(std::string_view bytes) const {
    if (m_tickEvery <= 0)
        return std::string(bytes);
    std::string mixed(1, m_tick);
    for (size_t i = 0; i < bytes.size(); ++i) {
        mixed.push_back(bytes[i]);
        if ((i + 1) % static_cast<size_t>(m_tickEvery) == 0)
            mixed.push_back(m_tick);
    }
    return mixed;
}

void ControllerSimulator::sendDue() {
    std::lock_guard lock(m_writeMutex);
    const auto now = std::chrono::steady_clock::now();
    // Due replies are appended in queue order, not sorted by due time; the others stay queued.
    for (auto it = m_later.begin(); it != m_later.end();) {
        if (it->first <= now) {
            m_outgoing += it->second;
            it = m_later.erase(it);
        } else {
            ++it;
        }
    }
}

void ControllerSimulator::reply(std::string_view bytes) {
    // While off nothing is queued; replies already in m_outgoing were cleared by switchOff.
    if (m_off.load())
        return;
    std::string mixed;
    {
        std::lock_guard lock(m_mutex);
        // Tick settings are read under m_mutex; the queue is filled under m_writeMutex, taken only
        // after m_mutex is released.
        mixed = withTicks(bytes);
    }
    {
        std::lock_guard lock(m_writeMutex);
        m_outgoing.append(mixed);
    }
    // Wakes run so its next poll asks for POLLOUT.
    wake();
}

void ControllerSimulator::setIdentity(int model, int version) {
    std::lock_guard lock(m_mutex);
    m_model = model;
    m_version = version;
    // Clearing a custom reply lets the model and version take effect again.
    m_identityReply.clear();
}

void ControllerSimulator::setIdentityReply(std::string reply) {
    std::lock_guard lock(m_mutex);
    m_identityReply = std::move(reply);
}

void ControllerSimulator::setSilent(bool silent) {
    std::lock_guard lock(m_mutex);
    m_silent = silent;
}

void ControllerSimulator::setAnswerDelay(int ms) {
    std::lock_guard lock(m_mutex);
    m_answerDelayMs = ms;
}

void ControllerSimulator::switchOff() {
    // m_off is set first so no new reply is queued while the queues are emptied; bytes already
    // written to the line are not recalled.
    m_off.store(true);
    std::lock_guard lock(m_writeMutex);
    m_outgoing.clear();
    m_later.clear();
}

void ControllerSimulator::switchOn() {
    {
        std::lock_guard lock(m_mutex);
        const int identifications = m_state.identifications;
        // All state is forgotten except the identification count, which the tests read across the
        // power cycle.
        m_state = SimulatedControllerState{};
        m_state.identifications = identifications;
        m_pending.clear();
        m_pendingStart = -1;
        m_unheardPending.clear();
        m_joining = true;
    }
    // m_off turns false only after the reset, so take never runs the new state against the old
    // pending command.
    m_off.store(false);
    m_changed.notify_all();
}

std::vector<std::string> ControllerSimulator::unheardCommands() const {
    std::lock_guard lock(m_mutex);
    return m_unheard;
}

void ControllerSimulator::setDirectory(std::vector<std::string> entries) {
    // resize pads shorter entries with blanks and cuts longer ones to 62.
    for (std::string& e : entries)
        e.resize(62, ' ');
    std::lock_guard lock(m_mutex);
    m_directory = std::move(entries);
}

void ControllerSimulator::setAcknowledgeLimit(int lines) {
    std::lock_guard lock(m_mutex);
    m_ackLimit = lines;
    // Restarts the count, so the limit applies from this call on.
    m_acks = 0;
}

void ControllerSimulator::setAckFault(int line, AckFault fault, int delayMs) {
    std::lock_guard lock(m_mutex);
    // One fault per line number; a later call for the same line replaces the earlier one.
    m_faults[line] = {fault, delayMs};
}

void ControllerSimulator::clearAckFaults() {
    std::lock_guard lock(m_mutex);
    m_faults.clear();
}

void ControllerSimulator::setTicksInReplies(int every, bool running) {
    std::lock_guard lock(m_mutex);
    m_tickEvery = every;
    m_tick = running ? '.' : ',';
}

void ControllerSimulator::sendTimeCode(int64_t ms) {
    // Below 0x1000 tenths (409.6 s) three digits of tenths, e.g. 12345 ms gives "Z07B\r"; from
    // there on four digits of seconds, e.g. 500000 ms gives "Z01F4\r".
    int64_t tenths = ms / 100;
    std::string text = tenths < 0x1000 ? hexText(static_cast<uint32_t>(tenths), 3)
                                       : hexText(static_cast<uint32_t>(ms / 1000), 4);
    reply("Z" + text + "\r");
}

void ControllerSimulator::sendTick(bool running) { reply(running ? "." : ","); }

// Goes through reply, so ticks are mixed in and nothing is sent while switched off.
void ControllerSimulator::sendRaw(std::string_view bytes) { reply(bytes); }

std::vector<SimulatedCommand> ControllerSimulator::commands() const {
    std::lock_guard lock(m_mutex);
    // Returns a copy, taken under the lock, so the test can read it while the reader thread goes
    // on.
    return m_commands;
}

SimulatedControllerState ControllerSimulator::state() const {
    std::lock_guard lock(m_mutex);
    return m_state;
}

size_t ControllerSimulator::bytesReceived() const {
    std::lock_guard lock(m_mutex);
    return m_bytes;
}

int64_t ControllerSimulator::arrivalOfByte(size_t index) const {
    std::lock_guard lock(m_mutex);
    if (index >= m_bytes)
        return -1;
    // upper_bound finds the first read that began after the byte, so the one before it holds the
    // byte: reads of 3 bytes at 10 and 2 at 20 give 10 for byte 2 and 20 for byte 4.
    auto it = std::upper_bound(m_arrivals.begin(), m_arrivals.end(), index,
                               [](size_t i, const auto& a) { return i < a.first; });
    return std::prev(it)->second;
}

bool ControllerSimulator::waitForCommands(size_t count, int timeoutMs) const {
    std::unique_lock lock(m_mutex);
    // take and switchOn notify m_changed; the predicate is tested under m_mutex, and false means
    // the timeout passed first.
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_commands.size() >= count; });
}

bool ControllerSimulator::waitForState(
    const std::function<bool(const SimulatedControllerState&)>& done, int timeoutMs) const {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return done(m_state); });
}

bool ControllerSimulator::waitForBytes(size_t count, int timeoutMs) const {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_bytes >= count; });
}

} // namespace control::testing
