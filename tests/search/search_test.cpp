// Alpha-beta search: the node entry (ply 63, node count, periodic check,
// abort), the draws inside the tree, the score-table cuts, the null move,
// the order and the extensions and reductions of the move loop, killers and
// history, the principal variation, mate scores, determinism, and agreement
// with a slow reference search written from the same rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "eval/eval.h"
#include "movegen/movegen.h"
#include "position/position.h"
#include "search/search.h"
#include "tests/reference.h"

namespace {

using reference::sq;

Bitboard checkersOf(Colour side) { return attackersOf(pos.kingSquare[side], side); }
int materialFor(Colour side) { return side == WHITE ? pos.materialBalance : -pos.materialBalance; }

// A fresh search state with no limits.
void freshSearch() {
    ::clearSearchState();
    resetSearchStats();
    resetInputChecks();
    stats.startTime = currentTimeMs();
    stats.softLimit = INT64_MAX;
    stats.hardLimit = INT64_MAX;
}

// The legal move of side from one square to another (the first promotion
// listed, a queen, when there are several); 0 when there is none.
Move legalMove(Colour side, const char *from, const char *to) {
    listMoves(checkersOf(side), side, 0);
    for (int i = 0; i < moveCount[0]; i++)
        if (moveFrom(moveList[0][i]) == sq(from) && moveTo(moveList[0][i]) == sq(to)) return moveList[0][i];
    return 0;
}

std::vector<Move> listedMoves(Colour side) {
    listMoves(checkersOf(side), side, 0);
    return std::vector<Move>(moveList[0], moveList[0] + moveCount[0]);
}

bool hasScoreEntry(Colour side, int depth) {
    int score;
    bool upper;
    return probeBound(depthKey(side, depth), score, upper);
}

// Everything a search must give back: the fields, the key history up to
// the current entry and the undo records below the ply index.
struct Snapshot {
    Position saved;
    Snapshot() { memcpy(&saved, &pos, sizeof pos); }
    bool unchanged() const {
        const int below = pos.plyClock & 0x3FF;
        return memcmp(&saved, &pos, offsetof(Position, undoStack)) == 0 &&
               memcmp(saved.undoStack, pos.undoStack, sizeof(UndoRecord) * below) == 0 &&
               memcmp(saved.keyHistory, pos.keyHistory, sizeof(HashKey) * below) == 0;
    }
};

class Search : public ::testing::Test {
protected:
    Colour side = WHITE;

    static void SetUpTestSuite() { initEvalTables(); }
    void SetUp() override {
        searchControl.stopAtInputCheck = 0;
        searchControl.pondering = false;
        searchControl.stop = false;
        resetInputChecks();
        freshSearch();
    }
    void TearDown() override {
        searchControl.stopAtInputCheck = 0;
        searchControl.pondering = false;
    }

    void set(const char *fen) {
        ASSERT_EQ(setPosition(fen), 1) << fen;
        side = pos.sideToMove;
    }

    int run(int depth, int ply, int alpha, int beta, int pvNode, int nullAllowed) {
        Snapshot before;
        int score = search(checkersOf(side), side, depth, ply, alpha, beta, pvNode, nullAllowed);
        EXPECT_TRUE(before.unchanged()) << "position not restored";
        return score;
    }

