// The save question means the same in every window: Yes keeps the work (and
// only a keep that worked goes on), No lets it go, Cancel stays.

#include "platform/question.h"

#include <gtest/gtest.h>

namespace {

using platform::AnswerSaveQuestion;
using platform::TAnswer;

TEST(SaveQuestion, YesKeepsNoDropsAndCancelStays) {
    struct Case {
        TAnswer answer;
        bool keepWorks;
        bool goesOn;
        int keeps, drops;
    };
    for (const Case& c : {Case{TAnswer::Yes, true, true, 1, 0}, Case{TAnswer::Yes, false, false, 1, 0},
                          Case{TAnswer::No, true, true, 0, 1}, Case{TAnswer::Cancel, true, false, 0, 0},
                          Case{TAnswer::Ok, true, false, 0, 0}}) {
        int keeps = 0;
        int drops = 0;
        const bool goesOn = AnswerSaveQuestion(
            c.answer,
            [&] {
                ++keeps;
                return c.keepWorks;
            },
            [&] { ++drops; });
        EXPECT_EQ(goesOn, c.goesOn) << static_cast<int>(c.answer);
        EXPECT_EQ(keeps, c.keeps) << static_cast<int>(c.answer);
        EXPECT_EQ(drops, c.drops) << static_cast<int>(c.answer);
    }
    EXPECT_TRUE(AnswerSaveQuestion(TAnswer::No, [] { return false; })) << "nothing to drop";
}

} // namespace
