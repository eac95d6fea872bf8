// The old show and exchange file: the exact bytes of an empty file, a
// generated show read back by a reader of the test's own (from the record
// table), and what happens when the card is full or the folder is missing.

#include "control/old_show_file.h"
#include "control/testing/compiled_show.h"
#include "control/testing/old_show_records.h"
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>

using namespace control;
using control::testing::FileBytes;
namespace fs = std::filesystem;

namespace {

// Writes old show files from event lists and checks them byte by byte. Each file has a 256-byte
// head, made of a 32-byte magic record and zeros, followed by one 32-byte record for each event
// that is not a dimmer rate. readByTable reads the records by their layout, independently of the
// writer's code. Other tests check that a file is replaced whole, and that a missing folder or a
// full disk raises EOldShowFileError while the old file stays as it was. testFolder gives each
// test its own folder under the user data directory.
fs::path testFolder(const char* name) {
    const fs::path folder = platform::userDataDir() / name;
    fs::create_directories(folder);
    return folder;
}

TEST(OldShowFile, EmptyListIsTheMagicAndSevenZeroRecords) {
    const fs::path file = testFolder("empty") / "SHOW.KLX";
    TKlx3List().WriteOldShowFile(file);
    // An empty list gives just the 256-byte head; the magic fills its first 16 bytes.
    std::vector<uint8_t> expected(256, 0);
    const uint8_t magic[] = {'K', 'A', 'L', 'E', 'O', 'N', ' ', 'D',
                             'a', 't', 'a', '!', 0x0D, 0x0D, 0x0A, 0x1A};
    std::copy(std::begin(magic), std::end(magic), expected.begin());
    EXPECT_EQ(FileBytes(file), expected);
}

TEST(OldShowFile, RecordFieldsSitAtTheirOffsets) {
    TControllerEvent e;
    e.Kind = ekLevel;
    e.Time = 0x01020304;
    e.Mask = 0xA55A;
    e.Param = 0x0123; // a speed code beyond the byte
    e.Value = 7;
    e.Flag = 1;
    e.Order = 99;
    const std::vector<uint8_t> bytes = OldShowFileBytes(TKlx3List::FromEvents({e}));
    // 256 head bytes plus one record make 9 blocks of 32.
    ASSERT_EQ(bytes.size(), 9u * 32);
    const std::vector<uint8_t> record(bytes.begin() + 256, bytes.end());
    // Kind, then time and mask little-endian, the param cut to 0xFF, the value, and flag 1 written
    // as 2; Order is not stored. Bytes 10 to 29 are spaces, 30 and 31 zero.
    std::vector<uint8_t> expected = {3, 0x04, 0x03, 0x02, 0x01, 0x5A, 0xA5, 0xFF, 7, 2};
    expected.resize(30, ' ');
    expected.resize(32, 0);
    EXPECT_EQ(record, expected);
}

// Reads the file by the record table, independently of the writer's code.
struct ReadBack {
    uint8_t kind, param, value, flag;
    int32_t time;
    uint16_t mask;
};

std::vector<ReadBack> readByTable(const std::vector<uint8_t>& file) {
    std::vector<ReadBack> records;
    // Each record after the 256-byte head is 32 bytes long; a trailing piece shorter than 32 is
    // not read.
    for (size_t at = 256; at + 32 <= file.size(); at += 32) {
        const uint8_t* r = &file[at];
        for (int i = 10; i < 30; ++i)
            EXPECT_EQ(r[i], ' ') << "record at " << at;
        EXPECT_EQ(r[30], 0);
        EXPECT_EQ(r[31], 0);
        records.push_back({r[0], r[7], r[8], r[9],
                           int32_t(uint32_t(r[1]) | uint32_t(r[2]) << 8 | uint32_t(r[3]) << 16 |
                                   uint32_t(r[4]) << 24),
                           uint16_t(r[5] | r[6] << 8)});
    }
    return records;
}

TEST(OldShowFile, GeneratedShowReadsBackAsItsEventsWithoutDimmerRates) {
    control::testing::TCompiledShowOptions options;
    options.Show.Seed = 17;
    options.Show.CueCount = 600;
    options.Show.Duration = 40 * 60 * 1000;
    options.AuxCueCount = 40;
    options.MarkerCount = 10;
    control::testing::TCompiledShow show(options);
    // Some cues stop the controller at their fades.
    for (size_t i = 0; i < show.Show.Cues.size(); i += 9)
        (i % 2 ? show.Show.Cues[i]->WaitUp : show.Show.Cues[i]->WaitDown) = true;
    // The list is rebuilt because it was compiled before the cues changed.
    show.List = TKlx3List(show.Show.ListPointers(), show.Aux, &show.Markers);
    const std::vector<TControllerEvent>& events = show.List.Events();
    auto has = [&](auto pred) { return std::any_of(events.begin(), events.end(), pred); };
    // These make sure the dimmer-rate skip and the flag mapping are actually exercised.
    ASSERT_TRUE(has([](const TControllerEvent& e) { return e.Kind == ekDimmerRate; }));
    ASSERT_TRUE(has([](const TControllerEvent& e) { return e.Flag != 0; }));

    const fs::path file = testFolder("generated") / "SHOW.KLX";
    show.List.WriteOldShowFile(file);
    const std::vector<uint8_t> bytes = FileBytes(file);
    ASSERT_GE(bytes.size(), 256u);
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 32, OldShowMagic().begin()));
    EXPECT_TRUE(std::all_of(bytes.begin() + 32, bytes.begin() + 256, [](uint8_t b) { return b == 0; }));
    EXPECT_EQ((bytes.size() - 256) % 32, 0u);

    const std::vector<ReadBack> read = readByTable(bytes);
    size_t next = 0;
    for (const TControllerEvent& e : events) {
        if (e.Kind == ekDimmerRate)
            continue;
        ASSERT_LT(next, read.size());
        const ReadBack& r = read[next++];
        EXPECT_EQ(r.kind, e.Kind);
        EXPECT_EQ(r.time, e.Time);
        EXPECT_EQ(r.mask, e.Mask);
        EXPECT_EQ(r.param, std::min<int>(e.Param, 255));
        EXPECT_EQ(r.value, e.Value);
        EXPECT_EQ(r.flag, e.Flag ? 2 : 0);
    }
    // The file holds no records beyond those of the non-dimmer events.
    EXPECT_EQ(next, read.size());
}

