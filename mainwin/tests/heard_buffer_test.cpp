// The heard buffer between the wave output's thread and the displays: the
// reader always sees one whole buffer as it was published, the newest at
// the time it takes one, and never one the writer is filling.

#include "mainwin/heard_buffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

using mainwin::THeardBuffer;

namespace {

std::vector<uint8_t> filled(uint32_t Bytes, uint8_t Value) {
    return std::vector<uint8_t>(Bytes, Value);
}

} // namespace

TEST(HeardBuffer, TakesTheNewestBufferOnceAndKeepsItUntilANewerOne) {
    THeardBuffer Heard;
    Heard.Allocate(16);
    EXPECT_FALSE(Heard.Take());
    EXPECT_EQ(Heard.Bytes(), 0u);
    Heard.Publish(filled(16, 1).data(), 16, 100);
    Heard.Publish(filled(8, 2).data(), 8, 300); // the newer one wins
    ASSERT_TRUE(Heard.Take());
    EXPECT_EQ(Heard.Bytes(), 8u);
    EXPECT_EQ(Heard.Time(), 300);
    EXPECT_EQ(Heard.Data()[0], 2);
    EXPECT_FALSE(Heard.Take());
    EXPECT_EQ(Heard.Time(), 300);
    // More than a slot holds is cut to the slot.
    Heard.Publish(filled(40, 3).data(), 40, 500);
    ASSERT_TRUE(Heard.Take());
    EXPECT_EQ(Heard.Bytes(), 16u);
    Heard.Clear();
    EXPECT_FALSE(Heard.Take());
}

// A writer publishing as fast as it can, a reader scanning what it took:
// every buffer the reader holds is all one value, and the values it sees
// never go back.
TEST(HeardBuffer, ThreadsSeeWholeBuffersInOrder) {
    constexpr uint32_t Bytes = 35280;
    THeardBuffer Heard;
    Heard.Allocate(Bytes);
    std::atomic<bool> Done{false};
    std::thread Writer([&] {
        std::vector<uint8_t> Data(Bytes);
        for (int n = 1; n <= 4000; ++n) {
            std::fill(Data.begin(), Data.end(), uint8_t(n % 251 + 1));
            Heard.Publish(Data.data(), Bytes, n);
        }
        Done = true;
    });
    int64_t Last = 0;
    int Taken = 0;
    for (;;) {
        const bool WriterDone = Done.load();
        if (!Heard.Take()) {
            if (WriterDone)
                break;
            continue;
        }
        ++Taken;
        const uint8_t First = Heard.Data()[0];
        ASSERT_EQ(First, uint8_t(Heard.Time() % 251 + 1));
        for (uint32_t i = 0; i < Heard.Bytes(); i += 97)
            ASSERT_EQ(Heard.Data()[i], First) << "a buffer changed while it was read";
        ASSERT_GE(Heard.Time(), Last);
        Last = Heard.Time();
    }
    Writer.join();
    EXPECT_EQ(Heard.Time(), 4000);
    EXPECT_GT(Taken, 0);
}
