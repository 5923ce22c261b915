// Time budget: the moves left in the control, the soft and hard limits, and
// the shortest budget for an empty or overdrawn clock.
#include <gtest/gtest.h>

#include "search/search.h"

namespace {

struct BudgetCase {
    int32_t clock, levelMoves, increment;
    int plyClock;
    int64_t soft, hard;
};

TEST(TimeBudget, LimitsFromClockControlAndIncrement) {
    const BudgetCase cases[] = {
        // 10 full moves played of 40: 31 moves to go, 300000 / 31 ms.
        {30000, 40, 0, 20, 9677, 60000},
        // Black to move after 10 full moves: still 10 full moves played.
        {30000, 40, 0, 21, 9677, 60000},
        {30000, 40, 0, 0, 300000 / 41, 60000},
        // The 40th move is the last of the control: 1 + 1 moves to go.
        {30000, 40, 0, 78, 150000, 60000},
        // After the control a new one starts: 40 + 1 again.
        {30000, 40, 0, 80, 300000 / 41, 60000},
        // No control: 32 moves.
        {30000, 0, 0, 20, 300000 / 32, 60000},
        {30000, -3, 0, 20, 300000 / 32, 60000},
        // An increment adds its seconds and widens the hard limit to 3x.
        {30000, 0, 2, 20, 300000 / 32 + 2000, 90000},
        {6000, 40, 5, 20, 60000 / 31 + 5000, 18000},
        // The fifty-move count in the upper bits plays no part.
        {30000, 40, 0, (37 << 10) | 20, 9677, 60000},
        // The ply index is taken modulo 1024.
        {30000, 40, 0, 1024 + 20, 9677, 60000},
        // A large clock does not overflow.
        {99999999, 0, 0, 0, 999999990 / 32, 199999998},
    };
    for (const BudgetCase &c : cases) {
        int64_t soft = -1, hard = -1;
        timeBudget(c.clock, c.levelMoves, c.increment, c.plyClock, soft, hard);
        EXPECT_EQ(soft, c.soft) << c.clock << " cs, " << c.levelMoves << " moves, +" << c.increment << " s, ply "
                                << c.plyClock;
        EXPECT_EQ(hard, c.hard) << c.clock << " cs, " << c.levelMoves << " moves, +" << c.increment << " s, ply "
                                << c.plyClock;
    }
}

TEST(TimeBudget, EmptyOrOverdrawnClockGivesTheShortestBudget) {
    for (int32_t increment : {0, 3})
        for (int32_t levelMoves : {0, 40}) {
            int64_t soft1, hard1;
            timeBudget(1, levelMoves, increment, 20, soft1, hard1);
            EXPECT_EQ(hard1, increment ? 3 : 2);
            EXPECT_EQ(soft1, 10 / (levelMoves ? 31 : 32) + increment * 1000);
            for (int32_t clock : {0, -5, -2147483647 - 1}) {
                int64_t soft = -1, hard = -1;
                timeBudget(clock, levelMoves, increment, 20, soft, hard);
                EXPECT_EQ(soft, soft1) << clock;
                EXPECT_EQ(hard, hard1) << clock;
                EXPECT_GE(soft, 0) << "a negative limit would never expire";
                EXPECT_GT(hard, 0);
            }
        }
}

} // namespace
