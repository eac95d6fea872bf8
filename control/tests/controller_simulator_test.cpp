// The simulated controller on a pseudo-terminal, driven first by hand and
// then through the serial port: pacing, replies, hang-up and garbage.

#include "control/controller_memory_protocol.h"
#include "control/serial_av.h"
#include "control/testing/controller_simulator.h"
#include "control/testing/memory_entry.h"
#include "control/testing/pseudo_terminal.h"
#include "control/testing/pump.h"
#include "platform/clock.h"
#include "platform/error_text.h"
#include "platform/main_thread.h"
#include "platform/serial_device.h"
#include "platform/user_message.h"
#include "platform/testing/wait_cap.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <string>
#include <unistd.h>

using namespace control;
using namespace control::testing;

namespace {

// Writes as the show program would, straight into the slave side.
void sendFromProgram(PseudoTerminal& pty, const std::string& bytes) {
    // The loop keeps writing until every byte is in, because one write to the pseudo-terminal may
    // take fewer bytes than asked.
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(pty.slaveFd(), bytes.data() + done, bytes.size() - done);
        if (n > 0)
            done += static_cast<size_t>(n);
    }
}

// Reads what the simulator answered, from the slave side.
std::string readReply(PseudoTerminal& pty, size_t count) {
    std::string got;
    // untilDone repeats the body until the condition holds. A read that yields nothing sleeps 2 ms
    // before the next try.
    platform::testsupport::untilDone([&] { return got.size() >= count; }, [&] {
        char buffer[256];
        ssize_t n = ::read(pty.slaveFd(), buffer, sizeof buffer);
        if (n > 0)
            got.append(buffer, static_cast<size_t>(n));
        else
            usleep(2000);
    });
    return got;
}

TEST(ControllerSimulator, CommandsSetTheControllerState) {
    PseudoTerminal pty;
    ControllerSimulator sim(pty);
    // "J00051" "5\r" joins into the single command "J000515\r", so the string holds 14 commands in
    // all.
    std::string commands = "G005\r" "S0003\r" "O105\rO2FF\r" "P317\r" "J00051" "5\r"
                           "H00101\r" "K000423\r" "L0004\r" "M0801\r" "N0C\r" "y1a2b3\r"
                           "Y1a2b3\r" "R0004\r";
    // O105, O2FF and P317 set positions 1, 2 and 3 to 5, 0xFF and 0x17.
    sendFromProgram(pty, commands);
    ASSERT_TRUE(sim.waitForCommands(14, 5000));
    SimulatedControllerState s = sim.state();
    EXPECT_TRUE(s.online);
    EXPECT_EQ(s.address, 5);
    EXPECT_EQ(s.snapMask, 0x0003);
    EXPECT_EQ(s.positions[1], 5);
    EXPECT_EQ(s.positions[2], 0xFF);
    EXPECT_EQ(s.positions[3], 0x17);
    EXPECT_EQ(s.pulseMask, 0);
    EXPECT_EQ(s.relayState, 0x0801);
    EXPECT_EQ(s.speedCode, 0x0C);
    EXPECT_EQ(s.voltageCommands, (std::vector<std::string>{"Y1a2b3"}));
    EXPECT_EQ(s.rejectedCommands, 1); // the lower-case "y"
    // J lit projectors 0 and 2 at step 5, H toggled projector 4, R kept only 2.
    EXPECT_EQ(s.lampMask, 0x0004);
    EXPECT_EQ(s.levelSteps[2], 5);
    EXPECT_EQ(s.levelSteps[0], 0);
    // Q takes the controller offline, which is checked by waiting on the state rather than on a
    // command count.
    sendFromProgram(pty, "Q\r");
    ASSERT_TRUE(sim.waitForState([](const auto& st) { return !st.online; }, 5000));
}

