// Search records, transposition table, exchange evaluation and the
// quiescence search.
#pragma once

#include "../position/position.h"

// ---- Search records ----
struct SearchStats {
    uint64_t nodes;             // calls of search below ply 63
    uint64_t quiesceNodes;      // moves made by the quiescence levels
    int32_t evalCount;          // calls of evaluate
    uint64_t startTime;         // currentTimeMs when think started
    int64_t softLimit;          // ms; no new iteration after half of it
    int64_t hardLimit;          // ms; the search always stops here
    int32_t iteration;          // depth being searched, 0 before the first
    int32_t iterationScores[MAX_PLY]; // root score by iteration
    int32_t searchAborted;      // the running search must unwind
    int32_t scoreDropped;       // root score fell > 40 below the last iteration's
};

extern SearchStats stats;
extern Move pvTable[MAX_PLY][MAX_PLY];
extern int pvLength[MAX_PLY];
extern Move killers[128];
extern int historyCounts[4096];

uint64_t currentTimeMs();
void resetSearchStats();

// ---- Transposition table ----
// scoreTable entry: score + 32768 in bits 0-15, UPPER_BOUND bit 16, key bits 21-63.
// moveTable entry: the move in bits 0-21, key bits 22-63. Direct-mapped,
// always replaced; the depth in depthKey keeps depths apart.
constexpr int SCORE_TABLE_BITS = 21;
constexpr int MOVE_TABLE_BITS = 22;
constexpr uint64_t UPPER_BOUND = 0x10000;
extern uint64_t scoreTable[1u << SCORE_TABLE_BITS];
extern uint64_t moveTable[1u << MOVE_TABLE_BITS];

HashKey depthKey(Colour side, int depth);
void clearTables();
// True when the entry matches; then score and upper are set.
bool probeBound(HashKey key, int &score, bool &upper);
void storeBound(HashKey key, int score, bool upper);
Move probeBestMove(HashKey key);
void storeBestMove(HashKey key, Move m);

// ---- Exchange evaluation and quiescence ----
extern const int CAPTURE_ORDER[8];
constexpr int ORDER_FLOOR = -9900000;

int staticExchange(Move m);
int quiesce(Bitboard checkers, Colour side, int ply, int alpha, int beta);
