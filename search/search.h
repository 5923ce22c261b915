// Search records, transposition table, exchange evaluation and the
// quiescence search.
#pragma once

#include "../eval/eval.h"
#include "../position/position.h"

// ---- Search records ----
struct SearchStats {
    uint64_t nodes;             // calls of search below ply 63
    uint64_t quiesceNodes;      // moves made by the quiescence levels
    int32_t evalCount;          // evaluations the search asked for
    uint64_t startTime;         // currentTimeMs when think started
    int64_t softLimit;          // ms; no new iteration after half of it
    int64_t hardLimit;          // ms; the search always stops here
    int32_t iteration;          // depth being searched, 0 before the first
    int32_t iterationScores[MAX_PLY]; // root score by iteration
    int32_t searchAborted;      // the running search must unwind
    int32_t scoreDropped;       // root score fell > 40 below the last iteration's
    // Progress at the root, for the interface's status request: legal root
    // moves, those begun in this iteration, and the one being searched.
    int32_t rootMoveCount;
    int32_t rootMovesStarted;
    Move rootMove;
    uint64_t nodeLimit;         // nodes + quiesceNodes that stop the search, 0 = none
};

extern SearchStats stats;
extern Move pvTable[MAX_PLY][MAX_PLY];
extern int pvLength[MAX_PLY];
extern Move killers[128];
extern int historyCounts[4096];

// The static evaluation as the search calls it, each call counted.
inline int countedEvaluate(Colour c) {
    stats.evalCount++;
    return evaluate(c);
}

// Milliseconds of a monotonic clock: a change of the time of day never
// stops a search early or lets it overrun.
uint64_t currentTimeMs();
void resetSearchStats();
// Empty hash tables, killers, history and principal variation: the next
// search owes nothing to the ones before.
void clearSearchState();

// ---- Transposition table ----
// scoreTable entry: score + 32768 in bits 0-15, UPPER_BOUND bit 16, key bits 21-63.
// moveTable entry: the move in bits 0-21, key bits 22-63. Direct-mapped,
// always replaced; the depth in depthKey keeps depths apart.
constexpr int SCORE_TABLE_BITS = 21;
constexpr int MOVE_TABLE_BITS = 22;
constexpr uint64_t UPPER_BOUND = 0x10000;
extern uint64_t scoreTable[1u << SCORE_TABLE_BITS];
extern uint64_t moveTable[1u << MOVE_TABLE_BITS];
constexpr uint64_t SCORE_INDEX_MASK = (uint64_t(1) << SCORE_TABLE_BITS) - 1;
constexpr uint64_t MOVE_INDEX_MASK = (uint64_t(1) << MOVE_TABLE_BITS) - 1;

// Depth keys exist for remaining depths 0 to 511 only (keyTable 2048-3071).
// An unbounded iteration depth would read into the Black flag keys and past
// the end of keyTable, so the depth in the key is clamped to 0..511: every
// depth from 511 up shares one key, which only costs those (rare) very deep
// iterations some sharing between their score entries.
constexpr int MAX_KEY_DEPTH = 511;

inline HashKey depthKeyOf(HashKey board, int flags, Colour side, int depth) {
    if (depth < 0) depth = 0;
    if (depth > MAX_KEY_DEPTH) depth = MAX_KEY_DEPTH;
    return board ^ keyTable[1024 + flags] ^ keyTable[2048 + 2 * depth + side];
}
inline HashKey depthKey(Colour side, int depth) { return depthKeyOf(pos.boardKey, pos.stateFlags, side, depth); }
void clearTables();
// Asks the system for large pages under the tables; call before they are used.
void adviseLargePages();
// True when the entry matches; then score and upper are set.
bool probeBound(HashKey key, int &score, bool &upper);
void storeBound(HashKey key, int score, bool upper);
Move probeBestMove(HashKey key);
void storeBestMove(HashKey key, Move m);
// Starts loading the cache line of a table entry that is read soon.
// The 32-bit build targets processors without SSE too, and so the compiler
// drops the builtin there. Where the processor has SSE's prefetch, it is
// written out; elsewhere a plain load of the line does the same, only that a
// run of them may hold up the processor for one memory latency, all of them
// together.
#if defined(__i386__) && !defined(__SSE__)
extern const bool prefetchInstruction;
#endif
__attribute__((always_inline)) inline void prefetchEntry(const uint64_t *entry) {
#if defined(__i386__) && !defined(__SSE__)
    if (prefetchInstruction) {
        asm volatile("prefetcht0 %0" ::"m"(*entry));
    } else {
        const uint32_t word = *reinterpret_cast<const volatile uint32_t *>(entry);
        asm volatile("" ::"r"(word));
    }
#else
    __builtin_prefetch(entry);
#endif
}