// Bytes are counted with their NUL padding. The 6 bytes of "LFFFF\r" plus 44 NULs make 50, then 10
// NULs plus "S0000" make 65, and the final CR is byte index 65. The NULs never appear in command
// text. The clock value at arrival stamps both the first byte and the completion of S0000.
TEST(ControllerSimulator, NulPaddingIsStrippedAndCommandsAreStamped) {
    platform::ManualClock clock;
    platform::ScopedClock scope(clock);
    clock.set(7'000'000);
    PseudoTerminal pty;
    ControllerSimulator sim(pty);
    sendFromProgram(pty, std::string("LFFFF\r") + std::string(44, '\0'));
    ASSERT_TRUE(sim.waitForBytes(50, 5000));
    clock.set(8'000'000);
    sendFromProgram(pty, std::string(10, '\0') + "S0000");
    ASSERT_TRUE(sim.waitForBytes(65, 5000));
    clock.set(9'000'000);
    sendFromProgram(pty, "\r");
    ASSERT_TRUE(sim.waitForCommands(2, 5000));
    auto c = sim.commands();
    EXPECT_EQ(c[0].text, "LFFFF");
    EXPECT_EQ(c[1].text, "S0000");
    EXPECT_EQ(c[1].firstByteUs, 8'000'000);
    EXPECT_EQ(c[1].completeUs, 9'000'000);
    EXPECT_EQ(sim.bytesReceived(), 66u);
    EXPECT_EQ(sim.arrivalOfByte(0), 7'000'000);
    EXPECT_EQ(sim.arrivalOfByte(65), 9'000'000);
}

// The reply is G, the model digit and the version in hex with no padding: 110 is 6E and 12 is C.
// Version 0 leaves the digits out, giving "G1".
TEST(ControllerSimulator, AnswersIdentificationWithModelAndVersion) {
    struct Case {
        int model;
        int version;
        const char* reply;
    } cases[] = {{7, 110, "G76E\r"}, {1, 0, "G1\r"}, {3, 12, "G3C\r"}, {8, 0x123, "G8123\r"}};
    for (const Case& c : cases) {
        PseudoTerminal pty;
        ControllerSimulator sim(pty);
        sim.setIdentity(c.model, c.version);
        sendFromProgram(pty, "G000\r");
        EXPECT_EQ(readReply(pty, std::string(c.reply).size()), c.reply);
    }
}

TEST(ControllerSimulator, SilentControllerAnswersNothing) {
    PseudoTerminal pty;
    ControllerSimulator sim(pty);
    // The simulator still parses and counts commands while silent. After 20 ms of grace the read
    // must return less than one byte, and the identification is still counted.
    sim.setSilent(true);
    sendFromProgram(pty, "G000\rXFFFC\r");
    ASSERT_TRUE(sim.waitForCommands(2, 5000));
    usleep(20000);
    char b;
    EXPECT_LT(::read(pty.slaveFd(), &b, 1), 1);
    EXPECT_EQ(sim.state().identifications, 1);
}

TEST(ControllerSimulator, DirectoryOfFourFollowsAFormFeedAndOfThreeEndsWithCR) {
    for (int entries : {3, 4}) {
        PseudoTerminal pty;
        ControllerSimulator sim(pty);
        // Each entry takes 62 bytes of reply, plus one extra byte: a leading form feed for four
        // entries, or a trailing CR for three.
        sim.setDirectory(std::vector<std::string>(static_cast<size_t>(entries), "1   SHOW"));
        sendFromProgram(pty, "XFFFC\r");
        std::string reply = readReply(pty, static_cast<size_t>(entries) * 62 + 1);
        ASSERT_EQ(reply.size(), static_cast<size_t>(entries) * 62 + 1);
        if (entries == 4)
            EXPECT_EQ(reply.front(), '\f');
        else
            EXPECT_EQ(reply.back(), '\r');
    }
}

std::string entryAt(int address) {
    return MemoryEntry('1', "SHOW", address);
}

std::string line(uint8_t type, uint16_t address, const std::vector<uint8_t>& data) {
    return HexLine(type, address, data);
}

std::vector<uint8_t> bytesFrom(uint8_t first, size_t count) {
    std::vector<uint8_t> b(count);
    for (size_t i = 0; i < count; ++i)
        b[i] = uint8_t(first + i);
    return b;
}

// Each byte is XORed with the table byte at its index, so scrambling twice restores the data. The
// upload test relies on this to expect the plain bytes back after the simulator descrambles.
std::vector<uint8_t> scrambled(std::vector<uint8_t> b) {
    for (size_t i = 0; i < b.size(); ++i)
        b[i] ^= ScrambleTable[i];
    return b;
}

