// Search records, transposition table, exchange evaluation and the
// quiescence search.
#pragma once

#include <atomic>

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

SEARCH_COPY_BEGIN
extern THREAD_STATE SearchStats stats;
extern THREAD_STATE Move pvTable[MAX_PLY][MAX_PLY];
extern THREAD_STATE int pvLength[MAX_PLY];
extern THREAD_STATE Move killers[128];
extern THREAD_STATE int historyCounts[4096];

// The static evaluation as the search calls it, each call counted.
inline int countedEvaluate(Colour c) {
    stats.evalCount++;
    return evaluate(c);
}
SEARCH_COPY_END

// Milliseconds of a monotonic clock: a change of the time of day never
// stops a search early or lets it overrun.
uint64_t currentTimeMs();
SEARCH_COPY_BEGIN
void resetSearchStats();
// Empty hash tables, killers, history and principal variation: the next
// search owes nothing to the ones before.
void clearSearchState();
SEARCH_COPY_END

// ---- Transposition table ----
// Two direct-mapped tables of single 64-bit words, indexed by the key's low
// bits and always replaced; the depth in depthKey keeps depths apart.
// Score entry: score + 32768 in bits 0-15, UPPER_BOUND bit 16, key bits 17-63.
// Move entry: the move in bits 0-21, key bits 22-63. A probe compares only
// those key bits, whatever the table's size: at the default size the index
// covers the rest, and a smaller table lets a few keys pass for others
// (which is why a move from the table must be checked before it is made).
// Every entry is read and written whole, as one access, so that a search on
// another thread can never see half of one entry and half of another.
constexpr uint64_t UPPER_BOUND = 0x10000;
constexpr int SCORE_KEY_SHIFT = 17;
constexpr int MOVE_KEY_SHIFT = 22;
constexpr uint64_t MOVE_FIELD_MASK = (uint64_t(1) << MOVE_KEY_SHIFT) - 1;

// Budgets of both tables together, in MiB. The default is 2^21 score and
// 2^22 move entries.
constexpr uint64_t MIN_HASH_MB = 1;
constexpr uint64_t DEFAULT_HASH_MB = 48;
constexpr uint64_t MAX_HASH_MB = sizeof(void *) >= 8 ? 65536 : 1024;

// The tables as the probes see them: read once per probe, so one small
// struct (entry counts are powers of two, masks one less).
struct HashTables {
    std::atomic<uint64_t> *scores;
    std::atomic<uint64_t> *moves;
    size_t scoreMask;
    size_t moveMask;
    // The move table's index and entry together hold every bit of the key:
    // a move found is the one stored for this very position. With a smaller
    // table another position may answer, and its move is checked first.
    bool wholeMoveKeys;
};
// After a change of the table's size or of the variant.
void refreshTableMoveChecks();
extern HashTables hashTables;

// The entry counts for a budget: the largest pair of 2^a score and 2^b move
// entries, b = a or a + 1, whose bytes fit; scoreBits and moveBits are
// a and b. False when not even the smallest pair fits.
bool tableShapeFor(uint64_t megabytes, int &scoreBits, int &moveBits);
// Replaces both tables by empty ones of the shape for megabytes (a budget of
// the present shape keeps the tables as they are). Not while a search runs.
// False, with the old tables kept, when the budget is below MIN_HASH_MB or
// the system refuses the memory; the old tables' memory goes back to the
// system.
bool resizeTables(uint64_t megabytes);
// Empties both tables. Not while a search runs.
void clearTables();
// Empties the part-th of parts equal parts of the tables' memory, so that
// several threads can clear a large table together (the first touch of its
// pages is most of the cost). Parts 0 to parts - 1 together clear it all.
void clearTablePart(int part, int parts);
// Permille of used (non-zero) entries among the first thousand of the move
// table; safe while a search runs.
int hashFullPermille();
// The tables are given large pages, where the system has them, when they are
// allocated; this asks again for the present ones.
void adviseLargePages();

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
SEARCH_COPY_BEGIN
inline HashKey depthKey(Colour side, int depth) { return depthKeyOf(pos.boardKey, pos.stateFlags, side, depth); }
// True when the entry matches; then score and upper are set. Inline: the
// search asks a few times per node, and a call costs it more than the probe.
inline bool probeBound(HashKey key, int &score, bool &upper) {
    const HashTables t = hashTables;
    const uint64_t entry = t.scores[size_t(key) & t.scoreMask].load(std::memory_order_relaxed);
    if ((entry ^ key) >> SCORE_KEY_SHIFT) return false;
    score = int(entry & 0xFFFF) - 32768;
    upper = (entry & UPPER_BOUND) != 0;
    return true;
}

inline void storeBound(HashKey key, int score, bool upper) {
    assert(score >= -32768 && score <= 32767);
    const HashTables t = hashTables;
    const uint64_t biased = uint16_t(score + 32768);
    const uint64_t entry = (key >> SCORE_KEY_SHIFT << SCORE_KEY_SHIFT) | (upper ? UPPER_BOUND : 0) | biased;
    t.scores[size_t(key) & t.scoreMask].store(entry, std::memory_order_relaxed);
}

