#pragma once
// A pseudo-terminal for tests: the port under test opens the slave side by
// path, the test (or the simulated controller) works the master side.

#include <string>

namespace control::testing {

class PseudoTerminal {
public:
    /// Opens the master side and keeps the slave side open in raw mode, so
    /// the master reads no hang-up while the port under test is closed.
    /// Throws std::runtime_error when the system has no pseudo-terminals.
    PseudoTerminal();
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    int masterFd() const { return m_master; }
    const std::string& slavePath() const { return m_slavePath; }
    /// The slave side held open by the test (for reading the line settings).
    int slaveFd() const { return m_keeper; }

    /// The far end goes away: the port under test sees a hang-up.
    void closeMaster();
    /// Lets go of the test's own slave descriptor.
    void closeSlave();

private:
    int m_master = -1;
    int m_keeper = -1;
    std::string m_slavePath;
};

/// Points "COM port" at the device path (serial.ini in the test's config folder).
void useSerialDevice(int port, const std::string& path);

} // namespace control::testing
