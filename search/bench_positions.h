// Positions of the benchmarks: openings, middlegames with castling rights
// on both wings, endgames, and positions with checks, pins and promotions.
#pragma once

// Feeds runBench, which walks the table from first entry to last, sets up each FEN and adds its
// node count to one total. Adding, dropping or editing an entry therefore changes the bench
// signature even when the search itself is unchanged. Each string must be one setPosition accepts,
// since a single refusal ends the run with status 1 before any total is printed.
static const char *const BENCH_FENS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3",
    "r2q1rk1/ppp2ppp/2n1bn2/3pp3/1bPP4/2N1PN2/PP2BPPP/R1BQ1RK1 w - - 0 8",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQ1RK1 w - - 0 8",
    "rnb1kb1r/pp3ppp/2p1pn2/q2p4/2PP4/2N2N2/PP2PPPP/R1BQKB1R w KQkq - 0 6",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "2kr3r/ppp2ppp/2n1b3/2b1p3/4P3/2N1BN2/PPP2PPP/2KR3R w - - 4 12",
    "r1b2rk1/2q1bppp/p2p1n2/np2p3/3PP3/5N1P/PPBN1PP1/R1BQR1K1 w - - 0 13",
    "3r2k1/pp3ppp/2p5/8/3P4/2P2N2/P4PPP/4R1K1 w - - 0 25",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 b - - 0 10",
    "6k1/5ppp/8/8/8/8/5PPP/3Q2K1 w - - 0 1",
    "r5k1/5pp1/6qp/8/8/1Q4P1/5P1P/R5K1 w - - 0 1",
    "2r2rk1/pp3ppp/8/8/8/8/PP3PPP/2R2RK1 w - - 0 1",
    "8/1P3k2/8/3p4/8/6P1/5K2/8 w - - 0 1",
    "4r1k1/8/8/8/8/8/4N3/4K3 w - - 0 1",
    "7k/8/8/4b3/8/2R5/8/K7 w - - 0 1",
    "2k5/8/8/1q6/8/8/8/RR5K w - - 0 1",
    "8/5pk1/6p1/3R4/2r5/6P1/5PK1/8 b - - 0 40",
    "8/8/4kpp1/3p4/p2P2P1/P3K3/1P6/8 w - - 0 45",
    "r1bqk2r/pp2nppp/2n1p3/2ppP3/3P4/P1P2N2/2P2PPP/R1BQKB1R w KQkq - 1 8",
    "4k3/8/8/8/8/8/4q3/R3K2R w KQ - 0 1",
};
// Taken from the array itself, so it follows every edit of the list: 26 pointers of 8 bytes give
// 208 / 8 = 26. The cast matches the signed loop index in runBench.
static const int FEN_COUNT = int(sizeof BENCH_FENS / sizeof BENCH_FENS[0]);
