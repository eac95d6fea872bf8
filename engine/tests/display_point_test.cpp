// Overview points: merging a level's pairs at once gives, pair for pair,
// what merging them one by one gives, for every order of equal and unequal
// extremes in both channels.
#include "engine/display_point.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
using engine::TDisplayPoint;

/// Every pair of points whose four values per channel come from -1, 0 and
/// 1 (so that extremes tie in every way), the right channel in another
/// order than the left.
std::vector<TDisplayPoint> everyPair() {
    std::vector<TDisplayPoint> points;
    constexpr int Tuples = 81;
    const auto value = [](int Tuple, int Digit) {
        for (int d = 0; d < Digit; ++d)
            Tuple /= 3;
        return int16_t(Tuple % 3 - 1);
    };
    for (int left = 0; left < Tuples; ++left)
        for (int right = 0; right < Tuples; ++right) {
            points.push_back({value(left, 0), value(right, 0), value(left, 1), value(right, 1)});
            points.push_back({value(left, 2), value(right, 2), value(left, 3), value(right, 3)});
        }
    return points;
}

TEST(DisplayPoint, PairsMergedAtOnceMatchTheSingleMergeInPlaceOrNotAndForAnOddCount) {
    const std::vector<TDisplayPoint> in = everyPair();
    const auto pairs = int64_t(in.size() / 2);
    for (const int64_t count : {pairs, pairs - 1, int64_t{1}}) {
        auto out = std::vector<TDisplayPoint>(size_t(count));
        engine::MergeDisplayPointPairs(in.data(), count, out.data());
        std::vector<TDisplayPoint> inPlace = in;
        engine::MergeDisplayPointPairs(inPlace.data(), count, inPlace.data());
        for (int64_t j = 0; j < count; ++j) {
            const TDisplayPoint expected =
                engine::MergeDisplayPoints(in[size_t(2 * j)], in[size_t(2 * j + 1)]);
            ASSERT_EQ(out[size_t(j)], expected) << "pair " << j << " of " << count;
            ASSERT_EQ(inPlace[size_t(j)], expected) << "pair " << j << " in place";
        }
    }
}

TEST(DisplayPoint, PointsStoredAtOnceMatchThemStoredOneByOne) {
    const std::vector<TDisplayPoint> in = everyPair();
    for (const int32_t size : {4, 8}) {
        std::vector<uint8_t> many(in.size() * size_t(size)), one(many.size());
        engine::PutDisplayPoints(many.data(), in.data(), int64_t(in.size()), size);
        for (size_t i = 0; i < in.size(); ++i)
            engine::PutDisplayPoint(&one[i * size_t(size)], in[i], size);
        EXPECT_EQ(many, one) << size << "-byte points";
    }
}

} // namespace
