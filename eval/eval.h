// Static evaluation without material, from one colour's point of view.
#pragma once

#include "../position/position.h"

extern int32_t knightSquareBonus[64];
extern int32_t kingCentreBonus[64];

// Fills knightSquareBonus and kingCentreBonus from the knight attack counts.
void initEvalTables();
SEARCH_COPY_BEGIN
int evaluate(Colour c);
// evaluate without the cache: the value computed afresh, never stored.
int evaluateUncached(Colour c);
int evaluateSide(Colour c, int &forceUnits);
SEARCH_COPY_END

// The evaluation reads only where the pieces stand, which the board key
// covers, and one side's score is the other's negation: evaluate keeps one
// entry per board for both. An entry holds the key bits from bit
// EVAL_CACHE_BITS up over White's score in the bits below, and the index
// takes the key bits below EVAL_CACHE_BITS, so a hit has matched the whole
// key. Scores that do not fit in those low bits are never stored. Small
// enough to stay near the processor: a larger table, more often hit, costs
// more in misses than it saves.
constexpr int EVAL_CACHE_BITS = 14;
SEARCH_COPY_BEGIN
extern THREAD_STATE uint64_t evalCache[1u << EVAL_CACHE_BITS];
SEARCH_COPY_END
inline uint32_t evalCacheIndex(HashKey board) { return uint32_t(board) & ((1u << EVAL_CACHE_BITS) - 1); }
