// Whatever the dissolve controller (or something else on its cable) sends
// back to the link: identification and time-code replies, clock ticks and
// noise, parsed byte by byte, read from the port in arrivals of any size,
// and answered while the link goes online. Show time comes from a manual
// clock, so that a run does not depend on the machine's speed.
//
// The first byte picks the way in:
//   0: bytes straight into the parser;
//   1: bytes arriving on an open port, read by the link's receive event;
//   2: the same on a link going online, with the first arrival as the answer.
// Byte FF (never part of a reply) is followed by an action byte: move the
// clock, start or stop it, set it, or let the memory transfer own the port
// (what arrives meanwhile stays in the port; the link reads it with the
// next arrival after the port is handed back).
#include "control/hardware.h"
#include "control/testing/fake_serial_backend.h"
#include "control/testing/pump.h"
#include "fuzz/fuzz_support.h"
#include "platform/clock.h"
#include "platform/main_thread.h"
#include "platform/user_message.h"

#include <limits>
#include <string>

namespace {

using control::THardware;
using control::testing::FakeSerialBackend;
using control::testing::FakeSerialLine;

platform::ManualClock* g_clock = nullptr;

constexpr uint8_t kEscape = 0xFF;
constexpr int kStepMs = 10;

struct Link {
    std::shared_ptr<FakeSerialLine> line = std::make_shared<FakeSerialLine>();
    THardware hw{std::make_unique<FakeSerialBackend>(line)};
    int clockChanges = 0;

    Link() {
        hw.OnClockChange = [this] { ++clockChanges; };
        // The link's waits move the clock in small steps and let the port's
        // events through, as the main loop would.
        hw.SetDelayFunction([this](int32_t ms) {
            for (int32_t done = 0; done < ms; done += kStepMs) {
                g_clock->advance(int64_t{std::min(kStepMs, ms - done)} * 1000);
                platform::processPostedTasks();
            }
            settle();
        });
    }

    void receive(const std::string& bytes) {
        line->receive(bytes);
    }
    bool settled() {
        if (!hw.Serial().Active() || hw.PortReadByDialog())
            return true;
        return line->with([](FakeSerialLine& l) { return l.pendingInput(); }) == 0 &&
               hw.Serial().RxWaiting() == 0;
    }
    void settle() {
        if (!control::testing::pumpUntil([&] { return settled(); }, 20000))
            __builtin_trap(); // received bytes were never read
    }
    // Sends what the link queued (the port paces its writes by the clock).
    void drain() {
        const bool drained = control::testing::pumpUntil(
            [&] {
                if (!hw.Serial().Active() || hw.GetSendQueueLength() == 0)
                    return true;
                g_clock->advance(500'000);
                return false;
            },
            20000);
        if (!drained)
            __builtin_trap(); // the send queue never emptied
    }

    void act(uint8_t action, fuzzsupport::Input& input) {
        switch (action & 7) {
        case 0:
        case 1:
            g_clock->advance(int64_t{input.word()} * 1000);
            break;
        case 2:
            hw.RunClock(true);
            break;
        case 3:
            hw.RunClock(false);
            break;
        case 4: {
            const uint32_t high = input.word();
            hw.SetClock(static_cast<int32_t>(high << 16 | input.word()));
            break;
        }
        case 5:
            if (hw.PortReadByDialog() && hw.Serial().Active()) {
                // What arrived for the dialog reaches the port before it is
                // handed back, as far as the receive queue takes it; the link
                // reads the rest once it has the port again.
                const bool taken = control::testing::pumpUntil(
                    [&] {
                        return line->with([](FakeSerialLine& l) { return l.pendingInput(); }) == 0 ||
                               hw.Serial().RxWaiting() >= hw.Serial().RxQueueSize();
                    },
                    20000);
                if (!taken)
                    __builtin_trap();
            }
            hw.SetPortReadByDialog(!hw.PortReadByDialog());
            break;
        default:
            g_clock->advance(int64_t{action} * 1000);
            break;
        }
    }

    void check() const {
        // Time codes and ticks never take the received time below zero, and
        // an identification always names the controller somehow.
        if (hw.ReceivedTime() < 0)
            __builtin_trap();
        if (hw.ModelNumber() < 0 || hw.ModelNumber() > 15 || hw.ModelVersion() < 0)
            __builtin_trap();
        if (hw.ModelNumber() != 0 && hw.HardwareText().empty())
            __builtin_trap();
    }
};

// Splits the input at escapes: runs of line bytes, and the actions between them.
template <class OnBytes> void walk(Link& link, fuzzsupport::Input& input, OnBytes onBytes) {
    std::string run;
    while (!input.rest().empty()) {
        const uint8_t b = input.byte();
        if (b != kEscape) {
            run.push_back(static_cast<char>(b));
            continue;
        }
        if (!run.empty())
            onBytes(run);
        run.clear();
        link.act(input.byte(), input);
        link.check();
    }
    if (!run.empty())
        onBytes(run);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::workDir();
    platform::setMainThread();
    platform::setUserMessageHandler([](std::string_view) {});
    static platform::ManualClock clock;
    static platform::ScopedClock scope{clock};
    g_clock = &clock;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::Input input(data, size);
    const uint8_t mode = input.byte() % 3;
    g_clock->set(0); // every input starts at the same time
    Link link;
    switch (mode) {
    case 0:
        walk(link, input, [&](const std::string& bytes) {
            for (char c : bytes)
                link.hw.ParseByte(static_cast<uint8_t>(c));
        });
        break;
    case 1:
        link.hw.Serial().SetActive(true);
        if (!link.hw.Serial().Active())
            return 0;
        walk(link, input, [&](const std::string& bytes) {
            link.receive(bytes);
            link.settle();
        });
        link.hw.Serial().SetActive(false);
        break;
    case 2: {
        bool answered = false;
        walk(link, input, [&](const std::string& bytes) {
            if (!answered) {
                // The answer is on the line before the request goes out.
                answered = true;
                link.receive(bytes);
                link.hw.SetOnline(true);
            } else {
                link.receive(bytes);
                link.settle();
            }
            link.drain();
        });
        link.hw.SetOnline(false);
        break;
    }
    }
    link.check();
    platform::processPostedTasks();
    return 0;
}
