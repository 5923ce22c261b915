// The search threads: one thread searches exactly as the calling thread
// would, and hands back the same records, which its iteration reports see
// as the search goes; several share the root and the table and stop
// together; the count changes between searches.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "movegen/movegen.h"
#include "search/search.h"

namespace {

const char *const MIDDLEGAME = "r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQ1RK1 w - - 0 8";

void prepare(const char *fen) {
    ASSERT_EQ(setPosition(fen), 1);
    clearSearchState();
    resetSearchStats();
    stats.startTime = currentTimeMs();
    stats.softLimit = stats.hardLimit = int64_t(1) << 40;
    searchControl.stop = false;
    searchControl.pondering = false;
    searchControl.stopAtInputCheck = 0;
}

bool legalHere(Move m) {
    const Colour side = pos.sideToMove;
    listMoves(attackersOf(pos.kingSquare[side], side), side, 0);
    for (int i = 0; i < moveCount[0]; i++)
        if (moveList[0][i] == m) return true;
    return false;
}

struct Result {
    uint64_t nodes, quiesceNodes;
    int iteration, score;
    Move line[MAX_PLY];
    int length;
    Move killers[128];
};

Result records() {
    Result r{};
    r.nodes = stats.nodes;
    r.quiesceNodes = stats.quiesceNodes;
    r.iteration = stats.iteration;
    r.score = stats.iterationScores[stats.iteration < 9 ? stats.iteration : 9];
    r.length = pvLength[0];
    memcpy(r.line, pvTable[0], sizeof r.line);
    memcpy(r.killers, killers, sizeof r.killers);
    return r;
}

TEST(SearchThreads, OneThreadSearchesAsTheCallerWould) {
    setSearchThreads(1);
    prepare(MIDDLEGAME);
    iterateDeepening(IterationJob{9, false, nullptr});
    const Result here = records();
    ASSERT_GT(here.nodes, 100000u) << "too small a search to tell";

    prepare(MIDDLEGAME);
    Position before;
    memcpy(&before, &pos, sizeof pos);
    startSearch(IterationJob{9, false, nullptr}, nullptr);
    waitForSearch();
    const Result there = records();
    EXPECT_EQ(there.nodes, here.nodes);
    EXPECT_EQ(there.quiesceNodes, here.quiesceNodes);
    EXPECT_EQ(there.score, here.score);
    ASSERT_EQ(there.length, here.length);
    EXPECT_EQ(memcmp(there.line, here.line, sizeof(Move) * size_t(here.length)), 0);
    EXPECT_EQ(memcmp(there.killers, here.killers, sizeof here.killers), 0) << "the killers did not come back";
    EXPECT_EQ(memcmp(&before, &pos, sizeof pos), 0) << "the caller's board changed";
    EXPECT_EQ(helperNodes(), 0u);
}

// What each iteration's report saw, in the main search thread.
struct Report {
    int iteration;
    uint64_t nodes;
    int length;
    Move first;
    HashKey board;
    bool legal;
};
Report reports[MAX_PLY];
int reportCount;

void noteIteration(int32_t) {
    if (reportCount >= MAX_PLY) return;
    Report &r = reports[reportCount++];
    r.iteration = stats.iteration;
    r.nodes = stats.nodes + stats.quiesceNodes;
    r.length = pvLength[0];
    r.first = pvTable[0][0];
    r.board = positionKey(pos.sideToMove);
    r.legal = legalHere(r.first);
}

// The reports run in the main search thread and read the records there:
// those of the search as it goes, on the board of the root.
TEST(SearchThreads, IterationReportsSeeTheSearchAsItGoes) {
    setSearchThreads(1);
    prepare(MIDDLEGAME);
    const HashKey root = positionKey(pos.sideToMove);
    reportCount = 0;
    startSearch(IterationJob{7, false, noteIteration}, nullptr);
    waitForSearch();
    ASSERT_EQ(reportCount, 7);
    for (int i = 0; i < reportCount; i++) {
        const Report &r = reports[i];
        EXPECT_EQ(r.iteration, i + 1);
        if (i > 0) {
            EXPECT_GT(r.nodes, reports[i - 1].nodes) << "iteration " << r.iteration;
        }
        EXPECT_GT(r.length, 0) << "iteration " << r.iteration;
        EXPECT_EQ(r.board, root) << "iteration " << r.iteration;
        EXPECT_TRUE(r.legal) << "iteration " << r.iteration;
    }
    EXPECT_EQ(reports[reportCount - 1].nodes, stats.nodes + stats.quiesceNodes);
    EXPECT_EQ(reports[reportCount - 1].first, pvTable[0][0]);
}

TEST(SearchThreads, SeveralThreadsShareTheRootAndStopTogether) {
    for (int threads : {4, 1, 3, 8}) {
        SCOPED_TRACE(threads);
        setSearchThreads(threads);
        EXPECT_EQ(searchThreads(), threads);
        prepare(MIDDLEGAME);
        startSearch(IterationJob{8, false, nullptr}, nullptr);
        waitForSearch();
        EXPECT_TRUE(legalHere(pvTable[0][0]));
        EXPECT_EQ(stats.iteration, 8) << "the main thread did not finish its iterations";
        if (threads > 1) EXPECT_GT(helperNodes(), 0u) << "the helpers searched nothing";
        else EXPECT_EQ(helperNodes(), 0u);
    }
    // A search with no end of its own ends at the stop, helpers and all.
    setSearchThreads(4);
    prepare(MIDDLEGAME);
    startSearch(IterationJob{MAX_ITERATION, false, nullptr}, nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(searchFinished());
    stopSearch();
    waitForSearch();
    EXPECT_EQ(stats.searchAborted, 1);
    EXPECT_TRUE(legalHere(pvTable[0][0]));
    EXPECT_FALSE(searchControl.stop.load()) << "the next search would start stopped";
    setSearchThreads(1);
}

} // namespace
