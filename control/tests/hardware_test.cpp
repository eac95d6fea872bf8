// The controller link: command framing and pauses, the projector state it
// sends, reply parsing and clock following, going online and offline, and
// how a missing, silent, babbling or unplugged controller ends. Unit tests
// run on a fake line with a manual clock; the end-to-end tests talk to the
// simulated controller on a pseudo-terminal.

#include "control/hardware.h"
#include "control/testing/controller_on_line.h"
#include "control/testing/controller_simulator.h"
#include "control/testing/fake_serial_backend.h"
#include "control/testing/message_log.h"
#include "control/testing/pseudo_terminal.h"
#include "control/testing/pump.h"
#include "platform/clock.h"
#include "platform/ini_file.h"
#include "platform/main_thread.h"
#include "platform/paths.h"
#include "platform/serial_device.h"
#include "show/language_texts.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace control;
using control::testing::FakeSerialBackend;
using control::testing::FakeSerialLine;
using control::testing::MessageLog;
using control::testing::pumpFor;
using control::testing::pumpUntil;

namespace {

std::string cannotOpenMessage(int port) {
    return "COM" + std::to_string(port) + ": " + show::LLStr(147);
}

// A command as it goes on the line: text, CR, NULs up to 50 bytes.
std::string onLine(const std::string& text) {
    std::string bytes = text + "\r";
    if (bytes.size() < 50)
        bytes.resize(50, '\0');
    return bytes;
}

// The commands in a byte stream: NULs dropped, split at CR, empty lines kept
// (a multi-line command ends with one).
std::vector<std::string> linesOf(const std::string& bytes) {
    std::vector<std::string> lines;
    std::string current;
    for (char c : bytes) {
        if (c == '\0')
            continue;
        if (c == '\r') {
            lines.push_back(current);
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    return lines;
}

// The link on a fake line under a manual clock. The link's waits move the
// clock; a controller answer, when set, arrives during the first wait.
class HardwareLink : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setMainThread();
        platform::processPostedTasks();
        hw.SetDelayFunction([this](int32_t ms) {
            ++delays;
            pass(ms);
        });
    }
    // The time passes: in small steps, so the port's thread hands each
    // byte to the line when a real line would have sent it; an answer due
    // comes once it was asked for.
    void pass(int32_t ms) {
        EXPECT_TRUE(control::testing::advanceWithPort(clock, line, hw.Serial(), ms, kStepMs));
        settle();
        if (!answer.empty() && clock.milliseconds() >= answerAtMs && identificationAsked()) {
            line.receive(answer);
            answer.clear();
            settle();
        }
    }
    // The main window's timer runs the link's steps for Ms.
    void runLink(int32_t ms) {
        for (int32_t t = 0; t < ms; t += 100) {
            pass(100);
            hw.LinkStep();
        }
    }
    void TearDown() override {
        hw.SetOnline(false);
        platform::processPostedTasks();
    }

    // Lets the link read what the line received.
    void settle() {
        pumpUntil(
            [&] {
                if (!hw.Serial().Active() || hw.PortReadByDialog())
                    return true;
                size_t pending = line.with([](FakeSerialLine& l) { return l.pendingInput(); });
                return pending == 0 && hw.Serial().RxWaiting() == 0;
            },
            2000);
    }

    // True when an identification request went out since the last answer.
    bool identificationAsked() {
        std::vector<uint8_t> all = line.written();
        std::string text(all.begin() + static_cast<long>(std::min(m_askedFrom, all.size())),
                         all.end());
        if (text.find("G0") == std::string::npos)
            return false;
        m_askedFrom = all.size();
        return true;
    }

    bool goOnline(const std::string& reply = "G76E\r") {
        answer = reply;
        answerAtMs = clock.milliseconds();
        hw.SetOnline(true);
        drain();
        return hw.Online();
    }

    // Runs the line until everything queued is sent; returns the bytes
    // written since the last call.
    std::string drain() {
        pumpUntil(
            [&] {
                if (hw.GetSendQueueLength() == 0)
                    return true;
                clock.advance(20'000);
                return false;
            },
            10000);
        std::vector<uint8_t> all = line.written();
        std::string fresh(all.begin() + static_cast<long>(std::min(m_seen, all.size())), all.end());
        m_seen = all.size();
        return fresh;
    }

    static constexpr int32_t kStepMs = 10;
    platform::ManualClock clock;
    platform::ScopedClock scope{clock};
    MessageLog messages;
    std::shared_ptr<FakeSerialLine> lineHolder = std::make_shared<FakeSerialLine>();
    FakeSerialLine& line = *lineHolder;
    THardware hw{std::make_unique<FakeSerialBackend>(lineHolder)};
    std::string answer;
    int64_t answerAtMs = 0;
    int delays = 0;

private:
    size_t m_seen = 0;
    size_t m_askedFrom = 0;
};

// ------------------------------------------------------------ the clock

TEST(HardwareClock, CountsWhileRunningAndKeepsItsTimeWhileStopped) {
    platform::ManualClock clock;
    platform::ScopedClock scope{clock};
    clock.set(5'000'000);
    TMsClock c;
    c.SetTime(1000);
    clock.advance(300'000);
    EXPECT_EQ(c.GetTime(), 1000);
    c.SetRunning(true);
    clock.advance(250'000);
    EXPECT_EQ(c.GetTime(), 1250);
    c.SetRunning(true); // unchanged: does not restart from the kept time
    EXPECT_EQ(c.GetTime(), 1250);
    c.SetTime(4000);
    clock.advance(100'000);
    EXPECT_EQ(c.GetTime(), 4100);
    c.SetRunning(false);
    clock.advance(1'000'000);
    EXPECT_EQ(c.GetTime(), 4100);
}

// ------------------------------------------------------ command framing

TEST_F(HardwareLink, CommandsArePaddedWithNulsToFiftyBytes) {
    ASSERT_TRUE(goOnline());
    hw.SendCommand("Q");
    EXPECT_EQ(hw.GetSendQueueLength(), 50);
    EXPECT_EQ(drain(), std::string("Q\r") + std::string(48, '\0'));

    std::string sixty(60, 'K');
    hw.SendCommand(sixty);
    EXPECT_EQ(hw.GetSendQueueLength(), 61);
    EXPECT_EQ(drain(), sixty + "\r");
}

TEST_F(HardwareLink, CommandLongerThanAPortBlockGoesOutWhole) {
    ASSERT_TRUE(goOnline());
    std::string text(1500, 'X');
    hw.SendCommand(text);
    EXPECT_EQ(drain(), text + "\r");
    EXPECT_TRUE(hw.Online());
}

TEST_F(HardwareLink, PauseQueuesOneNulPerTenBitTimes) {
    ASSERT_TRUE(goOnline());
    hw.SendPause(2500); // 9600 baud: 2400 bytes
    EXPECT_EQ(hw.GetSendQueueLength(), 2400);
    hw.SendCommand("LFFFF");
    EXPECT_EQ(drain(), std::string(2400, '\0') + onLine("LFFFF"));

    hw.SendPause(0);
    hw.SendPause(-100);
    EXPECT_EQ(hw.GetSendQueueLength(), 0);
}

TEST_F(HardwareLink, PauseFollowsTheBaudRate) {
    hw.Serial().SetBaudrate(19200);
    ASSERT_TRUE(goOnline());
    hw.SendPause(1000);
    EXPECT_EQ(hw.GetSendQueueLength(), 1920);
}

TEST_F(HardwareLink, NothingIsQueuedWhileThePortIsClosed) {
    hw.SendCommand("Q");
    hw.SendPause(1000);
    hw.SendProjectorState();
    EXPECT_EQ(hw.GetSendQueueLength(), 0);
    EXPECT_TRUE(messages.texts.empty());
    ASSERT_TRUE(goOnline());
    hw.SendCommand("");
    EXPECT_EQ(hw.GetSendQueueLength(), 0);
}

TEST_F(HardwareLink, ALineThatTakesNothingMoreIsToldAndLookedFor) {
    ASSERT_TRUE(goOnline());
    line.blockWrites(true);
    // The port's queue fills: the link stops rather than drop commands quietly.
    for (int i = 0; i < 300 && hw.Online(); ++i)
        hw.SendCommand("J000115");
    EXPECT_FALSE(hw.Online());
    EXPECT_FALSE(hw.Serial().Active());
    EXPECT_EQ(hw.LinkState(), TLinkState::Looking);
    EXPECT_EQ(hw.NoticeText(),
              "COM1: the line to the controller takes nothing more. Looking for it once a second.");
    EXPECT_TRUE(messages.texts.empty());
}

// ------------------------------------------------------------ going online

TEST_F(HardwareLink, GoingOnlineIdentifiesTheControllerAndSendsTheWholeState) {
    hw.SetAddress(42);
    answer = "G76E\r";
    hw.SetOnline(true);
    EXPECT_TRUE(hw.Online());
    EXPECT_EQ(hw.ModelNumber(), 7);
    EXPECT_EQ(hw.ModelVersion(), 110);
    EXPECT_EQ(hw.HardwareText(), "BELVANE/CORVINE  Vers.  1.10");
    std::string expected = onLine("G042") + onLine("S0000");
    std::string positions;
    for (int p = 0; p < 16; ++p)
        positions += std::string("O") + "0123456789ABCDEF"[p] + "00\r";
    expected += onLine(positions) + onLine("R0000") + onLine("LFFFF");
    EXPECT_EQ(drain(), expected);
    EXPECT_EQ(line.with([](FakeSerialLine& l) { return l.settings.dataBits; }), 8);
    EXPECT_TRUE(messages.texts.empty());
}

// The controller answers 4.5 s after the request: the link waits the 800
// ms, returns to the window, and comes online once the answer has come.
TEST_F(HardwareLink, AnAnswerWithinAFewSecondsTakesTheLinkOnlineWithoutHoldingTheWindow) {
    answer = "G1\r";
    answerAtMs = clock.milliseconds() + 4500;
    const int64_t start = clock.milliseconds();
    hw.SetOnline(true);
    EXPECT_EQ(clock.milliseconds() - start, THardware::kOnlineWait);
    EXPECT_EQ(hw.LinkState(), TLinkState::GoingOnline);
    EXPECT_EQ(hw.NoticeText(), "");
    runLink(5000);
    EXPECT_TRUE(hw.Online());
    EXPECT_EQ(hw.HardwareText(), "KLN-4040");
    EXPECT_EQ(hw.NoticeText(), "");
    EXPECT_TRUE(messages.texts.empty());
}

// No answer within the wait: the link says so in its notice (never a
// box), keeps the port, asks once a second, and is online once answered.
TEST_F(HardwareLink, AControllerThatDoesNotAnswerIsLookedForAndSaidSo) {
    const auto asked = [&] {
        const std::vector<std::string> lines = linesOf(drain());
        return std::count(lines.begin(), lines.end(), "G000");
    };
    hw.SetOnline(true);
    runLink(THardware::kAnswerWait);
    EXPECT_EQ(hw.LinkState(), TLinkState::Looking);
    EXPECT_TRUE(hw.Serial().Active());
    EXPECT_EQ(hw.NoticeText(), cannotOpenMessage(1) + " Looking for it once a second.");
    asked();
    runLink(3000);
    EXPECT_EQ(asked(), 3);
    answer = "G76E\r";
    answerAtMs = clock.milliseconds();
    runLink(2000);
    EXPECT_TRUE(hw.Online());
    EXPECT_EQ(hw.NoticeText(), "");
    EXPECT_TRUE(messages.texts.empty());
}

TEST_F(HardwareLink, GarbageInsteadOfAnAnswerNeverTakesTheLinkOnline) {
    const std::vector<std::string> replies = {
        std::string("\x01\x7f\xff xyz ,;\n\0", 13),
        "Z0123\r",                         // time code is no identification
        "G" + std::string(20, '7') + "\r", // overlong digit run
        "76E\r",                           // digits without the reply letter
    };
    for (const std::string& reply : replies) {
        SCOPED_TRACE(reply);
        EXPECT_FALSE(goOnline(reply));
        runLink(THardware::kAnswerWait);
        EXPECT_EQ(hw.LinkState(), TLinkState::Looking);
        EXPECT_TRUE(messages.texts.empty());
        hw.SetOnline(false);
        EXPECT_FALSE(hw.Serial().Active());
    }
}

TEST_F(HardwareLink, APortThatCannotBeOpenedIsLookedForAndSaidSo) {
    line.with([](FakeSerialLine& l) { l.openError = ENOENT; });
    hw.SetOnline(true);
    EXPECT_FALSE(hw.Online());
    EXPECT_EQ(hw.LinkState(), TLinkState::Looking);
    EXPECT_EQ(hw.NoticeText(), cannotOpenMessage(1) + " Looking for it once a second.");
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_EQ(delays, 0);
    const int opens = line.with([](FakeSerialLine& l) { return l.opens; });
    line.with([](FakeSerialLine& l) { l.openError = 0; });
    answer = "G1\r";
    answerAtMs = clock.milliseconds();
    runLink(2500);
    EXPECT_TRUE(hw.Online());
    EXPECT_GT(line.with([](FakeSerialLine& l) { return l.opens; }), opens);
    EXPECT_EQ(hw.NoticeText(), "");
    hw.SetOnline(false);
    EXPECT_EQ(hw.LinkState(), TLinkState::Offline);
}

// An online controller that ticked and then says nothing for seconds (it
// was switched off on a line that gives no hang-up) is silent, said so,
// and asked again until it answers; missing ticks of a few tenths of a
// second are no silence.
TEST_F(HardwareLink, AControllerThatFallsSilentIsSaidSoAndAskedUntilItAnswers) {
    ASSERT_TRUE(goOnline());
    const uint32_t count = hw.OnlineCount();
    for (int i = 0; i < 20; ++i) {
        line.receive(",");
        runLink(400);
    }
    EXPECT_TRUE(hw.Online()) << "ticks 400 ms apart are no silence";
    runLink(THardware::kSilentAfter + 200);
    EXPECT_EQ(hw.LinkState(), TLinkState::Silent);
    EXPECT_EQ(hw.NoticeText(), "COM1: the controller has sent nothing for 3 seconds. Looking for it once a second.");
    drain();
    runLink(2000);
    const std::vector<std::string> lines = linesOf(drain());
    EXPECT_GE(std::count(lines.begin(), lines.end(), "G000"), 1);
    answer = "G76E\r";
    answerAtMs = clock.milliseconds();
    runLink(2000);
    EXPECT_TRUE(hw.Online());
    EXPECT_EQ(hw.OnlineCount(), count + 1);
    EXPECT_EQ(hw.NoticeText(), "");
    EXPECT_TRUE(messages.texts.empty());
}

TEST_F(HardwareLink, GoingOfflineSaysQuitThenClosesThePort) {
    ASSERT_TRUE(goOnline());
    int64_t start = clock.milliseconds();
    hw.SetOnline(false);
    EXPECT_FALSE(hw.Online());
    EXPECT_FALSE(hw.Serial().Active());
    EXPECT_GE(clock.milliseconds() - start, 800); // 500 before closing, 300 after
    EXPECT_EQ(linesOf(drain()), std::vector<std::string>{"Q"});
    for (uint8_t level : hw.SentLevels())
        EXPECT_EQ(level, 0);
    EXPECT_EQ(line.with([](FakeSerialLine& l) { return l.closes; }), 1);
    hw.SetOnline(false); // already offline: nothing more
    EXPECT_EQ(line.with([](FakeSerialLine& l) { return l.closes; }), 1);
}

// A controller that heard its request is online at its end, answered or
// not: SYNC off while it is called or looked for tells it to go offline.
TEST_F(HardwareLink, SwitchingOffWhileTheControllerIsCalledOrLookedForSaysQuit) {
    const struct {
        const char* name;
        int32_t wait; // from the request, before SYNC goes off
        TLinkState state;
    } cases[] = {
        {"called", 0, TLinkState::GoingOnline},
        {"looked for", THardware::kAnswerWait + 1500, TLinkState::Looking},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        hw.SetOnline(true);
        runLink(c.wait);
        ASSERT_EQ(hw.LinkState(), c.state);
        ASSERT_TRUE(hw.Serial().Active());
        drain();
        hw.SetOnline(false);
        EXPECT_EQ(hw.LinkState(), TLinkState::Offline);
        EXPECT_FALSE(hw.Serial().Active());
        EXPECT_EQ(linesOf(drain()), std::vector<std::string>{"Q"});
    }
}

// SYNC pressed again while going online or offline still waits (posted
// work runs there): the link shows the operator's last choice at once and
// carries it out when the switch under way is done.
TEST_F(HardwareLink, SyncPressedAgainDuringASwitchsWaitIsCarriedOutAfterIt) {
    std::function<void()> during;
    hw.SetDelayFunction([&](int32_t ms) {
        if (const std::function<void()> press = std::exchange(during, nullptr))
            press();
        pass(ms);
    });
    bool wantedAfterThePress = true;
    during = [&] {
        hw.SetOnline(false);
        wantedAfterThePress = hw.Wanted();
    };
    hw.SetOnline(true);
    EXPECT_FALSE(wantedAfterThePress);
    EXPECT_EQ(hw.LinkState(), TLinkState::Offline);
    EXPECT_FALSE(hw.Wanted());
    EXPECT_FALSE(hw.Serial().Active());
    EXPECT_EQ(linesOf(drain()), (std::vector<std::string>{"G000", "Q"}));

    ASSERT_TRUE(goOnline());
    drain();
    bool wantedBeforeThePress = true;
    during = [&] {
        wantedBeforeThePress = hw.Wanted();
        hw.SetOnline(true);
        wantedAfterThePress = hw.Wanted();
    };
    answer = "G76E\r";
    answerAtMs = clock.milliseconds();
    hw.SetOnline(false);
    EXPECT_FALSE(wantedBeforeThePress);
    EXPECT_TRUE(wantedAfterThePress);
    EXPECT_TRUE(hw.Online());
    EXPECT_TRUE(hw.Wanted());
    const std::vector<std::string> lines = linesOf(drain());
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Q");
    EXPECT_EQ(lines[1], "G000");
    hw.SetDelayFunction([this](int32_t ms) { pass(ms); });
}

TEST_F(HardwareLink, RequestsMadeDuringTheWaitsDoNotInterleave) {
    // Posted work runs while the link waits; a click on SYNC or a port
    // change arriving then must not start a second switch on the same port.
    auto inner = [this] {
        hw.SetOnline(true);
        hw.SetPort(2);
    };
    answer = "G76E\r";
    hw.SetDelayFunction([&](int32_t ms) {
        inner();
        clock.advance(int64_t{ms} * 1000);
        if (!answer.empty()) {
            line.receive(answer);
            answer.clear();
        }
        settle();
    });
    hw.SetOnline(true);
    EXPECT_TRUE(hw.Online());
    EXPECT_EQ(hw.GetPort(), 1);
    EXPECT_EQ(line.with([](FakeSerialLine& l) { return l.opens; }), 1);
    hw.SetDelayFunction([this](int32_t ms) { clock.advance(int64_t{ms} * 1000); });
}

TEST(HardwareLinkLifetime, DestroyingAnOnlineLinkSaysQuitAndClosesThePort) {
    platform::ManualClock clock;
    platform::ScopedClock scope{clock};
    auto line = std::make_shared<FakeSerialLine>();
    {
        // The link's destructor still calls the delay below, so what it
        // uses must outlive the link.
        bool answered = false;
        THardware hw{std::make_unique<FakeSerialBackend>(line)};
        hw.SetDelayFunction([&](int32_t ms) {
            if (!answered) {
                line->receive("G1\r");
                answered = true;
            }
            // The "Q" must have left before the port closes behind it.
            EXPECT_TRUE(control::testing::advanceWithPort(clock, *line, hw.Serial(), ms, 10));
        });
        hw.SetOnline(true);
        ASSERT_TRUE(hw.Online());
    }
    EXPECT_EQ(line->with([](FakeSerialLine& l) { return l.closes; }), 1);
    std::vector<uint8_t> all = line->written();
    EXPECT_EQ(linesOf(std::string(all.begin(), all.end())).back(), "Q");
}

TEST_F(HardwareLink, AddressChangeIsSentOnlyWhenOnlineAndChanged) {
    hw.SetAddress(7);
    ASSERT_TRUE(goOnline());
    hw.SetAddress(7);
    hw.SetAddress(12);
    EXPECT_EQ(linesOf(drain()), std::vector<std::string>{"[012"});
}

TEST_F(HardwareLink, AWriteFailureWhileOnlineIsToldAndLookedFor) {
    ASSERT_TRUE(goOnline());
    line.with([](FakeSerialLine& l) { l.writeError = EIO; });
    hw.SendCommand("S0001");
    ASSERT_TRUE(pumpUntil(
        [&] {
            clock.advance(20'000);
            return !hw.Online();
        },
        10000));
    EXPECT_FALSE(hw.Serial().Active());
    EXPECT_EQ(hw.LinkState(), TLinkState::Looking);
    EXPECT_TRUE(messages.texts.empty());
}

TEST_F(HardwareLink, AHangUpWhileOnlineIsToldAndLookedFor) {
    ASSERT_TRUE(goOnline());
    line.hangUp();
    ASSERT_TRUE(pumpUntil([&] { return !hw.Online(); }, 10000));
    EXPECT_EQ(hw.LinkState(), TLinkState::Looking);
    EXPECT_EQ(hw.NoticeText(), "COM1: the line to the controller was lost. Looking for it once a second.");
    hw.SendCommand("Q"); // dropped
    EXPECT_EQ(hw.GetSendQueueLength(), 0);
    EXPECT_TRUE(messages.texts.empty());
}

TEST_F(HardwareLink, PortOutsideOneToNineIsRefusedWithoutChange) {
    EXPECT_THROW(hw.SetPort(0), std::out_of_range);
    EXPECT_THROW(hw.SetPort(10), std::out_of_range);
    EXPECT_EQ(hw.GetPort(), 1);
}

TEST_F(HardwareLink, PortChangeWhileOnlineReopensOnTheNewPort) {
    ASSERT_TRUE(goOnline());
    answer = "G76E\r";
    answerAtMs = 0;
    hw.SetPort(3);
    EXPECT_TRUE(hw.Online());
    EXPECT_EQ(hw.GetPort(), 3);
    EXPECT_EQ(line.with([](FakeSerialLine& l) { return l.openedPath; }),
              platform::serialPortPath(3));
    int opens = line.with([](FakeSerialLine& l) { return l.opens; });
    hw.SetPort(3); // the same port: nothing reopens
    EXPECT_EQ(line.with([](FakeSerialLine& l) { return l.opens; }), opens);
}

// ------------------------------------------------------------ the state

TEST_F(HardwareLink, FiveChangedPositionsGoAsOneCommandOfLines) {
    ASSERT_TRUE(goOnline());
    for (int p : {1, 4, 7, 9, 15})
        hw.SetProjectorPos(p, static_cast<uint16_t>(p + 81)); // sent mod 81
    hw.SendProjectorState();
    EXPECT_EQ(drain(),
              onLine("S0000") + onLine("O101\rO404\rO707\rO909\rOF0F\r") + onLine("LFFFF"));
}

TEST_F(HardwareLink, FourChangedPositionsGoAsSingleCommands) {
    ASSERT_TRUE(goOnline());
    for (int p : {0, 2, 10, 11})
        hw.SetProjectorPos(p, 80);
    hw.SendProjectorState();
    EXPECT_EQ(drain(), onLine("S0000") + onLine("P050") + onLine("P250") + onLine("PA50") +
                           onLine("PB50") + onLine("LFFFF"));
    hw.SendProjectorState(); // nothing changed since
    EXPECT_EQ(linesOf(drain()), (std::vector<std::string>{"S0000", "LFFFF"}));
}

TEST_F(HardwareLink, BrightnessStepsAndLampMask) {
    ASSERT_TRUE(goOnline());
    struct Case {
        int projector;
        int brightness;
        std::vector<std::string> sent; // between "S..." and "LFFFF"
    };
    const Case cases[] = {
        {0, 1000, {"J00011A"}}, {1, 500, {"J000215"}},
        {0, 0, {"R0002"}},                              // lamp mask keeps projector 1 only
        {3, 401, {"J000815"}},                          // (401 + 99) div 100 = 5
        {3, 450, {}},                                   // still step 5: nothing to send
        {3, 1, {"J000811"}},    {2, 5000, {"J00041A"}}, // clamped to full brightness
        {2, -20, {"R000A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.brightness);
        hw.SetProjectorHell(c.projector, c.brightness);
        hw.SendProjectorState();
        std::vector<std::string> expected = {"S0000"};
        expected.insert(expected.end(), c.sent.begin(), c.sent.end());
        expected.push_back("LFFFF");
        EXPECT_EQ(linesOf(drain()), expected);
    }
}

TEST_F(HardwareLink, ProjectorsOfOneStepShareOneCommand) {
    ASSERT_TRUE(goOnline());
    hw.SetProjectorHell(0, 300);
    hw.SetProjectorHell(5, 250);
    hw.SetProjectorHell(6, 1000);
    hw.SetProjectorSnap(6, true);
    hw.SetProjectorSnap(15, true);
    hw.SendProjectorState();
    EXPECT_EQ(linesOf(drain()), (std::vector<std::string>{"S8040", "J002113", "J00401A", "LFFFF"}));
    hw.SetProjectorSnap(6, false);
    EXPECT_EQ(hw.SnapMask(), 0x8000);
}

TEST_F(HardwareLink, ResetSentStateSendsEverythingAgain) {
    ASSERT_TRUE(goOnline());
    hw.SetProjectorHell(4, 700);
    hw.SendProjectorState();
    drain();
    hw.ResetSentState();
    hw.SendProjectorState();
    std::vector<std::string> lines = linesOf(drain());
    // S, sixteen position lines and the command's end, one level, lamps, pulses off.
    ASSERT_EQ(lines.size(), 1u + 17u + 3u);
    EXPECT_EQ(lines[1], "O000");
    EXPECT_EQ(lines[17], "");
    EXPECT_EQ(lines[18], "J001017");
    EXPECT_EQ(lines[19], "R0010");
}

// ---------------------------------------------------------------- parsing

struct IdentificationCase {
    const char* reply;
    int model;
    int version;
    const char* text;
};

class Identification : public HardwareLink,
                       public ::testing::WithParamInterface<IdentificationCase> {};

TEST_P(Identification, ReplyGivesModelVersionAndText) {
    const IdentificationCase& c = GetParam();
    for (const char* b = c.reply; *b; ++b)
        hw.ParseByte(static_cast<uint8_t>(*b));
    EXPECT_EQ(hw.ModelNumber(), c.model);
    EXPECT_EQ(hw.ModelVersion(), c.version);
    EXPECT_EQ(hw.HardwareText(), c.text);
    EXPECT_EQ(THardware::IdentificationText(c.model, c.version), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    HardwareLink, Identification,
    ::testing::Values(IdentificationCase{"G76E\r", 7, 110, "BELVANE/CORVINE  Vers.  1.10"},
                      // Clock ticks may come between the digits.
                      IdentificationCase{"G7.6,E\r", 7, 110, "BELVANE/CORVINE  Vers.  1.10"},
                      IdentificationCase{"G76C\r", 7, 108, "BELVANE/CORVINE  Vers.  1.08"},
                      IdentificationCase{"G770\r", 7, 112, "BELVANE/CORVINE  Vers.  1.12"},
                      IdentificationCase{"G76B\r", 7, 107, "BELVANE  Vers:  1.07"},
                      IdentificationCase{"G771\r", 7, 113, "BELVANE  Vers:  1.13"},
                      IdentificationCase{"G7\r", 7, 0, "BELVANE  Vers. unknown"},
                      IdentificationCase{"G86E\r", 8, 110, "CORVINE  Vers.  1.10"},
                      IdentificationCase{"G1\r", 1, 0, "KLN-4040"},
                      IdentificationCase{"G2\r", 2, 0, "KLQ-2020"},
                      IdentificationCase{"G3\r", 3, 0, "QZ-TIME / Pico-Tact"},
                      IdentificationCase{"G31A\r", 3, 26, "QZ-TIME  Vers:  2.6"},
                      IdentificationCase{"G5\r", 5, 0, "<Hardware unknown>"},
                      IdentificationCase{"G519\r", 5, 25, "QZ-DOVA  Vers:  2.5"},
                      IdentificationCase{"G6\r", 6, 0, "<Hardware unknown>"},
                      IdentificationCase{"G61E\r", 6, 30, "QZ-OMNA  Vers:  3.0"},
                      IdentificationCase{"G4\r", 4, 0, "<Hardware unknown>"},
                      IdentificationCase{"G9A\r", 9, 10, "<Hardware unknown>"},
                      IdentificationCase{"G\r", 0, 0, "<Hardware unknown>"}));

TEST_F(HardwareLink, TimeCodeCountsTenthsOrWholeSecondsWithFourDigits) {
    int changes = 0;
    hw.OnClockChange = [&] { ++changes; };
    struct Case {
        const char* reply;
        int32_t time;
        bool jump;
    };
    const Case cases[] = {
        {"Z0123\r", 291000, true}, {"Z123\r", 29100, true},
        {"Z127\r", 29500, false},                             // 400 ms: no jump
        {"Z12D\r", 30100, true},                              // 600 ms
        {"Z12\r", 1800, true},     {"Z00012\r", 1800, false}, // five digits count tenths
        {"Z\r", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        int before = changes;
        for (const char* b = c.reply; *b; ++b)
            hw.ParseByte(static_cast<uint8_t>(*b));
        EXPECT_EQ(hw.ReceivedTime(), c.time);
        EXPECT_EQ(changes - before, c.jump ? 1 : 0);
    }
}

TEST_F(HardwareLink, BrokenRepliesChangeNothing) {
    int changes = 0;
    hw.OnClockChange = [&] { ++changes; };
    for (const char* b = "Z123\rG76E\r"; *b; ++b)
        hw.ParseByte(static_cast<uint8_t>(*b));
    changes = 0;
    std::string noise = "\r\r12AB\rQ55\rz123\rg1\r"; // CRs without a pending reply, other letters
    noise += "Z" + std::string(100000, '9') + "\r";  // an endless digit run
    noise += "G" + std::string(9, '1') + "\r";       // one digit more than fits
    noise += "ZFFFFFFFF\r";                          // a time beyond 32 bits of ms
    // Digit runs broken by anything that is no digit: a blank, lower-case
    // letters, another letter, bytes of line noise.
    noise += "G7 6E\rG7a6e6E\rG7Q\rG\x93\x02\rG?\rZ12\xff"
             "3\rZ\n0123\r";
    for (char b : noise)
        hw.ParseByte(static_cast<uint8_t>(b));
    EXPECT_EQ(hw.ReceivedTime(), 29100);
    EXPECT_EQ(hw.ModelNumber(), 7);
    EXPECT_EQ(hw.ModelVersion(), 110);
    EXPECT_EQ(hw.HardwareText(), "BELVANE/CORVINE  Vers.  1.10");
    EXPECT_EQ(changes, 0);
    for (const char* b = "G1\r"; *b; ++b)
        hw.ParseByte(static_cast<uint8_t>(*b));
    EXPECT_EQ(hw.ModelNumber(), 1); // the parser is not stuck
}

TEST_F(HardwareLink, ClockStaysUpToThreeSecondsAheadOfTheController) {
    struct Case {
        int32_t clockOffset; // from the received time
        int32_t expectedOffset;
    };
    const Case cases[] = {{2000, 2000}, {3000, 3000}, {3001, 0}, {-1, 0}, {0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clockOffset);
        hw.SetClock(29100 + c.clockOffset);
        for (const char* b = "Z123\r"; *b; ++b)
            hw.ParseByte(static_cast<uint8_t>(*b));
        EXPECT_EQ(hw.GetClock(), 29100 + c.expectedOffset);
    }
}

TEST_F(HardwareLink, ClockTicksAdvanceTheReceivedTimeAndReportRunChanges) {
    int changes = 0;
    bool runsWhenCalled = false;
    hw.OnClockChange = [&] {
        ++changes;
        runsWhenCalled = hw.ControllerRuns();
    };
    hw.ParseByte('.'); // stood, now runs
    EXPECT_TRUE(hw.ControllerRuns());
    EXPECT_TRUE(runsWhenCalled);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(hw.ReceivedTime(), 50);
    EXPECT_EQ(hw.GetClock(), 50); // behind: set forward
    hw.ParseByte('.');
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(hw.ReceivedTime(), 100);

    hw.ParseByte(','); // runs, now stands; the local clock stands: time stays
    EXPECT_FALSE(hw.ControllerRuns());
    EXPECT_FALSE(runsWhenCalled);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(hw.ReceivedTime(), 100);
    hw.RunClock(true);
    hw.ParseByte(',');
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(hw.ReceivedTime(), 150);
}

// While a show plays the show keeps the time: whatever the controller
// reports (time code ahead, back or stale, ticks of a clock that stands or
// runs) is noted, but the clock stays the show's. Afterwards the
// controller's time code corrects the clock again.
TEST_F(HardwareLink, WhileAShowRunsTheControllersReportsLeaveTheClockAlone) {
    struct Step {
        const char* bytes;
        int32_t received; // what the link notes
    } Steps[] = {
        {",,,", 2500},          // stands: its ticks count only while the clock runs
        {"Z031F\r", 799000},    // a stale time from a run before
        {".", 799050},          // and it runs on from there
        {"Z00F\r", 1500},       // a second behind
        {"Z032\r", 5000},       // ahead
        {"Z01C\r", 2800},       // 300 ms ahead of the show
    };
    hw.SetShowRuns(true);
    hw.StartClockAt(2500);
    hw.RunClock(false); // the show stands still for the test: its clock too
    for (const Step& S : Steps) {
        SCOPED_TRACE(S.bytes);
        for (const char* b = S.bytes; *b; ++b)
            hw.ParseByte(static_cast<uint8_t>(*b));
        EXPECT_EQ(hw.ReceivedTime(), S.received);
        EXPECT_EQ(hw.GetClock(), 2500);
    }
    hw.SetShowRuns(false);
    for (const char* b = "Z096\r"; *b; ++b)
        hw.ParseByte(static_cast<uint8_t>(*b));
    EXPECT_EQ(hw.GetClock(), 15000);
}

// Each run starts from its own play position: the time and the run state
// a controller reported in the run before are forgotten.
TEST_F(HardwareLink, StartingTheClockForgetsWhatTheControllerReportedBefore) {
    for (const char* b = "Z031F\r.."; *b; ++b)
        hw.ParseByte(static_cast<uint8_t>(*b));
    ASSERT_EQ(hw.ReceivedTime(), 799100);
    ASSERT_TRUE(hw.ControllerRuns());
    hw.StartClockAt(12000);
    EXPECT_EQ(hw.ReceivedTime(), 12000);
    EXPECT_FALSE(hw.ControllerRuns());
    EXPECT_EQ(hw.GetClock(), 12000);
    clock.advance(300'000);
    EXPECT_EQ(hw.GetClock(), 12300); // it runs
}

// While a show's feed sends the projectors' state, the link sends none of
// its own (its state is the locator's, which would cross the feed's
// commands); after the show it does again.
TEST_F(HardwareLink, WhileAShowRunsTheLinkSendsNoStateOfItsOwn) {
    ASSERT_TRUE(goOnline());
    hw.SetShowRuns(true);
    hw.SetProjectorPos(2, 7);
    hw.SetProjectorHell(2, 1000);
    hw.ResetSentState();
    hw.SendProjectorState();
    EXPECT_EQ(hw.GetSendQueueLength(), 0);
    hw.SetShowRuns(false);
    hw.SendProjectorState();
    const std::vector<std::string> Sent = linesOf(drain());
    EXPECT_NE(std::find(Sent.begin(), Sent.end(), "O207"), Sent.end());
    EXPECT_NE(std::find(Sent.begin(), Sent.end(), "J00041A"), Sent.end());
}

// A stop or a jump drops what waits on the line, but a command the
// controller has begun to receive is finished, never cut into a fragment
// that the next command would complete into another ("HFFFS0000").
TEST_F(HardwareLink, ClearingTheQueueFinishesTheCommandUnderWay) {
    ASSERT_TRUE(goOnline());
    struct Case {
        const char* what;
        size_t out;           // bytes on the line when the queue is cleared
        std::string expected; // what the controller gets in all
    } Cases[] = {
        {"inside the first command's text", 3, "HFFFF7\r"},
        {"on its CR", 7, "HFFFF7\r"},
        {"in its NUL padding", 20, onLine("HFFFF7").substr(0, 20)},
        {"inside the second command", 52, onLine("HFFFF7") + "R0000\r"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.what);
        drain();
        const size_t before = line.written().size();
        hw.SendCommand("HFFFF7");
        hw.SendCommand("R0000");
        hw.SendCommand("LFFFF");
        // The port's thread takes a block a round.
        const auto catchUp = [&] {
            for (int Round = 0; Round < 4; ++Round)
                ASSERT_TRUE(control::testing::letPortCatchUp(line, hw.Serial()));
        };
        catchUp();
        // 9600 baud, ten bits a byte: byte k is out after k x 1041.67 us.
        clock.advance(int64_t(C.out) * 10'000'000 / 9600 + 1);
        catchUp();
        ASSERT_EQ(line.written().size() - before, C.out);
        hw.ClearSendQueue();
        EXPECT_EQ(drain(), C.expected);
    }
    // What the device holds is on its way, the end of a command perhaps:
    // a purge would cut it even after the line's last byte was a CR.
    EXPECT_EQ(line.with([](FakeSerialLine& l) { return l.outputPurges; }), 0)
        << "the device was purged while it held what is on its way";
}

TEST_F(HardwareLink, TimeCodeAndTicksReachTheLinkFromTheLine) {
    ASSERT_TRUE(goOnline());
    int changes = 0;
    hw.OnClockChange = [&] { ++changes; };
    line.receive("Z0123\r.");
    ASSERT_TRUE(pumpUntil([&] { return hw.ReceivedTime() == 291050; }, 5000));
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(hw.GetClock(), 291050);

    hw.SetPortReadByDialog(true); // the memory transfer reads the port itself
    line.receive("Z0200\r");
    pumpFor(50);
    EXPECT_EQ(hw.ReceivedTime(), 291050);
    uint8_t b = 0;
    ASSERT_TRUE(pumpUntil([&] { return hw.Serial().RxWaiting() > 0; }, 5000));
    EXPECT_EQ(hw.Serial().ReadByte(b), 1);
    EXPECT_EQ(b, 'Z');
}

TEST_F(HardwareLink, TheLinkReadsWhatWaitsWhenTheDialogHandsThePortBack) {
    ASSERT_TRUE(goOnline());
    hw.SetPortReadByDialog(true);
    // More than the receive queue holds: the port stops taking bytes and
    // no further receive event comes while the queue stays full.
    line.receive(std::string(3000, '#') + "Z0200\r");
    ASSERT_TRUE(pumpUntil(
        [&] { return hw.Serial().RxWaiting() >= hw.Serial().RxQueueSize(); }, 5000));
    hw.SetPortReadByDialog(false);
    EXPECT_TRUE(pumpUntil([&] { return hw.ReceivedTime() == 512000; }, 5000));
}

TEST_F(HardwareLink, AFloodOfReceivedBytesIsParsedInTurns) {
    ASSERT_TRUE(goOnline());
    std::string flood(20000, '#');
    flood += "Z123\r";
    line.receive(flood);
    ASSERT_TRUE(pumpUntil([&] { return hw.ReceivedTime() == 29100; }, 10000));
    EXPECT_TRUE(hw.Online());
}

// ------------------------------------------------------- the shown state

// Records what the link asks its window to show and keeps indicator places.
class RecordingView : public THardwareView {
public:
    void ShowProjectorPos(int p, uint16_t pos) override { shown.push_back("pos" + n(p, pos)); }
    void ShowProjectorHell(int p, uint16_t h) override { shown.push_back("hell" + n(p, h)); }
    void ShowProjectorSnap(int p, bool s) override { shown.push_back("snap" + n(p, s)); }
    void ShowRelaisState(int r, bool s) override { shown.push_back("relay" + n(r, s)); }
    void ShowDimmerVolt(int c, uint16_t v) override { shown.push_back("volt" + n(c, v)); }
    std::optional<engine::TPoint> IndicatorPlace(TIndicatorKind kind, int nr) const override {
        auto it = places.find({kind, nr});
        if (it == places.end())
            return std::nullopt;
        return it->second;
    }
    void SetIndicatorPlace(TIndicatorKind kind, int nr,
                           std::optional<engine::TPoint> place) override {
        if (place)
            places[{kind, nr}] = *place;
        else
            places.erase({kind, nr});
    }
    std::vector<std::string> shown;
    std::map<std::pair<TIndicatorKind, int>, engine::TPoint> places;

private:
    static std::string n(int i, int v) { return " " + std::to_string(i) + " " + std::to_string(v); }
};

TEST_F(HardwareLink, SettersShowTheirValuesAndIgnoreIndicesOutOfRange) {
    RecordingView view;
    hw.SetView(&view);
    hw.SetProjectorPos(15, 80);
    hw.SetProjectorHell(2, 1200);
    hw.SetProjectorSnap(0, true);
    hw.SetRelaisState(11, true);
    hw.SetDimmerVolt(15, 550);
    hw.SetProjectorPos(16, 1);
    hw.SetProjectorHell(-1, 1);
    hw.SetProjectorSnap(16, true);
    hw.SetRelaisState(12, true);
    hw.SetDimmerVolt(16, 1);
    EXPECT_EQ(view.shown, (std::vector<std::string>{"pos 15 80", "hell 2 1000", "snap 0 1",
                                                    "relay 11 1", "volt 15 550"}));
    EXPECT_EQ(hw.Positions()[15], 80);
    EXPECT_EQ(hw.Levels()[2], 1000);
    EXPECT_EQ(hw.SnapMask(), 1);
    hw.SetView(nullptr);
}

TEST_F(HardwareLink, LayoutRoundTripsThroughTheSettingsFile) {
    RecordingView view;
    hw.SetView(&view);
    const auto file = platform::configDir() / "hardware_layout.cfg";
    std::filesystem::remove(file);
    {
        platform::IniFile ini(file);
        hw.LoadDisplayLayout(ini); // nothing stored: the defaults
    }
    using Place = std::pair<std::pair<TIndicatorKind, int>, engine::TPoint>;
    EXPECT_EQ(std::vector<Place>(view.places.begin(), view.places.end()),
              (std::vector<Place>{{{TIndicatorKind::Projector, 0}, {0, 0}},
                                  {{TIndicatorKind::Projector, 1}, {72, 0}},
                                  {{TIndicatorKind::Projector, 2}, {144, 0}}}));

    view.places.erase({TIndicatorKind::Projector, 1});
    view.places[{TIndicatorKind::Projector, 15}] = {8, 40};
    view.places[{TIndicatorKind::Relay, 11}] = {100, 4};
    view.places[{TIndicatorKind::Voltage, 0}] = {0, 80};
    auto saved = view.places;
    {
        platform::IniFile ini(file);
        hw.SaveDisplayLayout(ini);
    }
    platform::IniFile ini(file);
    EXPECT_EQ(ini.readString("Hardware", "ProDisp00", ""), "0");
    EXPECT_EQ(ini.readString("Hardware", "ProDisp01", ""), "-1");
    EXPECT_EQ(ini.readInteger("Hardware", "ProDisp0F", 0), (40 << 16) | 8);
    EXPECT_EQ(ini.readInteger("Hardware", "RelDisp0B", 0), (4 << 16) | 100);
    EXPECT_EQ(ini.readInteger("Hardware", "10VDisp00", 0), 80 << 16);
    EXPECT_EQ(ini.readSection("Hardware").size(), 16u + 16u + 12u);

    view.places.clear();
    hw.LoadDisplayLayout(ini);
    EXPECT_EQ(view.places, saved);
    hw.SetView(nullptr);
}

// --------------------------------------------- the simulated controller

// The link on a pseudo-terminal with the simulated controller on its far
// end, on the real clock.
class HardwareOnLine : public control::testing::ControllerOnLine {
protected:
    /// Online and the cable pulled: the link has lost its controller.
    void loseTheController() {
        hw.SetOnline(true);
        ASSERT_TRUE(hw.Online());
        sim.unplug();
        ASSERT_TRUE(pumpUntil([&] { return !hw.Online(); }, 10000));
    }
    /// COM1 leads to a controller that answers nothing from now on.
    control::testing::ControllerSimulator& plugInASilentController() {
        silentLine.emplace();
        silent.emplace(*silentLine);
        silent->setSilent(true);
        control::testing::useSerialDevice(1, silentLine->slavePath());
        return *silent;
    }
    /// The main window's timer runs the link until Done holds.
    bool stepUntil(const std::function<bool()>& Done, int TimeoutMs = 10000) {
        return pumpUntil(
            [&] {
                hw.LinkStep();
                return Done();
            },
            TimeoutMs);
    }

    std::optional<control::testing::PseudoTerminal> silentLine;
    std::optional<control::testing::ControllerSimulator> silent;
};

TEST_F(HardwareOnLine, IdentifiesFollowsTimeCodeSendsStateAndGoesOffline) {
    hw.SetOnline(true);
    ASSERT_TRUE(hw.Online()) << (messages.texts.empty() ? "" : messages.texts[0]);
    EXPECT_EQ(hw.ModelNumber(), 7);
    EXPECT_EQ(hw.ModelVersion(), 110);
    EXPECT_EQ(hw.HardwareText(), "BELVANE/CORVINE  Vers.  1.10");
    EXPECT_TRUE(sim.state().online);
    EXPECT_EQ(sim.state().address, 0);

    int changes = 0;
    hw.OnClockChange = [&] { ++changes; };
    sim.sendTimeCode(29100);
    ASSERT_TRUE(pumpUntil([&] { return hw.ReceivedTime() == 29100; }, 5000));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(hw.GetClock(), 29100);
    sim.sendTimeCode(600'000); // four digits of seconds
    ASSERT_TRUE(pumpUntil([&] { return hw.ReceivedTime() == 600'000; }, 5000));
    sim.sendTick(true);
    ASSERT_TRUE(pumpUntil([&] { return hw.ControllerRuns(); }, 5000));
    EXPECT_EQ(hw.ReceivedTime(), 600'050);

    hw.SetProjectorPos(3, 85);
    hw.SetProjectorPos(9, 80);
    hw.SetProjectorHell(3, 401);
    hw.SetProjectorHell(9, 1000);
    hw.SetProjectorSnap(2, true);
    hw.SendProjectorState();
    ASSERT_TRUE(sim.waitForState(
        [](const control::testing::SimulatedControllerState& s) {
            return s.positions[3] == 4 && s.positions[9] == 80 && s.levelSteps[3] == 5 &&
                   s.levelSteps[9] == 10 && s.snapMask == 0x0004 && s.lampMask == 0x0208;
        },
        5000));
    hw.SetProjectorHell(9, 0);
    hw.SendProjectorState();
    ASSERT_TRUE(sim.waitForState(
        [](const control::testing::SimulatedControllerState& s) {
            return s.lampMask == 0x0008 && s.levelSteps[9] == 0 && s.levelSteps[3] == 5;
        },
        5000));

    hw.SetOnline(false);
    EXPECT_FALSE(hw.Online());
    EXPECT_FALSE(hw.Serial().Active());
    EXPECT_TRUE(sim.waitForState([](const auto& s) { return !s.online; }, 5000));
    EXPECT_EQ(sim.state().rejectedCommands, 0);
    EXPECT_TRUE(messages.texts.empty());
}

// Going offline sends "Q" behind what was queued, each whole: the port
// closes only once the line has taken them.
TEST_F(HardwareOnLine, GoingOfflineLetsTheQueuedStateAndQuitReachTheController) {
    hw.SetOnline(true);
    ASSERT_TRUE(hw.Online());
    for (int p = 0; p < 16; ++p)
        hw.SetProjectorPos(p, uint16_t(p + 1));
    hw.ResetSentState();
    hw.SendProjectorState();
    hw.SetOnline(false);
    ASSERT_TRUE(sim.waitForState([](const auto& s) { return !s.online; }, 5000));
    const std::vector<control::testing::SimulatedCommand> got = sim.commands();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().text, "Q");
    EXPECT_EQ(sim.state().positions[15], 16);
    EXPECT_EQ(sim.state().rejectedCommands, 0);
}

// A controller lost (the cable pulled) is told once as a notice, never a
// box, and looked for until one answers on the line, whether a show runs
// or not: then it is online again (its count tells the feed to send the
// state anew). Nothing is said of the attempts in between.
TEST_F(HardwareOnLine, AControllerLostIsToldOnceAndFoundAgain) {
    int changes = 0;
    hw.OnLinkChange = [&] { ++changes; };
    ASSERT_NO_FATAL_FAILURE(loseTheController());
    const uint32_t count = hw.OnlineCount();
    EXPECT_EQ(hw.LinkState(), TLinkState::Looking);
    EXPECT_EQ(hw.NoticeText(), "COM1: the line to the controller was lost. Looking for it once a second.");
    EXPECT_TRUE(messages.texts.empty());

    // A line that answers nothing is asked again and again, quietly.
    const control::testing::ControllerSimulator& silent = plugInASilentController();
    EXPECT_TRUE(stepUntil([&] { return silent.state().identifications >= 2; }));
    EXPECT_FALSE(hw.Online());
    EXPECT_TRUE(hw.Serial().Active());

    control::testing::PseudoTerminal back;
    control::testing::ControllerSimulator found{back};
    control::testing::useSerialDevice(1, back.slavePath());
    // The silent line's port is opened anew after a while: the name leads
    // to the new device.
    ASSERT_TRUE(stepUntil([&] { return hw.Online(); }, 20000));
    EXPECT_EQ(hw.OnlineCount(), count + 1);
    EXPECT_TRUE(found.state().online);
    EXPECT_EQ(hw.NoticeText(), "");
    EXPECT_GT(changes, 0);
    EXPECT_TRUE(messages.texts.empty());
    hw.SetOnline(false);
}

// The operator switches SYNC off while the controller is looked for: the
// search ends with the port closed, and the link is offline.
TEST_F(HardwareOnLine, SwitchingOffEndsTheSearchWithThePortClosed) {
    ASSERT_NO_FATAL_FAILURE(loseTheController());
    plugInASilentController();
    ASSERT_TRUE(stepUntil([&] { return hw.Serial().Active(); }));
    hw.SetOnline(false);
    EXPECT_EQ(hw.LinkState(), TLinkState::Offline);
    EXPECT_FALSE(hw.Serial().Active());
    EXPECT_EQ(hw.NoticeText(), "");
    hw.LinkStep();
    EXPECT_FALSE(hw.Serial().Active());
}

TEST_F(HardwareOnLine, GarbageInsteadOfAnAnswerIsNoAnswer) {
    sim.setIdentityReply(std::string("\x13\xfe#!?zz\n\0\x7f\r", 11));
    hw.SetOnline(true);
    EXPECT_FALSE(hw.Online());
    ASSERT_TRUE(stepUntil([&] { return hw.LinkState() == TLinkState::Looking; }));
    EXPECT_FALSE(hw.Online());
    EXPECT_TRUE(messages.texts.empty());
}

TEST_F(HardwareOnLine, GarbageWhileOnlineIsIgnored) {
    hw.SetOnline(true);
    ASSERT_TRUE(hw.Online());
    std::string garbage;
    for (int i = 0; i < 5000; ++i)
        garbage.push_back(
            static_cast<char>((i * 73 + 11) % 256 == 'G' ? 'x' : (i * 73 + 11) % 256));
    sim.sendRaw(garbage);
    sim.sendRaw("\r");
    sim.sendTimeCode(29100);
    ASSERT_TRUE(pumpUntil([&] { return hw.ReceivedTime() == 29100; }, 10000));
    EXPECT_TRUE(hw.Online());
    EXPECT_TRUE(messages.texts.empty());
}

// A port changed to one that does not open: the link looks for the
// controller there, and says so in its notice.
TEST_F(HardwareOnLine, APortChangedToOneThatDoesNotOpenIsLookedFor) {
    control::testing::useSerialDevice(2, (platform::configDir() / "no-such-tty").string());
    hw.SetOnline(true);
    ASSERT_TRUE(hw.Online());
    hw.SetPort(2);
    EXPECT_EQ(hw.GetPort(), 2);
    EXPECT_EQ(hw.LinkState(), TLinkState::Looking);
    EXPECT_EQ(hw.NoticeText(), cannotOpenMessage(2) + " Looking for it once a second.");
    EXPECT_TRUE(messages.texts.empty());
    hw.SetPort(1);
    ASSERT_TRUE(stepUntil([&] { return hw.Online(); }));
}

} // namespace
