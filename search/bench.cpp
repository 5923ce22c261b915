// Fixed-depth search over a set of positions, each from empty tables: the
// node total is the engine's signature, which every build must reproduce
// exactly. Run by quorvane-bench and by the engine's own "bench".
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "../eval/eval.h"
#include "../movegen/movegen.h"
#include "../platform/platform.h"
#include "bench_positions.h"
#include "search.h"

// Microseconds: a position's search takes tens of milliseconds, so whole
// milliseconds summed over the positions would blur the figure by percents.
// The system's clock, not the library's: the engine runs this bench, and a
// call into the C++ runtime library would load it at every start-up.
static uint64_t microseconds() { return monotonicMicros(); }

// The thinking step's own iterative deepening, to a fixed depth and with
// no clock, in this thread, on the copy of the search the main search
// thread runs. Returns the root score.
static int searchFresh(int depth) {
    resetSearchStats();
    stats.startTime = currentTimeMs();
    stats.softLimit = INT64_MAX;
    stats.hardLimit = INT64_MAX;
    searchControl.stop.store(false, std::memory_order_relaxed);
    searchControl.pondering.store(false, std::memory_order_relaxed);
    iterateDeepeningAsMain(IterationJob{depth, false, nullptr});
    return stats.iterationScores[stats.iteration < depth ? stats.iteration : depth];
}

int runBench(int depth) {
    if (depth < 1) depth = 1;
    if (depth > MAX_ITERATION) depth = MAX_ITERATION;
    initTables();
    adviseLargePages();
    initEvalTables();
    uint64_t total = 0, elapsed = 0, clearing = 0;
    for (int i = 0; i < FEN_COUNT; i++) {
        if (!setPosition(BENCH_FENS[i])) {
            printf("refused: %s\n", BENCH_FENS[i]);
            return 1;
        }
        // Clearing 48 MiB of tables is not search time: timed apart.
        const uint64_t cleared = microseconds();
        clearSearchState();
        const uint64_t start = microseconds();
        clearing += start - cleared;
        const int score = searchFresh(depth);
        elapsed += microseconds() - start;
        const uint64_t nodes = stats.nodes + stats.quiesceNodes;
        total += nodes;
        printf("%2d ", i + 1);
        writeMove(pvTable[0][0]);
        printf(" score %6d nodes %10" PRIu64 " (search %" PRIu64 " quiescence %" PRIu64 " evaluations %d)\n",
               score, nodes, stats.nodes, stats.quiesceNodes, stats.evalCount);
    }
    printf("time: search %" PRIu64 " ms, table clears %" PRIu64 " ms\n", elapsed / 1000, clearing / 1000);
    printf("bench: %" PRIu64 " nodes %" PRIu64 " nps\n", total, total * 1000000 / (elapsed ? elapsed : 1));
    return 0;
}
