/*
 * Checks each vector variant of the accumulator row loops against the first, plain set: fill,
 * weighted row adds, largest sum, dimming and integer parts must leave identical words and bytes
 * for lengths on and around every vector width, at starts off alignment. Each variant runs as its
 * own parameter and is skipped where the processor lacks it. A last test checks that the chosen
 * set is the last present one, skipping itself when the vector-unit environment variable is set.
 */
#include "show/accu_row_kernels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace show::accurows;

namespace {

// Lengths around every vector width (4, 8 and 16 words) and its remainders;
// offsets start the run off the vectors' alignment.
constexpr size_t kCounts[] = {0, 1, 3, 4, 7, 8, 15, 16, 17, 31, 33, 63, 64, 65, 255, 1537};
constexpr size_t kOffsets[] = {0, 1, 3};
constexpr uint32_t kWeights[] = {0, 1, 255, 256, 4097, 32768, 65535, 65536};

struct TRun {
    std::vector<uint32_t> sums;
    std::vector<uint8_t> bytes;
};

// Eight spare words and bytes past count keep offsets up to 3 inside the buffers, and since whole
// vectors are compared, a loop touching anything outside its run shows up as a difference.
TRun randomRun(size_t count, uint32_t sumLimit, uint32_t seed) {
    std::mt19937 random(seed);
    TRun run{std::vector<uint32_t>(count + 8), std::vector<uint8_t>(count + 8)};
    for (auto& sum : run.sums)
        sum = std::uniform_int_distribution<uint32_t>(0, sumLimit)(random);
    for (auto& byte : run.bytes)
        byte = static_cast<uint8_t>(random());
    return run;
}

const TAccuRowKernels& plainKernels() {
    return AllAccuRowKernels().front();
}

class AccuRowKernelsTest : public ::testing::TestWithParam<size_t> {
protected:
    const TAccuRowKernels& kernels() const { return AllAccuRowKernels()[GetParam()]; }
    void SetUp() override {
        if (!kernels().Present())
            GTEST_SKIP() << "this processor lacks " << kernels().Name;
    }
};

TEST_P(AccuRowKernelsTest, EveryLoopGivesThePlainLoopsBytes) {
    const auto& wide = kernels();
    const auto& plain = plainKernels();
    uint32_t seed = 1;
    for (size_t count : kCounts)
        for (size_t offset : kOffsets) {
            SCOPED_TRACE("count " + std::to_string(count) + ", offset " + std::to_string(offset));
            // b starts as a copy of a, so both loops see the same words; each call below then
            // works on its own copy.
            TRun a = randomRun(count, 0xFFFFFFFF, ++seed), b = a;

            // 0x7FFF is the rounding bias the accumulator tests see after Clear.
            wide.Fill(a.sums.data() + offset, count, 0x7FFF);
            plain.Fill(b.sums.data() + offset, count, 0x7FFF);
            EXPECT_EQ(a.sums, b.sums) << "fill";

            // The weights add onto the same sums in turn, from 0 to the full 65536, on random sums
            // reaching 0xFFFFFFFF, so both loops must agree even where a sum passes 32 bits.
            for (uint32_t weight : kWeights) {
                wide.AddRow(a.sums.data() + offset, a.bytes.data() + offset, count, weight);
                plain.AddRow(b.sums.data() + offset, b.bytes.data() + offset, count, weight);
                EXPECT_EQ(a.sums, b.sums) << "addRow at weight " << weight;
            }

            // Sums of a frame whose largest passes 0xFFFFFF, with the largest
            // anywhere in the run, the remainder included.
            TRun bright = randomRun(count, 0xFFFFFFF0, ++seed);
            const uint32_t* sums = bright.sums.data() + offset;
            EXPECT_EQ(wide.Largest(sums, count), plain.Largest(sums, count)) << "largest";
            std::vector<uint8_t> wideBytes(count + 8, 0xAA), plainBytes = wideBytes;
            // 0x1000000 is the smallest largest sum that dims; 0xFFFFFFFF is the top of 32 bits.
            for (uint64_t largest : {uint64_t(0x1000000), uint64_t(0xFFFFFFF0), uint64_t(0xFFFFFFFF)}) {
                wide.Dimmed(wideBytes.data() + offset, sums, count, largest);
                plain.Dimmed(plainBytes.data() + offset, sums, count, largest);
                EXPECT_EQ(wideBytes, plainBytes) << "dimmed below " << largest;
            }
            // Written over the dimmed bytes, which were already equal, so only this step can make
            // them differ.
            wide.IntegerParts(wideBytes.data() + offset, sums, count);
            plain.IntegerParts(plainBytes.data() + offset, sums, count);
            EXPECT_EQ(wideBytes, plainBytes) << "integerParts";
        }
}

// The largest sum sits in the last word of a run, where a vector loop's
// remainder handles it, and at the first.
TEST_P(AccuRowKernelsTest, LargestFindsTheLargestSumAtEitherEnd) {
    for (size_t count : kCounts) {
        if (count == 0) {
            EXPECT_EQ(kernels().Largest(nullptr, 0), 0u);
            continue;
        }
        // For count 1 both ends are index 0.
        for (size_t at : {size_t(0), count - 1}) {
            std::vector<uint32_t> sums(count, 5);
            sums[at] = 0xFFFFFFFF;
            EXPECT_EQ(kernels().Largest(sums.data(), count), 0xFFFFFFFFu) << count << " " << at;
        }
    }
}

// One instance per entry, named by its Name, so a failure names the unit.
INSTANTIATE_TEST_SUITE_P(EveryUnit, AccuRowKernelsTest,
                         ::testing::Range(size_t(0), AllAccuRowKernels().size()),
                         [](const auto& info) {
                             return std::string(AllAccuRowKernels()[info.param].Name);
                         });

TEST(AccuRowKernelsChoice, TheProgramTakesTheWidestUnitTheProcessorHas) {
    const auto all = AllAccuRowKernels();
    ASSERT_STREQ(all.front().Name, "plain");
    // The widest is taken as the last present entry, so the test relies on the list running from
    // narrow to wide.
    const TAccuRowKernels* widest = &all.front();
    for (const auto& kernels : all)
        if (kernels.Present())
            widest = &kernels;
    if (const char* limit = std::getenv("KALEON_VECTOR_UNIT"))
        GTEST_SKIP() << "KALEON_VECTOR_UNIT=" << limit;
    EXPECT_EQ(&ChosenAccuRowKernels(), widest) << ChosenAccuRowKernels().Name;
}

} // namespace