// Sends each line with CR and reads the one-byte answer of each HEX line.
std::string answers(PseudoTerminal& pty, const std::vector<std::string>& lines) {
    std::string got;
    for (const std::string& l : lines) {
        sendFromProgram(pty, l + "\r");
        // Only lines starting with ':' get a one-byte answer. Start commands such as "U1783" get
        // no answer and are not read.
        if (l[0] == ':')
            got += readReply(pty, 1);
    }
    return got;
}

// The erase line names 0x8000, the third directory entry, so the data is kept as place 2. The two
// 64-byte lines at 0x0000 and 0x0040 join into 128 bytes, and the 54 bytes at 0x7FC0 become the
// header. Six HEX lines give six Y answers. On failure the first upload error is printed.
TEST(ControllerSimulator, FlashUploadIsCheckedAndKeptForItsPlace) {
    PseudoTerminal pty;
    ControllerSimulator sim(pty);
    sim.setIdentity(7, 110);
    sim.setDirectory({entryAt(0x0000), entryAt(0x4000), entryAt(0x8000), entryAt(0xC000)});
    const auto header = bytesFrom(100, 54);
    EXPECT_EQ(answers(pty, {"U1783", PlaceEraseLine(0x8000), std::string(WriteEnableLineFlash),
                            line(0, 0x0000, bytesFrom(0, 64)), line(0, 0x0040, bytesFrom(64, 64)),
                            line(0, 0x7FC0, header), std::string(HexEndLine)}),
              "YYYYYY")
        << "errors: " << (sim.state().uploadErrors.empty() ? "" : sim.state().uploadErrors[0]);
    const SimulatedControllerState s = sim.state();
    EXPECT_TRUE(s.uploadErrors.empty());
    ASSERT_EQ(s.places.count(2), 1u);
    EXPECT_EQ(s.places.at(2).data, bytesFrom(0, 128));
    EXPECT_EQ(s.places.at(2).header, header);
    EXPECT_TRUE(s.places.at(2).complete);
    EXPECT_EQ(s.uploads, 1);
}

// Model 1 starts with "Q0754" and needs no erase line. The first data address 0x2000 matches the
// second entry, so the place is 1. Its header is 55 bytes at 0x8A40, one more than the model-7
// header.
TEST(ControllerSimulator, OtherModelsUploadIsDescrambledAndKeptForItsPlace) {
    PseudoTerminal pty;
    ControllerSimulator sim(pty);
    sim.setIdentity(1, 0);
    sim.setDirectory({entryAt(0x1000), entryAt(0x2000), entryAt(0x3000)});
    const auto data = bytesFrom(7, 64);
    const auto header = bytesFrom(200, 55);
    EXPECT_EQ(answers(pty, {"Q0754", std::string(WriteEnableLineOther),
                            line(0, 0x2000, scrambled(data)), line(0, 0x8A40, scrambled(header)),
                            std::string(HexEndLine)}),
              "YYYY");
    const SimulatedControllerState s = sim.state();
    EXPECT_TRUE(s.uploadErrors.empty());
    ASSERT_EQ(s.places.count(1), 1u);
    EXPECT_EQ(s.places.at(1).data, data);
    EXPECT_EQ(s.places.at(1).header, header);
}

