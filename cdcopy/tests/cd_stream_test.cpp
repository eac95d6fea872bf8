// The read-ahead thread and synchronised reading over image drives: the
// stream they deliver equals the disc's bytes for every block count and
// range length, a failed or hanging read ends as an error (never a hang),
// and synchronised reading takes out the jitter of seeks, passes silence and
// refuses data it cannot align.
#include "cdcopy/tests/cd_fixtures.h"

#include "cdcopy/sync_search.h"
#include "platform/testing/wait_cap.h"

#include <chrono>
#include <future>

namespace {

using namespace cdtest;
using Faults = cdcopy::image::TImageDriveFaults;

enum class Style { Burst, Sync };

/// A drive with the standard disc and a context with it open for data.
class Streaming {
public:
    explicit Streaming(const TTestDisc& Disc, Reach How = Reach::Direct) : drives(How) {
        drive = drives.add();
        std::string error;
        EXPECT_TRUE(drive->InsertDisc(Disc.Cue, error)) << error;
        context = std::make_unique<Context>(drives.nodes());
        EXPECT_EQ(CDSelectDevice(*context, 0), CDERR_NONE);
        EXPECT_EQ(CDOpenDevice(*context, true), CDERR_NONE);
    }

    /// Reads Count sectors from Lba in buffers of Blocks sectors, as the
    /// reader does. Result gets the first error.
    Bytes stream(Style How, int32_t Blocks, int32_t Lba, int32_t Count, int32_t& Result) {
        PCDContext c = *context;
        Result = How == Style::Burst ? CDStartBurst(c, Blocks, Lba, Count) : CDStartSync(c, Blocks, Lba, Count);
        Bytes out;
        for (int32_t next = Lba; next < Lba + Count && Result == CDERR_NONE;) {
            const int32_t n = std::min(Blocks, Lba + Count - next);
            Bytes buffer(static_cast<std::size_t>(n) * kCDSectorSize);
            const auto size = static_cast<int32_t>(buffer.size());
            Result = How == Style::Burst ? CDReadBurst(c, buffer.data(), size) : CDReadSync(c, buffer.data(), size);
            out.insert(out.end(), buffer.begin(), buffer.end());
            next += n;
        }
        How == Style::Burst ? CDStopBurst(c) : CDStopSync(c);
        return out;
    }

    DriveSet drives;
    std::shared_ptr<image::TImageDrive> drive;
    std::unique_ptr<Context> context;
};

class CDStream : public ::testing::TestWithParam<Style> {};

TEST_P(CDStream, DeliversTheRangeForEveryBlockCountAndLength) {
    const TTestDisc disc = standardDisc(testName());
    Streaming s(disc);
    struct Case {
        int32_t blocks, lba, count;
    };
    // The Part's 225 sectors in 26s; lengths around one and two reads;
    // single blocks; a range that ends at the data track.
    const Case cases[] = {{26, 0, 225}, {26, 225, 26}, {26, 225, 27}, {26, 225, 52}, {26, 225, 53},
                          {1, 10, 17},  {5, 3, 1},     {50, 0, 450},  {7, 100, 350}};
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.blocks << " blocks, " << k.count << " from " << k.lba);
        int32_t r = 0;
        EXPECT_EQ(s.stream(GetParam(), k.blocks, k.lba, k.count, r), disc.Bytes(k.lba, k.count));
        EXPECT_EQ(r, CDERR_NONE);
    }
}

TEST_P(CDStream, AReadThatFailsEndsTheStreamWithAReadError) {
    const TTestDisc disc = standardDisc(testName());
    Streaming s(disc);
    Faults faults;
    faults.FailRead = [](int32_t Lba, int32_t Count) { return Lba <= 120 && 120 < Lba + Count; };
    s.drive->SetFaults(faults);
    int32_t r = 0;
    const Bytes got = s.stream(GetParam(), 26, 0, 225, r);
    EXPECT_EQ(r, CDERR_READ);
    EXPECT_LT(got.size(), disc.Bytes(0, 225).size());
}

INSTANTIATE_TEST_SUITE_P(Styles, CDStream, ::testing::Values(Style::Burst, Style::Sync),
                         [](const auto& info) { return info.param == Style::Burst ? "Burst" : "Sync"; });

