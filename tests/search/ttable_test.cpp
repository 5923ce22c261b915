// Transposition table: keys, sizes, entry layout, matching, replacement and
// entries shared between threads.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include "movegen/movegen.h"
#include "position/position.h"
#include "search/bench_positions.h"
#include "search/search.h"

namespace {

// Slots of the default tables: 2^21 score and 2^22 move entries.
constexpr uint64_t SCORE_INDEX = 0x1FFFFF;
constexpr uint64_t MOVE_INDEX = 0x3FFFFF;
constexpr uint64_t bit(int n) { return uint64_t(1) << n; }

// Local xorshift so the fuzzed keys do not depend on the engine's generator.
struct KeySource {
    // Must not be zero: xorshift maps zero to zero and would yield the same key forever. The fixed
    // seed makes each run repeat the same keys.
    uint64_t state = 0x9E3779B97F4A7C15ull;
    uint64_t next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
};

// Every test starts and ends with empty tables of the default size.
class TranspositionTable : public ::testing::Test {
protected:
    void SetUp() override { restoreDefault(); }
    void TearDown() override { restoreDefault(); }
    static void restoreDefault() {
        ASSERT_TRUE(resizeTables(DEFAULT_HASH_MB));
        clearTables();
    }
    void set(const char *fen) { ASSERT_EQ(setPosition(fen), 1) << fen; }
};

const char *const MIDGAME = "r3k2r/pppq1ppp/2n2n2/3pp3/1b1PP1b1/2N2N2/PPPQBPPP/R3K2R w KQkq - 4 8";

TEST_F(TranspositionTable, DepthKeyIsBoardFlagsAndDepthSideKey) {
    set(MIDGAME);
    for (Colour side : {WHITE, BLACK})
        for (int depth : {0, 1, 7, 255, 510, 511}) {
            // With sides numbered 0 and 1, depth 511 reaches keyTable[3070] and keyTable[3071],
            // the last two keys of the depth region.
            HashKey expected = pos.boardKey ^ keyTable[1024 + pos.stateFlags] ^ keyTable[2048 + 2 * depth + side];
            EXPECT_EQ(depthKey(side, depth), expected) << side << " " << depth;
        }
}

// Depths beyond the 512 keys of the depth region share the key of depth 511,
// so nothing outside keyTable[2048..3071] is read; a negative depth uses 0.
TEST_F(TranspositionTable, DepthKeyStaysInsideTheDepthRegion) {
    set(MIDGAME);
    for (Colour side : {WHITE, BLACK}) {
        // Shows that the cap starts at 511 and not one depth earlier.
        EXPECT_NE(depthKey(side, 510), depthKey(side, 511));
        // Doubling 1 << 30 overflows a 32-bit int, so the depth has to be capped before it is
        // turned into an index.
        for (int depth : {512, 513, 600, 1023, 1024, 5000, 1 << 30})
            EXPECT_EQ(depthKey(side, depth), depthKey(side, 511)) << depth;
        EXPECT_EQ(depthKey(side, -1), depthKey(side, 0));
    }
}

TEST_F(TranspositionTable, TwoDepthsKeepTwoEntries) {
    set(MIDGAME);
    HashKey k3 = depthKey(WHITE, 3), k4 = depthKey(WHITE, 4);
    // With equal low 21 bits the second store would replace the first, and the test would fail
    // because of the chosen position alone.
    ASSERT_NE(k3 & SCORE_INDEX, k4 & SCORE_INDEX) << "keys share a slot; pick another position";
    storeBound(k3, -120, true);
    storeBound(k4, 75, false);
    int score = 0;
    bool upper = false;
    ASSERT_TRUE(probeBound(k3, score, upper));
    EXPECT_EQ(score, -120);
    EXPECT_TRUE(upper);
    ASSERT_TRUE(probeBound(k4, score, upper));
    EXPECT_EQ(score, 75);
    EXPECT_FALSE(upper);
}

TEST_F(TranspositionTable, BoundOfOneDepthIsNotFoundAtAnother) {
    set(MIDGAME);
    // A bound counts for its exact depth and side only: the entry for depth 4 does not serve the
    // shallower search at depth 3 either.
    storeBound(depthKey(WHITE, 4), 300, false);
    int score = 0;
    bool upper = false;
    EXPECT_FALSE(probeBound(depthKey(WHITE, 3), score, upper));
    EXPECT_FALSE(probeBound(depthKey(WHITE, 5), score, upper));
    EXPECT_FALSE(probeBound(depthKey(BLACK, 4), score, upper));
    // The hit proves that the entry was there, so the misses above come from their keys.
    EXPECT_TRUE(probeBound(depthKey(WHITE, 4), score, upper));
}

// What a node does with a probe result: a lower bound at or above beta
// returns beta, an upper bound at or below alpha returns alpha, an upper
// bound above alpha forbids the null move; otherwise it searches.
enum ProbeUse { SEARCH, SEARCH_NO_NULL, RETURN_ALPHA, RETURN_BETA };
// The test's own model of the decision; the search itself is not run. An upper bound never returns
// beta, however high it is: score 300 with alpha 249 and beta 250 gives SEARCH_NO_NULL.
ProbeUse useOf(int score, bool upper, int alpha, int beta) {
    if (!upper && score >= beta) return RETURN_BETA;
    if (upper && score <= alpha) return RETURN_ALPHA;
    if (upper) return SEARCH_NO_NULL;
    return SEARCH;
}

TEST_F(TranspositionTable, ProbedBoundsDecideTheNode) {
    set(MIDGAME);
    struct Case {
        int stored;
        bool upper;
        int alpha, beta;
        ProbeUse use;
    } cases[] = {
        {100, true, 150, 151, RETURN_ALPHA}, // upper bound 100, alpha 150: returns 150
        {100, true, 50, 51, SEARCH_NO_NULL}, // alpha 50: full search without null move
        {300, false, 249, 250, RETURN_BETA}, // lower bound 300, beta 250: returns 250
        {300, false, 300, 301, SEARCH},      // lower bound below beta decides nothing
    };
    for (const Case &c : cases) {
        // The cases share one key, so each store must also replace the bound of the case before.
        HashKey key = depthKey(BLACK, 6);
        storeBound(key, c.stored, c.upper);
        int score = 0;
        // Starts as the opposite of the expected flag, so a probe that leaves it unset fails.
        bool upper = !c.upper;
        ASSERT_TRUE(probeBound(key, score, upper));
        EXPECT_EQ(score, c.stored);
        EXPECT_EQ(upper, c.upper);
        EXPECT_EQ(useOf(score, upper, c.alpha, c.beta), c.use) << c.stored << " " << c.alpha;
    }
}

TEST_F(TranspositionTable, PositionKeyTellsSideRightsAndEnPassantApart) {
    set("r3k2r/8/8/8/4P3/8/8/R3K2R b KQkq - 0 1");
    HashKey base = positionKey(BLACK);
    EXPECT_NE(base, positionKey(WHITE));
    EXPECT_NE(depthKey(BLACK, 2), depthKey(WHITE, 2));
    set("r3k2r/8/8/8/4P3/8/8/R3K2R b Kkq - 0 1");
    EXPECT_NE(positionKey(BLACK), base);
    set("r3k2r/8/8/8/4P3/8/8/R3K2R b KQkq e3 0 1");
    // No black pawn could capture on e3, yet the key differs: the square counts as soon as the FEN
    // names it.
    EXPECT_NE(positionKey(BLACK), base);
    HashKey withEp = depthKey(BLACK, 2);
    set("r3k2r/8/8/8/4P3/8/8/R3K2R b KQkq - 0 1");
    // Back at the first position the key is the same again, so nothing of the positions in between
    // remains in it.
    EXPECT_EQ(positionKey(BLACK), base);
    EXPECT_NE(depthKey(BLACK, 2), withEp);
}

TEST_F(TranspositionTable, StoredMoveLastsUntilItsSlotIsOverwritten) {
    set(MIDGAME);
    HashKey key = positionKey(WHITE);
    // The from square is in bits 0-5, the to square in bits 6-11 and the piece from bit 15 up.
    // Squares count from a1 = 0 along the ranks, so e2 is 8 + 4 = 12 and e4 is 24 + 4 = 28.
    Move m = 12 | (28 << 6) | (PAWN << 15); // e2e4
    Move other = 6 | (21 << 6) | (KNIGHT << 15);
    storeBestMove(key, m);
    EXPECT_EQ(probeBestMove(key), m);
    storeBestMove(key ^ 1, other); // another slot: no effect
    EXPECT_EQ(probeBestMove(key), m);
    // Bit 22 is the lowest bit outside the slot index, so only the stored key part differs.
    storeBestMove(key ^ (uint64_t(1) << 22), m); // same slot, other key: replaced
    EXPECT_EQ(probeBestMove(key), 0);
    EXPECT_EQ(probeBestMove(key ^ (uint64_t(1) << 22)), m);
    storeBestMove(key, other);
    EXPECT_EQ(probeBestMove(key), other);
    EXPECT_EQ(probeBestMove(key ^ 1), other);
    EXPECT_EQ(probeBestMove(key ^ (uint64_t(1) << 63)), 0);
}

TEST_F(TranspositionTable, BoundInTheSameSlotUnderAnotherKeyDoesNotMatch) {
    HashKey key = 0x0123456789ABCDEFull;
    storeBound(key, 42, false);
    int score = 0;
    bool upper = false;
    // Bits 21 and 63 are the lowest and highest key bits kept in a score entry; a change in either
    // must prevent a match.
    EXPECT_FALSE(probeBound(key ^ (uint64_t(1) << 21), score, upper));
    EXPECT_FALSE(probeBound(key ^ (uint64_t(1) << 63), score, upper));
    EXPECT_TRUE(probeBound(key, score, upper));
    storeBound(key ^ (uint64_t(1) << 40), 7, true); // same slot: replaces
    EXPECT_FALSE(probeBound(key, score, upper));
}

TEST_F(TranspositionTable, EmptyTablesMatchNoRealKey) {
    set(MIDGAME);
    int score = 0;
    bool upper = false;
    EXPECT_FALSE(probeBound(depthKey(WHITE, 1), score, upper));
    EXPECT_EQ(probeBestMove(positionKey(WHITE)), 0);
}

// Setting up another position keeps the tables: entries carry over.
TEST_F(TranspositionTable, EntriesSurviveSettingUpPositions) {
    set(MIDGAME);
    HashKey bound = depthKey(WHITE, 5), best = positionKey(WHITE);
    storeBound(bound, -7, true);
    storeBestMove(best, 777);
    set("4k3/8/8/8/8/8/8/4K3 w - - 0 1");
    set(MIDGAME);
    int score = 0;
    bool upper = false;
    // The keys are computed afresh here, so the test needs both the surviving entries and a set-up
    // that reproduces the same keys.
    ASSERT_TRUE(probeBound(depthKey(WHITE, 5), score, upper));
    EXPECT_EQ(score, -7);
    EXPECT_EQ(probeBestMove(positionKey(WHITE)), 777);
}

TEST_F(TranspositionTable, EveryScoreAndBoundRoundTripsBitExactly) {
    KeySource keys;
    for (int score = -32768; score <= 32767; score++)
        for (bool upper : {false, true}) {
            HashKey key = keys.next();
            storeBound(key, score, upper);
            uint64_t entry = hashTables.scores[key & SCORE_INDEX].load();
            uint64_t expected = (key & ~uint64_t(0x1FFFF)) | (upper ? 0x10000u : 0u) | uint64_t(score + 32768);
            ASSERT_EQ(entry, expected) << score;
            int got = 0;
            bool gotUpper = !upper;
            ASSERT_TRUE(probeBound(key, got, gotUpper));
            ASSERT_EQ(got, score);
            ASSERT_EQ(gotUpper, upper);
        }
}

TEST_F(TranspositionTable, EveryMoveWordRoundTripsBitExactly) {
    KeySource keys;
    for (Move m = 0; m < (1 << 22); m++) {
        HashKey key = keys.next();
        storeBestMove(key, m);
        ASSERT_EQ(hashTables.moves[key & MOVE_INDEX].load(), (key & ~MOVE_INDEX) | uint64_t(m)) << m;
        ASSERT_EQ(probeBestMove(key), m);
    }
}

// ---- Sizes ----

struct Shape {
    uint64_t megabytes;
    bool fits;
    int scoreBits, moveBits;
};

// Worked out by hand: the largest 2^a + 2^b words, b = a or a + 1, within
// the budget's bytes (1 MiB = 2^17 words).
const Shape SHAPES[] = {
    {0, false, 0, 0},
    {1, true, 16, 16},    // 2^17 words exactly; 2^15 + 2^16 is smaller
    {2, true, 17, 17},    // 2^18
    {3, true, 17, 18},    // 3 * 2^17 = 393216 words exactly
    {16, true, 20, 20},   // 2^21
    {47, true, 21, 21},   // 6160384 words: 3 * 2^21 = 6291456 is too many
    {48, true, 21, 22},   // 3 * 2^21: the tables of old, 16 + 32 MiB
    {63, true, 21, 22},   // 2^23 words would be 64 MiB
    {64, true, 22, 22},
    {100, true, 22, 23},  // 96 MiB
    {256, true, 24, 24},
    {1024, true, 26, 26},
    {4096, true, 28, 28},
    {6143, true, 28, 28}, // 3 * 2^28 words would be 6 GiB
    {6144, true, 28, 29},
    {65536, true, 32, 32},
};

TEST_F(TranspositionTable, BudgetsChooseTheLargestPairThatFits) {
    for (const Shape &c : SHAPES) {
        int scoreBits = -1, moveBits = -1;
        ASSERT_EQ(tableShapeFor(c.megabytes, scoreBits, moveBits), c.fits) << c.megabytes;
        if (!c.fits) continue;
        EXPECT_EQ(scoreBits, c.scoreBits) << c.megabytes << " MiB";
        EXPECT_EQ(moveBits, c.moveBits) << c.megabytes << " MiB";
    }
}

TEST_F(TranspositionTable, OptionRangeIsWhatTheEngineAdvertises) {
    EXPECT_LE(MIN_HASH_MB, 1u);
    EXPECT_GE(MAX_HASH_MB, sizeof(void *) >= 8 ? 4096u : 1024u);
    int scoreBits, moveBits;
    ASSERT_TRUE(tableShapeFor(DEFAULT_HASH_MB, scoreBits, moveBits));
    EXPECT_EQ(scoreBits, 21);
    EXPECT_EQ(moveBits, 22);
    EXPECT_TRUE(tableShapeFor(MIN_HASH_MB, scoreBits, moveBits));
    EXPECT_TRUE(tableShapeFor(MAX_HASH_MB, scoreBits, moveBits));
}

// The tables after a resize have the chosen entry counts, lie apart, and are empty.
TEST_F(TranspositionTable, ResizeGivesEmptyTablesOfTheChosenShape) {
    for (uint64_t megabytes : {1, 3, 16, 100, 48}) {
        storeBound(0xABCDEF0123456789ull, 5, false);
        storeBestMove(0xABCDEF0123456789ull, 99);
        int scoreBits, moveBits;
        ASSERT_TRUE(tableShapeFor(megabytes, scoreBits, moveBits));
        ASSERT_TRUE(resizeTables(megabytes)) << megabytes;
        EXPECT_EQ(hashTables.scoreMask, (size_t(1) << scoreBits) - 1) << megabytes;
        EXPECT_EQ(hashTables.moveMask, (size_t(1) << moveBits) - 1) << megabytes;
        const auto *scores = hashTables.scores, *moves = hashTables.moves;
        EXPECT_TRUE(scores >= moves + hashTables.moveMask + 1 || moves >= scores + hashTables.scoreMask + 1);
        for (size_t i = 0; i <= hashTables.scoreMask; i += 4093) ASSERT_EQ(scores[i].load(), 0u) << i;
        for (size_t i = 0; i <= hashTables.moveMask; i += 4093) ASSERT_EQ(moves[i].load(), 0u) << i;
        int score;
        bool upper;
        EXPECT_FALSE(probeBound(0xABCDEF0123456789ull, score, upper)) << megabytes;
        EXPECT_EQ(probeBestMove(0xABCDEF0123456789ull), 0) << megabytes;
        // The last entry of each table is its own.
        storeBound(~uint64_t(0), 1, true);
        storeBestMove(~uint64_t(0), 2);
        EXPECT_EQ(scores[hashTables.scoreMask].load() & 0x1FFFF, UPPER_BOUND | (1 + 32768));
        EXPECT_EQ(moves[hashTables.moveMask].load() & MOVE_INDEX, 2u);
    }
}

// A budget of the present shape keeps the tables and what they hold.
TEST_F(TranspositionTable, ResizeToTheSameShapeKeepsTheEntries) {
    storeBestMove(0x1234567890ABCDEFull, 4321);
    ASSERT_TRUE(resizeTables(63)); // the same 2^21 + 2^22 entries as 48
    EXPECT_EQ(probeBestMove(0x1234567890ABCDEFull), 4321);
}

// The benchmark's positions searched to depth, each from empty tables as
// the benchmark does (runBench itself would make the keys afresh, and a
// second making of them gives other keys). Returns the node total.
uint64_t benchNodes(int depth) {
    initEvalTables();
    uint64_t total = 0;
    for (const char *fen : BENCH_FENS) {
        EXPECT_EQ(setPosition(fen), 1) << fen;
        clearSearchState();
        resetSearchStats();
        stats.startTime = currentTimeMs();
        stats.softLimit = stats.hardLimit = INT64_MAX;
        const Colour side = pos.sideToMove;
        const Bitboard checkers = attackersOf(pos.kingSquare[side], side);
        for (stats.iteration = 1; stats.iteration <= depth; stats.iteration++) {
            stats.scoreDropped = 0;
            const int score = search(checkers, side, stats.iteration, 0, -32000, 32000, 1, 0);
            stats.iterationScores[stats.iteration] = score;
            if (stats.iteration >= 32000 - score) break;
        }
        EXPECT_NE(legalPvMove(side, 0), 0) << fen << ": a legal move to play";
        total += stats.nodes + stats.quiesceNodes;
    }
    return total;
}

// Searches at other sizes work, and a detour through them changes nothing:
// back at the default size, from cleared tables, the depth-7 benchmark
// gives its published 3,329,164 nodes.
TEST_F(TranspositionTable, SearchAfterResizingBackGivesTheBenchNodes) {
    for (uint64_t megabytes : {16, 1}) {
        ASSERT_TRUE(resizeTables(megabytes));
        EXPECT_GT(benchNodes(4), 0u) << megabytes;
    }
    ASSERT_TRUE(resizeTables(DEFAULT_HASH_MB));
    EXPECT_EQ(benchNodes(7), 3329164u);
}

// A budget that cannot be had changes nothing: the old tables answer as before.
TEST_F(TranspositionTable, ImpossibleSizeKeepsTheOldTables) {
    ASSERT_TRUE(resizeTables(16));
    const HashKey key = 0x0F1E2D3C4B5A6978ull;
    storeBound(key, -321, true);
    storeBestMove(key, 0x2ABCDE);
    const HashTables before = hashTables;
    // Zero, more than the address space, more than 64 bits of bytes.
    for (uint64_t megabytes : {uint64_t(0), bit(40), bit(50), ~uint64_t(0)}) {
        EXPECT_FALSE(resizeTables(megabytes)) << megabytes;
        EXPECT_EQ(hashTables.scores, before.scores);
        EXPECT_EQ(hashTables.moves, before.moves);
        EXPECT_EQ(hashTables.scoreMask, before.scoreMask);
        EXPECT_EQ(hashTables.moveMask, before.moveMask);
        int score = 0;
        bool upper = false;
        ASSERT_TRUE(probeBound(key, score, upper)) << megabytes;
        EXPECT_EQ(score, -321);
        EXPECT_TRUE(upper);
        EXPECT_EQ(probeBestMove(key), 0x2ABCDE) << megabytes;
    }
}

// The sanitizers map memory of their own as the program runs.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define SANITIZED 1
#endif
#endif

#if !defined(_WIN32) && !defined(SANITIZED)
// Memory the system refuses within the advertised range: with the address
// space limited to what is mapped already, a resize to 256 MiB fails (not
// under the sanitizers, whose own mappings would fail too).
TEST_F(TranspositionTable, RefusedMemoryKeepsTheOldTables) {
    const HashKey key = 0x7766554433221100ull;
    storeBestMove(key, 1234);
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
    struct rlimit tight = saved;
    tight.rlim_cur = 1;
    ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
    const bool resized = resizeTables(256);
    ASSERT_EQ(setrlimit(RLIMIT_AS, &saved), 0);
    EXPECT_FALSE(resized);
    EXPECT_EQ(hashTables.moveMask, MOVE_INDEX);
    EXPECT_EQ(probeBestMove(key), 1234);
    ASSERT_TRUE(resizeTables(256)) << "without the limit the memory is there";
}
#endif

// ---- Entry formats at every size ----

// Which key bits a probe verifies does not depend on the size: score entries
// compare bits 17-63, move entries bits 22-63, and the index compares the
// low bits. A key that differs from the stored one only in bits between the
// index and those is a documented false hit of a small table.
struct Variant {
    uint64_t megabytes;
    int flipped; // key bit that differs
    bool scoreHits, moveHits;
};

const Variant VARIANTS[] = {
    // 1 MiB: 2^16 score and 2^16 move entries; index bits 0-15.
    {1, 0, false, false},  // another slot
    {1, 15, false, false}, // another slot
    {1, 16, true, true},   // unverified in both
    {1, 17, false, true},  // verified by the score entry only
    {1, 21, false, true},
    {1, 22, false, false},
    {1, 40, false, false},
    {1, 63, false, false},
    // 48 MiB: 2^21 score, 2^22 move entries; every bit counts.
    {48, 16, false, false},
    {48, 20, false, false},
    {48, 21, false, false},
    {48, 22, false, false},
    {48, 63, false, false},
    // 100 MiB: 2^22 and 2^23 entries; the index overlaps the verified bits.
    {100, 21, false, false},
    {100, 22, false, false},
    {100, 23, false, false},
    {100, 63, false, false},
};

TEST_F(TranspositionTable, ProbesVerifyTheSameKeyBitsAtEverySize) {
    KeySource keys;
    for (const Variant &c : VARIANTS) {
        ASSERT_TRUE(resizeTables(c.megabytes));
        clearTables();
        const HashKey key = keys.next() | bit(63) | bit(40); // never matches an empty entry
        const HashKey other = key ^ bit(c.flipped);
        storeBound(key, 1234, true);
        storeBestMove(key, 0x155555);
        int score = 0;
        bool upper = false;
        ASSERT_TRUE(probeBound(key, score, upper));
        ASSERT_EQ(probeBestMove(key), 0x155555);
        const bool scoreHit = probeBound(other, score, upper);
        EXPECT_EQ(scoreHit, c.scoreHits) << c.megabytes << " MiB, bit " << c.flipped;
        if (scoreHit) {
            EXPECT_EQ(score, 1234);
        }
        EXPECT_EQ(probeBestMove(other), c.moveHits ? 0x155555 : 0) << c.megabytes << " MiB, bit " << c.flipped;
    }
}

// The words themselves are the same at every size: the entry of a key at 1
// MiB is the entry of that key at 48 or 100 MiB.
TEST_F(TranspositionTable, EntryWordsDoNotDependOnTheSize) {
    const HashKey key = 0xF0E1D2C3B4A59687ull;
    const uint64_t scoreWord = (key & ~uint64_t(0x1FFFF)) | UPPER_BOUND | uint64_t(-77 + 32768);
    const uint64_t moveWord = (key & ~MOVE_INDEX) | 0x3ABCDEu;
    for (uint64_t megabytes : {1, 16, 48, 100}) {
        ASSERT_TRUE(resizeTables(megabytes));
        storeBound(key, -77, true);
        storeBestMove(key, 0x3ABCDE);
        EXPECT_EQ(hashTables.scores[key & hashTables.scoreMask].load(), scoreWord) << megabytes;
        EXPECT_EQ(hashTables.moves[key & hashTables.moveMask].load(), moveWord) << megabytes;
    }
}

// Any split into parts clears every entry, and each part only its own.
TEST_F(TranspositionTable, ClearingInPartsClearsEverythingOnce) {
    for (uint64_t megabytes : {1, 3}) {
        ASSERT_TRUE(resizeTables(megabytes));
        const size_t entries = hashTables.scoreMask + 1 + hashTables.moveMask + 1;
        for (int parts : {1, 2, 3, 7, 64}) {
            for (size_t i = 0; i <= hashTables.scoreMask; i++) hashTables.scores[i].store(i | bit(63));
            for (size_t i = 0; i <= hashTables.moveMask; i++) hashTables.moves[i].store(i | bit(63));
            size_t cleared = 0;
            for (int part = parts - 1; part >= 0; part--) {
                clearTablePart(part, parts);
                size_t zero = 0;
                for (size_t i = 0; i <= hashTables.scoreMask; i++) zero += hashTables.scores[i].load() == 0;
                for (size_t i = 0; i <= hashTables.moveMask; i++) zero += hashTables.moves[i].load() == 0;
                EXPECT_GT(zero, cleared) << parts << " parts, part " << part << " clears something";
                EXPECT_LE(zero - cleared, entries / parts + 8) << parts << " parts, part " << part;
                cleared = zero;
            }
            EXPECT_EQ(cleared, entries) << megabytes << " MiB in " << parts << " parts";
        }
    }
}

// ---- Fill ----

// Move entries 0..n-1 used, the rest empty.
void fillMoveEntries(size_t n) {
    for (size_t i = 0; i < n; i++) storeBestMove((uint64_t(0x5A5A) << 40) | i, Move(i & 0xFFF));
}

TEST_F(TranspositionTable, HashFullCountsUsedMoveEntriesInPermille) {
    for (uint64_t megabytes : {1, 48}) {
        ASSERT_TRUE(resizeTables(megabytes));
        clearTables();
        EXPECT_EQ(hashFullPermille(), 0) << megabytes;
        fillMoveEntries(1);
        EXPECT_EQ(hashFullPermille(), 1) << megabytes;
        fillMoveEntries(437);
        EXPECT_EQ(hashFullPermille(), 437) << megabytes;
        fillMoveEntries(1000);
        EXPECT_EQ(hashFullPermille(), 1000) << megabytes;
        // Score entries do not count.
        clearTables();
        for (size_t i = 0; i < 1000; i++) storeBound((uint64_t(0x5A5A) << 40) | i, 10, false);
        EXPECT_EQ(hashFullPermille(), 0) << megabytes;
    }
}

// ---- Memory ----

// Resident bytes of this process, from Linux's /proc; 0 where there is none.
uint64_t residentBytes() {
    FILE *f = fopen("/proc/self/statm", "r");
    if (!f) return 0;
    unsigned long long pages = 0, resident = 0;
    const int n = fscanf(f, "%llu %llu", &pages, &resident);
    fclose(f);
    return n == 2 ? resident * 4096 : 0;
}

// Used tables are resident; a smaller table gives the memory back.
TEST_F(TranspositionTable, ShrinkingGivesTheMemoryBack) {
    if (residentBytes() == 0) GTEST_SKIP() << "no /proc/self/statm";
    ASSERT_TRUE(resizeTables(16));
    const uint64_t small = residentBytes();
    ASSERT_TRUE(resizeTables(256));
    clearTables(); // touches every page
    const uint64_t large = residentBytes();
    EXPECT_GT(large, small + 200 * bit(20)) << "256 MiB of tables in use";
    ASSERT_TRUE(resizeTables(16));
    clearTables();
    EXPECT_LT(residentBytes(), large - 200 * bit(20)) << "given back";
}

// ---- Threads ----

// Keys that all fall into a few slots of both tables: every combination of
// a high half and a middle part (bits 22-31) over the same low bits, so
// that an entry torn between two keys' words would read as a third key of
// the set with another key's value.
std::vector<HashKey> contendedKeys() {
    const uint32_t highs[] = {0x00000001u, 0x9E3779B9u, 0x7F4A7C15u, 0xFFFFFFFFu};
    std::vector<HashKey> keys;
    for (uint32_t high : highs)
        for (uint64_t middle : {0x001u, 0x2AAu, 0x155u, 0x3FFu})
            for (uint64_t slot : {0x00ABCDu, 0x1F00ABu})
                keys.push_back((uint64_t(high) << 32) | (middle << 22) | slot);
    return keys;
}

uint64_t mix(HashKey key) {
    key ^= key >> 31;
    key *= 0xBF58476D1CE4E5B9ull;
    return key ^ (key >> 29);
}
// Writer w (0 or 1) stores these for key: writer 1 one more and an upper bound.
int scoreFor(HashKey key, int w) { return int(mix(key) >> 50) - 8192 + w; }
Move moveFor(HashKey key, int w) { return Move((mix(key) & 0x1FFFFF) << 1 | uint64_t(w)); }

TEST_F(TranspositionTable, ConcurrentProbesSeeOnlyWholeStoredEntries) {
    const std::vector<HashKey> keys = contendedKeys();
    std::atomic<bool> writing{true};
    std::atomic<int> badScores{0}, badMoves{0};
    std::atomic<uint64_t> hits{0};
    auto writer = [&](int w) {
        for (int round = 0; round < 20000; round++)
            for (size_t i = w; i < keys.size(); i++) {
                const HashKey k = keys[(i * 7 + round) % keys.size()];
                storeBound(k, scoreFor(k, w), w == 1);
                storeBestMove(k, moveFor(k, w));
            }
    };
    auto reader = [&]() {
        uint64_t seen = 0;
        for (bool last = false; !last;) {
            last = !writing.load();
            for (HashKey k : keys) {
                int score;
                bool upper;
                if (probeBound(k, score, upper)) {
                    seen++;
                    if (score != scoreFor(k, upper ? 1 : 0)) badScores++;
                }
                if (const Move m = probeBestMove(k)) {
                    seen++;
                    if (m != moveFor(k, 0) && m != moveFor(k, 1)) badMoves++;
                }
            }
        }
        hits += seen;
    };
    std::thread w0(writer, 0), w1(writer, 1), r0(reader), r1(reader);
    w0.join();
    w1.join();
    writing = false;
    r0.join();
    r1.join();
    EXPECT_EQ(badScores.load(), 0);
    EXPECT_EQ(badMoves.load(), 0);
    EXPECT_GT(hits.load(), 0u) << "the last pass after the writers sees their entries";
}

} // namespace
