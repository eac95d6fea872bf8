// Line settings through the kernel's termios2 interface, which takes any
// rate (BOTHER) where the classic interface knows only the standard ones.
// Kept in a file of its own because the kernel's termios header and the C
// library's <termios.h> cannot be included together.

#include "platform/serial_line_settings.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <cerrno>
#include <sys/ioctl.h>

namespace platform::detail {
namespace {

struct StandardRate {
    int rate;
    unsigned code;
};

constexpr StandardRate kStandardRates[] = {
    {300, B300},     {600, B600},     {1200, B1200},   {2400, B2400},
    {4800, B4800},   {9600, B9600},   {19200, B19200}, {38400, B38400},
    {57600, B57600}, {115200, B115200}, {230400, B230400},
};

void setRate(struct termios2& t, int rate) {
    t.c_cflag &= ~(CBAUD | CIBAUD);
    unsigned code = BOTHER;
    for (const StandardRate& r : kStandardRates)
        if (r.rate == rate)
            code = r.code;
    t.c_cflag |= code;
    // Input rate follows the output rate (CIBAUD left 0).
    t.c_ispeed = static_cast<speed_t>(rate);
    t.c_ospeed = static_cast<speed_t>(rate);
}

} // namespace

int applyLineSettings(int fd, const SerialLineSettings& s) {
    if (s.baudRate <= 0)
        return EINVAL;
    struct termios2 t {};
    if (::ioctl(fd, TCGETS2, &t) != 0)
        return errno;

    // Raw: no echo, no line editing, no signals, no translation of CR/NL,
    // breaks read as a NUL byte.
    t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF |
                   IXANY | INPCK | IGNPAR);
    t.c_oflag &= ~OPOST;
    t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    t.c_cflag |= CREAD | CLOCAL;
    t.c_cflag |= s.dataBits == 7 ? CS7 : CS8;
    switch (s.parity) {
    case SerialParity::None: break;
    case SerialParity::Odd: t.c_cflag |= PARENB | PARODD; break;
    case SerialParity::Even: t.c_cflag |= PARENB; break;
    case SerialParity::Mark: t.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case SerialParity::Space: t.c_cflag |= PARENB | CMSPAR; break;
    }
    if (s.parity != SerialParity::None && s.checkParity)
        t.c_iflag |= INPCK;
    if (s.stopBits == 2)
        t.c_cflag |= CSTOPB;
    switch (s.flow) {
    case SerialFlow::None: break;
    case SerialFlow::RtsCts: t.c_cflag |= CRTSCTS; break;
    // The kernel has no DTR/DSR handshake: the line runs without one.
    case SerialFlow::DtrDsr: break;
    case SerialFlow::XonXoff: t.c_iflag |= IXON | IXOFF; break;
    }
    t.c_cc[VSTART] = s.xonChar;
    t.c_cc[VSTOP] = s.xoffChar;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    setRate(t, s.baudRate);
    if (::ioctl(fd, TCSETS2, &t) != 0)
        return errno;
    return 0;
}

int readLineRate(int fd, int& rate) {
    struct termios2 t {};
    if (::ioctl(fd, TCGETS2, &t) != 0)
        return errno;
    rate = static_cast<int>(t.c_ospeed);
    return 0;
}

} // namespace platform::detail
