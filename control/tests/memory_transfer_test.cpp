// Loading a show into the controller's memory, end to end: the link and the
// memory dialog's model on a pseudo-terminal with the simulated controller
// on its far end, on the real clock. The controller checks every line; the
// test reads what it kept, and objcopy reads the captured Intel HEX lines as
// an independent check; both must equal records the test builds from the
// event list by the record table.

#include "control/controller_memory_protocol.h"
#include "control/memory_transfer.h"
#include "control/testing/compiled_show.h"
#include "control/testing/controller_on_line.h"
#include "control/testing/memory_entry.h"
#include "platform/paths.h"
#include "platform/testing/run_program.h"
#include "show/des.h"
#include "show/language_texts.h"
#include "show/settings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace control;
using control::testing::AckFault;
using control::testing::SimulatedControllerState;
namespace fs = std::filesystem;

namespace {

// Drives TMemTransfer end to end over a link whose far side is the simulated controller: it reads
// the place directory, refuses or asks before a load, sends the upload lines, and stops on a
// missing, late or wrong acknowledgement. The fixture fixes the date and settings that go into the
// header, and records SYNC releases, yes/no questions and progress through the transfer's
// callbacks. After a load the tests compare what the simulator stored, and what objcopy rebuilds
// from the captured HEX lines, with records and headers built here by recordsByTable and
// headerByTable, not by the transfer's code. showDay is the fixed date source, so every header
// carries 05-MAR-24.
show::LocalDateTime showDay() {
    return show::LocalDateTime{2024, 3, 5, 20, 15};
}

std::string entryAt(char nr, int address) {
    return control::testing::MemoryEntry(nr, "OLD", address);
}

// A list of Count events the memory takes, with dimmer rates in between
// that it must leave out.
TKlx3List eventsOf(int count) {
    control::testing::TCompiledShowOptions options;
    options.Show.Seed = 3;
    options.Show.CueCount = count;
    options.Show.Duration = 20 * 60 * 1000;
    options.AuxCueCount = count / 5;
    const control::testing::TCompiledShow show(options);
    std::vector<TControllerEvent> events;
    int taken = 0;
    for (const TControllerEvent& e : show.List.Events()) {
        // Once count memory events are taken, further ones are skipped but dimmer rates are still
        // kept. The list therefore has dimmer rates before, between and after its events, and the
        // memory must leave them all out.
        if (e.Kind != ekDimmerRate && taken == count)
            continue;
        taken += e.Kind != ekDimmerRate;
        events.push_back(e);
    }
    // Fails if the generated show had fewer than count memory events.
    EXPECT_EQ(taken, count);
    return TKlx3List::FromEvents(events);
}

// The records of the list by the record table, and the closing zero record.
std::vector<uint8_t> recordsByTable(const TKlx3List& list, int model) {
    std::vector<uint8_t> out;
    auto le = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            out.push_back(uint8_t(v >> (8 * i)));
    };
    // Models 7 and 8 take 10-byte records; the others take the 7-byte packed form.
    const bool flash = model == 7 || model == 8;
    for (const TControllerEvent& e : list.Events()) {
        if (e.Kind == ekDimmerRate)
            continue;
        // A param above 255 is written as 255 in every form.
        const uint32_t param = std::min<uint32_t>(e.Param, 255);
        if (flash) {
            le(uint32_t(e.Time), 4);
            le(e.Mask, 2);
            out.insert(out.end(), {e.Kind, uint8_t(param), e.Value, uint8_t(e.Flag ? 1 : 0)});
        } else if (e.Kind == 10) {
            // Kind 10 puts the mask's low byte, not the value, in the top nibble of byte 0, and
            // param * 256 + value in its last two bytes.
            out.push_back(uint8_t(10 + (e.Mask & 0xFF) * 16));
            // Time in the low bytes, param in the top byte and 0x200000 for a set flag, as one
            // little-endian 32-bit value.
            le(uint32_t(e.Time) + (param << 24) + (e.Flag ? 0x200000 : 0), 4);
            le(param * 256 + e.Value, 2);
        } else {
            out.push_back(uint8_t(e.Kind + e.Value * 16));
            le(uint32_t(e.Time) + (param << 24) + (e.Flag ? 0x200000 : 0), 4);
            le(e.Mask, 2);
        }
    }
    // The closing record is all zeros, 10 or 7 bytes long.
    out.resize(out.size() + (flash ? 10 : 7), 0);
    return out;
}

