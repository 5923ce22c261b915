// The time manager: the plans for clocks with and without increments and
// moves to go, nearly empty and overdrawn clocks, an overhead larger than
// the clock, a fixed time per move with and without a clock; the moves to
// the next control; rules that hold for every clock; and whole games at
// fast controls played out on paper with the search spending its hard limit
// every move.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "search/search.h"
#include "tests/search/clock_of.h"

namespace {

constexpr int64_t NONE = INT64_MAX;
constexpr int64_t OVERHEAD = MOVE_OVERHEAD_DEFAULT_MS;


TimeControl levelOf(int64_t clock, int32_t movesPerControl, int32_t movesPlayed, int64_t overhead = OVERHEAD) {
    TimeControl tc = clockOf(clock, 0, 0, overhead);
    tc.movesPerControl = movesPerControl;
    tc.movesPlayed = movesPlayed;
    return tc;
}

TimeControl fixedOf(int64_t moveTime, int64_t overhead = OVERHEAD) {
    TimeControl tc = {};
    tc.moveTimeMs = moveTime;
    tc.moveOverheadMs = overhead;
    return tc;
}

std::string describe(const TimeControl &tc) {
    return (tc.hasClock ? "clock " + std::to_string(tc.clockMs) : std::string("no clock")) + " +" +
           std::to_string(tc.incrementMs) + " togo " + std::to_string(tc.movesToGo) + " per control " +
           std::to_string(tc.movesPerControl) + " played " + std::to_string(tc.movesPlayed) + " move " +
           std::to_string(tc.moveTimeMs) + " overhead " + std::to_string(tc.moveOverheadMs);
}

// The rules, applied by hand. n: the moves to go, or 32 in sudden death;
// usable = clock - overhead; pool = usable + (n - 1) (increment - overhead),
// in sudden death with an increment below the overhead counted as the
// overhead; soft = pool / (n + 1), or / 32 in sudden death; hard = 5 soft,
// at most three quarters (rounded down) of usable, and at most the pool;
// soft no more than hard; both at least 1. A fixed time N: hard = N -
// overhead, soft twice that.
TEST(TimeManager, PlansFromTheRules) {
    struct Case {
        const char *what;
        TimeControl tc;
        int64_t soft, hard;
    } cases[] = {
        {"sudden death", clockOf(60000), (60000 - 50) / 32, 5 * ((60000 - 50) / 32)},
        {"no overhead", clockOf(60000, 0, 0, 0), 60000 / 32, 5 * (60000 / 32)},
        {"a negative overhead counts as none", clockOf(60000, 0, 0, -500), 60000 / 32, 5 * (60000 / 32)},
        {"a day on the clock", clockOf(999999990), (999999990 - 50) / 32, 5 * ((999999990 - 50) / 32)},
        // Increments count to the millisecond.
        {"winc 999", clockOf(100000, 999), (100000 + 31 * 999 - 32 * 50) / 32,
         5 * ((100000 + 31 * 999 - 32 * 50) / 32)},
        {"winc 60", clockOf(100000, 60), (100000 - 50 + 31 * 10) / 32, 5 * ((100000 - 50 + 31 * 10) / 32)},
        {"winc 1, below the overhead", clockOf(100000, 1), (100000 - 50) / 32, 5 * ((100000 - 50) / 32)},
        {"a negative increment counts as none", clockOf(60000, -1000), (60000 - 50) / 32, 5 * ((60000 - 50) / 32)},
        // (1000 + 31 * 500 - 32 * 50) / 32 = 465: about the increment; five
        // times it is more than three quarters of 950.
        {"wtime 1000 winc 500", clockOf(1000, 500), 465, 3 * 950 / 4},
        {"5 s + 50 ms, first move", clockOf(5000, 50), (5000 - 50) / 32, 5 * ((5000 - 50) / 32)},
        {"1 s + 10 ms", clockOf(1000, 10), 950 / 32, 5 * (950 / 32)},
        {"increment above the clock", clockOf(300, 500), 3 * 250 / 4, 3 * 250 / 4},
        {"100 ms + 50 ms", clockOf(100, 50), 50 / 32, 5},
        // Moves to go share the clock with one move more.
        {"movestogo 5", clockOf(30000, 0, 5), (30000 - 5 * 50) / 6, 3 * 29950 / 4},
        {"movestogo 40", clockOf(300000, 0, 40), (300000 - 40 * 50) / 41, 5 * ((300000 - 40 * 50) / 41)},
        {"movestogo 40 with an increment", clockOf(300000, 2000, 40), (300000 + 39 * 2000 - 40 * 50) / 41,
         5 * ((300000 + 39 * 2000 - 40 * 50) / 41)},
        {"movestogo 1, overhead 1000, 1.5 s left", clockOf(1500, 0, 1, 1000), 250, 375},
        {"movestogo 1 with an increment", clockOf(500, 2000, 1), 450 / 2, 3 * 450 / 4},
        // 100 ms for two moves once their overheads are kept: this one may
        // not take more, though three quarters of 150 would allow it.
        {"movestogo 2, the pool below the ceiling", clockOf(200, 0, 2), 100 / 3, 100},
        {"negative movestogo is not told", clockOf(60000, 0, -3), (60000 - 50) / 32, 5 * ((60000 - 50) / 32)},
        {"movestogo 40, an increment below the overhead", clockOf(30000, 10, 40), (30000 - 50 - 39 * 40) / 41,
         5 * ((30000 - 50 - 39 * 40) / 41)},
        // "level 40": 10 full moves played leave 30 to go, shared as 31;
        // with no overhead, 300 s give 9677 ms.
        {"level 40, move 11", levelOf(300000, 40, 10, 0), 9677, 5 * 9677},
        {"level 40, move 40", levelOf(300000, 40, 39, 0), 150000, 225000},
        {"level 40, move 41: a new control", levelOf(300000, 40, 40, 0), 300000 / 41, 5 * (300000 / 41)},
        {"level 40, move 1", levelOf(300000, 40, 0, 0), 300000 / 41, 5 * (300000 / 41)},
        {"moves to go told win over the level", [] {
             TimeControl tc = levelOf(30000, 40, 10);
             tc.movesToGo = 5;
             return tc;
         }(),
         (30000 - 5 * 50) / 6, 3 * 29950 / 4},
        // Nearly empty clocks; up to a control the overheads of the moves
        // to go come first.
        {"32 ms usable", clockOf(82), 1, 5},
        {"10 ms usable", clockOf(60), 1, 1},
        {"1 ms usable", clockOf(51), 1, 1},
        {"nothing usable", clockOf(50), 1, 1},
        {"410 ms over the overheads of 40 moves", clockOf(2410, 0, 40), 410 / 41, 5 * (410 / 41)},
        {"all of it for the overheads of 40 moves", clockOf(2000, 0, 40), 1, 1},
        {"less than the overheads of 40 moves", clockOf(1000, 0, 40), 1, 1},
        {"10 ms for the last move", clockOf(60, 0, 1), 5, 7},
        {"1 ms for the last move", clockOf(51, 0, 1), 1, 1},
        {"nothing for the last move", clockOf(50, 0, 1), 1, 1},
        {"empty", clockOf(0), 1, 1},
        {"overdrawn", clockOf(-200), 1, 1},
        {"overdrawn, with an increment", clockOf(-200, 3000), 1, 1},
        {"overdrawn as far as it goes", clockOf(INT64_MIN, 3000, 5), 1, 1},
        {"overhead above the clock", clockOf(800, 0, 0, 1000), 1, 1},
        {"overhead above the clock, with an increment", clockOf(800, 5000, 1, 1000), 1, 1},
        // A fixed time per move: the move is out by it, iterations go on until hard.
        {"movetime 3000", fixedOf(3000), 5900, 2950},
        {"movetime 3000, no overhead", fixedOf(3000, 0), 6000, 3000},
        {"movetime 1500, overhead 1000", fixedOf(1500, 1000), 1000, 500},
        {"movetime at the overhead", fixedOf(50), 2, 1},
        {"movetime below the overhead", fixedOf(30), 2, 1},
        {"movetime 1", fixedOf(1), 2, 1},
        {"a day per move", fixedOf(86400000), 2 * 86399950, 86399950},
        // With a clock as well the shorter limits hold.
        {"movetime 3000, 10 s on the clock", [] {
             TimeControl tc = clockOf(10000);
             tc.moveTimeMs = 3000;
             return tc;
         }(),
         (10000 - 50) / 32, 5 * ((10000 - 50) / 32)},
        {"movetime 3000, an hour on the clock", [] {
             TimeControl tc = clockOf(3600000);
             tc.moveTimeMs = 3000;
             return tc;
         }(),
         5900, 2950},
        // No limit at all.
        {"no clock", fixedOf(0), NONE, NONE},
        {"a negative movetime is none", fixedOf(-5), NONE, NONE},
        {"no clock, increment and moves to go", [] {
             TimeControl tc = clockOf(1000, 500, 5);
             tc.hasClock = false;
             return tc;
         }(),
         NONE, NONE},
    };
    for (const Case &c : cases) {
        const TimePlan plan = planTime(c.tc);
        EXPECT_EQ(plan.softMs, c.soft) << c.what << ": " << describe(c.tc);
        EXPECT_EQ(plan.hardMs, c.hard) << c.what << ": " << describe(c.tc);
    }
}

TEST(TimeManager, MovesToTheNextControl) {
    struct Case {
        int32_t perControl, played, toGo;
    } cases[] = {
        {40, 0, 40},  {40, 10, 30}, {40, 39, 1},  {40, 40, 40}, {40, 41, 39}, {40, 79, 1},
        {40, 80, 40}, {20, 3, 17},  {1, 0, 1},    {1, 57, 1},   {40, -1, 1},  {40, -40, 40},
        {40, -41, 1}, {0, 10, 0},   {-3, 10, 0},  {0, 0, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(movesToControl(c.perControl, c.played), c.toGo) << c.perControl << " per control, " << c.played
                                                                  << " played";
}

// For every clock: limits of at least 1 ms, no more than the clock less the
// overhead (while it has more than 1 ms), the soft limit within the hard
// one, and more time, increment or moves to go never shortening either.
TEST(TimeManager, RulesForEveryClock) {
    const int64_t clocks[] = {INT64_MIN, -100000, -1, 0, 1, 49, 50, 51, 80, 100, 200, 500, 1000, 1500, 5000,
                              60000, 3600000, int64_t(1) << 40, INT64_MAX};
    const int64_t increments[] = {0, 1, 50, 500, 999, 5000, 60000, INT64_MAX};
    const int32_t togo[] = {0, 1, 2, 5, 40, 1000, INT32_MAX};
    const int64_t overheads[] = {0, 50, 1000, 5000};
    for (int64_t overhead : overheads)
        for (int32_t moves : togo)
            for (int64_t increment : increments) {
                TimePlan before = {0, 0};
                for (int64_t clock : clocks) {
                    const TimeControl tc = clockOf(clock, increment, moves, overhead);
                    const TimePlan plan = planTime(tc);
                    SCOPED_TRACE(describe(tc));
                    EXPECT_GE(plan.softMs, 1);
                    EXPECT_GE(plan.hardMs, 1);
                    EXPECT_LE(plan.softMs, plan.hardMs);
                    if (clock > INT64_MIN + overhead && clock - overhead > 1) {
                        EXPECT_LT(plan.hardMs, clock - overhead);
                    }
                    EXPECT_GE(plan.softMs, before.softMs) << "more time, shorter search";
                    EXPECT_GE(plan.hardMs, before.hardMs) << "more time, shorter search";
                    before = plan;
                    if (increment < INT64_MAX) {
                        const TimePlan more = planTime(clockOf(clock, increment + 1, moves, overhead));
                        EXPECT_GE(more.softMs, plan.softMs) << "a larger increment, shorter search";
                        EXPECT_GE(more.hardMs, plan.hardMs) << "a larger increment, shorter search";
                    }
                    // (Increments still to come may give more moves more time.)
                    if (moves > 0 && moves < INT32_MAX && increment == 0) {
                        const TimePlan fewer = planTime(clockOf(clock, increment, moves + 1, overhead));
                        EXPECT_LE(fewer.softMs, plan.softMs) << "more moves to go, longer search";
                        EXPECT_LE(fewer.hardMs, plan.hardMs) << "more moves to go, longer search";
                    }
                }
            }
    for (int64_t overhead : overheads)
        for (int64_t moveTime : {int64_t(1), int64_t(50), int64_t(51), int64_t(1000), int64_t(3000), int64_t(1) << 40}) {
            const TimeControl tc = fixedOf(moveTime, overhead);
            const TimePlan plan = planTime(tc);
            SCOPED_TRACE(describe(tc));
            EXPECT_GE(plan.hardMs, 1);
            if (moveTime - overhead > 1) {
                EXPECT_EQ(plan.hardMs, moveTime - overhead) << "answers close to the time";
            }
            EXPECT_GE(plan.softMs / 2, plan.hardMs) << "iterations end before the time";
        }
}

// A game on paper: before every move the engine gets its plan, spends all of
// its hard limit (the worst case, a score that keeps dropping) and loses
// lag more on the way to the interface's clock, which then adds the
// increment, or the base after each control. Any lag within the overhead
// must never let the clock fall to zero.
int64_t lowestClock(int64_t base, int32_t perControl, int64_t increment, int64_t lag, int moves) {
    int64_t clock = base, lowest = base;
    for (int played = 0; played < moves; played++) {
        TimeControl tc = clockOf(clock, increment);
        tc.movesPerControl = perControl;
        tc.movesPlayed = played;
        clock -= planTime(tc).hardMs + lag;
        if (clock < lowest) lowest = clock;
        clock += increment;
        if (perControl > 0 && (played + 1) % perControl == 0) clock += base;
    }
    return lowest;
}

TEST(TimeManager, FastGamesEndWithTimeLeft) {
    struct Case {
        const char *what;
        int64_t base;
        int32_t perControl;
        int64_t increment, lag; // the largest lag that must be survived
    } cases[] = {
        {"5 s + 50 ms", 5000, 0, 50, OVERHEAD - 1},
        {"1 s + 100 ms", 1000, 0, 100, OVERHEAD - 1},
        {"2 s + 0.5 s", 2000, 0, 500, OVERHEAD - 1},
        {"60 s + 1 s", 60000, 0, 1000, OVERHEAD - 1},
        // An increment below the overhead: safe while the lag is below it.
        {"1 s + 10 ms", 1000, 0, 10, 9},
        {"40 moves in 5 s", 5000, 40, 0, OVERHEAD - 1},
        {"40 moves in 2.5 s", 2500, 40, 0, OVERHEAD - 1},
        {"40 moves in 5 s + 1 s", 5000, 40, 1000, OVERHEAD - 1},
        {"40 moves in 2 min", 120000, 40, 0, OVERHEAD - 1},
        {"10 moves in 2 s", 2000, 10, 0, OVERHEAD - 1},
        {"1 move in 1 s", 1000, 1, 0, OVERHEAD - 1},
    };
    for (const Case &c : cases)
        for (int64_t lag : {int64_t(0), c.lag / 3, c.lag / 2, c.lag})
            EXPECT_GT(lowestClock(c.base, c.perControl, c.increment, lag, 400), 0) << c.what << ", lag " << lag;
}

} // namespace
