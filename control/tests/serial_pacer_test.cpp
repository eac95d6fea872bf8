#include "control/serial_pacer.h"
#include "control/testing/fake_serial_backend.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace control;
using control::testing::FakeSerialBackend;
using control::testing::FakeSerialLine;

namespace {

class Pacer : public ::testing::Test {
protected:
    void SetUp() override { pacer.configure(9600, 10, 1024); }
    size_t releaseAt(int64_t us) {
        bool blocked = false;
        EXPECT_EQ(pacer.release(device, us, blocked), 0);
        return line->written().size();
    }
    void push(size_t n, int64_t us) {
        std::vector<uint8_t> bytes(n, 'p');
        EXPECT_EQ(pacer.push(bytes.data(), n, us), n);
    }
    std::shared_ptr<FakeSerialLine> line = std::make_shared<FakeSerialLine>();
    FakeSerialBackend device{line};
    SerialPacer pacer;
};

TEST_F(Pacer, NoByteLeavesBeforeALineWouldHaveSentIt) {
    push(10, 0);
    // One byte at 9600 baud with 10 bits takes 1041.67 us.
    struct Case {
        int64_t at;
        size_t sent;
    } cases[] = {{0, 0}, {1041, 0}, {1042, 1}, {2083, 1}, {2084, 2}, {10416, 9}, {10417, 10}};
    for (const Case& c : cases)
        EXPECT_EQ(releaseAt(c.at), c.sent) << "at " << c.at << " us";
    EXPECT_TRUE(pacer.empty());
}

TEST_F(Pacer, QuietLineStartsAfreshWhileABusyLineContinues) {
    push(1, 0);
    EXPECT_EQ(releaseAt(5000), 1u);
    push(2, 100'000); // the line was quiet: timing starts at 100 ms
    EXPECT_EQ(releaseAt(101'041), 1u);
    EXPECT_EQ(releaseAt(101'042), 2u);
    push(1, 101'500); // one byte still queued: this one follows it
    EXPECT_EQ(pacer.untilNextDue(101'500), 584);
    EXPECT_EQ(releaseAt(103'125), 4u);
}

TEST_F(Pacer, TakesNoMoreThanItsCapacity) {
    pacer.configure(9600, 10, 16);
    std::vector<uint8_t> bytes(20, 'c');
    EXPECT_EQ(pacer.push(bytes.data(), 20, 0), 16u);
    EXPECT_EQ(pacer.room(), 0u);
    releaseAt(5000);
    EXPECT_EQ(pacer.room(), 4u);
}

// Counts what it is given and keeps nothing.
class CountingDevice : public FakeSerialBackend {
public:
    CountingDevice() : FakeSerialBackend(std::make_shared<FakeSerialLine>()) {}
    int write(const uint8_t*, size_t size, size_t& written) override {
        written = size;
        count += size;
        return 0;
    }
    uint64_t count = 0;
};

TEST_F(Pacer, DayLongStretchDoesNotDriftOrOverflow) {
    // A day of continuous sending at 11520 bytes a second (a billion bytes,
    // past where the byte times would overflow 64 bits without rebasing):
    // each second's bytes are queued before the last of the previous ones
    // has left, so the busy stretch never ends.
    CountingDevice counter;
    pacer.configure(115200, 10, 3 * 11520);
    std::vector<uint8_t> bytes(11520, 'd');
    pacer.push(bytes.data(), bytes.size(), 0);
    bool blocked;
    for (int64_t second = 1; second <= 24 * 3600; ++second) {
        int64_t now = second * 1'000'000;
        ASSERT_EQ(pacer.push(bytes.data(), bytes.size(), now), bytes.size());
        pacer.release(counter, now, blocked);
        ASSERT_EQ(counter.count, static_cast<uint64_t>(second) * 11520) << "second " << second;
        pacer.release(counter, now + 86, blocked);
        ASSERT_EQ(counter.count, static_cast<uint64_t>(second) * 11520);
    }
}

TEST_F(Pacer, FullDeviceKeepsTheBytesForLater) {
    push(3, 0);
    line->blockWrites(true);
    bool blocked = false;
    EXPECT_EQ(pacer.release(device, 10'000, blocked), 0);
    EXPECT_TRUE(blocked);
    EXPECT_EQ(pacer.size(), 3u);
    line->blockWrites(false);
    EXPECT_EQ(releaseAt(10'000), 3u);
}

TEST_F(Pacer, ClearedQueueDoesNotSendTheNextBytesEarly) {
    push(100, 0);
    releaseAt(10'000);
    pacer.clear();
    push(5, 20'000);
    EXPECT_EQ(releaseAt(21'000), 9u);
    EXPECT_EQ(releaseAt(25'209), 14u);
}

} // namespace