// The header by its table, for a count and address of ordinary width.
std::vector<uint8_t> headerByTable(const std::string& name, int count, bool internal, int tcTol,
                                   int address) {
    std::vector<uint8_t> h(64, 0);
    h[0] = uint8_t(count);
    h[1] = uint8_t(count >> 8);
    h[2] = internal;
    h[3] = uint8_t(tcTol);
    char tolerance[8];
    std::snprintf(tolerance, sizeof tolerance, "%3d", tcTol);
    char text[80];
    // The name is cut or padded to 10 characters, the count takes 4 digits, the tolerance 3
    // columns followed by s, and the address 4 hex digits twice. Wider values would shift the
    // text, so only ordinary widths are built here.
    std::snprintf(text, sizeof text, "%-10.10s%4.4d Cues %s  CLK=xxt  TCT=%-3.3ss%4.4X%4.4X",
                  name.c_str(), count, "05-MAR-24", tolerance, address, address);
    std::copy(text, text + std::strlen(text), h.begin() + 6);
    // CLK= starts at text offset 31 (10 name + 4 count + 6 for " Cues " + 9 date + 2 spaces). Its
    // two placeholder letters are at text offsets 35 and 36, which are header bytes 41 and 42, and
    // they become int or ext.
    h[41] = internal ? 'i' : 'e';
    h[42] = internal ? 'n' : 'x';
    h[63] = 'X';
    return h;
}

