/*
 * Wraps a POSIX pseudo-terminal pair for serial tests and points the port configuration at its
 * slave path. The constructor opens, grants and unlocks the master, then opens the slave itself,
 * non-blocking, and switches it to raw mode. The destructor closes the slave before the master.
 */
#include "control/testing/pseudo_terminal.h"

#include "platform/ini_file.h"
#include "platform/paths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace control::testing {

PseudoTerminal::PseudoTerminal() {
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
        throw std::runtime_error(std::string("no pseudo-terminal: ") + std::strerror(errno));
    char name[128];
    if (::ptsname_r(m_master, name, sizeof name) != 0)
        throw std::runtime_error("ptsname failed");
    m_slavePath = name;
    m_keeper = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_keeper < 0)
        throw std::runtime_error(std::string("cannot open ") + name);
    termios t{};
    ::tcgetattr(m_keeper, &t);
    ::cfmakeraw(&t);
    ::tcsetattr(m_keeper, TCSANOW, &t);
}

PseudoTerminal::~PseudoTerminal() {
    closeSlave();
    closeMaster();
}

void PseudoTerminal::closeMaster() {
    if (m_master >= 0)
        ::close(m_master);
    // Resetting to -1 makes a second call, or the destructor after closeMaster, close nothing.
    m_master = -1;
}

void PseudoTerminal::closeSlave() {
    if (m_keeper >= 0)
        ::close(m_keeper);
    m_keeper = -1;
}

void useSerialDevice(int port, const std::string& path) {
    platform::IniFile ini(platform::configDir() / "serial.ini");
    // Port 3 gives the key COM3 in section Ports, and the file is saved at once.
    ini.writeString("Ports", "COM" + std::to_string(port), path);
    ini.updateFile();
}

} // namespace control::testing
