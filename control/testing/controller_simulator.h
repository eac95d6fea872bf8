#pragma once
// A dissolve controller on the far end of a serial line, for tests.
//
// It reads what the show program sends, drops the NUL bytes that pad
// commands and pauses, splits commands at CR, stamps each with the clock
// time of its first byte and of its CR, and keeps the state the commands
// set: online and address, projector positions, lamps and levels, snap
// shutters, pulses, relays, speed, and the lines of a memory upload. It
// answers identification with a configurable model and version, a directory
// request with configurable entries and each Intel HEX line with "Y", and it
// sends time code and clock ticks when the test asks.
//
// A memory upload is checked as the controller would: the start command of
// its model, the erase line (models 7 and 8) naming a place's sector, the
// write-enable line, data lines at consecutive addresses of the place, the
// header line at the model's header address and the end line, each with its
// checksum. A line out of order or wrong is answered "N" and noted in
// uploadErrors. The data and header of a finished upload are kept per place,
// descrambled for the models that scramble. Replies can have clock ticks
// mixed in, and a chosen line can be acknowledged late, wrongly or not at all.
//
// Commands it knows (hexadecimal fields upper-case unless noted):
//   G0nn online, address nn (decimal)     Q offline
//   [0nn address                            Smmmm snap shutters
//   Opxx / Ppxx projector p to position xx  Hmmmm<s> lamps toggled
//   Jmmmm<s><l> lamps on at level step l    Rmmmm lamp mask
//   Kmmmm<p><v> pulse on                    Lmmmm pulse off
//   Mmmmm relays                            Nxx speed code
//   Ymxxyy 0-10 V output (lower-case)       XFFFC / XFFFE directory
//   U1783 / Q0754 start of a memory upload  :... Intel HEX line
// Anything else is counted as rejected and otherwise ignored, as are
// commands longer than kMaxCommandLength.

#include "control/testing/pseudo_terminal.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace control::testing {

struct SimulatedCommand {
    std::string text;    // without NULs and the closing CR
    int64_t firstByteUs; // clock time its first byte arrived
    int64_t completeUs;  // clock time its CR arrived
    size_t firstByte = 0; // bytes (NULs counted) that came before its first byte
    size_t endByte = 0;   // bytes that came up to and with its CR
};

/// A memory place as an upload left it, descrambled.
struct SimulatedPlaceImage {
    std::vector<uint8_t> data;   // from the place's first address on
    std::vector<uint8_t> header; // the bytes of the header line
    bool complete = false;       // the end line came
};

/// How the controller answers one HEX line of an upload.
enum class AckFault {
    Late,    // "Y", but only after a delay
    Wrong,   // "N"
    Missing, // nothing
};

struct SimulatedControllerState {
    bool online = false;
    int address = -1;
    int identifications = 0; // "G" commands answered or not
    uint16_t snapMask = 0;
    uint16_t lampMask = 0;
    uint16_t pulseMask = 0;
    uint16_t relayState = 0;
    std::array<int, 16> positions{};
    std::array<int, 16> levelSteps{}; // 0..15 from "J"; 0 where "R" switched off
    char lastSpeedLetter = 0;
    int speedCode = -1; // from "N"
    std::vector<std::string> voltageCommands;
    bool uploadOpen = false;
    std::vector<std::string> hexLines;           // every ":" line as received
    std::map<uint32_t, std::vector<uint8_t>> uploadedData; // data records by address
    /// What the last upload into each place left there (by place index).
    std::map<int, SimulatedPlaceImage> places;
    /// Everything the upload checks found wrong, in order.
    std::vector<std::string> uploadErrors;
    int uploads = 0; // start commands received
    int rejectedCommands = 0;
    int overlongCommands = 0;
};

class ControllerSimulator {
public:
    static constexpr size_t kMaxCommandLength = 4096;

    /// Starts reading the master side of the terminal at once.
    explicit ControllerSimulator(PseudoTerminal& line);
    ~ControllerSimulator();
    ControllerSimulator(const ControllerSimulator&) = delete;
    ControllerSimulator& operator=(const ControllerSimulator&) = delete;

    // --- how it answers ---
    /// Identification reply "G", the model digit, the version in hexadecimal
    /// (left out for version 0), CR: model 7 version 110 answers "G76E".
    void setIdentity(int model, int version);
    /// Answers identification with exactly these bytes instead.
    void setIdentityReply(std::string reply);
    /// Answers nothing at all (a controller that does not answer).
    void setSilent(bool silent);
    /// Answers identification this long after the request (0: at once).
    void setAnswerDelay(int ms);
    /// Switched off: it sends nothing (no ticks, no time code, no answers)
    /// and takes nothing of what comes; the line stays (no hang-up).
    void switchOff();
    /// What came on the line while it was switched off, command by command
    /// (a tap on the line: the controller took none of it).
    std::vector<std::string> unheardCommands() const;
    /// Switched on again: it has forgotten what it held (offline, every
    /// projector at 0, lamps off) and ticks again. It takes the commands
    /// that begin after it: the tail of one on the line meanwhile is lost.
    void switchOn();
    bool switchedOff() const { return m_off.load(); }
    /// Directory entries (62 bytes each, shorter ones padded with blanks):
    /// four follow a form feed, three are followed by a CR.
    void setDirectory(std::vector<std::string> entries);
    /// Acknowledges this many HEX lines with "Y", then answers "N" (-1: all).
    void setAcknowledgeLimit(int lines);
    /// Answers HEX line `line` of each upload (0: the first after the start
    /// command) with the fault; a late answer comes `delayMs` after the line.
    void setAckFault(int line, AckFault fault, int delayMs = 0);
    void clearAckFaults();
    /// Mixes clock ticks into every reply: one before it and one after every
    /// `every` bytes of it ("." running, "," standing); 0 switches them off.
    void setTicksInReplies(int every, bool running = true);