inline Move probeBestMove(HashKey key) {
    const HashTables t = hashTables;
    const uint64_t entry = t.moves[size_t(key) & t.moveMask].load(std::memory_order_relaxed);
    if ((entry ^ key) >> MOVE_KEY_SHIFT) return 0;
    return Move(entry & MOVE_FIELD_MASK);
}

inline void storeBestMove(HashKey key, Move m) {
    assert((uint32_t(m) >> MOVE_KEY_SHIFT) == 0);
    const HashTables t = hashTables;
    const uint64_t entry = (key & ~MOVE_FIELD_MASK) | uint64_t(uint32_t(m) & MOVE_FIELD_MASK);
    t.moves[size_t(key) & t.moveMask].store(entry, std::memory_order_relaxed);
}
SEARCH_COPY_END
// Starts loading the cache line of a table entry that is read soon.
// The 32-bit build targets processors without SSE too, and so the compiler
// drops the builtin there. Where the processor has SSE's prefetch, it is
// written out; elsewhere a plain load of the line does the same, only that a
// run of them may hold up the processor for one memory latency, all of them
// together.
#if defined(__i386__) && !defined(__SSE__)
extern const bool prefetchInstruction;
#endif
__attribute__((always_inline)) inline void prefetchEntry(const std::atomic<uint64_t> *entry) {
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
    const HashTables t = hashTables;
    prefetchEntry(t.scores + (size_t(scoreKey) & t.scoreMask));
    prefetchEntry(t.moves + (size_t(moveKey) & t.moveMask));
}
SEARCH_COPY_BEGIN
__attribute__((always_inline)) inline void prefetchEntries(Colour side, int depth) {
    prefetchEntriesOf(depthKey(side, depth), positionKey(side));
}
SEARCH_COPY_END

// ---- Exchange evaluation and quiescence ----
extern const int CAPTURE_ORDER[8];
constexpr int ORDER_FLOOR = -9900000;

SEARCH_COPY_BEGIN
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
SEARCH_COPY_END

// ---- Alpha-beta search ----
constexpr int KILLER_KEY = 9900000;
extern const int NULL_MOVE_STEPS[7];

SEARCH_COPY_BEGIN
// Principal-variation search of the position for side at ply; fails hard.
int search(Bitboard checkers, Colour side, int depth, int ply, int alpha, int beta, int pvNode,
           int nullAllowed);
// pvTable[0][index] when it is a legal move of c now, else 0. Lists the
// moves at ply 0.
Move legalPvMove(Colour c, int index);
SEARCH_COPY_END

// ---- Threads and the control of a running search ----
// What the threads of a running search share besides the table: the stop
// that every thread sees at its next check, the pondering that keeps the
// main thread off the clock, new limits after a ponder hit, and the main
// thread's progress for the status line. Written by whoever runs the
// protocol, read by the search threads a few thousand nodes apart.
struct SearchControl {
    std::atomic<bool> stop{false};
    std::atomic<bool> pondering{false};
    std::atomic<bool> limitsChanged{false};
    std::atomic<int64_t> softLimit{0}, hardLimit{0};
    std::atomic<uint64_t> mainNodes{0};
    std::atomic<int32_t> rootMovesStarted{0};
    std::atomic<int32_t> iteration{0};
    std::atomic<Move> rootMove{0};
    // The main thread is reporting its last iteration: the search is over
    // but for that, and lines that arrive now are for the engine at rest.
    std::atomic<bool> lastReport{false};
    std::atomic<int32_t> selDepth{0};
    // For tests: the search stops at this look at the input (one every
    // 65536 nodes), as when a line that stops it arrives there. 0: never.
    uint32_t stopAtInputCheck = 0;
};
extern SearchControl searchControl;

// New limits for the main thread of the running search, taken at its next
// check (after a ponder hit); with no search running, the caller's own.
void updateSearchLimits(int64_t softLimit, int64_t hardLimit);

// Root moves the search of the current line leaves out: the moves not
// chosen, and in a search of several lines those of the lines before. Only
// the root looks at them.
struct RootExclusions {
    int count;
    Move moves[MAX_MOVES];
};
SEARCH_COPY_BEGIN
extern THREAD_STATE RootExclusions rootExclusions;
SEARCH_COPY_END

// One line of a search of several: the best line among the root moves that
// the lines before it leave, as far as the iteration of depth got.
// partial: the iteration was cut short after some of the moves, so that
// score is only a lower bound of the line's score at that depth.
constexpr int MAX_ROOT_LINES = 256;
struct RootLine {
    int score;
    int depth;
    int selDepth;
    bool partial;
    int length;
    Move pv[MAX_PLY];
};
// The lines of the last iteration reported, best first: written by the main
// search thread, read by its iteration reports and after the search.
extern RootLine rootLines[MAX_ROOT_LINES];
extern int rootLineCount;