// A read that hangs: the owner's wait ends at its bound with a read error
// while the read still hangs, and the stop joins the thread once the hanging
// command ends; no further attempts follow the stop (each would hang for a
// minute).
TEST(CDBurst, AHangingReadEndsTheWaitAtItsBoundAndTheStopJoinsTheThread) {
    const TTestDisc disc = standardDisc(testName());
    Streaming s(disc);
    // The first read may take as long as a busy machine needs; the wait
    // for the hanging one is short.
    TCDTimeouts t;
    t.CommandMs = 60000;
    t.ReadWaitMs = platform::testsupport::WaitCapMs;
    CDSetTimeouts(*s.context, t);
    Faults faults;
    faults.Stall = [](int32_t Lba) { return Lba >= 26; };
    s.drive->SetFaults(faults);
    ASSERT_EQ(CDStartBurst(*s.context, 26, 0, 225), CDERR_NONE);
    Bytes buffer(26 * kCDSectorSize);
    ASSERT_EQ(CDReadBurst(*s.context, buffer.data(), static_cast<int32_t>(buffer.size())), CDERR_NONE);
    t.ReadWaitMs = 50;
    CDSetTimeouts(*s.context, t);
    EXPECT_EQ(CDReadBurst(*s.context, buffer.data(), static_cast<int32_t>(buffer.size())), CDERR_READ);
    auto stopping = std::async(std::launch::async, [&] { return CDStopBurst(*s.context); });
    platform::testsupport::untilDone([&] { return stopping.wait_for(std::chrono::milliseconds(10)) == std::future_status::ready; },
                                      [&] { s.drive->ReleaseStalls(); });
    ASSERT_EQ(stopping.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_EQ(stopping.get(), CDERR_NONE);
    EXPECT_EQ(CDReadBurst(*s.context, buffer.data(), static_cast<int32_t>(buffer.size())), CDERR_READ);
}

TEST(CDBurst, NeedsAnOpenDeviceAndABufferForItsBlocks) {
    const TTestDisc disc = standardDisc(testName());
    Streaming s(disc);
    ASSERT_EQ(CDStartBurst(*s.context, 26, 0, 225), CDERR_NONE);
    Bytes small(10 * kCDSectorSize);
    EXPECT_EQ(CDReadBurst(*s.context, small.data(), static_cast<int32_t>(small.size())), CDERR_PARAM);
    CDCloseDevice(*s.context);
    EXPECT_EQ(CDReadBurst(*s.context, small.data(), static_cast<int32_t>(small.size())), CDERR_READ);
    EXPECT_EQ(CDStopBurst(*s.context), CDERR_NONE);
    EXPECT_EQ(CDStartBurst(*s.context, 26, 0, 225), CDERR_INIT);
}

// Reads that go back land up to 2000 samples off (each overlapping read of
// synchronised reading goes back): the synchronised stream is the disc's,
// byte for byte, up to the last buffer, for several block counts and seeds,
// through both ways to the drive. Each stream starts ahead of the drive's
// last read (the open's test read of sector 0), as a copy's first read
// would land exactly.
TEST(CDSync, TakesOutTheJitterOfReadsThatGoBackByteForByte) {
    const TTestDisc disc = standardDisc(testName());
    for (Reach how : {Reach::Direct, Reach::Kernel}) {
        for (auto [blocks, steps, seed] : {std::tuple{26, 200, 1u}, {26, 200, 7u}, {10, 100, 3u}, {3, 50, 5u},
                                           {50, 2000, 11u}}) {
            SCOPED_TRACE(::testing::Message() << blocks << " blocks, jitter " << steps << ", seed " << seed);
            Streaming s(disc, how);
            Faults faults;
            faults.JitterSteps = steps;
            faults.JitterSeed = seed;
            s.drive->SetFaults(faults);
            int32_t r = 0;
            EXPECT_EQ(s.stream(Style::Sync, blocks, 5, 445, r), disc.Bytes(5, 445));
            EXPECT_EQ(r, CDERR_NONE);
            // Plain reads that go back land off: the jitter is real.
            bool off = false;
            for (int i = 0; i < 4; ++i)
                off = off || readBlocks(*s.context, 100, 10) != disc.Bytes(100, 10);
            EXPECT_TRUE(off);
        }
    }
}

TEST(CDSync, DataThatCannotBeAlignedIsASynchronisationError) {
    const TTestDisc disc = standardDisc(testName());
    Streaming s(disc);
    Faults faults;
    faults.Reads = Faults::Content::Noise;
    s.drive->SetFaults(faults);
    int32_t r = 0;
    s.stream(Style::Sync, 26, 0, 225, r);
    EXPECT_EQ(r, CDERR_SYNC);
}

// Digital silence matches everywhere: the all-zero check lets it through,
// with the jitter of the drive.
TEST(CDSync, SilencePassesByTheAllZeroCheck) {
    const auto folder = cdcopy::testing::ScratchFolder(testName());
    const TTestDisc disc = cdcopy::testing::MakeTestDisc(folder, "silent", {{true, 450, true}});
    Streaming s(disc);
    Faults faults;
    faults.JitterSteps = 100;
    s.drive->SetFaults(faults);
    int32_t r = 0;
    EXPECT_EQ(s.stream(Style::Sync, 26, 10, 300, r), Bytes(300 * kCDSectorSize, 0));
    EXPECT_EQ(r, CDERR_NONE);
}

TEST(CDSyncSearch, FindsTheSingleMatchAndRefusesWhatRepeatsUnlessSilent) {
    Bytes data(4704 * 2);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = cdcopy::testing::PatternByte(i);
    const Bytes anchor = slice(data, 3000, 1176);
    EXPECT_EQ(FindSyncOffset(anchor, data, 588, 2352), 3000);
    EXPECT_EQ(FindSyncOffset(anchor, data, 3004, 2352), CDERR_SYNC) << "the scan starts where it is told";
    // A tone that repeats every 400 bytes matches in many places: not
    // silence, so no alignment.
    Bytes tone(data.size());
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<uint8_t>(1 + i % 400);
    EXPECT_EQ(FindSyncOffset(slice(tone, 800, 4800), tone, 0, 2352), CDERR_SYNC);
    const Bytes silence(data.size(), 0);
    EXPECT_EQ(FindSyncOffset(Bytes(8192, 0), silence, 588, 2352), 2352);
}

} // namespace
