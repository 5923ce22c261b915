// Transposition table: two direct-mapped tables of single 64-bit words.
// The score table holds one bound per position, side and remaining depth;
// the move table the best move per position. Every store replaces the entry
// at its index; keeping depths apart is the job of the key, not of the slot.
// The searches of all threads share the tables: every entry is loaded and
// stored whole with relaxed order. On x86-64 that is a plain move; on the
// 32-bit builds (SSE2) one SSE move of 8 bytes, never a locked instruction.
#include <cassert>
#include <cstring>

#include "../platform/platform.h"
#include "search.h"

#if !QUORVANE_PRIMARY
static_assert(sizeof(std::atomic<uint64_t>) == 8 && alignof(std::atomic<uint64_t>) == 8,
              "an entry is one aligned 64-bit word");

HashTables hashTables;

// Both tables live in one block from the system: the move table first, then
// the score table. Both counts are powers of two, so each table starts on a
// boundary of its own size up to the block's alignment.
static void *tableBlock;
static size_t tableBlockBytes;
static int scoreBitsNow, moveBitsNow;

#if defined(__i386__) && !defined(__SSE__)
static bool processorHasPrefetch() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse");
}
const bool prefetchInstruction = processorHasPrefetch();
#endif

bool tableShapeFor(uint64_t megabytes, int &scoreBits, int &moveBits) {
    if (megabytes < MIN_HASH_MB || megabytes > (UINT64_MAX >> 20)) return false;
    const uint64_t words = (megabytes << 20) / sizeof(uint64_t);
    // The totals 2^(a+1) and 3 * 2^a grow with a and never meet, so the
    // largest a for each kind of pair decides; b = a + 1 wins a tie of a.
    int best = -1;
    uint64_t bestTotal = 0;
    for (int a = 0; a < 62; a++)
        for (int extra : {0, 1}) {
            const uint64_t total = (uint64_t(1) << a) + (uint64_t(1) << (a + extra));
            if (total > words) continue;
            if (total > bestTotal || (total == bestTotal && extra)) {
                bestTotal = total;
                best = 2 * a + extra;
            }
        }
    if (best < 0) return false;
    scoreBits = best / 2;
    moveBits = scoreBits + best % 2;
    return true;
}

// The default tables exist before main, so that every probe finds a table
// without asking whether there is one; the system's zero pages keep this
// from touching their memory. A system that refuses them gets smaller ones.
static bool allocateDefaultTables() {
    for (uint64_t megabytes = DEFAULT_HASH_MB; megabytes >= MIN_HASH_MB; megabytes /= 2)
        if (resizeTables(megabytes)) return true;
    return false;
}
static const bool defaultTablesAllocated = allocateDefaultTables();

void refreshTableMoveChecks() {
    // In Chess960 the key does not tell which rook a castling right is for:
    // boards that differ only there share it, and their castlings differ.
    hashTables.wholeMoveKeys = hashTables.moveMask >= (size_t(1) << 22) - 1 && !chess960;
}

bool resizeTables(uint64_t megabytes) {
    int scoreBits, moveBits;
    if (!tableShapeFor(megabytes, scoreBits, moveBits)) return false;
    if (tableBlock && scoreBits == scoreBitsNow && moveBits == moveBitsNow) return true;
    // Counted in 64 bits so that a shape past a 32-bit address space is refused, not wrapped.
    const uint64_t words = (uint64_t(1) << scoreBits) + (uint64_t(1) << moveBits);
    if (words > SIZE_MAX / sizeof(uint64_t)) return false;
    const size_t bytes = size_t(words * sizeof(uint64_t));
    void *block = allocateTableMemory(bytes);
    if (!block) return false;
    if (tableBlock) releaseTableMemory(tableBlock, tableBlockBytes);
    tableBlock = block;
    tableBlockBytes = bytes;
    scoreBitsNow = scoreBits;
    moveBitsNow = moveBits;
    // The memory is zero, which is the empty entry; the atomic words need no
    // construction of their own.
    std::atomic<uint64_t> *words64 = static_cast<std::atomic<uint64_t> *>(block);
    hashTables.moves = words64;
    hashTables.scores = words64 + (size_t(1) << moveBits);
    hashTables.moveMask = (size_t(1) << moveBits) - 1;
    hashTables.scoreMask = (size_t(1) << scoreBits) - 1;
    refreshTableMoveChecks();
    return true;
}

void adviseLargePages() { adviseLargePageRange(tableBlock, tableBlockBytes); }

void clearTablePart(int part, int parts) {
    assert(parts > 0 && part >= 0 && part < parts);
    // Split on cache lines, so that no two parts write the same line.
    const uint64_t lines = tableBlockBytes / 64;
    const size_t begin = size_t(lines * uint64_t(part) / uint64_t(parts) * 64);
    const size_t end = part + 1 == parts ? tableBlockBytes : size_t(lines * uint64_t(part + 1) / uint64_t(parts) * 64);
    memset(static_cast<char *>(tableBlock) + begin, 0, end - begin);
}

void clearTables() { clearTablePart(0, 1); }

int hashFullPermille() {
    const HashTables t = hashTables;
    const size_t sample = t.moveMask + 1 < 1000 ? t.moveMask + 1 : 1000;
    size_t used = 0;
    for (size_t i = 0; i < sample; i++) used += t.moves[i].load(std::memory_order_relaxed) != 0;
    return int(used * 1000 / sample);
}

#endif