TEST(ControllerSimulator, UploadLinesOutOfOrderOrWrongAreRefused) {
    const std::vector<uint8_t> block(64, 0x11);
    const std::string erase = PlaceEraseLine(0x4000), enable(WriteEnableLineFlash);
    std::string badSum = line(0, 0, block);
    // Flipping the last hex digit between '0' and '1' spoils the checksum of an otherwise valid
    // line.
    badSum.back() = badSum.back() == '0' ? '1' : '0';
    struct Case {
        const char* name;
        int model;
        std::vector<std::string> lines;
        std::string expected;
    };
    const Case cases[] = {
        {"no start command", 7, {erase}, "N"},
        {"the upload command of another model", 1, {"U1783", std::string(WriteEnableLineOther)}, "N"},
        {"no erase line", 7, {"U1783", enable}, "N"},
        {"an erase line of no place", 7, {"U1783", PlaceEraseLine(0x1234)}, "N"},
        {"no write enable", 7, {"U1783", erase, line(0, 0, block)}, "YN"},
        {"a wrong checksum", 7, {"U1783", erase, enable, badSum}, "YYN"},
        {"a gap in the data", 7, {"U1783", erase, enable, line(0, 0, block), line(0, 0x80, block)}, "YYYN"},
        {"data reaching the header", 7, {"U1783", erase, enable, line(0, 0x7F80, block)}, "YYN"},
        {"a short data line", 7, {"U1783", erase, enable, line(0, 0, std::vector<uint8_t>(16))}, "YYN"},
        {"no end line", 7, {"U1783", erase, enable, line(0, 0x7FC0, bytesFrom(0, 54)), line(0, 0, block)}, "YYYN"},
        {"data of another place", 1, {"Q0754", std::string(WriteEnableLineOther), line(0, 0x4000, block),
                                       line(0, 0x8A00, bytesFrom(0, 55))}, "YYN"},
    };
    // Each expected string lists the answers up to and including the first N. Every case must also
    // leave an upload error and store no place, so a broken upload is never kept even in part.
    for (const Case& c : cases) {
        PseudoTerminal pty;
        ControllerSimulator sim(pty);
        sim.setIdentity(c.model, 0);
        sim.setDirectory({entryAt(0x0000), entryAt(0x4000), entryAt(0x8000), entryAt(0xC000)});
        EXPECT_EQ(answers(pty, c.lines), c.expected) << c.name;
        EXPECT_FALSE(sim.state().uploadErrors.empty()) << c.name;
        EXPECT_TRUE(sim.state().places.empty()) << c.name;
    }
}

TEST(ControllerSimulator, AnswersLateWronglyOrNotAtAllWhereAskedWithTicksMixedIn) {
    PseudoTerminal pty;
    ControllerSimulator sim(pty);
    sim.setIdentity(7, 110);
    sim.setDirectory({entryAt(0x0000), entryAt(0x4000), entryAt(0x8000), entryAt(0xC000)});
    // Fault indices count HEX answers from 0. The erase line (0) answers normally, the write
    // enable (1) comes at least 250 ms late for a 300 ms delay, the first data line (2) gets N,
    // and the second (3) gets nothing. Each answer is wrapped in ticks, as the ".Y." replies show.
    sim.setTicksInReplies(1);
    sim.setAckFault(1, AckFault::Late, 300);
    sim.setAckFault(2, AckFault::Wrong);
    sim.setAckFault(3, AckFault::Missing);
    sendFromProgram(pty, "U1783\r" + PlaceEraseLine(0) + "\r");
    EXPECT_EQ(readReply(pty, 3), ".Y.");
    const auto sent = std::chrono::steady_clock::now();
    sendFromProgram(pty, std::string(WriteEnableLineFlash) + "\r");
    EXPECT_EQ(readReply(pty, 3), ".Y.");
    EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(250));
    sendFromProgram(pty, line(0, 0, std::vector<uint8_t>(64)) + "\r");
    EXPECT_EQ(readReply(pty, 3), ".N.");
    sendFromProgram(pty, line(0, 0x40, std::vector<uint8_t>(64)) + "\r");
    usleep(100'000);
    char b;
    EXPECT_LT(::read(pty.slaveFd(), &b, 1), 1);
}

