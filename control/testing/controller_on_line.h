#pragma once
// A test fixture: the controller link on COM1, a pseudo-terminal with the
// simulated controller on its far end, on the real clock. What the user
// would have been told is kept in `messages`.

#include "control/hardware.h"
#include "control/testing/controller_simulator.h"
#include "control/testing/message_log.h"
#include "control/testing/pseudo_terminal.h"
#include "platform/main_thread.h"

#include <gtest/gtest.h>

namespace control::testing {

class ControllerOnLine : public ::testing::Test {
protected:
    void SetUp() override {
        platform::setMainThread();
        platform::processPostedTasks();
        useSerialDevice(1, pty.slavePath());
    }
    void TearDown() override {
        hw.SetOnline(false);
        platform::processPostedTasks();
    }

    MessageLog messages;
    PseudoTerminal pty;
    ControllerSimulator sim{pty};
    THardware hw;
};

} // namespace control::testing
