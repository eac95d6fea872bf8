// Whatever arrives on the controller's cable: received bytes framed into
// messages (start and end characters, appended check bytes), modem-line
// changes, breaks and rings, in arrivals of any size. The port runs its
// writer thread over an in-memory line; events reach this (main) thread.
#include "control/serial_av.h"
#include "control/testing/fake_serial_backend.h"
#include "control/testing/pump.h"
#include "fuzz/fuzz_support.h"
#include "platform/main_thread.h"
#include "platform/user_message.h"

#include <string>

namespace {

using control::TSerialAV;
using control::testing::FakeSerialBackend;
using control::testing::FakeSerialLine;

struct Link {
    std::shared_ptr<FakeSerialLine> line = std::make_shared<FakeSerialLine>();
    TSerialAV port{std::make_unique<FakeSerialBackend>(line)};
    size_t messageBytes = 0;
    Link() {
        port.SetDataBits(control::d8bit);
        port.SetRxEventMode(control::rxMessage);
        port.OnMessage = [this](TSerialAV&, const std::string& m) {
            if (m.size() > TSerialAV::kMaxMessageLength + 0xFFFF)
                __builtin_trap(); // the frame limit did not hold
            messageBytes += m.size();
        };
    }
};

bool settled(Link& link) {
    return link.line->with([](FakeSerialLine& l) { return l.pendingInput(); }) == 0 &&
           link.port.RxWaiting() == 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::workDir();
    platform::setMainThread();
    platform::setUserMessageHandler([](std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A fresh port each time, so that no frame carries over between inputs.
    Link link;
    fuzzsupport::Input input(data, size);
    link.port.SetMessageStartChar(input.byte());
    link.port.SetMessageEndChar(input.byte());
    link.port.SetMessageAppendCount(input.byte() % 4);
    link.port.SetActive(true);
    if (!link.port.Active())
        return 0;
    while (!input.rest().empty()) {
        const uint8_t op = input.byte();
        switch (op & 3) {
        case 0:
        case 1: { // bytes on the line
            const auto bytes = input.take(1 + op / 4);
            link.line->receive(std::string(bytes.begin(), bytes.end()));
            break;
        }
        case 2: { // line events, with a few bytes in the same wait
            const uint32_t events = input.word();
            const uint32_t modem = input.byte();
            const auto bytes = input.take(op / 64);
            link.line->signal(events, modem, std::string(bytes.begin(), bytes.end()));
            break;
        }
        case 3:
            if (op & 4)
                link.port.PurgeRx();
            else
                link.port.SetMessageAppendCount(op / 8);
            break;
        }
        if (!control::testing::pumpUntil([&] { return settled(link); }, 20000))
            __builtin_trap(); // received bytes were never delivered
    }
    link.port.SetActive(false);
    platform::processPostedTasks();
    return 0;
}