// What an iterative-deepening search is asked for, beyond the limits in
// stats (startTime, softLimit, hardLimit, nodeLimit).
struct IterationJob {
    int depthLimit;   // deepest iteration, 1..MAX_ITERATION
    bool analysing;   // whole iterations only; a mate for either side ends it; no clock
    // Called in the main search thread after each iteration that has a line
    // to show (in analysis: each whole iteration), with the time since the
    // start; its statistics and principal variation are that thread's.
    void (*iterationDone)(int32_t elapsed);
    // Lines wanted (1: the search of a single best line); fewer when fewer
    // root moves are left.
    int lines = 1;
    // A mate in this many moves or fewer, once found, ends the search even
    // off the clock; 0: no such goal.
    int mateMoves = 0;
    // Root moves never searched.
    RootExclusions excluded{};
};
SEARCH_COPY_BEGIN
// Iterative deepening of the board as it stands, in the calling thread.
// Returns the time the search took.
int32_t iterateDeepening(const IterationJob &job);
SEARCH_COPY_END

// Search threads: the main one and its helpers, which search the same root
// with varied depths, sharing the table, and stop with it. A build without
// threads (QUORVANE_THREADS 0, for a system that cannot start them) runs
// the search in the caller's thread, to its end, inside startSearch.
#ifndef QUORVANE_THREADS
#define QUORVANE_THREADS 1
#endif
#if QUORVANE_THREADS
constexpr int MAX_SEARCH_THREADS = 256;
#else
constexpr int MAX_SEARCH_THREADS = 1;
#endif
void setSearchThreads(int count); // clamped to 1..MAX_SEARCH_THREADS; between searches only
int searchThreads();
// Starts the search of the caller's board on the search threads. The
// caller's board, statistics, principal variation, killers and history go
// to the main search thread and come back to the caller at waitForSearch,
// as if it had searched itself. finished is called from the main search
// thread when the search has ended, before waitForSearch can return.
void startSearch(const IterationJob &job, void (*finished)());
bool searchFinished();
// Returns the search's time; the caller's records then hold its results.
int32_t waitForSearch();
// Every thread of the running search unwinds at its next check.
void stopSearch();
// Nodes of the helpers in the running or last search (0 with one thread).
uint64_t helperNodes();
SEARCH_COPY_BEGIN
// The count of looks at the input that stopAtInputCheck refers to, and its restart.
void resetInputChecks();
uint32_t inputChecksSoFar();
SEARCH_COPY_END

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

// The deepest ply the search has reached since the last forgetDepthReached,
// read from the move lists it left: a list made at a ply shows a node
// there, and one with moves its children one ply further. The search pays
// nothing for it.
SEARCH_COPY_BEGIN
void forgetDepthReached();
int depthReached();

// Root moves of the side to move that the exclusions leave; moves, when
// given, receives them.
int searchableRootMoves(const RootExclusions &excluded, Move *moves = nullptr);
SEARCH_COPY_END
// Endgame-table hits of the running or last search.
uint64_t tableHits();

// Deepest iteration that iterationScores and the plies can hold.
constexpr int MAX_ITERATION = MAX_PLY - 1;

// ---- Benchmark ----
// Searches the benchmark positions to depth (clamped to 1..MAX_ITERATION),
// each from empty tables, printing a line per position and then "bench: N
// nodes X nps"; N is the engine's signature. Returns the exit status.
constexpr int BENCH_DEFAULT_DEPTH = 8;
int runBench(int depth);

// ---- The main search thread's copy ----
// What a search reads and leaves behind in its thread's records: the board,
// statistics, principal variation, killers and history.
struct ThreadRecords {
    Position board;
    SearchStats stats;
    Move pvTable[MAX_PLY][MAX_PLY];
    int pvLength[MAX_PLY];
    Move killers[128];
    int historyCounts[4096];
};
SEARCH_COPY_BEGIN
// The calling copy's records to r (the board only when withBoard), and back.
void saveRecords(ThreadRecords &r, bool withBoard);
void loadRecords(const ThreadRecords &r);
SEARCH_COPY_END
// With threads the search of the main search thread runs on a copy of its
// own (see THREAD_STATE); one thread at a time may run it.
#define QUORVANE_MAIN_COPY QUORVANE_THREADS
#if QUORVANE_MAIN_COPY
namespace primary {
void saveRecords(ThreadRecords &r, bool withBoard);
void loadRecords(const ThreadRecords &r);
int32_t iterateDeepening(const IterationJob &job);
} // namespace primary
#endif
// The calling copy's records from the main search thread's copy.
void takeMainRecords(const ThreadRecords &r);
// iterateDeepening on the calling thread's records, run by the main search
// thread's copy where the build has one: its records go there and come back.
int32_t iterateDeepeningAsMain(const IterationJob &job);
