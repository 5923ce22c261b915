// Search records: the millisecond clock, the reset of the statistics and the
// count of evaluations.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "movegen/movegen.h"
#include "search/search.h"

namespace {

// The library's monotonic clock: the time of day may be set during a game
// without moving the search's clock.
uint64_t steadyClockMs() {
    using namespace std::chrono;
    return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

TEST(SearchRecords, ClockIsMonotonicTimeInMilliseconds) {
    // Both read the monotonic clock; a little slack covers rounding.
    const uint64_t slack = 50;
    for (int i = 0; i < 20; i++) {
        uint64_t before = steadyClockMs();
        uint64_t now = currentTimeMs();
        uint64_t after = steadyClockMs();
        EXPECT_GE(now + slack, before);
        EXPECT_LE(now, after + slack);
    }
}

TEST(SearchRecords, ClockNeverGoesBack) {
    uint64_t last = currentTimeMs();
    for (int i = 0; i < 100000; i++) {
        uint64_t now = currentTimeMs();
        ASSERT_GE(now, last) << "call " << i;
        last = now;
    }
}

TEST(SearchRecords, ResetZeroesEveryField) {
    memset(&stats, 0xA5, sizeof stats);
    resetSearchStats();
    EXPECT_EQ(stats.nodes, 0u);
    EXPECT_EQ(stats.quiesceNodes, 0u);
    EXPECT_EQ(stats.evalCount, 0);
    EXPECT_EQ(stats.startTime, 0u);
    EXPECT_EQ(stats.softLimit, 0);
    EXPECT_EQ(stats.hardLimit, 0);
    EXPECT_EQ(stats.iteration, 0);
    for (int i = 0; i < MAX_PLY; i++) EXPECT_EQ(stats.iterationScores[i], 0) << i;
    EXPECT_EQ(stats.searchAborted, 0);
    EXPECT_EQ(stats.scoreDropped, 0);
    // Fields added later are covered too.
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(&stats);
    for (size_t i = 0; i < sizeof stats; i++) ASSERT_EQ(bytes[i], 0) << "byte " << i;
}

TEST(SearchRecords, ResetLeavesTheMoveTablesAlone) {
    // Killers, history and the principal variation live across searches.
    killers[5] = 1234;
    historyCounts[77] = 99;
    pvTable[0][0] = 4321;
    pvLength[0] = 1;
    resetSearchStats();
    EXPECT_EQ(killers[5], 1234);
    EXPECT_EQ(historyCounts[77], 99);
    EXPECT_EQ(pvTable[0][0], 4321);
    EXPECT_EQ(pvLength[0], 1);
    killers[5] = 0;
    historyCounts[77] = 0;
    pvTable[0][0] = 0;
    pvLength[0] = 0;
}

// The search counts what it asks of the evaluation; the evaluation itself
// keeps no count, so other callers (the evaluation bench) add nothing.
TEST(SearchRecords, CountsEachEvaluationOfTheSearch) {
    initEvalTables();
    ASSERT_EQ(setPosition("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"), 1);
    int32_t before = stats.evalCount;
    int white = evaluate(WHITE), black = evaluate(BLACK);
    ASSERT_NE(white, black);
    EXPECT_EQ(stats.evalCount, before);
    int force = 0;
    evaluateSide(WHITE, force);
    EXPECT_EQ(stats.evalCount, before);
    EXPECT_EQ(countedEvaluate(WHITE), white);
    EXPECT_EQ(countedEvaluate(BLACK), black);
    EXPECT_EQ(countedEvaluate(WHITE), white);
    EXPECT_EQ(stats.evalCount, before + 3);
}

TEST(SearchRecords, TableShapes) {
    EXPECT_EQ(sizeof killers / sizeof killers[0], 128u);
    EXPECT_EQ(sizeof historyCounts / sizeof historyCounts[0], 4096u);
    EXPECT_EQ(sizeof pvTable / sizeof pvTable[0][0], size_t(64 * 64));
    EXPECT_EQ(sizeof pvLength / sizeof pvLength[0], 64u);
    EXPECT_EQ(sizeof stats.iterationScores / sizeof stats.iterationScores[0], 64u);
}

} // namespace