    // Iterations 1 to depth as a fixed-depth think runs them.
    int deepen(int depth) {
        int score = 0;
        for (stats.iteration = 1; stats.iteration <= depth; stats.iteration++) {
            stats.scoreDropped = 0;
            score = run(stats.iteration, 0, -32000, 32000, 1, 0);
            stats.iterationScores[stats.iteration] = score;
        }
        stats.iteration--;
        return score;
    }
};

// ---------------------------------------------------------------------------
// Node entry

TEST_F(Search, LastPlyReturnsStaticScoreAndCountsNoNode) {
    for (const char *fen : {"rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",
                            "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"}) {
        set(fen);
        const int expected = materialFor(side) + evaluate(side);
        for (int depth : {0, 1, 5}) {
            resetSearchStats();
            pvLength[63] = -1;
            EXPECT_EQ(run(depth, 63, -32000, 32000, 1, 1), expected) << fen;
            EXPECT_EQ(run(depth, 63, 30000, 30001, 0, 1), expected) << "the window plays no part";
            EXPECT_EQ(stats.nodes, 0u);
            EXPECT_EQ(pvLength[63], 63);
        }
    }
}

TEST_F(Search, AbortedSearchReturnsZeroAtEntry) {
    set("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    stats.searchAborted = 1;
    EXPECT_EQ(run(3, 1, -32000, 32000, 1, 1), 0);
    EXPECT_EQ(stats.nodes, 1u) << "counted, then nothing else";
    for (size_t i = 0; i <= hashTables.scoreMask; i += 997) ASSERT_EQ(hashTables.scores[i].load(), 0u);
}

TEST_F(Search, MateAndStalemateAtAFullWidthNode) {
    set("rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3"); // White is mated
    EXPECT_EQ(run(2, 5, -32000, 32000, 1, 1), 5 - 32000);
    set("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1"); // Black is stalemated
    EXPECT_EQ(run(2, 5, -32000, 32000, 1, 1), 0);
    EXPECT_EQ(run(2, 5, 100, 200, 0, 1), 0) << "the early exits return their own scores";
}

// ---------------------------------------------------------------------------
// Periodic check

const char *const MIDDLEGAME = "r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQ1RK1 w - - 0 8";

TEST_F(Search, InputIsLookedAtOnceEvery65536Nodes) {
    set(MIDDLEGAME);
    deepen(7);
    ASSERT_GT(stats.nodes, 2u * 65536) << "position too small for the test";
    EXPECT_EQ(uint64_t(inputChecksSoFar()), stats.nodes >> 16);
    EXPECT_EQ(stats.searchAborted, 0);
}

TEST_F(Search, AStopStopsTheSearchAndTheRootKeepsItsAlpha) {
    set(MIDDLEGAME);
    searchControl.stopAtInputCheck = 1;
    // The sixth node, inside the first root move, makes the check.
    stats.nodes = 65530;
    stats.iteration = 4;
    EXPECT_EQ(run(4, 0, -32000, 32000, 1, 0), -32000) << "no root move was scored";
    EXPECT_EQ(stats.searchAborted, 1);
    EXPECT_EQ(inputChecksSoFar(), 1u) << "the unwinding search looks no more";
    EXPECT_EQ(pvLength[0], 0);
    for (int h : historyCounts) ASSERT_EQ(h, 0);
    for (Move k : killers) ASSERT_EQ(k, 0);
    // No node on the path finished, and the unwinding ones store nothing.
    for (size_t i = 0; i <= hashTables.scoreMask; i++) ASSERT_EQ(hashTables.scores[i].load(), 0u) << i;
}

// The same stop given by another thread, as the driver gives it.
TEST_F(Search, AStopFromAnotherThreadIsSeenAtTheNextCheck) {
    set(MIDDLEGAME);
    stopSearch();
    stats.nodes = 4090;
    stats.iteration = 4;
    EXPECT_EQ(run(4, 0, -32000, 32000, 1, 0), -32000);
    EXPECT_EQ(stats.searchAborted, 1);
    // The unwinding nodes count, but none looks at the clock again.
    EXPECT_LT(stats.nodes, 8192u) << "searched on past the check";
    searchControl.stop = false;
}

// A ponder hit: the main thread leaves pondering and takes the new limits
// at a check, and the search goes on as if it had had them from the start.
TEST_F(Search, PonderHitLetsTheSearchGoOnUnchanged) {
    set(MIDDLEGAME);
    stats.startTime = currentTimeMs();
    stats.softLimit = stats.hardLimit = int64_t(1) << 40;
    const int plain = deepen(7);
    const Move plainMove = pvTable[0][0];
    const uint64_t plainNodes = stats.nodes;
    ASSERT_GT(plainNodes, 65536u);

    freshSearch();
    stats.startTime = currentTimeMs();
    stats.softLimit = stats.hardLimit = 1; // the ponder search's limits, which the clock ignores
    searchControl.pondering = true;
    updateSearchLimits(int64_t(1) << 40, int64_t(1) << 40);
    EXPECT_EQ(deepen(7), plain);
    EXPECT_EQ(pvTable[0][0], plainMove);
    EXPECT_EQ(stats.nodes, plainNodes);
    EXPECT_EQ(stats.hardLimit, int64_t(1) << 40) << "the new limits were not taken";
    EXPECT_FALSE(searchControl.limitsChanged.load());
}

// The clock: past hardLimit always, past softLimit unless the score dropped,
// never while pondering.
TEST_F(Search, ClockStopsTheSearchUnlessPondering) {
    struct Case {
        int64_t elapsed, soft, hard;
        int scoreDropped, pondering, aborts;
    } cases[] = {
        {10000, 5000, 20000, 0, 0, 1},  // past the soft limit
        {10000, 5000, 20000, 1, 0, 0},  // the score dropped: run on to the hard limit
        {10000, 20000, 5000, 1, 0, 1},  // past the hard limit
        {10000, 20000, 30000, 0, 0, 0}, // inside both
        {10000, 5000, 5000, 0, 1, 0},   // pondering: the clock is not looked at
        {10000, -1, 30000, 0, 0, 0},    // a negative limit compares as a huge unsigned one
    };
    set(MIDDLEGAME);
    for (const Case &c : cases) {
        freshSearch();
        searchControl.pondering = c.pondering != 0;
        stats.startTime = currentTimeMs() - uint64_t(c.elapsed);
        stats.softLimit = c.soft;
        stats.hardLimit = c.hard;
        stats.scoreDropped = c.scoreDropped;
        stats.nodes = 65535;
        stats.iteration = 1;
        search(checkersOf(side), side, 1, 0, -32000, 32000, 1, 0);
        EXPECT_EQ(stats.searchAborted, c.aborts)
            << c.elapsed << " ms, soft " << c.soft << ", hard " << c.hard << ", dropped " << c.scoreDropped;
    }
}

// At the end of a fast time control 65536 nodes are more than a move's whole
// budget: the clock is read every 4096 nodes, input still every 65536.
TEST_F(Search, ClockIsReadSixteenTimesAsOftenAsInput) {
    set(MIDDLEGAME);
    freshSearch();
    stats.startTime = currentTimeMs() - 10000;
    stats.softLimit = stats.hardLimit = 5000;
    stats.iteration = 1;
    for (int depth = 1; depth <= 7 && !stats.searchAborted; depth++)
        search(checkersOf(side), side, depth, 0, -32000, 32000, 1, 0);
    EXPECT_EQ(stats.searchAborted, 1);
    EXPECT_LT(stats.nodes, 65536u) << "stopped at an input check, not a clock check";
    EXPECT_GE(stats.nodes, 4096u);
    EXPECT_EQ(inputChecksSoFar(), 0u) << "input is not looked at between its checks";
}

// ---------------------------------------------------------------------------
// The root's first move

TEST_F(Search, PreviousBestRootMoveIsSearchedFirstAndAgainInItsTurn) {
    set("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    const Move h3 = legalMove(WHITE, "h2", "h3");
    ASSERT_NE(h3, 0);
    ASSERT_NE(moveList[0][0], h3) << "h2h3 must not be the first move listed";
    // Depth 1 with a window no move reaches, so nothing is searched twice
    // for scoring: the root and one depth-0 node per move searched, none of
    // White's twenty moves allowing Black a capture.
    struct Case {
        Move previous;
        uint64_t nodes;
    } cases[] = {{0, 21}, {h3, 22}, {reference::word(sq("e2"), sq("e5"), PAWN, WHITE), 21}};
    for (const Case &c : cases) {
        freshSearch();
        pvTable[0][0] = c.previous;
        stats.iteration = 1;
        EXPECT_EQ(run(1, 0, 5000, 5001, 0, 0), 5000);
        EXPECT_EQ(stats.nodes, c.nodes);
        EXPECT_EQ(stats.quiesceNodes, 0u);
    }
}

TEST_F(Search, LegalPvMoveChecksTheStoredLine) {
    set("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    const Move e4 = legalMove(WHITE, "e2", "e4");
    const Move e5 = reference::word(sq("e7"), sq("e5"), PAWN, BLACK);
    pvTable[0][0] = e4;
    pvTable[0][1] = e5;
    EXPECT_EQ(legalPvMove(WHITE, 0), e4);
    EXPECT_EQ(moveCount[0], 20) << "the ply-0 list is White's";
    EXPECT_EQ(legalPvMove(WHITE, 1), 0) << "a Black move is no White move";
    EXPECT_EQ(legalPvMove(BLACK, 1), e5);
    EXPECT_EQ(legalPvMove(BLACK, 0), 0);
    pvTable[0][0] = reference::word(sq("e2"), sq("e5"), PAWN, WHITE);
    EXPECT_EQ(legalPvMove(WHITE, 0), 0);
    pvTable[0][0] = 0;
    EXPECT_EQ(legalPvMove(WHITE, 0), 0);
    // In check, only evasions count.
    set("4k3/8/8/8/8/8/4q3/R3K2R w KQ - 0 1");
    pvTable[0][0] = reference::word(sq("e1"), sq("g1"), KING, WHITE);
    EXPECT_EQ(legalPvMove(WHITE, 0), 0);
    pvTable[0][0] = reference::word(sq("e1"), sq("e2"), KING, WHITE, QUEEN);
    EXPECT_EQ(legalPvMove(WHITE, 0), pvTable[0][0]);
}

// ---------------------------------------------------------------------------
// Draws inside the tree

TEST_F(Search, EarlierOccurrenceSinceTheLastPawnMoveIsADraw) {
    // White is a rook up; the half-move clock is 6 at ply index 40.
    const char *fen = "4k3/8/8/8/8/8/4P3/R3K3 w - - 6 21";
    struct Case {
        int distance;
        bool draw;
    } cases[] = {{1, false}, {2, true}, {4, true}, {6, true}, {7, false}, {0, false}};
    for (const Case &c : cases) {
        set(fen);
        const int i = pos.plyClock & 0x3FF;
        ASSERT_EQ(i, 40);
        ASSERT_EQ(pos.plyClock >> 10, 6);
        for (int j = 1; j <= 20; j++) pos.keyHistory[i - j] = 0x5555 + j;
        if (c.distance) pos.keyHistory[i - c.distance] = positionKey(WHITE);
        freshSearch();
        const int score = run(2, 1, -32000, 32000, 1, 1);
        if (c.draw) {
            EXPECT_EQ(score, 0) << "repeat at distance " << c.distance;
            EXPECT_EQ(stats.nodes, 1u);
        } else {
            EXPECT_GT(score, 300) << "distance " << c.distance;
            EXPECT_GT(stats.nodes, 1u);
        }
    }
    // The root never tests for draws.
    set(fen);
    pos.keyHistory[38] = positionKey(WHITE);
    EXPECT_GT(run(2, 0, -32000, 32000, 1, 0), 300);
}

TEST_F(Search, RepetitionMadeInsideTheTreeScoresZero) {
    // Ra2 Kd8 Ra1 Ke8 brings back the position of ply index 58 once; the
    // tree takes that single repetition as a draw. Entries are written as
    // the search writes them along its path.
    for (bool recorded : {true, false}) {
        set("4k3/8/8/8/8/8/8/R3K3 w - - 10 30");
        ASSERT_EQ(pos.plyClock & 0x3FF, 58);
        pos.keyHistory[58] = recorded ? positionKey(WHITE) : 0;
        const char *path[4][2] = {{"a1", "a2"}, {"e8", "d8"}, {"a2", "a1"}, {"d8", "e8"}};
        Move made[4];
        Colour c = WHITE;
        for (int p = 0; p < 4; p++, c ^= 1) {
            made[p] = legalMove(c, path[p][0], path[p][1]);
            ASSERT_NE(made[p], 0);
            makeMove(c, made[p]);
            pos.keyHistory[pos.plyClock & 0x3FF] = positionKey(c ^ 1);
        }
        freshSearch();
        const int score = search(checkersOf(WHITE), WHITE, 3, 4, -32000, 32000, 1, 1);
        if (recorded) {
            EXPECT_EQ(score, 0);
            EXPECT_EQ(stats.nodes, 1u);
        } else {
            EXPECT_GT(score, 300) << "no earlier occurrence";
        }
        for (int p = 3; p >= 0; p--) {
            c ^= 1;
            unmakeMove(c, made[p]);
        }
    }
}

TEST_F(Search, RepetitionWalkWrapsInsideTheRecord) {
    // Ply index 0 with a clock of 60: the walk goes on from the top of the
    // table, where a game that has passed ply 1023 keeps its earlier
    // positions, and never reads outside it (the sanitizer build checks).
    const char *fen = "4k3/8/8/8/8/8/4P3/R3K3 w - - 60 1";
    set(fen);
    ASSERT_EQ(pos.plyClock & 0x3FF, 0);
    for (HashKey k : pos.keyHistory) ASSERT_EQ(k, 0u) << "the FEN reader clears the record";
    EXPECT_GT(run(2, 1, -32000, 32000, 1, 1), 300) << "nothing recorded, no repetition";
    struct Case {
        int index;
        bool draw;
    } cases[] = {{MAX_GAME_PLY - 2, true}, {MAX_GAME_PLY - 60, true}, {MAX_GAME_PLY - 61, false}, {1, false}};
    for (const Case &c : cases) {
        set(fen);
        pos.keyHistory[c.index] = positionKey(WHITE);
        freshSearch();
        const int score = run(2, 1, -32000, 32000, 1, 1);
        if (c.draw) {
            EXPECT_EQ(score, 0) << "entry " << c.index;
        } else {
            EXPECT_GT(score, 300) << "entry " << c.index;
        }
    }
}

TEST_F(Search, HundredHalfMovesDrawEveryNodeBelowTheRoot) {
    // Ra8 mates at once; on the hundredth half-move the mated position is
    // already a draw inside the tree.
    const char *fens[] = {"7k/8/6K1/8/8/8/8/R7 w - - 98 80", "7k/8/6K1/8/8/8/8/R7 w - - 99 80"};
    set(fens[0]);
    pvTable[0][0] = legalMove(WHITE, "a1", "a8");
    stats.iteration = 2;
    EXPECT_EQ(run(2, 0, -32000, 32000, 1, 0), 31999);

    set(fens[1]);
    freshSearch();
    const size_t moves = reference::legalMoves(WHITE).size();
    stats.iteration = 2;
    EXPECT_EQ(run(2, 0, -32000, 32000, 1, 0), 0);
    EXPECT_EQ(stats.nodes, 1 + moves) << "every child returns at its draw test";
    set("7k/8/6K1/8/8/8/8/R7 w - - 100 80");
    EXPECT_EQ(run(3, 1, -32000, 32000, 1, 1), 0);
}

TEST_F(Search, BareMinorDrawOnlyInTheFirstPliesAfterACapture) {
    struct Case {
        const char *fen;
        bool draw;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/2B1K3 w - - 0 40", true},
        {"4k3/8/8/8/8/8/8/2B1K3 b - - 3 40", true},
        {"4k3/8/8/8/8/8/8/2B1K3 w - - 4 40", false},  // searched normally
        {"4k3/8/8/2n5/8/8/8/2B1K3 w - - 1 40", true}, // minor against minor
        {"4k3/8/8/8/8/8/8/1NB1K3 w - - 0 40", false}, // two minors
        {"4k3/8/8/8/8/8/P7/2B1K3 w - - 0 40", false}, // a pawn is left
    };
    for (const Case &c : cases) {
        set(c.fen);
        freshSearch();
        const int score = run(1, 1, -32000, 32000, 1, 1);
        if (c.draw) {
            EXPECT_EQ(score, 0) << c.fen;
            EXPECT_EQ(stats.nodes, 1u) << c.fen;
        } else {
            EXPECT_NE(score, 0) << c.fen;
            EXPECT_GT(stats.nodes, 1u) << c.fen;
        }
    }
}

// ---------------------------------------------------------------------------
// Score table

TEST_F(Search, StoredBoundsEndTheNodeBeforeAnyMoveIsListed) {
    set(MIDDLEGAME);
    struct Case {
        int depthStored, stored;
        bool upper;
        int alpha, beta, expected; // expected -99999: searched in full
    } cases[] = {
        {3, 50, false, 20, 30, 30},    // lower bound at or above beta
        {3, 300, false, 249, 250, 250},
        {3, 100, true, 150, 151, 150}, // upper bound at or below alpha
        {4, 50, false, 20, 30, -99999}, // another depth's bound is not read
        {3, 20, false, 20, 30, -99999}, // a lower bound below beta only informs
    };
    for (const Case &c : cases) {
        freshSearch();
        storeBound(depthKey(side, c.depthStored), c.stored, c.upper);
        moveCount[2] = -7;
        const int score = run(3, 2, c.alpha, c.beta, 0, 1);
        if (c.expected != -99999) {
            EXPECT_EQ(score, c.expected);
            EXPECT_EQ(stats.nodes, 1u);
            EXPECT_EQ(moveCount[2], -7) << "no move list generated";
        } else {
            EXPECT_GT(stats.nodes, 1u);
        }
    }
}

TEST_F(Search, UpperBoundsAfterTheMoveLoop) {
    // On the hundredth half-move every child is a draw, so every move
    // scores 0.
    set("7k/8/6K1/8/8/8/8/R7 w - - 99 80");
    int stored;
    bool upper;
    // Elsewhere than on the principal variation the best score is stored,
    // below alpha.
    EXPECT_EQ(run(2, 1, 50, 51, 0, 0), 50);
    ASSERT_TRUE(probeBound(depthKey(WHITE, 2), stored, upper));
    EXPECT_TRUE(upper);
    EXPECT_EQ(stored, 0);
    // On it, alpha as it came in, when no move raised it.
    freshSearch();
    EXPECT_EQ(run(2, 1, 50, 32000, 1, 0), 50);
    ASSERT_TRUE(probeBound(depthKey(WHITE, 2), stored, upper));
    EXPECT_TRUE(upper);
    EXPECT_EQ(stored, 50);
    // And nothing when a move raised alpha without a cut-off.
    freshSearch();
    EXPECT_EQ(run(2, 1, -50, 32000, 1, 0), 0);
    EXPECT_FALSE(probeBound(depthKey(WHITE, 2), stored, upper));
    EXPECT_NE(probeBestMove(positionKey(WHITE)), 0) << "the move that raised alpha";
}

// ---------------------------------------------------------------------------
// Null move

// White is far ahead, so with a low beta the null move fails high at once.
TEST_F(Search, NullMoveAtDepthTwoIsAnsweredByADepthZeroNode) {
    set("k7/8/8/8/8/8/8/3QKQ2 w - - 0 1");
    freshSearch();
    moveCount[1] = -7;
    EXPECT_EQ(run(2, 1, -1, 0, 0, 1), 0);
    EXPECT_EQ(stats.nodes, 2u) << "the node and its null-move reply";
    EXPECT_EQ(moveCount[1], -7) << "the cut-off spared the move list";
    EXPECT_EQ(moveCount[2], 0) << "Black's reply listed its (no) captures only";
    // The bound stored is the score that failed high: Black's static score
    // with the same board, negated.
    int stored;
    bool upper;
    ASSERT_TRUE(probeBound(depthKey(WHITE, 2), stored, upper));
    EXPECT_FALSE(upper);
    EXPECT_EQ(stored, -(materialFor(BLACK) + evaluate(BLACK)));

    // Depth 1: no null move, White's moves are searched.
    freshSearch();
    EXPECT_EQ(run(1, 1, -1, 0, 0, 1), 0);
    EXPECT_EQ(moveCount[1], int(reference::legalMoves(WHITE).size()));
    // Not at a principal-variation node, not in check, not when forbidden.
    for (int pv : {0, 1})
        for (int allowed : {0, 1}) {
            if (!pv && allowed) continue;
            freshSearch();
            moveCount[1] = -7;
            run(2, 1, -1, pv ? 1 : 0, pv, allowed);
            EXPECT_NE(moveCount[1], -7) << "pv " << pv << " allowed " << allowed;
        }
    // An upper bound above alpha forbids it.
    freshSearch();
    storeBound(depthKey(WHITE, 2), 100, true);
    moveCount[1] = -7;
    run(2, 1, -1, 0, 0, 1);
    EXPECT_NE(moveCount[1], -7) << "upper bound above alpha";
    set("k7/8/8/8/8/8/8/r2QKQ2 w - - 0 1");
    freshSearch();
    moveCount[1] = -7;
    run(2, 1, -3000, -2999, 0, 1);
    EXPECT_NE(moveCount[1], -7) << "in check";
}

TEST_F(Search, NullMoveDepthGrowsWithTheMarginAboveBeta) {
    // The null-move reply leaves an entry at its own depth, for Black on the
    // same board, and from depth 4 on one more from its internal deepening
    // three plies shallower; the margin d is White's material minus beta.
    struct Case {
        int depth, margin, nullDepth;
    } cases[] = {
        {4, 0, 1}, {8, 0, 4}, {8, 3, 4}, {8, 100, 3}, {7, 42, 3}, {7, 43, 2}, {10, 148, 5}, {10, 149, 4},
    };
    for (const Case &c : cases) {
        set("k7/8/8/8/8/8/8/3QKQ2 w - - 0 1");
        freshSearch();
        const int beta = materialFor(WHITE) - c.margin;
        ASSERT_EQ(run(c.depth, 1, beta - 1, beta, 0, 1), beta) << "null move expected to fail high";
        for (int d = 1; d <= c.depth; d++)
            EXPECT_EQ(hasScoreEntry(BLACK, d), d == c.nullDepth || (c.nullDepth >= 4 && d == c.nullDepth - 3))
                << "depth " << c.depth << " margin " << c.margin << ": entry at " << d;
    }
}

TEST_F(Search, NullMoveNeedsThreePiecesThatAreNeitherPawnsNorPinned) {
    struct Case {
        const char *fen;
        bool tried;
    } cases[] = {
        {"3r2k1/8/8/8/8/8/4N3/2B1K3 w - - 0 1", true},   // king, knight and bishop
        {"4r1k1/8/8/8/8/8/4N3/2B1K3 w - - 0 1", false},  // the knight is pinned
        {"4r1k1/8/8/8/8/8/4P3/2B1K1N1 w - - 0 1", true}, // a pinned pawn is no piece anyway
        {"6k1/8/8/8/8/8/PPPPPPPP/4K1N1 w - - 0 1", false}, // king, knight and pawns
    };
    for (const Case &c : cases) {
        set(c.fen);
        freshSearch();
        moveCount[1] = -7;
        EXPECT_EQ(run(2, 1, -1001, -1000, 0, 1), -1000) << c.fen;
        if (c.tried) {
            EXPECT_EQ(stats.nodes, 2u) << c.fen;
            EXPECT_EQ(moveCount[1], -7) << c.fen;
        } else {
            EXPECT_NE(moveCount[1], -7) << c.fen;
        }
    }
}

// ---------------------------------------------------------------------------
// Extensions, reductions and order

// Every move of a non-principal-variation node at depth 3 whose children all
// fail high for the opponent: each child leaves an entry at the depth it was
// searched to. Quiet moves from list position 4 on go one ply shallower,
// except pushes of passed pawns; checks go one ply deeper.
TEST_F(Search, LateQuietMovesAreReducedChecksExtendedPassedPawnsNot) {
    // No captures for White, so the moves are searched in list order.
    const char *fens[] = {
        "6k1/8/8/1P6/8/8/P4P2/R3K2R w KQ - 0 1",
        "r3k3/6p1/8/8/3P4/8/P3N1P1/4K2R w K - 0 1",
    };
    for (const char *fen : fens) {
        set(fen);
        const std::vector<Move> moves = listedMoves(WHITE);
        for (Move m : moves) ASSERT_EQ(moveCaptured(m), 0) << fen;
        freshSearch();
        run(3, 1, 5000, 5001, 0, 0);
        ASSERT_EQ(stats.nodes > 1, true);
        bool sawReduced = false, sawPassed = false, sawCheck = false;
        for (size_t k = 0; k < moves.size(); k++) {
            const Move m = moves[k];
            makeMove(WHITE, m);
            const bool check = checkersOf(BLACK) != 0;
            const bool passedPush = movePiece(m) == PAWN &&
                                    !(passedMask[WHITE][moveTo(m)] & pos.kindSets[PAWN] & pos.colourSets[BLACK]);
            int expected = 2;
            if (check) expected = 3;
            else if (k >= 4 && !movePromotion(m) && !passedPush) expected = 1;
            sawReduced |= expected == 1;
            sawPassed |= k >= 4 && passedPush && !check;
            sawCheck |= check;
            for (int d = 1; d <= 3; d++)
                EXPECT_EQ(hasScoreEntry(BLACK, d), d == expected)
                    << fen << " move " << k << " expected depth " << expected << ", entry at " << d;
            unmakeMove(WHITE, m);
        }
        EXPECT_TRUE(sawReduced && sawCheck) << fen;
        if (fen == fens[0]) {
            EXPECT_TRUE(sawPassed);
        }
    }
}

TEST_F(Search, ReducedMoveThatBeatsAlphaIsSearchedAgainAtFullDepth) {
    // The white queen on h3 is attacked by the knight on f4. Every move that
    // leaves her there fails low; the first queen move that saves her, late
    // in the list, is first searched reduced, then again unreduced.
    set("6k1/8/8/8/5n2/7Q/P7/4K3 w - - 0 1");
    const std::vector<Move> moves = listedMoves(WHITE);
    int saving = -1;
    for (size_t k = 0; k < moves.size(); k++)
        if (movePiece(moves[k]) == QUEEN && !moveCaptured(moves[k])) {
            makeMove(WHITE, moves[k]);
            const bool check = checkersOf(BLACK) != 0;
            const bool attacked = isAttacked(moveTo(moves[k]), WHITE);
            unmakeMove(WHITE, moves[k]);
            if (!check && !attacked) {
                saving = int(k);
                break;
            }
        }
    ASSERT_GE(saving, 4) << "position does not show the reduction";
    for (Move m : moves) ASSERT_EQ(moveCaptured(m), 0);
    const Move save = moves[saving];
    freshSearch();
    const int alpha = materialFor(WHITE) - 500;
    EXPECT_EQ(run(3, 1, alpha, alpha + 1, 0, 0), alpha + 1);
    EXPECT_EQ(killers[1], save) << "the queen move cut off";
    EXPECT_EQ(historyCounts[save & 0xFFF], 1);
    makeMove(WHITE, save);
    EXPECT_TRUE(hasScoreEntry(BLACK, 1)) << "reduced search";
    EXPECT_TRUE(hasScoreEntry(BLACK, 2)) << "unreduced re-search";
    unmakeMove(WHITE, save);
}

TEST_F(Search, CaptureCutOffLeavesKillersAndHistoryAlone) {
    // Rxd8+ wins the rook for nothing: a capture, so no killer.
    set("3r2k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1");
    freshSearch();
    killers[1] = 12345;
    EXPECT_EQ(run(2, 1, 100, 101, 0, 0), 101);
    EXPECT_EQ(killers[1], 12345);
    for (int h : historyCounts) ASSERT_EQ(h, 0);

    // A quiet move that cuts off becomes the killer of its ply.
    set("6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1"); // Rd8 mates
    freshSearch();
    storeBestMove(positionKey(WHITE), legalMove(WHITE, "d1", "d8"));
    EXPECT_EQ(run(2, 1, 100, 101, 0, 0), 101);
    const Move rd8 = legalMove(WHITE, "d1", "d8");
    EXPECT_EQ(killers[1], rd8);
    EXPECT_EQ(historyCounts[rd8 & 0xFFF], 1);
    EXPECT_EQ(stats.nodes, 2u) << "the hash move cut off before the list was made";
}

TEST_F(Search, ImmediateMateAtTheRootEndsTheSearch) {
    // The bishop's moves are listed after the rook's.
    set("6k1/5ppp/8/8/8/B7/5PPP/3R2K1 w - - 0 1");
    const Move rd8 = legalMove(WHITE, "d1", "d8");
    const std::vector<Move> moves = listedMoves(WHITE);
    size_t index = 0;
    while (moves[index] != rd8) index++;
    ASSERT_LT(index + 1, moves.size()) << "Rd8 should not be the last move";

    // Without a previous best move: the moves up to Rd8 each get one
    // depth-0 node (no captures for Black after them; the mated child is a
    // full-width node, checks being extended), then the search stops. A move
    // whose static score beats the best so far is searched again with the
    // full window, and so is Rd8, whose mate no null window holds.
    ASSERT_GT(index, 0u);
    uint64_t rescored = 1;
    int bestSoFar = 0;
    for (size_t k = 0; k < index; k++) {
        makeMove(WHITE, moves[k]);
        ASSERT_EQ(checkersOf(BLACK), 0u);
        const int v = -(materialFor(BLACK) + evaluate(BLACK));
        unmakeMove(WHITE, moves[k]);
        if (k > 0 && v > bestSoFar) rescored++;
        if (k == 0 || v > bestSoFar) bestSoFar = v;
    }
    freshSearch();
    stats.iteration = 1;
    EXPECT_EQ(run(1, 0, -32000, 32000, 1, 0), 31999);
    EXPECT_EQ(stats.nodes, 1 + (index + 1) + rescored);
    EXPECT_EQ(stats.quiesceNodes, 0u);
    EXPECT_EQ(pvTable[0][0], rd8);
    EXPECT_EQ(pvLength[0], 1);

    // With Rd8 as the previous best it is the only move searched.
    freshSearch();
    pvTable[0][0] = rd8;
    stats.iteration = 2;
    EXPECT_EQ(run(2, 0, -32000, 32000, 1, 0), 31999);
    EXPECT_EQ(stats.nodes, 2u);

    // Below the root a principal-variation node returns 31999 - ply.
    freshSearch();
    EXPECT_EQ(run(2, 3, -32000, 32000, 1, 1), 31999 - 3);
}

TEST_F(Search, RootSetsAndClearsScoreDropped) {
    // The queen on h3 hangs to the knight. Searched first, a2a3 leaves her
    // there (about the material minus a queen); a queen move keeps the
    // material.
    const char *fen = "6k1/8/8/8/5n2/7Q/P7/4K3 w - - 0 1";
    struct Case {
        int iteration, previousMinusMaterial, dropped;
    } cases[] = {
        // a3 drops more than 40 below (as the next case shows, the tree
        // being the same), then a queen move comes back within 20
        {2, -300, 0},
        {2, 2000, 1},  // nothing comes within 20 of the previous score
        {2, -2000, 0}, // nothing drops
        {1, 2000, 0},  // no previous iteration
    };
    for (const Case &c : cases) {
        set(fen);
        freshSearch();
        pvTable[0][0] = legalMove(WHITE, "a2", "a3");
        stats.iteration = c.iteration;
        stats.iterationScores[c.iteration - 1] = materialFor(WHITE) + c.previousMinusMaterial;
        stats.scoreDropped = 0;
        run(c.iteration, 0, -32000, 32000, 1, 0);
        EXPECT_EQ(stats.scoreDropped, c.dropped) << c.iteration << " " << c.previousMinusMaterial;
    }
}

TEST_F(Search, PrincipalVariationIsALineOfLegalMoves) {
    for (const char *fen : {MIDDLEGAME, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1"}) {
        set(fen);
        freshSearch();
        deepen(5);
        ASSERT_GE(pvLength[0], 2) << fen;
        Colour c = side;
        std::vector<Move> made;
        for (int p = 0; p < pvLength[0]; p++) {
            bool legal = false;
            for (Move m : reference::legalMoves(c)) legal |= m == pvTable[0][p];
            ASSERT_TRUE(legal) << fen << " ply " << p;
            makeMove(c, pvTable[0][p]);
            made.push_back(pvTable[0][p]);
            c ^= 1;
        }
        while (!made.empty()) {
            c ^= 1;
            unmakeMove(c, made.back());
            made.pop_back();
        }
    }
}

// ---------------------------------------------------------------------------
// Determinism

const char *const DETERMINISM[] = {
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
};

TEST_F(Search, FixedDepthSearchIsDeterministic) {
    for (const char *fen : DETERMINISM) {
        struct Result {
            int score;
            Move move;
            uint64_t nodes, quiesceNodes;
            int evals;
        } r[3];
        for (int round = 0; round < 3; round++) {
            set(fen);
            freshSearch();
            if (round == 2) {
                // Leftovers of another search in every per-ply row.
                for (int p = 0; p < MAX_PLY; p++) moveCount[p] = 0;
                memset(moveList, 0x5A, sizeof moveList);
            }
            r[round].score = deepen(5);
            r[round].move = pvTable[0][0];
            r[round].nodes = stats.nodes;
            r[round].quiesceNodes = stats.quiesceNodes;
            r[round].evals = stats.evalCount;
            if (round == 0) {
                // Another search in between.
                set(MIDDLEGAME);
                deepen(3);
            }
        }
        for (int round = 1; round < 3; round++) {
            EXPECT_EQ(r[round].score, r[0].score) << fen;
            EXPECT_EQ(r[round].move, r[0].move) << fen;
            EXPECT_EQ(r[round].nodes, r[0].nodes) << fen;
            EXPECT_EQ(r[round].quiesceNodes, r[0].quiesceNodes) << fen;
            EXPECT_EQ(r[round].evals, r[0].evals) << fen;
        }
    }
}

// ---------------------------------------------------------------------------
// Reference search: the rules written out plainly with their own tables,
// sharing only the move generators, the attack queries, make and unmake, and
// the evaluation with the engine.

namespace ref {

std::unordered_map<uint32_t, std::pair<uint64_t, uint64_t>> scores, bestMoves; // index -> (key, value)
Move killer[MAX_PLY];
int history[4096];
Move pv[MAX_PLY][MAX_PLY];
int pvLen[MAX_PLY];
uint64_t nodes, qnodes;

void clear() {
    scores.clear();
    bestMoves.clear();
    memset(killer, 0, sizeof killer);
    memset(history, 0, sizeof history);
    memset(pv, 0, sizeof pv);
    memset(pvLen, 0, sizeof pvLen);
    nodes = qnodes = 0;
}

HashKey boundKey(Colour side, int depth) {
    return pos.boardKey ^ keyTable[1024 + pos.stateFlags] ^ keyTable[2048 + 2 * depth + side];
}
bool probe(HashKey key, int &score, bool &upper) {
    auto it = scores.find(uint32_t(key & 0x1FFFFF));
    if (it == scores.end() || it->second.first != key) return false;
    score = int(int64_t(it->second.second >> 1));
    upper = it->second.second & 1;
    return true;
}
void store(HashKey key, int score, bool upper) {
    scores[uint32_t(key & 0x1FFFFF)] = {key, (uint64_t(int64_t(score)) << 1) | (upper ? 1 : 0)};
}
Move probeMove(HashKey key) {
    auto it = bestMoves.find(uint32_t(key & 0x3FFFFF));
    return it == bestMoves.end() || it->second.first != key ? 0 : Move(it->second.second);
}
void storeMove(HashKey key, Move m) { bestMoves[uint32_t(key & 0x3FFFFF)] = {key, uint64_t(m)}; }

int staticScore(Colour side) { return materialFor(side) + evaluate(side); }

int value(int kind) {
    static const int v[8] = {0, 100, 290, 0, 100, 310, 500, 950};
    return v[kind];
}

// First piece met walking from t in direction (df, dr) over occ, or -1.
Square firstOnRay(Square t, int df, int dr, Bitboard occ) {
    int f = t % 8 + df, r = t / 8 + dr;
    for (; f >= 0 && f < 8 && r >= 0 && r < 8; f += df, r += dr)
        if (occ & (Bitboard(1) << (8 * r + f))) return 8 * r + f;
    return -1;
}

// Exchange on the target square by board walks: the least valuable attacker
// first, sliders behind a piece that leaves a line joining in.
int exchange(Move m) {
    const Square t = moveTo(m), f = moveFrom(m);
    Bitboard occ = occupancy();
    Bitboard attackers = 0;
    auto addLines = [&](bool straight, bool diagonal) {
        static const int dirs[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, -1}, {1, -1}, {-1, 1}};
        for (int i = 0; i < 8; i++) {
            if ((i < 4 && !straight) || (i >= 4 && !diagonal)) continue;
            Square s = firstOnRay(t, dirs[i][0], dirs[i][1], occ);
            if (s < 0) continue;
            int k = reference::kindAt(s);
            if (k == QUEEN || k == (i < 4 ? ROOK : BISHOP)) attackers |= Bitboard(1) << s;
        }
    };
    addLines(true, true);
    for (Square s = 0; s < 64; s++) {
        if (!(occ & (Bitboard(1) << s))) continue;
        int k = reference::kindAt(s), df = s % 8 - t % 8, dr = s / 8 - t / 8;
        if (k == KNIGHT && df * df + dr * dr == 5) attackers |= Bitboard(1) << s;
        if (k == PAWN && (df == 1 || df == -1)) {
            Colour c = (pos.colourSets[WHITE] >> s) & 1 ? WHITE : BLACK;
            if (dr == (c == WHITE ? -1 : 1)) attackers |= Bitboard(1) << s;
        }
    }
    int gain[32], n = 1;
    gain[0] = value(moveCaptured(m));
    int atStake = value(movePiece(m));
    occ &= ~(Bitboard(1) << f);
    const int mover = movePiece(m);
    if (mover != KNIGHT && mover != KING) {
        const bool straight = f % 8 == t % 8 || f / 8 == t / 8;
        addLines(straight, !straight);
    }
    attackers &= occ;
    Colour s = moveColour(m) ^ 1;
    for (;;) {
        Square from = -1;
        int kind = 0;
        for (int k : {PAWN, KNIGHT, BISHOP, ROOK, QUEEN}) {
            Bitboard mine = attackers & pos.colourSets[s] & pos.kindSets[k];
            if (mine) {
                from = lowestBit(mine);
                kind = k;
                break;
            }
        }
        if (from < 0) break;
        occ &= ~(Bitboard(1) << from);
        addLines(kind == ROOK || kind == QUEEN, kind == PAWN || kind == BISHOP || kind == QUEEN);
        attackers &= occ;
        gain[n] = atStake - gain[n - 1];
        atStake = value(kind);
        n++;
        s ^= 1;
    }
    for (int k = n - 1; k > 0; k--)
        if (gain[k] > -gain[k - 1]) gain[k - 1] = -gain[k];
    return gain[0];
}

int victimKey(Move m) {
    static const int key[8] = {0, 9900001, 9900002, 0, 9900001, 9900002, 9900003, 9900004};
    return key[moveCaptured(m)];
}

int quiesce(Bitboard checkers, Colour side, int ply, int alpha, int beta) {
    const int m = materialFor(side);
    if (ply == 63) return staticScore(side);
    int best = -32000;
    if (!checkers) {
        if (m - 200 >= beta) return beta;
        if (m + 200 > alpha) {
            best = staticScore(side);
            if (best > alpha) {
                if (best >= beta) return beta;
                alpha = best;
            }
        }
    }
    listTacticalMoves(checkers, side, ply);
    std::vector<Move> moves(moveList[ply], moveList[ply] + moveCount[ply]);
    if (checkers && moves.empty()) return ply - 32000;
    for (size_t i = 0; i < moves.size(); i++) {
        size_t pick = i;
        for (size_t j = i + 1; j < moves.size(); j++)
            if (victimKey(moves[j]) > victimKey(moves[pick])) pick = j;
        std::swap(moves[i], moves[pick]);
        const Move mv = moves[i];
        if (!checkers && !movePromotion(mv) && value(moveCaptured(mv)) < value(movePiece(mv)) && exchange(mv) < 0)
            continue;
        makeMove(side, mv);
        qnodes++;
        int score = -quiesce(checkersOf(side ^ 1), side ^ 1, ply + 1, -beta, -alpha);
        unmakeMove(side, mv);
        if (score > best) {
            if (score > alpha) {
                if (score >= beta) return beta;
                alpha = score;
            }
            best = score;
        }
    }
    return best >= -31999 ? best : staticScore(side);
}

bool drawn(HashKey key) {
    const int clock = pos.plyClock, fifty = clock >> 10, i = clock & 0x3FF;
    if (fifty >= 4) {
        if (fifty >= 100) return true;
        for (int j = 2; j <= fifty; j++)
            if (pos.keyHistory[(i - j + 1024) % 1024] == key) return true;
        return false;
    }
    if (pos.kindSets[PAWN] || pos.kindSets[ROOK] || pos.kindSets[QUEEN]) return false;
    return bitCount(pos.colourSets[WHITE]) <= 2 && bitCount(pos.colourSets[BLACK]) <= 2;
}

Move previousBest(Colour side) {
    for (Move m : reference::legalMoves(side))
        if (m == pv[0][0]) return m;
    return 0;
}

int search(Bitboard checkers, Colour side, int depth, int ply, int alpha, int beta, bool pvNode, bool nullOk) {
    pvLen[ply] = ply;
    if (ply == 63) return staticScore(side);
    nodes++;
    const HashKey key = positionKey(side);
    if (ply > 0 && drawn(key)) return 0;
    if (depth == 0) return quiesce(checkers, side, ply, alpha, beta);
    pos.keyHistory[pos.plyClock & 0x3FF] = key;
    const HashKey bkey = boundKey(side, depth);
    int e = materialFor(side), s;
    bool upper;
    if (probe(bkey, s, upper)) {
        e = s;
        if (!upper && s >= beta) return beta;
        if (upper && s <= alpha) return alpha;
        if (upper) nullOk = false;
    }
    const Colour them = side ^ 1;
    if (!pvNode && !checkers && nullOk && depth > 1) {
        int pieces = 0;
        Bitboard pinned = pinnedAgainst(pos.kingSquare[side], them);
        for (Square q = 0; q < 64; q++)
            if ((pos.colourSets[side] >> q) & 1)
                pieces += reference::kindAt(q) != PAWN && !((pinned >> q) & 1);
        if (pieces > 2) {
            const int d = e - beta;
            int steps = 0;
            if (d >= 4) {
                steps = 1;
                for (int limit : {13, 43, 149, 519, 1809, 6311, 22027}) steps += limit <= d;
            }
            const int r = (depth + steps + 10) / 4;
            const int savedFlags = pos.stateFlags, savedClock = pos.plyClock;
            pos.stateFlags &= 0x3C0;
            pos.plyClock += 1025;
            const int score = -search(0, them, depth - std::min(r, depth), ply + 1, -beta, -alpha, false, false);
            pos.plyClock = savedClock;
            pos.stateFlags = savedFlags;
            if (score >= beta) {
                store(bkey, score, false);
                return beta;
            }
        }
    }
    Move first, skip = 0;
    if (ply > 0) {
        first = probeMove(key);
        if (depth >= 4 && !first) {
            search(checkers, side, depth - 3, ply, alpha, beta, pvNode, false);
            first = probeMove(key);
        }
        skip = first;
    } else {
        first = previousBest(side);
    }

    int best = pvNode ? alpha : -32001;
    const int alpha0 = alpha;
    std::vector<Move> moves;
    bool listed = false;
    int k = -1;
    for (int searched = 0;; searched++) {
        Move m;
        if (searched == 0 && first) {
            m = first;
        } else {
            if (!listed) {
                listMoves(checkers, side, ply);
                moves.assign(moveList[ply], moveList[ply] + moveCount[ply]);
                listed = true;
                if (moves.empty()) return checkers ? ply - 32000 : 0;
            }
            k++;
            if (k >= int(moves.size())) break;
            int bestKey = -9900000, chosen = k;
            for (int j = k; j < int(moves.size()); j++) {
                if (moveCaptured(moves[j]) && victimKey(moves[j]) > bestKey) bestKey = victimKey(moves[j]), chosen = j;
                if (bestKey < 9900000 && moves[j] == killer[ply]) bestKey = 9900000, chosen = j;
                if (history[moves[j] & 0xFFF] > bestKey) bestKey = history[moves[j] & 0xFFF], chosen = j;
            }
            std::swap(moves[k], moves[chosen]);
            m = moves[k];
            if (m == skip) continue;
        }
        makeMove(side, m);
        const Bitboard gives = checkersOf(them);
        int ext = 0;
        if (gives) {
            ext = 1;
        } else if (depth >= 3 && k >= 4 && !pvNode && !moveCaptured(m) && !movePromotion(m)) {
            const bool passedPush = movePiece(m) == PAWN &&
                                    !(passedMask[side][moveTo(m)] & pos.kindSets[PAWN] & pos.colourSets[them]);
            if (!passedPush) ext = -1;
        }
        int score;
        if (searched == 0 && pvNode) {
            score = -search(gives, them, depth + ext - 1, ply + 1, -beta, -alpha, true, true);
        } else {
            score = -search(gives, them, depth + ext - 1, ply + 1, -alpha - 1, -alpha, false, true);
            if (score > alpha && ext < 0)
                score = -search(gives, them, depth - 1, ply + 1, -alpha - 1, -alpha, false, true);
            if (score > alpha && score < beta && pvNode)
                score = -search(gives, them, depth + ext - 1, ply + 1, -beta, -alpha, true, true);
        }
        unmakeMove(side, m);
        if (score <= best) continue;
        if (score > alpha) {
            storeMove(key, m);
            alpha = score;
        }
        if (score >= beta) {
            if (!moveCaptured(m)) {
                killer[ply] = m;
                history[m & 0xFFF]++;
            }
            store(bkey, score, false);
            return beta;
        }
        if (pvNode) {
            pv[ply][ply] = m;
            for (int j = ply + 1; j < pvLen[ply + 1]; j++) pv[ply][j] = pv[ply + 1][j];
            pvLen[ply] = pvLen[ply + 1];
            if (score == 31999 - ply) return score;
        }
        best = score;
    }
    if (!pvNode)
        store(bkey, best, true);
    else if (alpha == alpha0)
        store(bkey, alpha0, true);
    return alpha;
}

} // namespace ref

const char *const REFERENCE_FENS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 b - - 0 10",
    "6k1/5ppp/8/8/8/8/5PPP/3Q2K1 w - - 0 1",
    "8/1P3k2/8/3p4/8/6P1/5K2/8 w - - 0 1",
    "4k3/8/8/8/8/8/4q3/R3K2R w KQ - 0 1",
    "8/8/4kpp1/3p4/p2P2P1/P3K3/1P6/8 w - - 0 45",
    "4k3/8/8/8/8/8/8/2B1K3 w - - 2 40",
    "2r2rk1/pp3ppp/8/8/8/8/PP3PPP/2R2RK1 w - - 20 30",
};

TEST_F(Search, AgreesWithTheReferenceSearch) {
    for (const char *fen : REFERENCE_FENS) {
        set(fen);
        freshSearch();
        ref::clear();
        for (int depth = 1; depth <= 4; depth++) {
            stats.iteration = depth;
            stats.scoreDropped = 0;
            const int expected = ref::search(checkersOf(side), side, depth, 0, -32000, 32000, true, false);
            const int got = run(depth, 0, -32000, 32000, 1, 0);
            stats.iterationScores[depth] = got;
            EXPECT_EQ(got, expected) << fen << " depth " << depth;
            EXPECT_EQ(pvTable[0][0], ref::pv[0][0]) << fen << " depth " << depth;
            EXPECT_EQ(pvLength[0], ref::pvLen[0]) << fen << " depth " << depth;
            EXPECT_EQ(stats.nodes, ref::nodes) << fen << " depth " << depth;
            EXPECT_EQ(stats.quiesceNodes, ref::qnodes) << fen << " depth " << depth;
            if (HasFailure()) return;
        }
    }
}

} // namespace