// Starts loading the two entries that a search of the current position for
// side at this depth reads first. Nearly every probe misses the caches;
// asked for as soon as the position is made, the load overlaps the work
// before the probe. Always inlined: the compiler counts a prefetch as free of
// side effects and would otherwise drop the whole call.
__attribute__((always_inline)) inline void prefetchEntriesOf(HashKey scoreKey, HashKey moveKey) {
    prefetchEntry(&scoreTable[scoreKey & SCORE_INDEX_MASK]);
    prefetchEntry(&moveTable[moveKey & MOVE_INDEX_MASK]);
}
__attribute__((always_inline)) inline void prefetchEntries(Colour side, int depth) {
    prefetchEntriesOf(depthKey(side, depth), positionKey(side));
}

// ---- Exchange evaluation and quiescence ----
extern const int CAPTURE_ORDER[8];
constexpr int ORDER_FLOOR = -9900000;

int staticExchange(Move m);
// Whether staticExchange(m) < 0, for a capture of a cheaper piece that is
// no promotion. A defender the exchange takes first, worth less than the
// mover's margin over its victim, settles it without the slider lookups:
// the mover can at most win that defender back.
inline bool exchangeLoses(Move m) {
    const Square to = moveTo(m);
    const Colour mover = moveColour(m);
    const int margin = PIECE_VALUE[movePiece(m)] - PIECE_VALUE[moveCaptured(m)];
    const Bitboard defenders = pos.colourSets[mover ^ 1];
    if (margin > PIECE_VALUE[PAWN] && (pawnAttacks[64 * mover + to] & pos.kindSets[PAWN] & defenders)) return true;
    if (margin > PIECE_VALUE[KNIGHT] && (knightAttacks[to] & pos.kindSets[KNIGHT] & defenders)) return true;
    return staticExchange(m) < 0;
}
int quiesce(Bitboard checkers, Colour side, int ply, int alpha, int beta);

// ---- Alpha-beta search ----
constexpr int KILLER_KEY = 9900000;
extern const int NULL_MOVE_STEPS[7];

// Principal-variation search of the position for side at ply; fails hard.
int search(Bitboard checkers, Colour side, int depth, int ply, int alpha, int beta, int pvNode,
           int nullAllowed);
// pvTable[0][index] when it is a legal move of c now, else 0. Lists the
// moves at ply 0.
Move legalPvMove(Colour c, int index);

// What the search asks of the driver at its periodic check: whether a ponder
// search runs (the clock is then not looked at), whether input waits, and
// whether that input stops the search. The defaults (no hooks installed)
// mean: not pondering, no input.
struct SearchHooks {
    const int32_t *pondering;
    uint32_t (*pollInput)();
    int (*handlePonderLine)();
};
extern SearchHooks searchHooks;

// ---- Time manager ----
// What the interface says of the time, in milliseconds, in the same terms
// for both protocols.
struct TimeControl {
    bool hasClock;           // clockMs counts; none in analysis, "go depth" or "st"
    int64_t clockMs;         // the engine's own time left, zero or below when spent
    int64_t incrementMs;     // added to it after each of its moves
    int32_t movesToGo;       // moves to the next control, this one included; 0: not told
    int32_t movesPerControl; // moves of each control when not told (xboard "level"), 0: none
    int32_t movesPlayed;     // full moves played since the controls began
    int64_t moveTimeMs;      // fixed time for this move, 0: none; with a clock too, the shorter limits hold
    int64_t moveOverheadMs;  // kept back from every budget: the move's way to the interface's clock
};
// The search's limits (SearchStats' softLimit and hardLimit), both at
// least 1 ms; INT64_MAX for none.
struct TimePlan {
    int64_t softMs;
    int64_t hardMs;
};
TimePlan planTime(const TimeControl &tc);
// Moves still to play up to the next control, this one included (1 to
// movesPerControl); 0 without a number of moves per control.
int32_t movesToControl(int32_t movesPerControl, int32_t movesPlayed);
// Move Overhead: the time the engine's clock cannot see. The search reads
// the clock only every few thousand nodes, and the interface's clock runs
// while the move travels through the pipes; at the end of a fast control
// that is a large part of what is left.
// The default is what the search's clock reads and the pipes take at the
// end of a fast control, with room to spare; the largest value is for an
// engine played over a slow network.
constexpr int64_t MOVE_OVERHEAD_DEFAULT_MS = 50;
constexpr int64_t MOVE_OVERHEAD_MAX_MS = 5000;
// Deepest iteration that iterationScores and the plies can hold.
constexpr int MAX_ITERATION = MAX_PLY - 1;

// ---- Benchmark ----
// Searches the benchmark positions to depth (clamped to 1..MAX_ITERATION),
// each from empty tables, printing a line per position and then "bench: N
// nodes X nps"; N is the engine's signature. Returns the exit status.
constexpr int BENCH_DEFAULT_DEPTH = 8;
int runBench(int depth);
