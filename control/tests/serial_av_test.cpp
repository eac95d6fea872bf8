// The serial port over a fake line: the transmit pool, the purge handshake,
// the writer thread's failures, event order and message framing.

#include "control/serial_av.h"
#include "control/testing/fake_serial_backend.h"
#include "control/testing/message_log.h"
#include "control/testing/pump.h"
#include "platform/clock.h"
#include "platform/error_text.h"
#include "platform/main_thread.h"
#include "platform/serial_device.h"
#include "platform/testing/wait_cap.h"

#include <cerrno>
#include <chrono>
#include <functional>
#include <thread>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace control;
using control::testing::FakeSerialBackend;
using control::testing::FakeSerialLine;
using control::testing::letPortCatchUp;
using control::testing::MessageLog;
using control::testing::pumpFor;
using control::testing::pumpUntil;

namespace {

// Shares one fake line between the test and the port's backend, so the test can inspect and steer
// the line while the port owns the backend.
struct FakePort {
    std::shared_ptr<FakeSerialLine> line = std::make_shared<FakeSerialLine>();
    TSerialAV port{std::make_unique<FakeSerialBackend>(line)};
};

std::string block(size_t n, char c = 'x') { return std::string(n, c); }

class SerialPort : public ::testing::Test {
protected:
    void SetUp() override {
        // Marks the test thread as the main thread and runs any tasks already posted, so events
        // left over from an earlier test cannot fire here.
        platform::setMainThread();
        platform::processPostedTasks();
        // With one start bit, 8 data bits, no parity and one stop bit, a byte takes 1 + 8 + 1 = 10
        // bit times.
        port.SetDataBits(d8bit); // ten bits a byte, as the controller link runs it
    }
    // Moves the clock on in steps, letting the writer thread send, until
    // `done` holds (false after the real-time limit).
    bool runLineUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
        // Each unsuccessful check moves the manual clock on 50'000 us. At 9600 baud and 10 bits a
        // byte, that makes up to 48 more bytes due per step.
        return pumpUntil(
            [&] {
                if (done())
                    return true;
                clock.advance(50'000);
                return false;
            },
            timeoutMs);
    }
    // A clock that stands still: nothing is due on the line until the test
    // moves it, so bytes stay queued exactly as long as the test wants.
    platform::ManualClock clock;
    // Installs the manual clock for the test's lifetime. It is declared after clock so it is
    // destroyed before it.
    platform::ScopedClock scope{clock};
    MessageLog messages;
    FakePort fake;
    TSerialAV& port = fake.port;
    FakeSerialLine& line = *fake.line;
};

TEST_F(SerialPort, BlockOfMoreThan1024BytesIsRefused) {
    port.SetActive(true);
    // 1025 is one over the limit. Exactly 1024 bytes are still accepted and counted as waiting.
    std::string big = block(1025);
    try {
        port.SendBlock(big.data(), 1025);
        FAIL() << "no error";
    } catch (const ESerialError& e) {
        EXPECT_STREQ(e.what(), "BlockLen to high");
    }
    std::string full = block(1024);
    EXPECT_NO_THROW(port.SendBlock(full.data(), 1024));
    EXPECT_EQ(port.TxWaiting(), 1024);
}

TEST_F(SerialPort, HundredAndFirstBlockFindsNoFreeBuffer) {
    // The transmit queue size does not limit the pool. Exactly 100 buffers are taken before the
    // 101st send is refused.
    port.SetTxQueueSize(16);
    port.SetActive(true);
    std::string text = block(100);
    for (int i = 0; i < 100; ++i)
        port.SendString(text);
    try {
        port.SendString(text);
        FAIL() << "no error";
    } catch (const ESerialError& e) {
        EXPECT_STREQ(e.what(), "Queue has no free Buffers");
    }
    // Once the line has sent the first block, its buffer is free again.
    ASSERT_TRUE(runLineUntil([&] { return line.written().size() >= 100; }));
    // Gives the writer thread time to release the sent block's buffer before the next send.
    pumpFor(20);
    EXPECT_NO_THROW(port.SendString(text));
}

TEST_F(SerialPort, ClosedPortRefusesToSendAndRead) {
    uint8_t b;
    EXPECT_THROW(port.SendString("Q"), ESerialError);
    try {
        port.ReadByte(b);
        FAIL() << "no error";
    } catch (const ESerialError& e) {
        EXPECT_STREQ(e.what(), "Port not Active");
    }
    EXPECT_EQ(port.TxWaiting(), 0);
    EXPECT_EQ(port.RxWaiting(), 0);
}

TEST_F(SerialPort, QueuedBytesCountUntilTheLineHasSentThem) {
    port.SetActive(true);
    port.SendString(block(50));
    EXPECT_EQ(port.TxWaiting(), 50);
    // Catching up only moves the block into the line's queue. With the clock at 0 nothing is due
    // yet, so all 50 bytes still count as waiting.
    ASSERT_TRUE(letPortCatchUp(line, port)); // the block is in the line's queue now
    EXPECT_EQ(port.TxWaiting(), 50);
    EXPECT_TRUE(line.written().empty());
    // 9600 baud, 10 bits a byte: no more than one byte per 1041.67 us.
    ASSERT_TRUE(runLineUntil([&] { return line.written().size() >= 20; }));
    // Every byte due is on the line, and with the clock standing no more follow.
    ASSERT_TRUE(letPortCatchUp(line, port));
    size_t sent = line.written().size();
    // sent ≤ elapsed us × 9600 / 10'000'000, the byte rate of 9600 baud at 10 bits a byte.
    EXPECT_LE(static_cast<int64_t>(sent) * 10'000'000, clock.microseconds() * 9600);
    EXPECT_EQ(port.TxWaiting(), 50 - static_cast<int>(sent));
}

TEST_F(SerialPort, PurgeDuringALongWriteWaitsForTheWriterAndEmptiesTheQueue) {
    port.SetActive(true);
    for (int i = 0; i < 10; ++i)
        port.SendString(block(1000));
    pumpFor(20);
    // Ten 1000-byte blocks are more than the line can send before the purge. ClearTxQueue waits
    // for the writer to purge the device output once, and the writer keeps running.
    port.ClearTxQueue();
    EXPECT_EQ(port.TxWaiting(), 0);
    EXPECT_TRUE(port.WriterRunning());
    EXPECT_EQ(line.with([](FakeSerialLine& l) { return l.outputPurges; }), 1);
    // Nothing of the dropped blocks goes out later, and the pool is whole again.
    clock.advance(10'000'000);
    pumpFor(30);
    EXPECT_TRUE(line.written().empty());
    for (int i = 0; i < 100; ++i)
        port.SendString("y");
    ASSERT_TRUE(runLineUntil([&] { return line.written().size() >= 100; }));
    EXPECT_EQ(line.written(), std::vector<uint8_t>(100, 'y'));
}

TEST_F(SerialPort, PurgeDoesNotHangWhenTheWriterThreadHasDied) {
    port.SetNotifyErrors(neEvent);
    int errors = 0;
    port.OnError = [&](TSerialAV&) { ++errors; };
    port.SetActive(true);
    // A failing wait ends the writer thread. The port then closes, so ClearTxQueue has no writer
    // left to answer.
    line.with([](FakeSerialLine& l) { l.waitError = EIO; });
    ASSERT_TRUE(pumpUntil([&] { return !port.WriterRunning() || !port.Active(); }, 5000));
    auto start = std::chrono::steady_clock::now();
    port.ClearTxQueue(); // must not wait for an acknowledgement that never comes
    // Two seconds is far less than the pump timeouts, so any wait for an answer from the dead
    // writer would show here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    ASSERT_TRUE(pumpUntil([&] { return errors == 1; }, 5000));
    EXPECT_FALSE(port.Active());
    EXPECT_EQ(port.ErrorCode(), EIO);
}

TEST_F(SerialPort, WriterFailureIsReportedOnTheMainThreadAndClosesThePort) {
    port.SetNotifyErrors(neEvent);
    bool onMain = false;
    bool activeInHandler = true;
    port.OnError = [&](TSerialAV& sender) {
        onMain = platform::isMainThread();
        // The handler runs on the main thread and sees the port already inactive. The device is
        // closed exactly once.
        activeInHandler = sender.Active();
    };
    port.SetActive(true);
    line.with([](FakeSerialLine& l) { l.writeError = EPIPE; });
    port.SendString("G001");
    ASSERT_TRUE(runLineUntil([&] { return !port.Active(); }));
    EXPECT_TRUE(onMain);
    EXPECT_FALSE(activeInHandler);
    EXPECT_EQ(port.ErrorCode(), EPIPE);
    EXPECT_EQ(line.with([](FakeSerialLine& l) { return l.closes; }), 1);
}

TEST_F(SerialPort, WriterFailureShowsTheSystemTextInDialogMode) {
    port.SetActive(true);
    line.with([](FakeSerialLine& l) { l.writeError = EIO; });
    port.SendString("Q");
    ASSERT_TRUE(runLineUntil([&] { return !messages.texts.empty(); }));
    // With no notify mode set, a writer failure becomes a message holding the system's text for
    // the error code.
    EXPECT_EQ(messages.texts[0], platform::systemErrorText(EIO));
    EXPECT_FALSE(port.Active());
}

TEST_F(SerialPort, WriteThatMakesNoProgressForAMinuteFails) {
    port.SetNotifyErrors(neNone);
    port.SetActive(true);
    line.blockWrites(true);
    port.SendString("S0001");
    // The minute counts from when the writer took the bytes, not from the send. One second later
    // the port is still active, and after 61 more seconds the write fails with ETIMEDOUT.
    ASSERT_TRUE(letPortCatchUp(line, port)); // taken at 0 s: the minute runs from here
    clock.advance(1'000'000);
    ASSERT_TRUE(letPortCatchUp(line, port));
    EXPECT_TRUE(port.Active());
    clock.advance(61'000'000);
    ASSERT_TRUE(pumpUntil([&] { return !port.Active(); }, 5000));
    EXPECT_EQ(port.ErrorCode(), ETIMEDOUT);
}

TEST_F(SerialPort, CloseJoinsTheWriterAndDropsEventsStillOnTheirWay) {
    int rxEvents = 0;
    port.OnRxData = [&](TSerialAV&) { ++rxEvents; };
    port.SetActive(true);
    EXPECT_TRUE(line.with([](FakeSerialLine& l) { return l.dtr; }));
    line.receive("abc");
    // Let the writer thread post the event, but do not run it yet.
    platform::testsupport::untilDone([&] { return port.RxWaiting() == 3; }, [] { std::this_thread::sleep_for(std::chrono::milliseconds(5)); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Closing joins the writer, drops DTR and closes the device once. The rx event posted earlier
    // is discarded instead of run.
    port.SetActive(false);
    EXPECT_FALSE(port.WriterRunning());
    EXPECT_FALSE(line.with([](FakeSerialLine& l) { return l.dtr; }));
    EXPECT_EQ(line.with([](FakeSerialLine& l) { return l.closes; }), 1);
    pumpFor(30);
    EXPECT_EQ(rxEvents, 0);
}

TEST_F(SerialPort, EventsOfOneBatchArriveInTheirOrder) {
    std::vector<std::string> order;
    port.OnSignalChange = [&](TSerialAV&, eModemInSignal s, bool on) {
        order.push_back(std::string(s == CTS ? "CTS" : s == DSR ? "DSR" : "RLSD") +
                        (on ? "+" : "-"));
    };
    port.OnBreak = [&](TSerialAV&) { order.push_back("break"); };
    port.OnRing = [&](TSerialAV&) { order.push_back("ring"); };
    port.OnRxData = [&](TSerialAV& p) {
        order.push_back("rx");
        uint8_t b;
        while (p.ReadByte(b)) {
        }
    };
    port.SetActive(true);
    // Five event bits in one batch. Only CTS and RLSD are on, so DSR is reported as off, and the
    // single byte "x" produces the rx event.
    line.signal(platform::kSerialEventCts | platform::kSerialEventDsr |
                    platform::kSerialEventRlsd | platform::kSerialEventBreak |
                    platform::kSerialEventRing,
                platform::kModemCtsOn | platform::kModemRlsdOn, "x");
    ASSERT_TRUE(pumpUntil([&] { return order.size() == 6; }, 5000));
    // Signal changes come first in the order CTS, DSR, RLSD, then break, ring, and received data
    // last.
    EXPECT_EQ(order, (std::vector<std::string>{"CTS+", "DSR-", "RLSD+", "break", "ring", "rx"}));
}

TEST_F(SerialPort, TxEmptyFollowsTheLastByte) {
    int empties = 0;
    port.OnTxEmpty = [&](TSerialAV&) { ++empties; };
    port.SetActive(true);
    port.SendString("abc");
    pumpFor(20);
    // With the clock standing nothing has been sent, so no empty event fires yet. It fires once,
    // after the third byte is on the line.
    EXPECT_EQ(empties, 0);
    ASSERT_TRUE(runLineUntil([&] { return empties == 1; }));
    EXPECT_EQ(line.written().size(), 3u);
}

TEST_F(SerialPort, ReceivedBytesAreReadInOrderAndTheReceiveQueueStaysBounded) {
    port.SetRxQueueSize(64);
    port.SetActive(true);
    std::string data;
    for (int i = 0; i < 10000; ++i)
        data.push_back(static_cast<char>(i * 7));
    line.receive(data);
    pumpFor(50);
    // The port holds at most its queue; the rest waits in the device.
    EXPECT_GE(line.with([](FakeSerialLine& l) { return l.pendingInput(); }), 10000u - 64u);
    EXPECT_EQ(port.RxWaiting(), 10000);
    std::string got;
    uint8_t b;
    // Each read may need more bytes moved from the device, so the loop pumps until some are
    // waiting before each ReadByte.
    while (pumpUntil([&] { return port.RxWaiting() > 0; }, 1000) && port.ReadByte(b))
        got.push_back(static_cast<char>(b));
    EXPECT_EQ(got, data);
}

TEST_F(SerialPort, PurgeRxDropsWhatWasReceived) {
    port.SetActive(true);
    line.receive("garbage");
    ASSERT_TRUE(pumpUntil([&] { return port.RxWaiting() == 7; }, 5000));
    // PurgeRx also discards all seven received bytes.
    port.PurgeRx();
    EXPECT_EQ(port.RxWaiting(), 0);
}

struct FramingCase {
    const char* name;
    std::vector<std::string> arrivals;
    int appendCount;
    std::vector<std::string> messages;
};

class MessageFraming : public SerialPort, public ::testing::WithParamInterface<FramingCase> {};

TEST_P(MessageFraming, FramesMessagesBetweenStartAndEnd) {
    const FramingCase& c = GetParam();
    std::vector<std::string> got;
    // In message mode a message starts at 0x02 and ends at 0x03. The append count gives how many
    // following bytes belong to it.
    port.SetRxEventMode(rxMessage);
    port.SetMessageAppendCount(c.appendCount);
    port.OnMessage = [&](TSerialAV&, const std::string& m) { got.push_back(m); };
    port.SetActive(true);
    for (const std::string& a : c.arrivals) {
        line.receive(a);
        // Each arrival is fully consumed before the next, so messages split over several arrivals
        // are tested as separate deliveries.
        ASSERT_TRUE(pumpUntil([&] { return port.RxWaiting() == 0; }, 5000));
    }
    pumpFor(10);
    EXPECT_EQ(got, c.messages);
}

INSTANTIATE_TEST_SUITE_P(
    SerialPort, MessageFraming,
    ::testing::Values(
        FramingCase{"AppendCountTwoKeepsTheChecksumAndDropsLeadingBytes",
                    {"x\x02" "AB\x03" "cd"}, 2, {"\x02" "AB\x03" "cd"}},
        FramingCase{"NoAppendCountEndsAtTheEndCharacter", {"\x02" "A\x03" "zz\x02" "B\x03"}, 0,
                    {"\x02" "A\x03", "\x02" "B\x03"}},
        FramingCase{"MessageSplitOverArrivals", {"\x02" "A", "B", "\x03" "c", "d"}, 2,
                    {"\x02" "AB\x03" "cd"}},
        FramingCase{"StartInsideAMessageStartsAgain", {"\x02" "AB\x02" "C\x03"}, 0,
                    {"\x02" "C\x03"}},
        FramingCase{"ChecksumMayLookLikeAStart", {"\x02" "A\x03\x02"}, 1,
                    {"\x02" "A\x03\x02"}},
        FramingCase{"UnframedBytesAreIgnored", {"hello\x03"}, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SerialPort, EndlessMessageIsDroppedInsteadOfGrowing) {
    std::vector<std::string> got;
    port.SetRxEventMode(rxMessage);
    port.OnMessage = [&](TSerialAV&, const std::string& m) { got.push_back(m); };
    port.SetActive(true);
    // A start byte followed by kMaxMessageLength + 100 bytes with no end byte. This message is
    // dropped, and the next complete one is still delivered on its own.
    line.receive("\x02" + block(TSerialAV::kMaxMessageLength + 100, 'A'));
    ASSERT_TRUE(pumpUntil([&] { return port.RxWaiting() == 0; }, 10000));
    line.receive("\x02" "B\x03");
    ASSERT_TRUE(pumpUntil([&] { return !got.empty(); }, 5000));
    EXPECT_EQ(got, (std::vector<std::string>{"\x02" "B\x03"}));
}

TEST_F(SerialPort, SamePortAgainDoesNotReopen) {
    port.SetActive(true);
    // Setting the port it already uses does not reopen it. Port 2 reopens the device as
    // /dev/ttyS1, and 10 is out of range.
    port.SetPort(1);
    EXPECT_EQ(line.with([](FakeSerialLine& l) { return l.opens; }), 1);
    port.SetPort(2);
    EXPECT_EQ(line.with([](FakeSerialLine& l) { return l.opens; }), 2);
    EXPECT_EQ(line.with([](FakeSerialLine& l) { return l.openedPath; }), "/dev/ttyS1");
    EXPECT_TRUE(port.Active());
    EXPECT_THROW(port.SetPort(10), std::out_of_range);
}

TEST_F(SerialPort, BaudrateOutsideTheListIsRefusedWithAMessage) {
    port.SetActive(true);
    // A rate not on the accepted list shows a message and keeps 9600 without reopening. 14400 is
    // accepted and reopens the device with that rate.
    port.SetBaudrate(10000);
    EXPECT_EQ(messages.texts, (std::vector<std::string>{"Baudrate is not valid"}));
    EXPECT_EQ(port.Baudrate(), 9600);
    EXPECT_EQ(line.with([](FakeSerialLine& l) { return l.opens; }), 1);
    port.SetBaudrate(14400);
    EXPECT_EQ(line.with([](FakeSerialLine& l) { return l.opens; }), 2);
    EXPECT_EQ(line.with([](FakeSerialLine& l) { return l.settings.baudRate; }), 14400);
}

TEST_F(SerialPort, LineSettingsReachTheDevice) {
    port.SetDataBits(d8bit);
    port.SetParity(paMark);
    port.SetStopBits(st2bit);
    port.SetFlowMode(fcRTS_CTS);
    port.SetCheckParity(false);
    port.SetActive(true);
    platform::SerialLineSettings s = line.with([](FakeSerialLine& l) { return l.settings; });
    EXPECT_EQ(s.dataBits, 8);
    EXPECT_EQ(s.parity, platform::SerialParity::Mark);
    EXPECT_EQ(s.stopBits, 2);
    EXPECT_EQ(s.flow, platform::SerialFlow::RtsCts);
    EXPECT_FALSE(s.checkParity);
    // 1 start + 8 data + 1 mark parity + 2 stop = 12 bit times. The defaults give 1 + 7 + 0 + 1 =
    // 9.
    EXPECT_EQ(s.bitsPerCharacter(), 12);
    // Defaults: 7 data bits, no parity, one stop bit.
    TSerialAV fresh(std::make_unique<FakeSerialBackend>(std::make_shared<FakeSerialLine>()));
    EXPECT_EQ(fresh.LineSettings().dataBits, 7);
    EXPECT_EQ(fresh.LineSettings().bitsPerCharacter(), 9);
}

TEST_F(SerialPort, QueueSizesAreHeldTo32768) {
    // Larger requests are clamped down to 32768.
    port.SetTxQueueSize(40000);
    port.SetRxQueueSize(32769);
    EXPECT_EQ(port.TxQueueSize(), 32768);
    EXPECT_EQ(port.RxQueueSize(), 32768);
}

TEST_F(SerialPort, TinyTransmitQueueStillSendsEverything) {
    // A queue size of zero still lets all six bytes through, in order.
    port.SetTxQueueSize(0);
    port.SetActive(true);
    port.SendString("abcdef");
    ASSERT_TRUE(runLineUntil([&] { return line.written().size() >= 6; }));
    EXPECT_EQ(line.written(), (std::vector<uint8_t>{'a', 'b', 'c', 'd', 'e', 'f'}));
}

TEST_F(SerialPort, OpenFailureIsReportedByNotifyErrorsAndLeavesThePortClosed) {
    line.with([](FakeSerialLine& l) { l.openError = ENOENT; });
    try {
        port.SetActive(true);
        FAIL() << "no error";
    } catch (const ESerialError& e) {
        // With no notify mode set, an open failure throws the system's text and records the error
        // code.
        EXPECT_EQ(std::string(e.what()), platform::systemErrorText(ENOENT));
    }
    EXPECT_FALSE(port.Active());
    EXPECT_EQ(port.ErrorCode(), ENOENT);

    int events = 0;
    port.OnError = [&](TSerialAV&) { ++events; };
    port.SetNotifyErrors(neEvent);
    // Under neEvent the failure calls OnError once instead of throwing. Under neNone it neither
    // throws nor calls the handler.
    EXPECT_NO_THROW(port.SetActive(true));
    EXPECT_EQ(events, 1);
    port.SetNotifyErrors(neNone);
    EXPECT_NO_THROW(port.SetActive(true));
    EXPECT_EQ(events, 1);
    EXPECT_FALSE(port.Active());
}

TEST_F(SerialPort, FailedLineSettingsCloseTheDeviceAgain) {
    line.with([](FakeSerialLine& l) { l.configureError = EINVAL; });
    port.SetNotifyErrors(neNone);
    // A failed configure closes the device it opened and starts no writer thread.
    port.SetActive(true);
    EXPECT_FALSE(port.Active());
    EXPECT_EQ(line.with([](FakeSerialLine& l) { return l.closes; }), 1);
    EXPECT_FALSE(port.WriterRunning());
}

TEST_F(SerialPort, ErrorRaisedByAHandlerIsShownNotLost) {
    port.OnRxData = [](TSerialAV&) { throw ESerialError("handler failed"); };
    port.SetActive(true);
    line.receive("z");
    // An exception thrown inside a handler becomes a message and leaves the port open.
    ASSERT_TRUE(pumpUntil([&] { return !messages.texts.empty(); }, 5000));
    EXPECT_EQ(messages.texts[0], "handler failed");
    EXPECT_TRUE(port.Active());
}

TEST_F(SerialPort, HangUpEndsInAClosedPortAndAnError) {
    port.SetNotifyErrors(neEvent);
    int errors = 0;
    port.OnError = [&](TSerialAV&) { ++errors; };
    std::string received;
    port.OnRxData = [&](TSerialAV& p) {
        uint8_t b;
        while (p.ReadByte(b))
            received.push_back(static_cast<char>(b));
    };
    port.SetActive(true);
    line.receive("last");
    line.hangUp();
    ASSERT_TRUE(pumpUntil([&] { return errors == 1; }, 5000));
    EXPECT_FALSE(port.Active());
    EXPECT_EQ(port.ErrorCode(), EIO);
    // Bytes received before the hang-up reach the rx handler. The port then closes with EIO and
    // one error event.
    EXPECT_EQ(received, "last"); // what came before the hang-up is still delivered
}

} // namespace
