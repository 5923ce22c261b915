// Speed of the leaf work over a fixed set of positions. Each section sets up
// every position in turn, repeats its work a number of rounds and prints its
// rate; usage: quorvane-bench-eval [rounds].
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "eval/eval.h"
#include "movegen/movegen.h"
#include "position/position.h"
#include "search/search.h"
#include "search/bench_positions.h"


static uint64_t nowMicros() {
    using namespace std::chrono;
    return uint64_t(duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count());
}

static void printRate(const char *name, const char *unit, uint64_t count, uint64_t micros) {
    if (micros == 0) micros = 1;
    printf("%-10s %12" PRIu64 " %s in %8.3f s: %12.0f %s/s\n", name, count, unit, micros / 1e6,
           double(count) * 1e6 / double(micros), unit);
}

// Static evaluation of each position from both sides, computed afresh each
// time: the cached evaluation would time nothing but its hits here. The
// signature (the sum of one White-side score per position) must agree
// between builds.
static void benchEvaluate(int rounds) {
    int64_t signature = 0, checksum = 0;
    uint64_t evals = 0, micros = 0;
    for (int i = 0; i < FEN_COUNT; i++) {
        if (!setPosition(BENCH_FENS[i])) {
            printf("refused: %s\n", BENCH_FENS[i]);
            continue;
        }
        signature += evaluate(WHITE);
        uint64_t start = nowMicros();
        for (int r = 0; r < rounds; r++) {
            int v = evaluateUncached(r & 1);
            checksum += v < 0 ? -v : v;
        }
        micros += nowMicros() - start;
        evals += uint64_t(rounds);
    }
    printRate("evaluate", "evals", evals, micros);
    printf("evaluate signature %" PRId64 " (checksum %" PRId64 ")\n", signature, checksum);
}

// Full-window quiescence search from each position, repeated. The signature
// (quiescence nodes of one search per position) must agree between builds.
static void benchQuiesce(int rounds) {
    uint64_t signature = 0, nodes = 0, micros = 0;
    int64_t scores = 0;
    for (int i = 0; i < FEN_COUNT; i++) {
        if (!setPosition(BENCH_FENS[i])) continue;
        Colour side = pos.sideToMove;
        Bitboard checkers = attackersOf(pos.kingSquare[side], side);
        resetSearchStats();
        scores += quiesce(checkers, side, 0, -32000, 32000);
        signature += stats.quiesceNodes;
        resetSearchStats();
        uint64_t start = nowMicros();
        for (int r = 0; r < rounds; r++) quiesce(checkers, side, 0, -32000, 32000);
        micros += nowMicros() - start;
        nodes += stats.quiesceNodes;
    }
    printRate("quiesce", "nodes", nodes, micros);
    printf("quiesce signature %" PRIu64 " nodes (score sum %" PRId64 ")\n", signature, scores);
}

int main(int argc, char **argv) {
    int rounds = argc > 1 ? atoi(argv[1]) : 200000;
    if (rounds < 1) rounds = 1;
    initTables();
    initEvalTables();
    printf("%d positions, %d rounds\n", FEN_COUNT, rounds);
    benchEvaluate(rounds);
    benchQuiesce(rounds / 100 > 0 ? rounds / 100 : 1);
    return 0;
}
