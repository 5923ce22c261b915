// Transposition table: two direct-mapped tables of single 64-bit words.
// scoreTable holds one bound per position, side and remaining depth;
// moveTable the best move per position. Every store replaces the entry at
// its index; keeping depths apart is the job of the key, not of the slot.
#include <cstring>

#include "../platform/platform.h"
#include "search.h"

// Static and zero at load, so start-up never has to touch their 48 MiB.
// Aligned to the large page size so that the system can back them with large
// pages: nearly every probe is a cache miss, and with small pages a TLB miss
// too.
alignas(LARGE_PAGE_ALIGNMENT) uint64_t scoreTable[1u << SCORE_TABLE_BITS];
alignas(LARGE_PAGE_ALIGNMENT) uint64_t moveTable[1u << MOVE_TABLE_BITS];

#if defined(__i386__) && !defined(__SSE__)
static bool processorHasPrefetch() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse");
}
const bool prefetchInstruction = processorHasPrefetch();
#endif

void adviseLargePages() {
    adviseLargePageRange(scoreTable, sizeof scoreTable);
    adviseLargePageRange(moveTable, sizeof moveTable);
}

void clearTables() {
    memset(scoreTable, 0, sizeof scoreTable);
    memset(moveTable, 0, sizeof moveTable);
}

bool probeBound(HashKey key, int &score, bool &upper) {
    uint64_t entry = scoreTable[key & SCORE_INDEX_MASK];
    // The index is the key's low bits, so agreeing high bits mean the whole key agrees.
    if ((entry ^ key) >> SCORE_TABLE_BITS) return false;
    score = int(entry & 0xFFFF) - 32768;
    upper = (entry & UPPER_BOUND) != 0;
    return true;
}

void storeBound(HashKey key, int score, bool upper) {
    assert(score >= -32768 && score <= 32767);
    uint64_t biased = uint16_t(score + 32768);
    scoreTable[key & SCORE_INDEX_MASK] = (key & ~SCORE_INDEX_MASK) | (upper ? UPPER_BOUND : 0) | biased;
}

Move probeBestMove(HashKey key) {
    uint64_t entry = moveTable[key & MOVE_INDEX_MASK];
    if ((entry ^ key) >> MOVE_TABLE_BITS) return 0;
    return Move(entry & MOVE_INDEX_MASK);
}

void storeBestMove(HashKey key, Move m) {
    assert((uint32_t(m) >> MOVE_TABLE_BITS) == 0);
    moveTable[key & MOVE_INDEX_MASK] = (key & ~MOVE_INDEX_MASK) | uint64_t(uint32_t(m) & MOVE_INDEX_MASK);
}
