// Perft speed: leaves per second with bulk counting on the six standard
// positions, single thread. "quorvane-bench-perft [DEPTH-REDUCTION]".
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "movegen/movegen.h"

// Runs perft on each fixed position in turn, timing only the perft call, and compares the leaf
// count with the stored one. Tables are set up once before the first position, and each
// setPosition call prepares the global pos that perft then works on. Exit status is 1 if a
// full-depth count differs, otherwise 0.
struct BenchCase {
    const char *fen;
    int depth;
    uint64_t expected;
};

static const BenchCase CASES[] = {
    {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 6, 119060324},
    {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 5, 193690690},
    {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 7, 178633661},
    {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 5, 15833292},
    {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 5, 89941194},
    {"r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10", 5, 164075551},
};

int main(int argc, char **argv) {
    int reduce = argc > 1 ? atoi(argv[1]) : 0;
    initTables();
    uint64_t totalLeaves = 0;
    double totalMs = 0;
    bool allMatch = true;
    for (const BenchCase &c : CASES) {
        setPosition(c.fen);
        // A reduction of 2 turns depths 6, 5 and 7 into 4, 3 and 5; the floor keeps at least one
        // ply.
        int depth = c.depth - reduce;
        if (depth < 1) depth = 1;
        auto start = std::chrono::steady_clock::now();
        uint64_t leaves = perft(depth, pos.sideToMove, 0);
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        // The expected counts hold only for the listed depths, so a non-zero reduction passes
        // without a comparison.
        bool match = reduce != 0 || leaves == c.expected;
        allMatch = allMatch && match;
        totalLeaves += leaves;
        totalMs += ms;
        printf("depth %d %12llu leaves %9.0f ms %7.1f M leaves/s %s\n", depth, (unsigned long long)leaves, ms,
               leaves / ms / 1000.0, match ? "" : "MISMATCH");
    }
    printf("total %12llu leaves %9.0f ms %7.1f M leaves/s\n", (unsigned long long)totalLeaves, totalMs,
           totalLeaves / totalMs / 1000.0);
    return allMatch ? 0 : 1;
}
