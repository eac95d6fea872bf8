// The termios device on a pseudo-terminal: raw mode, rates, hang-up, and
// where "COM n" leads.

#include "control/testing/pseudo_terminal.h"
#include "platform/error_text.h"
#include "platform/paths.h"
#include "platform/serial_device.h"
#include "platform/serial_line_settings.h"
#include "platform/testing/wait_cap.h"

#include <cerrno>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

using control::testing::PseudoTerminal;
using namespace platform;

namespace {

// Each rate, including ones with no standard termios constant such as 14400 and 250000, is set
// through configure and then read back from the slave descriptor with readLineRate. The check
// therefore compares against the rate the terminal actually holds, not against configure's own
// return value.
TEST(SerialDevice, RatesWithoutAStandardConstantReachTheDevice) {
    PseudoTerminal pty;
    auto device = createTermiosSerialBackend();
    ASSERT_EQ(device->open(pty.slavePath()), 0);
    for (int rate : {300, 9600, 14400, 57600, 115200, 250000}) {
        SerialLineSettings s;
        s.baudRate = rate;
        ASSERT_EQ(device->configure(s), 0) << rate;
        int held = 0;
        ASSERT_EQ(detail::readLineRate(pty.slaveFd(), held), 0);
        EXPECT_EQ(held, rate);
    }
}

// The default SerialLineSettings must leave the line fully raw. All 256 byte values sent from the
// master must arrive unchanged through the device, and CR, LF and the flow-control bytes 0x11 and
// 0x13 written through the device must reach the master as they are.
TEST(SerialDevice, RawModePassesEveryByteUnchanged) {
    PseudoTerminal pty;
    auto device = createTermiosSerialBackend();
    ASSERT_EQ(device->open(pty.slavePath()), 0);
    ASSERT_EQ(device->configure(SerialLineSettings{}), 0);
    std::string all;
    for (int i = 0; i < 256; ++i)
        all.push_back(static_cast<char>(i));
    ASSERT_EQ(::write(pty.masterFd(), all.data(), all.size()), 256);
    std::string got;
    // The pseudo-terminal may deliver the 256 bytes in several pieces, so reads repeat until all
    // have arrived. The loop also stops on a fatal failure, because an ASSERT inside the lambda
    // only returns from the lambda.
    platform::testsupport::untilDone([&] { return got.size() >= 256 || ::testing::Test::HasFatalFailure(); }, [&] {
        SerialWaitResult r;
        ASSERT_EQ(device->wait(true, false, 100, r), 0);
        uint8_t buffer[300];
        size_t n = 0;
        ASSERT_EQ(device->read(buffer, sizeof buffer, n), 0);
        got.append(reinterpret_cast<char*>(buffer), n);
    });
    EXPECT_EQ(got, all); // no CR/NL translation, no signals, no flow characters eaten
    size_t written = 0;
    ASSERT_EQ(device->write(reinterpret_cast<const uint8_t*>("\r\n\x11\x13"), 4, written), 0);
    EXPECT_EQ(written, 4u);
    char back[8] = {};
    // Exactly 4 bytes must come back: any translation such as NL to CR NL would change the count.
    ASSERT_EQ(::read(pty.masterFd(), back, sizeof back), 4);
    EXPECT_EQ(std::string(back, 4), "\r\n\x11\x13");
}

// A pseudo-terminal has no modem lines, but DTR, RTS and purge must still return 0. modemStatus
// must overwrite the sentinel 99 with 0, so a call that leaves the value untouched fails.
TEST(SerialDevice, PseudoTerminalHasNoModemLinesButSettingThemSucceeds) {
    PseudoTerminal pty;
    auto device = createTermiosSerialBackend();
    ASSERT_EQ(device->open(pty.slavePath()), 0);
    EXPECT_EQ(device->setDTR(true), 0);
    EXPECT_EQ(device->setRTS(false), 0);
    uint32_t status = 99;
    EXPECT_EQ(device->modemStatus(status), 0);
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(device->purge(true, true), 0);
}

// Both ends are closed before the wait, so the far end is gone and the wait must report hangup
// instead of an error. n starts at 1, so the read passes only if it actively sets n to 0.
TEST(SerialDevice, ClosedFarEndIsReportedAsHangUp) {
    PseudoTerminal pty;
    auto device = createTermiosSerialBackend();
    ASSERT_EQ(device->open(pty.slavePath()), 0);
    pty.closeSlave();
    pty.closeMaster();
    SerialWaitResult r;
    ASSERT_EQ(device->wait(true, false, 1000, r), 0);
    EXPECT_TRUE(r.hangup);
    uint8_t b;
    size_t n = 1;
    device->read(&b, 1, n);
    EXPECT_EQ(n, 0u);
}

// wake is called before wait and must be remembered. Otherwise the wait with -1, which has no time
// limit, would never return and the test would hang.
TEST(SerialDevice, WakeEndsAWaitWithoutLimit) {
    PseudoTerminal pty;
    auto device = createTermiosSerialBackend();
    ASSERT_EQ(device->open(pty.slavePath()), 0);
    device->wake();
    SerialWaitResult r;
    ASSERT_EQ(device->wait(true, false, -1, r), 0);
    EXPECT_TRUE(r.woken);
}

// open returns errno values and leaves the device closed on failure. /dev/null exists but is no
// terminal, which is why it gives ENOTTY rather than ENOENT.
TEST(SerialDevice, MissingDeviceAndNonTerminalGiveClearErrors) {
    auto device = createTermiosSerialBackend();
    EXPECT_EQ(device->open("/nonexistent/ttyS77"), ENOENT);
    EXPECT_FALSE(device->isOpen());
    EXPECT_EQ(device->open("/dev/null"), ENOTTY);
    EXPECT_FALSE(device->isOpen());
    EXPECT_EQ(systemErrorText(ENOENT), "No such file or directory");
}

// The settings file is removed first so earlier runs cannot leak in. Without it, port n maps to
// /dev/ttyS(n-1): 1 gives ttyS0, 4 gives ttyS3. The written file uses CRLF line ends and a
// lower-case "com2" key, and both must still be matched.
TEST(SerialDevice, PortNumbersMapToDevicesThroughTheSettingsFile) {
    std::filesystem::remove(configDir() / "serial.ini");
    EXPECT_EQ(serialPortPath(1), "/dev/ttyS0");
    EXPECT_EQ(serialPortPath(4), "/dev/ttyS3");
    std::ofstream(configDir() / "serial.ini") << "[Ports]\r\nCOM1=/dev/ttyUSB0\r\ncom2=\r\n";
    EXPECT_EQ(serialPortPath(1), "/dev/ttyUSB0");
    EXPECT_EQ(serialPortPath(2), "/dev/ttyS1"); // an empty value keeps the default
    std::filesystem::remove(configDir() / "serial.ini");
}

// The table agrees with one start bit plus data, parity and stop bits. For example, 8 data bits,
// odd parity and 2 stop bits give 1+8+1+2 = 12, and 7 data bits with no parity and 1 stop bit give
// 1+7+0+1 = 9.
TEST(SerialDevice, CharacterLengthCountsEveryBitOnTheLine) {
    struct Case {
        int dataBits;
        SerialParity parity;
        int stopBits;
        int bits;
    } cases[] = {{8, SerialParity::None, 1, 10},
                 {7, SerialParity::None, 1, 9},
                 {7, SerialParity::Even, 1, 10},
                 {8, SerialParity::Odd, 2, 12}};
    for (const Case& c : cases) {
        SerialLineSettings s;
        s.dataBits = c.dataBits;
        s.parity = c.parity;
        s.stopBits = c.stopBits;
        EXPECT_EQ(s.bitsPerCharacter(), c.bits);
    }
}

} // namespace