    // --- what it sends ---
    /// Time code: "Z" with the tenths of a second in three hexadecimal
    /// digits (at least) below 409.6 s, else the seconds in four; then CR.
    void sendTimeCode(int64_t ms);
    /// A clock tick: "." while the controller runs, "," while it stands.
    void sendTick(bool running);
    void sendRaw(std::string_view bytes);

    // --- its own clock, kept from run to run as a real controller keeps it ---
    /// From now on a tick every 50 ms ("." while the clock runs, which then
    /// goes on 50 ms; "," while it stands) and, when it tells its time, the
    /// clock's time as time code every second, until the far end goes away.
    void startClock(int64_t ms, bool running, bool tellsTime = true);
    void setClockRunning(bool running);
    /// Moves the clock by `ms` and sends its new time at once.
    void moveClock(int64_t ms);
    int64_t clockTime() const;

    /// The far end goes away (the cable is pulled): stops reading and closes
    /// the master side.
    void unplug();

    // --- what it saw ---
    std::vector<SimulatedCommand> commands() const;
    SimulatedControllerState state() const;
    /// Every byte received, NULs included.
    size_t bytesReceived() const;
    /// Clock time at which byte `index` (counting NULs) arrived; -1 when not yet.
    int64_t arrivalOfByte(size_t index) const;
    /// Waits (real time) until `count` commands arrived.
    bool waitForCommands(size_t count, int timeoutMs) const;
    /// Waits (real time) until the predicate holds for the state.
    bool waitForState(const std::function<bool(const SimulatedControllerState&)>& done,
                      int timeoutMs) const;
    /// Waits (real time) until `count` bytes (NULs included) arrived.
    bool waitForBytes(size_t count, int timeoutMs) const;

private:
    void run();
    void stop();
    void wake();
    void take(const uint8_t* data, size_t size, int64_t now);
    std::string execute(const std::string& command);
    void reply(std::string_view bytes);
    bool answerHexLine(const std::string& line);
    bool checkUploadLine(uint8_t type, uint32_t address, const std::vector<uint8_t>& data,
                         const std::string& line);
    bool uploadError(const std::string& what);
    std::vector<int> placeAddresses() const;
    std::string withTicks(std::string_view bytes) const;
    void sendDue();
    void runClock();

    PseudoTerminal& m_line;
    int m_fd;
    int m_wakeFd;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_off{false};
    std::thread m_thread;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::mutex m_writeMutex;
    std::string m_outgoing; // bytes not yet taken by the line, under m_writeMutex
    SimulatedControllerState m_state;
    std::vector<SimulatedCommand> m_commands;
    std::vector<std::pair<size_t, int64_t>> m_arrivals; // (bytes before, time) per read
    size_t m_bytes = 0;
    std::string m_pending;
    int64_t m_pendingStart = -1;
    size_t m_pendingFirstByte = 0;
    bool m_joining = false; // switched on: the bytes up to a NUL or CR end a command begun before
    std::vector<std::string> m_unheard; // commands that came while switched off
    std::string m_unheardPending;
    bool m_overlong = false;
    int m_model = 7;
    int m_version = 110;
    std::string m_identityReply;
    bool m_silent = false;
    int m_answerDelayMs = 0;
    std::vector<std::string> m_directory;
    int m_ackLimit = -1;
    int m_acks = 0;

    // The upload in progress (under m_mutex).
    enum class UploadStage { Idle, Started, Erased, Enabled, HeaderDone };
    UploadStage m_stage = UploadStage::Idle;
    int m_uploadLine = 0; // HEX lines of this upload so far
    int m_place = -1;     // known from the erase line (7, 8) or the header
    int64_t m_nextAddress = -1;
    int64_t m_dataStart = -1;
    SimulatedPlaceImage m_image;
    std::map<int, std::pair<AckFault, int>> m_faults; // by line of the upload
    std::vector<std::pair<int, std::string>> m_lateAnswers; // (delay ms, answer) of the last command
    int m_tickEvery = 0;
    char m_tick = '.';

    // The controller's own clock (startClock), under m_clockMutex.
    mutable std::mutex m_clockMutex;
    std::condition_variable m_clockChanged;
    std::thread m_clockThread;
    int64_t m_clockMs = 0;
    bool m_clockRuns = false;
    bool m_clockTellsTime = true;

    // Replies due later (real time), under m_writeMutex.
    std::vector<std::pair<std::chrono::steady_clock::time_point, std::string>> m_later;
};

} // namespace control::testing
