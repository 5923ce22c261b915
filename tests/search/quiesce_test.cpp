// Quiescence search: mate and horizon scores, the material and stand-pat
// rules, the exchange filter, the order of the lazy selection, restoration
// of the position, and agreement with a straightforward reference.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "eval/eval.h"
#include "movegen/movegen.h"
#include "position/position.h"
#include "search/search.h"

namespace {

Square sq(const char *name) { return (name[0] - 'a') + 8 * (name[1] - '1'); }

Move word(const char *from, const char *to, int piece, Colour c, int captured, int promotion = 0) {
    return sq(from) | (sq(to) << 6) | (promotion << 12) | (piece << 15) | (c << 18) | (captured << 19);
}

Bitboard checkersOf(Colour side) { return attackersOf(pos.kingSquare[side], side); }

int materialFor(Colour side) { return side == WHITE ? pos.materialBalance : -pos.materialBalance; }

int staticScore(Colour side) { return materialFor(side) + evaluate(side); }

// The move last made from the position at ply index i, as makeMove recorded it.
Move lastMoveMadeAt(int plyIndex) { return Move(pos.undoStack[plyIndex] >> 42); }

// Everything a search must leave as it found it: all fields, the key
// history, and the undo records below the current ply index (those above
// are scratch space for the moves being searched).
struct Snapshot {
    Position saved;
    Snapshot() { memcpy(&saved, &pos, sizeof pos); }
    bool unchanged() const {
        int below = pos.plyClock & 0x3FF;
        return memcmp(&saved, &pos, offsetof(Position, undoStack)) == 0 &&
               memcmp(saved.undoStack, pos.undoStack, sizeof(UndoRecord) * below) == 0 &&
               memcmp(saved.keyHistory, pos.keyHistory, sizeof pos.keyHistory) == 0;
    }
};

class Quiesce : public ::testing::Test {
protected:
    Colour side = WHITE;

    void SetUp() override { resetSearchStats(); }

    void set(const char *fen) {
        ASSERT_EQ(setPosition(fen), 1) << fen;
        side = pos.sideToMove;
    }