// What objcopy makes of the captured data and end lines: the bytes from
// the lowest address on (gaps zero), and that address.
std::vector<uint8_t> objcopyImage(const std::vector<std::string>& lines, uint32_t& base) {
    const fs::path folder = platform::userDataDir() / "objcopy";
    fs::create_directories(folder);
    {
        std::ofstream hex(folder / "upload.hex");
        base = 0xFFFFFFFF;
        for (const std::string& line : lines) {
            const std::string type = line.substr(7, 2);
            // Only data (00) and end (01) records are kept.
            if (type != "00" && type != "01")
                continue; // the controller's own records are no Intel HEX
            hex << line << "\n";
            // base ends as the lowest data address, which is where objcopy's binary output starts.
            if (type == "00")
                base = std::min<uint32_t>(base, uint32_t(std::stoul(line.substr(3, 4), nullptr, 16)));
        }
    }
    // --gap-fill 0 makes the bytes between the data and the header zero, so an offset in the
    // result is an address minus base.
    const int exit = platform::testsupport::runProgram(
                         {"objcopy", "-I", "ihex", "-O", "binary", "--gap-fill", "0",
                          (folder / "upload.hex").string(), (folder / "upload.bin").string()})
                         .exitCode;
    EXPECT_EQ(exit, 0);
    std::ifstream in(folder / "upload.bin", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class MemoryTransferOnLine : public control::testing::ControllerOnLine {
protected:
    void SetUp() override {
        ControllerOnLine::SetUp();
        // The library must load, because the expected messages and questions are its texts.
        ASSERT_TRUE(show::LoadLanguageLibrary(fs::path(KL4STR_LIBRARY_FILE)));
        show::setLocalDateTimeSource(showDay);
        // Settings are global, so they are saved here and put back in TearDown.
        saved = show::Settings;
        // In mode 0 the transfer releases SYNC when it goes offline, and syncReleases counts this.
        show::Settings.CueSignalMode = 0;
        // Tolerance 2 is the value the expected headers carry.
        show::Settings.TcTol = 2;
        transfer.ReleaseSync = [this] { ++syncReleases; };
        transfer.AskYesNo = [this](const std::string& question) {
            questions.push_back(question);
            return answer;
        };
        transfer.OnProgress = [this](int32_t done, int32_t total) { progress.emplace_back(done, total); };
        // Its base name gives CARNIVAL in the header.
        transfer.ProjectFileName = "/home/shows/Carnival.kl5";
    }
    void TearDown() override {
        ControllerOnLine::TearDown();
        show::Settings = saved;
        show::setLocalDateTimeSource(nullptr);
    }

    void useController(int model, std::vector<std::string> entries) {
        sim.setIdentity(model, model == 7 ? 110 : 12);
        sim.setDirectory(std::move(entries));
    }

    show::TSettings saved;
    TMemTransfer transfer{hw};
    int syncReleases = 0;
    // What AskYesNo answers; a test sets it to false to decline.
    bool answer = true;
    std::vector<std::string> questions;
    std::vector<std::pair<int32_t, int32_t>> progress;
};

TEST_F(MemoryTransferOnLine, DirectoryIsReadWithClockTicksMixedIn) {
    useController(7, {entryAt('1', 0x0000), entryAt('2', 0x2000), entryAt('3', 0x4000),
                      entryAt('4', 0x6000)});
    // The simulator mixes clock ticks into its replies; the directory must still read as four
    // entries.
    sim.setTicksInReplies(7);
    ASSERT_TRUE(transfer.ReadDirectory()) << (messages.texts.empty() ? "" : messages.texts[0]);
    EXPECT_TRUE(hw.Online());
    EXPECT_FALSE(hw.PortReadByDialog());
    EXPECT_EQ(transfer.Model(), 7);
    EXPECT_EQ(transfer.Directory().Count(), 4);
    EXPECT_EQ(transfer.Directory().StartAddresses, (std::vector<int32_t>{0, 0x2000, 0x4000, 0x6000}));
    EXPECT_EQ(transfer.Directory().Capacities, (std::vector<int32_t>{8190, 8190, 8190, 40957}));
    EXPECT_EQ(sim.commands().back().text, "XFFFC");
    // SYNC stays held while the link is online; Close releases it once.
    EXPECT_EQ(syncReleases, 0);

    transfer.Close();
    EXPECT_FALSE(hw.Online());
    EXPECT_FALSE(hw.Serial().Active());
    EXPECT_EQ(syncReleases, 1);
    EXPECT_TRUE(messages.texts.empty());
}

TEST_F(MemoryTransferOnLine, AReplyOfAnotherLengthTakesTheLinkOffline) {
    useController(1, {entryAt('1', 0x1000), entryAt('2', 0x3000)}); // two entries and a CR
    EXPECT_FALSE(transfer.ReadDirectory());
    EXPECT_EQ(sim.commands().back().text, "Q"); // offline after "XFFFE"
    EXPECT_EQ(sim.commands()[sim.commands().size() - 2].text, "XFFFE");
    EXPECT_FALSE(hw.Online());
    EXPECT_FALSE(hw.Serial().Active());
    EXPECT_FALSE(hw.PortReadByDialog());
    EXPECT_EQ(syncReleases, 1);

    // SYNC is the main window's only in cue-signal mode 0.
    show::Settings.CueSignalMode = 2;
    // In mode 2 the read fails the same way but SYNC is not released, so the count stays at 1.
    EXPECT_FALSE(transfer.ReadDirectory());
    EXPECT_EQ(syncReleases, 1);
}

TEST_F(MemoryTransferOnLine, HundredEventsOnModel1GoAsElevenBlocksTheControllerAndObjcopyRead) {
    // Row 2 of the directory is the simulator's place index 1, which starts at 0x3000.
    useController(1, {entryAt('1', 0x1000), entryAt('2', 0x3000), entryAt('3', 0x5000)});
    const TKlx3List list = eventsOf(100);
    transfer.SetEvents(&list);
    ASSERT_TRUE(transfer.ReadDirectory());
    sim.setTicksInReplies(1); // ".Y." to every line
    transfer.Prepare();
    transfer.SelectRow(2);
    EXPECT_EQ(transfer.StartCaption(), "Transfer to place 2 (100 Cues)");
    const int32_t receivedBefore = hw.ReceivedTime();

    ASSERT_EQ(transfer.Start(), TMemTransfer::TStartResult::Transferred)
        << (messages.texts.empty() ? "" : messages.texts[0]);
    // Before sending, the transfer asks once, with the place number filled into text 354.
    EXPECT_EQ(questions, std::vector<std::string>{show::LLFormat(354, {2})});
    EXPECT_TRUE(messages.texts.empty());
    // Start, write enable, 11 blocks of 64 bytes, header, end.
    ASSERT_EQ(transfer.SentLines().size(), 15u);
    EXPECT_EQ(transfer.SentLines()[0], "Q0754");
    // There is one progress call per data block, the last being 11 of 11.
    EXPECT_EQ(progress.size(), 11u);
    EXPECT_EQ(progress.back(), std::make_pair(11, 11));
    // The acknowledgements and their ticks were the dialog's, not the link's.
    EXPECT_LE(hw.ReceivedTime() - receivedBefore, 50);

    const SimulatedControllerState s = sim.state();
    EXPECT_TRUE(s.uploadErrors.empty()) << s.uploadErrors[0];
    ASSERT_EQ(s.places.count(1), 1u);
    const std::vector<uint8_t> records = recordsByTable(list, 1);
    // 100 records of 7 bytes make 700; the 11 blocks carry 704, the last 4 being the start of the
    // zero closing record.
    const std::vector<uint8_t> sent(records.begin(), records.begin() + 704);
    EXPECT_EQ(s.places.at(1).data, sent);
    std::vector<uint8_t> header = headerByTable("CARNIVAL", 100, false, 2, 0x3000);
    // The packed header line carries only the first 55 bytes.
    header.resize(55);
    EXPECT_EQ(s.places.at(1).header, header);

    uint32_t base = 0;
    std::vector<uint8_t> read = objcopyImage(s.hexLines, base);
    // Packed data goes to the place's own address.
    EXPECT_EQ(base, 0x3000u);
    // The image runs from 0x3000 to the end of the header at 0x8A40, with zero-filled gaps.
    ASSERT_EQ(read.size(), 0x8A40u + 55 - 0x3000);
    for (size_t i = 0; i < 704; ++i)
        read[i] ^= ScrambleTable[i % 64];
    EXPECT_EQ(std::vector<uint8_t>(read.begin(), read.begin() + 704), sent);
    for (size_t i = 0; i < 55; ++i)
        read[0x8A40 - 0x3000 + i] ^= ScrambleTable[i];
    EXPECT_EQ(std::vector<uint8_t>(read.begin() + (0x8A40 - 0x3000), read.end()), header);
}

TEST_F(MemoryTransferOnLine, Model7TakesTenByteRecordsAnEraseLineAndTheHeaderAt7FC0) {
    useController(7, {entryAt('1', 0x0000), entryAt('2', 0x4000), entryAt('3', 0x8000),
                      entryAt('4', 0xC000)});
    const TKlx3List list = eventsOf(50);
    transfer.SetEvents(&list);
    transfer.InternalClock = true;
    ASSERT_TRUE(transfer.ReadDirectory());
    // Transfer(3) loads place index 3, the entry at 0xC000, whose sector gets the erase line.
    ASSERT_TRUE(transfer.Transfer(3)) << (messages.texts.empty() ? "" : messages.texts[0]);
    const std::vector<std::string>& lines = transfer.SentLines();
    // 50 records of 10 bytes are 500 bytes, or 8 blocks; start, erase and write enable come before
    // them, and header and end after.
    ASSERT_EQ(lines.size(), 3u + 8u + 2u); // 500 bytes in 8 blocks
    EXPECT_EQ(lines[0], "U1783");
    EXPECT_EQ(lines[1], PlaceEraseLine(0xC000));
    EXPECT_EQ(lines[2], WriteEnableLineFlash);
    EXPECT_EQ(lines[11].substr(0, 9), ":367FC000");

    const SimulatedControllerState s = sim.state();
    EXPECT_TRUE(s.uploadErrors.empty()) << s.uploadErrors[0];
    ASSERT_EQ(s.places.count(3), 1u);
    std::vector<uint8_t> records = recordsByTable(list, 7);
    // The 8 blocks end at 512, zero after the closing record.
    records.resize(512, 0);
    EXPECT_EQ(s.places.at(3).data, records);
    std::vector<uint8_t> header = headerByTable("CARNIVAL", 50, true, 2, 0xC000);
    // The flash header line carries 54 bytes.
    header.resize(54);
    EXPECT_EQ(s.places.at(3).header, header);

    uint32_t base = 1;
    const std::vector<uint8_t> read = objcopyImage(s.hexLines, base);
    // Flash data starts at address 0 whatever the place's address, and the image runs up to the
    // header at 0x7FC0.
    EXPECT_EQ(base, 0u);
    ASSERT_EQ(read.size(), 0x7FC0u + 54);
    EXPECT_EQ(std::vector<uint8_t>(read.begin(), read.begin() + 512), records);
    EXPECT_EQ(std::vector<uint8_t>(read.begin() + 0x7FC0, read.end()), header);
}

TEST_F(MemoryTransferOnLine, ALineNotAcknowledgedInTimeStopsTheUploadAndIsReported) {
    useController(2, {entryAt('1', 0x1000), entryAt('2', 0x3000), entryAt('3', 0x5000)});
    const TKlx3List list = eventsOf(30); // 210 bytes: 4 blocks
    transfer.SetEvents(&list);
    ASSERT_TRUE(transfer.ReadDirectory());
    struct Case {
        const char* name;
        int line; // of the upload: 0 the write enable, 1.. the blocks
        AckFault fault;
        int delayMs;
        bool transferred;
    };
    // Line numbers count the HEX lines from the write enable. An answer 150 ms late stays within
    // that line's wait, 900 ms does not. The cases run one after another on the same link.
    const Case cases[] = {
        {"late within the time", 2, AckFault::Late, 150, true},
        {"wrong answer", 0, AckFault::Wrong, 0, false},
        {"no answer", 2, AckFault::Missing, 0, false},
        {"too late", 1, AckFault::Late, 900, false},
    };
    for (const Case& c : cases) {
        sim.clearAckFaults();
        sim.setAckFault(c.line, c.fault, c.delayMs);
        messages.texts.clear();
        const size_t before = sim.state().hexLines.size();
        EXPECT_EQ(transfer.Transfer(0), c.transferred) << c.name;
        // The simulator counts only HEX lines. The start line before the write enable is not among
        // them, while SentLines includes it.
        const size_t lines = sim.state().hexLines.size() - before;
        if (c.transferred) {
            // Write enable, 4 blocks, header and end.
            EXPECT_EQ(lines, 7u) << c.name;
            EXPECT_TRUE(messages.texts.empty()) << c.name;
            continue;
        }
        // Nothing goes out after the line the controller did not take.
        EXPECT_EQ(lines, size_t(c.line + 1)) << c.name;
        EXPECT_EQ(transfer.SentLines().size(), size_t(c.line + 2)) << c.name;
        const std::string& line = transfer.SentLines().back();
        // A controller that said no is not reported as silent.
        const std::string said = c.fault == AckFault::Wrong ? ControllerRefusedText : show::LLStr(355);
        // The message names the failure, then the first 9 characters of the line, followed by ...
        // when the line was longer.
        EXPECT_EQ(messages.texts,
                  std::vector<std::string>{said + "\n" + line.substr(0, 9) + (line.size() > 9 ? "..." : "")})
            << c.name;
        // After a failure the dialog no longer reads the port.
        EXPECT_FALSE(hw.PortReadByDialog()) << c.name;
    }
}

TEST_F(MemoryTransferOnLine, AShowLargerThanItsPlaceSendsNothing) {
    useController(7, {entryAt('1', 0x0000), entryAt('2', 0x0010), entryAt('3', 0x0020),
                      entryAt('4', 0x4000)});
    const TKlx3List small = eventsOf(20);
    transfer.SetEvents(&small);
    ASSERT_TRUE(transfer.ReadDirectory());
    // The first three places are only 0x10 apart, far too small for 20 events.
    ASSERT_EQ(transfer.Directory().Capacities[0], 14);
    transfer.SelectRow(1);
    // A refusal asks nothing and sends nothing.
    EXPECT_EQ(transfer.Start(), TMemTransfer::TStartResult::Refused);

    // The last place holds 49149 events by its addresses, but 4000 of them
    // would run into the header at 7FC0.
    const TKlx3List large = eventsOf(4000);
    transfer.SetEvents(&large);
    transfer.SelectRow(4);
    // 4000 flash records need 40000 bytes, more than the 0x7FC0 below the header.
    EXPECT_EQ(transfer.Start(), TMemTransfer::TStartResult::Refused);

    // A show that fits is asked for; No sends nothing either.
    answer = false;
    transfer.SetEvents(&small);
    transfer.SelectRow(3);
    EXPECT_EQ(transfer.Start(), TMemTransfer::TStartResult::Declined);

    // Each refusal shows text 353 once; only the show that fits was asked about.
    EXPECT_EQ(messages.texts, (std::vector<std::string>{show::LLStr(353), show::LLStr(353)}));
    EXPECT_EQ(questions.size(), 1u);
    EXPECT_EQ(sim.state().uploads, 0);
    EXPECT_TRUE(sim.state().hexLines.empty());
}

} // namespace
