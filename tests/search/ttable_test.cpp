// Transposition table: keys, entry layout, matching and replacement.
#include <gtest/gtest.h>

#include "movegen/movegen.h"
#include "position/position.h"
#include "search/search.h"

namespace {

// The low 21 bits of a score key and the low 22 bits of a move key choose the slot. An entry keeps
// only the key bits above them, since the slot already implies the low ones, and the freed low
// bits carry the payload.
constexpr uint64_t SCORE_INDEX = 0x1FFFFF;
constexpr uint64_t MOVE_INDEX = 0x3FFFFF;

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

class TranspositionTable : public ::testing::Test {
protected:
    // Setting up a position leaves the tables alone, so without this an entry stored by an earlier
    // test could still match.
    void SetUp() override { clearTables(); }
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
            // Random keys may meet in one slot, which does no harm because each entry is checked
            // before the next store.
            HashKey key = keys.next();
            storeBound(key, score, upper);
            uint64_t entry = scoreTable[key & SCORE_INDEX];
            // Adding 32768 maps the scores to 0..65535 in bits 0-15, and bit 16 marks an upper
            // bound. An upper bound of -120 is stored as 65536 + 32648 = 98184 below the key bits.
            uint64_t expected = (key & ~SCORE_INDEX) | (upper ? 0x10000u : 0u) | uint64_t(score + 32768);
            ASSERT_EQ(entry, expected) << score;
            ASSERT_EQ(entry & 0x1E0000, 0u); // bits 17-20 stay zero
            int got = 0;
            bool gotUpper = !upper;
            ASSERT_TRUE(probeBound(key, got, gotUpper));
            ASSERT_EQ(got, score);
            ASSERT_EQ(gotUpper, upper);
        }
}

TEST_F(TranspositionTable, EveryMoveWordRoundTripsBitExactly) {
    KeySource keys;
    // Covers each word that fits in the 22 bits below the stored key part; a larger one would run
    // into the key.
    for (Move m = 0; m < (1 << 22); m++) {
        HashKey key = keys.next();
        storeBestMove(key, m);
        // Needed besides the probe below: a miss also returns 0, so for m = 0 only the raw entry
        // shows that the store took place.
        ASSERT_EQ(moveTable[key & MOVE_INDEX], (key & ~MOVE_INDEX) | uint64_t(m)) << m;
        ASSERT_EQ(probeBestMove(key), m);
    }
}

} // namespace