// Times are in milliseconds and sent as tenths in hex: 29,100 ms is 291 tenths, 0x123. Past three
// hex digits, seconds go out in four digits: 500 s is 01F4. sendTick(true) sends '.' and false
// sends ','.
TEST(ControllerSimulator, SendsTimeCodeAndTicks) {
    PseudoTerminal pty;
    ControllerSimulator sim(pty);
    sim.sendTimeCode(29'100);
    EXPECT_EQ(readReply(pty, 5), "Z123\r");
    sim.sendTimeCode(291'000); // 2910 tenths still fit three digits
    EXPECT_EQ(readReply(pty, 5), "ZB5E\r");
    sim.sendTimeCode(500'000); // 5000 tenths need four digits: seconds instead
    EXPECT_EQ(readReply(pty, 6), "Z01F4\r");
    sim.sendTick(true);
    sim.sendTick(false);
    EXPECT_EQ(readReply(pty, 2), ".,");
}

TEST(ControllerSimulator, OverlongCommandIsCountedAndDropped) {
    PseudoTerminal pty;
    ControllerSimulator sim(pty);
    // The overlong run of A's is dropped as a whole, and the command after its CR is parsed
    // normally.
    sendFromProgram(pty, std::string(ControllerSimulator::kMaxCommandLength + 10, 'A') + "\rS0001\r");
    ASSERT_TRUE(sim.waitForCommands(1, 5000));
    EXPECT_EQ(sim.commands()[0].text, "S0001");
    EXPECT_EQ(sim.state().overlongCommands, 1);
}

// ------------------------------------------------ through the serial port

class PortAndController : public ::testing::Test {
protected:
    // Port number 3 is mapped to the pseudo-terminal's slave path before the port is set to it.
    // The previous message handler is kept so TearDown can put it back, and every shown message is
    // collected in shown.
    void SetUp() override {
        platform::setMainThread();
        platform::processPostedTasks();
        useSerialDevice(3, pty.slavePath());
        port.SetPort(3);
        port.SetDataBits(d8bit);
        port.SetTxQueueSize(4096);
        messages = platform::setUserMessageHandler(
            [this](std::string_view t) { shown.emplace_back(t); });
    }
    void TearDown() override {
        port.SetActive(false);
        platform::setUserMessageHandler(messages);
    }
    // The loop reads until no byte is left or the port has closed, so it can run from the receive
    // callback without blocking.
    std::string drain() {
        std::string got;
        uint8_t b;
        while (port.Active() && port.ReadByte(b))
            got.push_back(static_cast<char>(b));
        return got;
    }

    // Declared first so that it outlives the threads that read it.
    platform::ManualClock clock;
    // The field is optional so that only tests that emplace it swap the manual clock in.
    std::optional<platform::ScopedClock> frozenClock;
    PseudoTerminal pty;
    // Members initialise in declaration order, so pty exists before the simulator that opens it.
    ControllerSimulator sim{pty};
    TSerialAV port;
    platform::UserMessageHandler messages;
    std::vector<std::string> shown;
};

TEST_F(PortAndController, CommandsArriveNoEarlierThanTheLineRateAllows) {
    port.SetActive(true);
    // Each command is 5 characters plus 45 NULs, 50 bytes, so four of them make the 200 awaited
    // bytes.
    std::string command = "G001\r" + std::string(45, '\0');
    int64_t start = platform::currentClock().microseconds();
    for (int i = 0; i < 4; ++i)
        port.SendString(command);
    ASSERT_TRUE(sim.waitForBytes(200, 5000)) << sim.bytesReceived() << " " << port.TxWaiting();
    // 9600 baud, 8N1: byte k cannot have arrived before (k + 1) x 1041.67 us.
    for (size_t k : {0u, 49u, 50u, 120u, 199u})
        EXPECT_GE(sim.arrivalOfByte(k) - start, static_cast<int64_t>((k + 1) * 1041))
            << "byte " << k;
    ASSERT_TRUE(sim.waitForCommands(4, 5000));
    // The last CR is the 155th byte (index 154), so the fourth command cannot complete before 155
    // byte times.
    EXPECT_GE(sim.commands()[3].completeUs - start, 155 * 1041);
}

TEST_F(PortAndController, FrozenClockHoldsBytesBackUntilTheirTime) {
    // With the clock frozen, no byte may leave during 50 ms of real time. Then the clock moves 2
    // ms per real 2 ms until 10 bytes are through.
    frozenClock.emplace(clock);
    port.SetActive(true);
    port.SendString("S0001\r" + std::string(44, '\0'));
    usleep(50'000);
    EXPECT_EQ(sim.bytesReceived(), 0u);
    // Bytes come out as the clock moves, never more than its time allows
    // (one per 1041.67 us at 9600 baud).
    for (int i = 0; i < 2000 && sim.bytesReceived() < 10; ++i) {
        clock.advance(2'000);
        usleep(2'000);
    }
    usleep(30'000);
    EXPECT_GE(sim.bytesReceived(), 10u);
    // The limit is written in integers: bytes × 10,000,000 ≤ microseconds × 9600.
    EXPECT_LE(static_cast<int64_t>(sim.bytesReceived()) * 10'000'000, clock.microseconds() * 9600);
    // The 50 bytes need about 52 ms of clock time, so 20 ms steps finish the command within a few
    // rounds.
    for (int i = 0; i < 2000 && sim.commands().empty(); ++i) {
        clock.advance(20'000);
        usleep(2'000);
    }
    ASSERT_EQ(sim.commands().size(), 1u);
    EXPECT_EQ(sim.state().snapMask, 1);
}

// No identity is set here, so the reply shows the simulator's default of model 7 and version 110.
// The address 7 comes from "G007".
TEST_F(PortAndController, IdentificationReplyReachesTheProgram) {
    std::string received;
    port.OnRxData = [&](TSerialAV&) { received += drain(); };
    port.SetActive(true);
    port.SendString("G007\r" + std::string(45, '\0'));
    ASSERT_TRUE(pumpUntil([&] { return received.size() >= 5; }, 5000));
    EXPECT_EQ(received, "G76E\r");
    EXPECT_EQ(sim.state().address, 7);
}

// In message mode the leading 'x' before the start character is dropped. The message runs to the
// end character, and append count 2 adds the following "cd".
TEST_F(PortAndController, FramedMessagesFromTheController) {
    std::vector<std::string> got;
    port.SetRxEventMode(rxMessage);
    port.SetMessageAppendCount(2);
    port.OnMessage = [&](TSerialAV&, const std::string& m) { got.push_back(m); };
    port.SetActive(true);
    sim.sendRaw("x\x02" "AB\x03" "cd");
    ASSERT_TRUE(pumpUntil([&] { return !got.empty(); }, 5000));
    EXPECT_EQ(got, (std::vector<std::string>{"\x02" "AB\x03" "cd"}));
}

// Unplugging must close the port with EIO and show exactly one message, the system text for EIO.
// Any later send throws.
TEST_F(PortAndController, UnpluggedControllerClosesThePortWithAMessage) {
    port.SetActive(true);
    sim.unplug();
    ASSERT_TRUE(pumpUntil([&] { return !port.Active(); }, 5000));
    EXPECT_EQ(port.ErrorCode(), EIO);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], platform::systemErrorText(EIO));
    EXPECT_THROW(port.SendString("Q"), ESerialError);
}

TEST_F(PortAndController, GarbageFloodNeitherCrashesNorGrowsWithoutBound) {
    // The fixed seed makes the same flood every run.
    std::mt19937 random(42);
    std::string garbage;
    for (int i = 0; i < 200'000; ++i)
        garbage.push_back(static_cast<char>(random() & 0xFF));
    // A start character opens a message afresh, so the flood's last message
    // is this one whatever the garbage left open: when it has come, every
    // byte before it has been framed.
    const std::string last = "\x02" "END\x03";
    garbage += last;
    size_t messages = 0;
    size_t longest = 0;
    bool lastCame = false;
    port.SetRxEventMode(rxMessage);
    port.OnMessage = [&](TSerialAV&, const std::string& m) {
        ++messages;
        longest = std::max(longest, m.size());
        lastCame = m == last;
    };
    port.SetActive(true);
    sim.sendRaw(garbage);
    // After the flood no message may exceed kMaxMessageLength, the port must stay open, and no
    // received byte may be left waiting.
    ASSERT_TRUE(pumpUntil([&] { return lastCame; }));
    EXPECT_TRUE(port.Active()) << port.ErrorCode() << " " << (shown.empty() ? "" : shown[0]);
    EXPECT_GT(messages, 0u);
    EXPECT_LE(longest, TSerialAV::kMaxMessageLength);
    EXPECT_EQ(port.RxWaiting(), 0);
}

// The error text is the system text for a missing file, and the port stays inactive.
TEST_F(PortAndController, MissingDeviceIsAClearError) {
    useSerialDevice(3, "/nonexistent/ttyS9");
    try {
        port.SetActive(true);
        FAIL() << "opened a missing device";
    } catch (const ESerialError& e) {
        EXPECT_EQ(std::string(e.what()), "No such file or directory");
    }
    EXPECT_FALSE(port.Active());
}

} // namespace
