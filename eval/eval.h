// Static evaluation without material, from one colour's point of view.
#pragma once

#include "../position/position.h"

extern int32_t knightSquareBonus[64];
extern int32_t kingCentreBonus[64];

// Fills knightSquareBonus and kingCentreBonus from the knight attack counts.
void initEvalTables();
int evaluate(Colour c);
// evaluate without the cache: the value computed afresh, never stored.
int evaluateUncached(Colour c);
int evaluateSide(Colour c, int &forceUnits);

// The evaluation reads only where the pieces stand, which the board key
// covers, and one side's score is the other's negation: evaluate keeps one
// entry per board for both. An entry holds key bits 16-63 over White's
// score in bits 0-15; the index takes the key bits from bit 0 up, so a hit
// has matched the whole key. Scores that do not fit in 16 bits are never
// stored.
constexpr int EVAL_CACHE_BITS = 16;
extern uint64_t evalCache[1u << EVAL_CACHE_BITS];
inline uint32_t evalCacheIndex(HashKey board) { return uint32_t(board) & ((1u << EVAL_CACHE_BITS) - 1); }