    // One call, checking that the position comes back intact.
    int run(int alpha, int beta, int ply = 0) {
        Snapshot before;
        int score = quiesce(checkersOf(side), side, ply, alpha, beta);
        EXPECT_TRUE(before.unchanged()) << "position not restored";
        return score;
    }
};

const char *const FOOLS_MATE = "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3";
const char *const BACK_RANK_MATE = "R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1";

TEST_F(Quiesce, MatedSideScoresPlyMinusMate) {
    for (const char *fen : {FOOLS_MATE, BACK_RANK_MATE})
        for (int ply : {0, 1, 5, 62}) {
            set(fen);
            ASSERT_NE(checkersOf(side), 0u);
            uint64_t nodes = stats.quiesceNodes;
            EXPECT_EQ(run(-32000, 32000, ply), ply - 32000) << fen;
            // No stand-pat in check, so a narrow window changes nothing.
            EXPECT_EQ(run(-50, 50, ply), ply - 32000) << fen;
            EXPECT_EQ(stats.quiesceNodes, nodes);
        }
}

TEST_F(Quiesce, LastPlyReturnsStaticScoreEvenInCheck) {
    set(FOOLS_MATE);
    int expected = staticScore(WHITE);
    int evals = stats.evalCount;
    moveCount[63] = 77;
    EXPECT_EQ(run(-32000, 32000, 63), expected);
    EXPECT_EQ(stats.evalCount, evals + 1);
    EXPECT_EQ(moveCount[63], 77) << "no moves are generated at the last ply";
    EXPECT_EQ(stats.quiesceNodes, 0u);
}

// A queen up with beta far below: at ply 62 material alone returns beta, at
// ply 63 the static score comes back whatever the window.
TEST_F(Quiesce, LastPlyIgnoresTheWindow) {
    set("4k3/8/8/3p4/8/8/8/3QK3 w - - 0 1");
    int expected = staticScore(WHITE);
    EXPECT_EQ(run(-100, 0, 63), expected);
    EXPECT_EQ(run(-100, 0, 62), 0);
}

TEST_F(Quiesce, MaterialFarAboveBetaReturnsBetaUnevaluated) {
    struct Case {
        const char *fen;
        int beta;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/Q3K3 w - - 0 1", 750}, // 950 - 200 >= 750, the boundary
        {"4k3/8/8/8/8/8/8/Q3K3 w - - 0 1", -3000},
        {"q3k3/8/8/8/8/8/8/4K3 b - - 0 1", 700}, // Black's own point of view
        {"4k3/3p4/8/8/3Q4/8/8/4K3 w - - 0 1", 600}, // 850 - 200 >= 600, a capture is on
    };
    for (const Case &c : cases) {
        set(c.fen);
        int evals = stats.evalCount;
        for (int p = 0; p < MAX_PLY; p++) moveCount[p] = 99;
        EXPECT_EQ(run(c.beta - 1000, c.beta, 3), c.beta) << c.fen;
        EXPECT_EQ(stats.evalCount, evals) << c.fen;
        EXPECT_EQ(moveCount[3], 99) << "moves generated: " << c.fen;
        EXPECT_EQ(stats.quiesceNodes, 0u);
    }
    // One centipawn more and the material no longer decides: it evaluates.
    set("4k3/8/8/8/8/8/8/Q3K3 w - - 0 1");
    int evals = stats.evalCount;
    run(-32000, 751);
    EXPECT_EQ(stats.evalCount, evals + 1);
}

// Blocked pawns and bare kings: nothing to capture, not in check.
const char *const QUIET = "4k3/8/8/3p4/3P4/8/8/4K3 w - - 0 1";

TEST_F(Quiesce, QuietPositionReturnsStaticScoreOrBeta) {
    set(QUIET);
    const int s = staticScore(WHITE);
    ASSERT_LT(s < 0 ? -s : s, 150) << "this ending is expected to evaluate close to level";
    struct Case {
        int alpha, beta, expected;
        const char *why;
    } cases[] = {
        {s - 1, s + 1, s, "inside the window"},
        {-32000, 32000, s, "full window"},
        {s - 50, s - 10, s - 10, "fails hard at beta"},
        {s - 50, s, s, "equal to beta returns beta"},
        {s + 5, s + 20, s, "below alpha, m + 200 > alpha: evaluated, returned as is"},
        {200, 300, s, "m + 200 <= alpha: not evaluated at first, static score at the end"},
        {1000, 2000, s, "far below alpha"},
    };
    for (const Case &c : cases) {
        int evals = stats.evalCount;
        EXPECT_EQ(run(c.alpha, c.beta), c.expected) << c.why;
        EXPECT_EQ(stats.evalCount, evals + 1) << c.why;
    }
    EXPECT_EQ(stats.quiesceNodes, 0u);
}

// Material 850 with alpha exactly 200 above it: the node is not evaluated,
// Qxd5 gives it a score, and only the reply (which Black evaluates once,
// having no capture) costs an evaluation. One centipawn lower and the node
// evaluates its own stand-pat score first.
TEST_F(Quiesce, AtTheMarginTheStandPatIsNotEvaluated) {
    set("4k3/8/8/3p4/8/8/8/3QK3 w - - 0 1");
    ASSERT_EQ(materialFor(WHITE), 850);
    for (int alpha : {1050, 1049}) {
        resetSearchStats();
        run(alpha, alpha + 50);
        EXPECT_EQ(stats.quiesceNodes, 1u) << alpha;
        EXPECT_EQ(stats.evalCount, alpha == 1050 ? 1 : 2) << alpha;
    }
}

// Qxd5 loses the queen for a pawn and is never made; undefended it is.
TEST_F(Quiesce, LosingCaptureOfCheaperPieceIsSkipped) {
    set("4k3/8/4p3/3p4/8/8/8/3QK3 w - - 0 1");
    run(-32000, 32000);
    EXPECT_EQ(stats.quiesceNodes, 0u);
    set("4k3/8/8/3p4/8/8/8/3QK3 w - - 0 1");
    run(-32000, 32000);
    EXPECT_EQ(stats.quiesceNodes, 1u) << "Qxd5, then Black has nothing to take";
}

// A promotion is searched even onto a guarded square: b8=Q, Rxb8, and White
// has nothing left to take.
TEST_F(Quiesce, PromotionIsSearchedWithoutExchangeTest) {
    set("7r/1P6/8/8/8/8/k7/4K3 w - - 0 1");
    run(-32000, 32000);
    EXPECT_EQ(stats.quiesceNodes, 2u);
    EXPECT_EQ(lastMoveMadeAt(0), word("b7", "b8", PAWN, WHITE, 0, QUEEN));
}

// In check every evasion counts, the queen taking the guarded checker
// first: with a low beta that first move already cuts.
TEST_F(Quiesce, EvasionsAreNotFiltered) {
    set("k7/8/8/8/8/5p2/6p1/6QK w - - 0 1");
    ASSERT_NE(checkersOf(WHITE), 0u);
    EXPECT_EQ(run(-32000, -31000), -31000);
    EXPECT_EQ(lastMoveMadeAt(0), word("g1", "g2", QUEEN, WHITE, PAWN));
}

// Generator order: bxa8=Q, b8=Q, Rxc5. The push (key 0) comes after every capture.
TEST_F(Quiesce, PromotionPushComesAfterEveryCapture) {
    set("r6k/1P6/8/2n5/8/8/8/2R1K3 w - - 0 1");
    const Move takeRook = word("b7", "a8", PAWN, WHITE, ROOK, QUEEN);
    const Move push = word("b7", "b8", PAWN, WHITE, 0, QUEEN);
    const Move takeKnight = word("c1", "c5", ROOK, WHITE, KNIGHT);
    listTacticalMoves(0, WHITE, 0);
    ASSERT_EQ(moveCount[0], 3);
    ASSERT_EQ(moveList[0][0], takeRook);
    ASSERT_EQ(moveList[0][1], push);
    ASSERT_EQ(moveList[0][2], takeKnight);
    run(-32000, 32000);
    EXPECT_EQ(lastMoveMadeAt(0), push);
    // i = 0 keeps bxa8=Q; i = 1 picks Rxc5 and writes b8=Q into its place.
    EXPECT_EQ(moveList[0][0], takeRook);
    EXPECT_EQ(moveList[0][1], push);
    EXPECT_EQ(moveList[0][2], push);
}

// X = exd5 and Y = Nxa6 take pawns, Z = Rxh7 takes a rook. Z is searched
// first and X moves into its place; of the tie Y now stands earlier, so the
// order is Z, Y, X and the list ends as X, Y, X.
TEST_F(Quiesce, TiesFollowTheCurrentListNotTheGeneratorOrder) {
    set("4k3/7r/p7/2Np4/4P3/8/8/4K2R w - - 0 1");
    const Move x = word("e4", "d5", PAWN, WHITE, PAWN);
    const Move y = word("c5", "a6", KNIGHT, WHITE, PAWN);
    const Move z = word("h1", "h7", ROOK, WHITE, ROOK);
    listTacticalMoves(0, WHITE, 0);
    ASSERT_EQ(moveCount[0], 3);
    ASSERT_EQ(moveList[0][0], x);
    ASSERT_EQ(moveList[0][1], y);
    ASSERT_EQ(moveList[0][2], z);

    run(-32000, 32000);
    EXPECT_EQ(lastMoveMadeAt(0), x) << "X is searched last";
    EXPECT_EQ(moveList[0][0], x);
    EXPECT_EQ(moveList[0][1], y) << "Y was picked in place at i = 1";
    EXPECT_EQ(moveList[0][2], x) << "X was written over Z at i = 0";

    // With beta just above the stand-pat score, winning the rook cuts at
    // once: Z is the first move made. After Rxh7 Black (600 below its
    // window) is not evaluated and tries dxe4, where White's 590 of material
    // beats beta + 200 outright.
    int s = staticScore(WHITE);
    ASSERT_LT(s - 190 < 0 ? 190 - s : s - 190, 150) << "evaluation expected close to the material";
    resetSearchStats();
    EXPECT_EQ(run(-32000, s + 1), s + 1);
    EXPECT_EQ(lastMoveMadeAt(0), z);
    EXPECT_EQ(stats.quiesceNodes, 2u) << "Rxh7 and dxe4";
}

// ---- Reference: the same rules written out plainly over a copied list,
// selection by swapping, for comparing scores and node counts.
int refQuiesce(Bitboard checkers, Colour side, int ply, int alpha, int beta, uint64_t &nodes) {
    int material = materialFor(side);
    if (ply == 63) return staticScore(side);
    bool inCheck = checkers != 0;
    int best = -32000;
    if (!inCheck) {
        if (material >= beta + 200) return beta;
        if (material > alpha - 200) {
            best = staticScore(side);
            if (best >= beta) return beta;
            if (best > alpha) alpha = best;
        }
    }
    listTacticalMoves(checkers, side, ply);
    std::vector<Move> moves(moveList[ply], moveList[ply] + moveCount[ply]);
    if (inCheck && moves.empty()) return ply - 32000;
    static const int VICTIM_RANK[8] = {0, 1, 2, 0, 1, 2, 3, 4};
    for (size_t i = 0; i < moves.size(); i++) {
        size_t pick = i;
        for (size_t j = i + 1; j < moves.size(); j++)
            if (VICTIM_RANK[moveCaptured(moves[j])] > VICTIM_RANK[moveCaptured(moves[pick])]) pick = j;
        std::swap(moves[i], moves[pick]);
        Move m = moves[i];
        bool cheaperVictim = PIECE_VALUE[moveCaptured(m)] < PIECE_VALUE[movePiece(m)];
        if (!inCheck && !movePromotion(m) && cheaperVictim && staticExchange(m) < 0) continue;
        makeMove(side, m);
        nodes++;
        int score = -refQuiesce(checkersOf(side ^ 1), side ^ 1, ply + 1, -beta, -alpha, nodes);
        unmakeMove(side, m);
        if (score <= best) continue;
        best = score;
        if (score >= beta) return beta;
        if (score > alpha) alpha = score;
    }
    return best > -32000 ? best : staticScore(side);
}

const char *const TACTICAL[] = {
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
    "rnbqkb1r/pp1p1ppp/4pn2/2p5/2PP4/2N5/PP2PPPP/R1BQKBNR w KQkq - 0 4",
    "r1bqkbnr/pppp1ppp/2n5/4p3/3PP3/5N2/PPP2PPP/RNBQKB1R b KQkq d3 0 3",
    "2r2rk1/1bqnbppp/p2ppn2/1p6/3NPP2/1BN1B3/PPPQ2PP/2KR3R w - - 0 14",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r1b1k2r/ppppnppp/2n2q2/2b5/3NP3/2P1B3/PP3PPP/RN1QKB1R w KQkq - 0 7",
    "4k3/1P6/8/8/8/8/6p1/4K3 w - - 0 1",
    "3r2k1/pp3ppp/2n5/2b1p3/4P1q1/2N2N2/PPPQ1PPP/R3KB1R w KQ - 0 1",
    "r2q1rk1/ppp2ppp/2n1bn2/3pp3/1bPP4/2N1PN2/PP1BBPPP/R2QK2R w KQ - 0 1",
    "6k1/5ppp/8/8/8/8/r4PPP/1R4K1 w - - 0 1",
    "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - 1 3",
    "4r1k1/5ppp/8/8/8/8/5PPP/3QR1K1 b - - 0 1",
};

TEST_F(Quiesce, AgreesWithReferenceOverPositionsAndWindows) {
    clearTables();
    const int windows[][2] = {{-32000, 32000}, {-50, 50}, {0, 1}, {-1, 0}, {100, 400}, {-400, -100},
                              {-31000, -30000}, {30000, 31000}};
    for (const char *fen : TACTICAL)
        for (const auto &w : windows)
            for (int ply : {0, 40, 60}) {
                set(fen);
                uint64_t refNodes = 0;
                int expected = refQuiesce(checkersOf(side), side, ply, w[0], w[1], refNodes);
                resetSearchStats();
                int got = run(w[0], w[1], ply);
                EXPECT_EQ(got, expected) << fen << " [" << w[0] << ", " << w[1] << "] ply " << ply;
                EXPECT_EQ(stats.quiesceNodes, refNodes) << fen << " [" << w[0] << ", " << w[1] << "]";
                if (HasFailure()) return;
            }
    // Nothing in the quiescence search reads or writes the hash tables.
    for (size_t i = 0; i <= hashTables.scoreMask; i++) ASSERT_EQ(hashTables.scores[i].load(), 0u) << i;
    for (size_t i = 0; i <= hashTables.moveMask; i++) ASSERT_EQ(hashTables.moves[i].load(), 0u) << i;
}

// The score does not depend on where the row of a ply came from: stale
// entries of deeper rows are never read.
TEST_F(Quiesce, GivesTheSameResultTwice) {
    for (const char *fen : TACTICAL) {
        set(fen);
        resetSearchStats();
        int first = run(-32000, 32000);
        uint64_t nodes = stats.quiesceNodes;
        for (int p = 0; p < MAX_PLY; p++) moveCount[p] = 0;
        int second = run(-32000, 32000);
        EXPECT_EQ(second, first) << fen;
        EXPECT_EQ(stats.quiesceNodes, 2 * nodes) << fen;
    }
}

} // namespace
