// What the dissolve controller (or something else on its cable) answers the
// memory dialog: the directory of memory places, and the acknowledgement of
// each line of an upload. Show time comes from a manual clock.
//
// The first byte picks the way in:
//   0: the bytes are a directory reply, parsed for a model (next byte); the
//      places' capacities and rows are read and a show of a chosen size
//      (next two bytes) is started on each place, answering No;
//   1: the link on a fake line goes online (the identification names the
//      model of the next byte) and the dialog reads the directory and loads
//      a small show into a place (the two bytes after). The rest is the
//      controller's answers: a length byte and that many bytes for each
//      request it gets (the directory request, the start command, every
//      HEX line), clock ticks and noise included.
#include "control/controller_memory_protocol.h"
#include "control/hardware.h"
#include "control/memory_transfer.h"
#include "control/testing/fake_serial_backend.h"
#include "control/testing/pump.h"
#include "fuzz/fuzz_support.h"
#include "platform/clock.h"
#include "platform/main_thread.h"
#include "platform/user_message.h"
#include "show/settings.h"

#include <string>

namespace {

using control::TMemTransfer;
using control::testing::FakeSerialBackend;
using control::testing::FakeSerialLine;

platform::ManualClock* g_clock = nullptr;
constexpr int kStepMs = 10;

void directoryReply(fuzzsupport::Input& input) {
    const int32_t model = input.byte() % 10;
    const uint16_t count = input.word();
    const auto directory = control::ParseMemoryDirectory(input.rest(), model);
    if (!directory)
        return;
    for (int32_t i = 0; i < directory->Count(); ++i) {
        const int32_t address = directory->StartAddresses[size_t(i)];
        if (address < -1 || address > 0xFFFF || directory->Capacities[size_t(i)] < 0)
            __builtin_trap();
        control::MemoryRow(*directory, i);
    }
    std::vector<control::TControllerEvent> events(count % 5000);
    for (size_t i = 0; i < events.size(); ++i)
        events[i].Kind = control::ekLamp, events[i].Time = int32_t(i), events[i].Mask = 1;
    const control::TKlx3List list = control::TKlx3List::FromEvents(std::move(events));
    control::THardware hw(std::make_unique<FakeSerialBackend>(std::make_shared<FakeSerialLine>()));
    TMemTransfer transfer(hw);
    transfer.UseDirectory(*directory, model);
    transfer.SetEvents(&list);
    transfer.AskYesNo = [](const std::string&) { return false; };
    for (int32_t row = 1; row <= directory->Count(); ++row) {
        transfer.SelectRow(row);
        transfer.StartCaption();
        if (transfer.Start() == TMemTransfer::TStartResult::Transferred)
            __builtin_trap(); // answered No: nothing may be sent
    }
}

// The link on a fake line; the controller's answers come from the input.
struct Controller {
    std::shared_ptr<FakeSerialLine> line = std::make_shared<FakeSerialLine>();
    control::THardware hw{std::make_unique<FakeSerialBackend>(line)};
    fuzzsupport::Input& input;
    int model;
    size_t seen = 0;
    std::string pending;

    Controller(fuzzsupport::Input& in, int m) : input(in), model(m) {
        // The waits move the clock; while bytes travel either way they go in
        // small steps with the port's thread keeping up, so that an input
        // takes the same way on every run, and a line with nothing on it
        // jumps to the end of the wait.
        hw.SetDelayFunction([this](int32_t ms) {
            for (int32_t done = 0; done < ms;) {
                const int32_t step = moving() ? std::min(kStepMs, ms - done) : ms - done;
                control::testing::advanceWithPort(*g_clock, *line, hw.Serial(), step, step);
                done += step;
                answer();
            }
        });
    }

    bool moving() {
        return (hw.Serial().Active() && hw.Serial().TxWaiting() > 0) ||
               line->with([](FakeSerialLine& l) { return l.pendingInput(); }) > 0;
    }

    // Answers every request the program has finished writing.
    void answer() {
        const std::vector<uint8_t> written = line->written();
        for (; seen < written.size(); ++seen) {
            const char c = char(written[seen]);
            if (c == '\0')
                continue;
            if (c != '\r') {
                if (pending.size() < 4096)
                    pending.push_back(c);
                continue;
            }
            if (pending.rfind("G0", 0) == 0) {
                static const char digits[] = "0123456789ABCDEF";
                line->receive(std::string("G") + digits[model & 15] + "\r");
            } else if (!pending.empty() && (pending[0] == 'X' || pending[0] == ':' ||
                                            pending == "U1783" || pending == "Q0754")) {
                const uint8_t length = input.byte();
                const auto bytes = input.take(length);
                line->receive(std::string(bytes.begin(), bytes.end()));
            }
            pending.clear();
        }
    }
};

void upload(fuzzsupport::Input& input) {
    const int model = input.byte() % 10;
    const uint8_t choice = input.byte();
    const uint8_t count = input.byte() % 48;
    std::vector<control::TControllerEvent> events(count);
    for (size_t i = 0; i < events.size(); ++i)
        events[i].Kind = control::ekLevel, events[i].Time = int32_t(i), events[i].Mask = 3,
        events[i].Value = uint8_t(i % 11), events[i].Param = uint16_t(i * 37);
    const control::TKlx3List list = control::TKlx3List::FromEvents(std::move(events));

    Controller controller(input, model);
    control::THardware& hw = controller.hw;
    TMemTransfer transfer(hw);
    transfer.SetEvents(&list);
    transfer.AskYesNo = [](const std::string&) { return true; };
    if (transfer.ReadDirectory()) {
        const int32_t place = choice % transfer.Directory().Count();
        bool loaded = false;
        if (choice & 0x80) {
            loaded = transfer.Transfer(place);
        } else {
            transfer.SelectRow(place + 1);
            loaded = transfer.Start() == TMemTransfer::TStartResult::Transferred;
        }
        if (loaded && (transfer.SentLines().empty() ||
                       transfer.SentLines().back() != control::HexEndLine))
            __builtin_trap(); // a load claimed without its end line
        if (hw.PortReadByDialog())
            __builtin_trap(); // the port was never handed back
        transfer.Close();
    }
    if (hw.Online() || hw.Serial().Active())
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::workDir();
    platform::setMainThread();
    platform::setUserMessageHandler([](std::string_view) {});
    static platform::ManualClock clock;
    static platform::ScopedClock scope{clock};
    g_clock = &clock;
    show::Settings.CueSignalMode = 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzsupport::Input input(data, size);
    g_clock->set(0);
    if (input.byte() % 2 == 0)
        directoryReply(input);
    else
        upload(input);
    platform::processPostedTasks();
    return 0;
}