TEST(OldShowFile, ExistingFileIsReplacedWhole) {
    const fs::path folder = testFolder("replace");
    const fs::path file = folder / "SHOW.KLX";
    // A 5000-byte file must leave no tail behind the 256 new bytes.
    std::ofstream(file) << std::string(5000, 'x');
    TKlx3List().WriteOldShowFile(file);
    EXPECT_EQ(fs::file_size(file), 256u);
    // Only the show file remains, so nothing written along the way is left over.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST(OldShowFile, MissingFolderIsReported) {
    EXPECT_THROW(TKlx3List().WriteOldShowFile(platform::userDataDir() / "no-card" / "SHOW.KLX"),
                 EOldShowFileError);
}

// A card that fills up while the file is written: the file size limit makes
// every write past it fail, as a full card does.
TEST(OldShowFile, FullCardIsReportedAndLeavesTheOldFileAlone) {
    const fs::path folder = testFolder("full");
    const fs::path file = folder / "SHOW.KLX";
    const std::vector<uint8_t> old = OldShowFileBytes(TKlx3List());
    control::testing::WriteFileBytes(file, old);
    std::vector<TControllerEvent> events(100);
    for (size_t i = 0; i < events.size(); ++i)
        events[i].Kind = ekLamp, events[i].Time = int32_t(i), events[i].Mask = 1;

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Past the limit, writing raises SIGXFSZ, which would end the process; with the signal
    // ignored, the write fails with an error instead.
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // 1000 bytes is less than the 256-byte head plus 100 records of 32.
    small.rlim_cur = 1000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    bool reported = false;
    try {
        TKlx3List::FromEvents(events).WriteOldShowFile(file);
    } catch (const EOldShowFileError&) {
        reported = true;
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_TRUE(reported);
    EXPECT_EQ(FileBytes(file), old);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1)
        << "the partial file is left behind";
}

} // namespace
