// Static evaluation: the square tables and hand-computed scores of small
// positions, each chosen so that one rule decides the value.
#include <gtest/gtest.h>

#include <cstring>

#include "eval/eval.h"
#include "movegen/movegen.h"
#include "position/position.h"

namespace {

class Eval : public testing::Test {
protected:
    static void SetUpTestSuite() { initEvalTables(); }
};

void setUp(const char *fen) { ASSERT_EQ(setPosition(fen), 1) << fen; }

Square sq(const char *name) { return (name[0] - 'a') + 8 * (name[1] - '1'); }

// Knight moves counted with file and rank arithmetic, apart from the
// attack table builder.
int knightMoves(Square s) {
    static const int STEPS[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2},
                                    {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
    int n = 0;
    for (const auto &d : STEPS) {
        int f = s % 8 + d[0], r = s / 8 + d[1];
        if (f >= 0 && f < 8 && r >= 0 && r < 8) n++;
    }
    return n;
}

TEST_F(Eval, SquareTablesFollowKnightMoveCounts) {
    for (Square s = 0; s < 64; s++) {
        int n = knightMoves(s);
        EXPECT_EQ(knightSquareBonus[s], 6 * n - 6) << "square " << s;
        EXPECT_EQ(kingCentreBonus[s], n / 2 * 2) << "square " << s;
    }
}

TEST_F(Eval, SquareTableExamples) {
    struct Case {
        const char *square;
        int knight, king;
    };
    const Case cases[] = {
        {"a1", 6, 2},  {"h8", 6, 2},  {"b1", 12, 2}, {"a7", 12, 2}, {"c1", 18, 4},
        {"b2", 18, 4}, {"c2", 30, 6}, {"g6", 30, 6}, {"c3", 42, 8}, {"e4", 42, 8},
        {"f6", 42, 8},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(knightSquareBonus[sq(c.square)], c.knight) << c.square;
        EXPECT_EQ(kingCentreBonus[sq(c.square)], c.king) << c.square;
    }
}

// Whole evaluations, from White's side. The comments give the arithmetic:
// side terms first, then the king-centre terms (6 - opponent force) x bonus.
struct EvalCase {
    const char *what;
    const char *fen;
    int white; // evaluate(WHITE); evaluate(BLACK) is its negation
};

const EvalCase EVAL_CASES[] = {
    // Symmetric terms, force 12 on each side: no king-centre term.
    {"start position", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", 0},
    // Bare kings report force 2, so each king gets 4 x its bonus:
    // d4 8, a8 2: 4 x (8 - 2).
    {"central king against cornered", "k7/8/8/8/3K4/8/8/8 w - - 0 1", 24},
    // e1 4, h8 2: 4 x (4 - 2).
    {"edge king against cornered", "7k/8/8/8/8/8/8/4K3 w - - 0 1", 8},
    // a1 2, e5 8: 4 x (2 - 8).
    {"cornered king against central", "8/8/8/4k3/8/8/8/K7 w - - 0 1", -24},
    // Knight e5 hits d7 and f7 next to e8: pressure 32; force 1 and no pawn,
    // so -200 + 1 x 32 / 7 = -196. Kings e1 and e8 both 4: +16 and +16.
    // -196 + 16 - 16.
    {"knight and king against king", "4k3/8/8/4N3/8/8/8/4K3 w - - 0 1", -196},
    // Pawn c7: 64, c8 free +8, passed x2 = 144, no neighbour -33 = 111.
    // White 111 + 4 x kingCentreBonus[h1] 2 = 119; Black 0 + 4 x
    // kingCentreBonus[d4] 8 = 32. 119 - 32.
    {"passed pawn on the seventh", "8/2P5/8/8/3k4/8/8/7K w - - 0 1", 87},
    // White e5: 16 - 8 (e6 taken) = 8. Black e6: rank bonus 1 - 8 = -7.
    // Enemy pawns ahead: no doubling, no 33. Kings h1, a8 both 2:
    // (8 + 8) - (-7 + 8).
    {"pawns blocking each other", "k7/8/4p3/4P3/8/8/8/7K w - - 0 1", 15},
    // White rook c3 pinned on the a1-h8 diagonal by e5: no mobility; its
    // rank and file (seeing through the black king) reach c6 and c8 next to
    // c7: 2 x 2 x 16 / 7 = 9. Black bishop e5 (seeing through the rook),
    // lone minor: -200 + 1 x 16 (b2) / 7 = -198. Kings: a1 2 x 4 = 8,
    // c7 6 x 4 = 24. (9 + 8) - (-198 + 24).
    {"rook pinned on a diagonal", "8/2k5/8/4b3/8/2R5/8/K7 b - - 0 1", 191},
    // Knights c6 (b8, a7) and c5 (b7): bonus 84, pressure 48; force 2:
    // 84 + 96 / 7 = 97. Kings g1 2 and a8 2 cancel.
    {"two knights, force 2", "k7/8/2N5/2N5/8/8/8/6K1 w - - 0 1", 97},
    // Plus queen h1: g1, h2-h8, g2-c6 = 13 squares, no pressure; force 6:
    // 97 + 6 x 48 / 7 = 138; Black gets no king term (White's force is 6),
    // White 4 x 2 = 8.
    {"queen and two knights, force 6", "k7/8/2N5/2N5/8/8/8/6KQ w - - 0 1", 146},
    // Plus knight a1 (bonus 6, no pressure); force 7: 103 + 48 + 8.
    {"queen and three knights, force 7", "k7/8/2N5/2N5/8/8/8/N5KQ w - - 0 1", 159},
    // Plus knight h8 (bonus 6; the queen's file still ends on it); force 8
    // keeps the pressure at 48: 109 + 48 + 8.
    {"queen and four knights, force 8", "k6N/8/2N5/2N5/8/8/8/N5KQ w - - 0 1", 165},
};

TEST_F(Eval, HandComputedScores) {
    for (const EvalCase &c : EVAL_CASES) {
        setUp(c.fen);
        EXPECT_EQ(evaluate(WHITE), c.white) << c.what;
        EXPECT_EQ(evaluate(BLACK), -c.white) << c.what;
        EXPECT_EQ(evaluateUncached(WHITE), c.white) << c.what;
        EXPECT_EQ(evaluateUncached(BLACK), -c.white) << c.what;
    }
}

// The cached evaluation against the fresh one along random games, each game
// played twice: the second time most boards are met again, some still in the
// cache and some pushed out by others with the same index. Each board is
// asked for from both sides, in both orders, so that the side that fills an
// entry and the side that hits it differ.
TEST_F(Eval, CachedScoresEqualFreshOnes) {
    const char *const STARTS[] = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1",
        "4k3/8/8/4N3/8/8/8/4K3 w - - 0 1",
    };
    int boards = 0, hits = 0;
    for (int game = 0; game < 40; game++) {
        for (int pass = 0; pass < 2; pass++) {
            uint32_t seed = 12345u + 7919u * uint32_t(game);
            setUp(STARTS[game % 5]);
            Colour side = pos.sideToMove;
            for (int ply = 0; ply < 160; ply++) {
                const int fresh = evaluateUncached(WHITE);
                ASSERT_EQ(evaluateUncached(BLACK), -fresh);
                const Colour first = Colour(ply & 1);
                const int sign = first == WHITE ? 1 : -1;
                const uint64_t entry = evalCache[evalCacheIndex(pos.boardKey)];
                const int a = evaluate(first), b = evaluate(first ^ 1);
                hits += entry == evalCache[evalCacheIndex(pos.boardKey)];
                ASSERT_EQ(a, sign * fresh) << "game " << game << " ply " << ply;
                ASSERT_EQ(b, -sign * fresh) << "game " << game << " ply " << ply;
                boards++;
                listMoves(attackersOf(pos.kingSquare[side], side), side, 0);
                if (moveCount[0] == 0) break;
                seed = seed * 1664525u + 1013904223u;
                makeMove(side, moveList[0][(seed >> 8) % uint32_t(moveCount[0])]);
                side ^= 1;
            }
        }
    }
    // Both paths were taken: the walk is long enough to refill entries and
    // meets enough boards again to hit them.
    EXPECT_GT(boards, 5000);
    EXPECT_GT(hits, 1000);
    EXPECT_LT(hits, boards);
}

// One side's own terms and the force it reports.
struct SideCase {
    const char *what;
    const char *fen;
    Colour side;
    int score;
    int force;
};

const SideCase SIDE_CASES[] = {
    {"start position force", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", WHITE,
     INT32_MIN, 12},
    {"start position force, Black", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
     BLACK, INT32_MIN, 12},
    {"bare king", "k7/8/8/8/3K4/8/8/8 w - - 0 1", WHITE, 0, 2},
    // (64 + 8) x 2 - 33.
    {"passed pawn on the seventh", "8/2P5/8/8/3k4/8/8/7K w - - 0 1", WHITE, 111, 2},
    // Pawn c7: (64 - 8, c8 taken) x 2 - 33 = 79; b8 taken and next to the
    // king: 16; d8 empty: nothing. Knight e5: bonus 42, d7: 16. Force 1 but
    // a pawn, so no -200: 79 + 42 + 32 / 7.
    {"pawn presses only on occupied squares", "1nk5/2P5/8/4N3/8/8/8/7K w - - 0 1", WHITE, 125, 2},
    // a7 and c7 both hit the knight b8: 32; knight e5 hits d7: 16; 48 / 7.
    // a7: (64 + 8) x 2 - 33 = 111; c7: (64 - 8) x 2 - 33 = 79; knight 42.
    {"two pawns press the same square", "1nk5/P1P5/8/4N3/8/8/8/7K w - - 0 1", WHITE, 238, 2},
    // Pawn h4 must not press a6 across the board edge. h4: (8 + 8) x 2 -
    // 33 = -1; knight a1: 6; no pressure.
    {"no pawn pressure across the edge", "8/1k6/p7/8/7P/8/8/N6K w - - 0 1", WHITE, 5, 2},
    // The same across the other edges and for Black; the pawn scores
    // (8 + 8) x 2 - 33 = -1 and the knight 6 in each.
    {"no pawn pressure across the a-file edge", "8/8/8/6k1/P6p/8/8/N6K w - - 0 1", WHITE, 5, 2},
    {"no black pawn pressure across the h-file edge", "7k/8/8/P6p/1K6/8/8/7n b - - 0 1", BLACK,
     5, 2},
    {"no black pawn pressure across the a-file edge", "k7/8/8/p7/6K1/7P/8/n7 b - - 0 1", BLACK,
     5, 2},
    // d4 guards c5 and e5: 8 + 2 x 4 + 8 = 24, x2, -33 = 15; c5 and e5:
    // (16 + 8) x 2 = 48 each, d4 their neighbour.
    {"pawn guarding two pawns", "k7/8/8/2P1P3/3P4/8/8/7K w - - 0 1", WHITE, 111, 2},
    // Rank bonus 16 - 8, nothing else.
    {"blocked pawn, White", "k7/8/4p3/4P3/8/8/8/7K w - - 0 1", WHITE, 8, 2},
    // Rank bonus 1 - 8.
    {"blocked pawn, Black", "k7/8/4p3/4P3/8/8/8/7K w - - 0 1", BLACK, -7, 2},
    // e4: 8 + 8 = 16; d6 guards d5, so not passed, but no pawn ahead on the
    // e-file: -33, no doubling.
    {"half-open pawn, White", "k7/8/3p4/8/4P3/8/8/7K w - - 0 1", WHITE, -17, 2},
    // d6: 1 + 8 = 9; e4 guards e5: 9 - 33.
    {"half-open pawn, Black", "k7/8/3p4/8/4P3/8/8/7K w - - 0 1", BLACK, -24, 2},
    // d4: 8 + 4 (guards e5) + 8 = 20, x2 = 40, no neighbour -33 = 7.
    // e5: 16 + 8 = 24, x2 = 48, neighbour d4.
    {"pawn chain", "k7/8/8/4P3/3P4/8/8/7K w - - 0 1", WHITE, 55, 2},
    // f2 pinned on a diagonal by g3: 0 - 8, x2, -33 = -49 (no guard bonus for
    // e3). e3: 1 + 8 = 9, x2 = 18, neighbour f2.
    {"pawn pinned on a diagonal", "k7/8/8/8/8/4P1b1/5P2/4K3 w - - 0 1", WHITE, -31, 2},
    // c2 pinned on the rank by h2: 0 - 8, x2, -33.
    {"pawn pinned on a rank", "8/8/8/k7/8/8/K1P4r/8 w - - 0 1", WHITE, -49, 2},
    // e2 pinned on its file, e3 free: 0 + 8, x2, -33 = -17, and no guard
    // bonus for f3. f3: 1 + 8, x2 = 18, neighbour e2.
    {"pawn pinned on its file", "k3r3/8/8/8/8/5P2/4P3/4K3 w - - 0 1", WHITE, 1, 2},
    // Rook c3 pinned diagonally: no mobility, force 2, pressure c6 and c8
    // (through the black king): 2 x 32 / 7.
    {"rook pinned on a diagonal", "8/2k5/8/4b3/8/2R5/8/K7 b - - 0 1", WHITE, 9, 2},
    // Bishop e5, seeing through the white rook: lone minor, -200 + 16 / 7.
    {"lone bishop sees through a rook", "8/2k5/8/4b3/8/2R5/8/K7 b - - 0 1", BLACK, -198, 2},
    // Rook e3 pinned on the e-file: file mobility e1-e2, e4-e8 = 7 at one
    // point each; no pressure.
    {"rook pinned on its file", "k3r3/8/8/8/8/4R3/8/4K3 w - - 0 1", WHITE, 7, 2},
    // Queen c3 pinned diagonally: diagonal b2, a1, d4, e5 = 4; all its lines
    // press: c7 (file, through the king) 16; force 4: 4 + 64 / 7.
    {"queen pinned on a diagonal", "2k5/8/8/4b3/8/2Q5/8/K7 b - - 0 1", WHITE, 13, 4},
    // Bishop g2 pinned on the anti-diagonal by the queen f3, which it sees
    // through: h1, f3-a8 = 7; b7 next to a8: 16; force 1 with a pawn.
    // Pawn a2: (0 + 8) x 2 - 33 = -17. -17 + 7 + 16 / 7.
    {"bishop pinned on an anti-diagonal", "k7/8/8/8/8/5q2/P5B1/7K w - - 0 1", WHITE, -8, 2},
    // Bishop b1 pinned on the rank: no mobility. Pawn h2: -17.
    {"bishop pinned on a rank", "k7/8/8/8/8/8/7P/KB5r w - - 0 1", WHITE, -17, 2},
    // Pinned knight e2: no bonus, but c3 and d4 next to c4 press: 32 / 7.
    // Pawn a2: -17 (b3 is empty, so no pressure).
    {"pinned knight presses", "4r3/8/8/8/2k5/8/P3N3/4K3 w - - 0 1", WHITE, -13, 2},
    // Bishop c1 sees through the black rook e3: d2-h6 and b2, a3 = 7 x 8.
    // Pawn a2: -17.
    {"bishop sees through a rook", "7k/8/8/8/8/4r3/P7/2B4K w - - 0 1", WHITE, 39, 2},
    // Queen a1 sees through the black king a5: 7 + 7 + 7 = 21; a4 and a6
    // press: 4 x 32 / 7.
    {"queen sees through the king", "8/8/8/k7/8/8/8/Q6K b - - 0 1", WHITE, 39, 4},
    // Rooks a1 and b1 see through each other and the queen b5: 14 squares
    // each at 4; b7 and b8 next to c8: 4 x 32 / 7.
    {"rooks see through rooks and queens", "2k5/8/8/1q6/8/8/8/RR5K w - - 0 1", WHITE, 130, 4},
    // -200 + 32 / 7; the knight's bonus is replaced too.
    {"lone knight", "4k3/8/8/4N3/8/8/8/4K3 w - - 0 1", WHITE, -196, 2},
    // -200 + 16 (d7) / 7.
    {"lone bishop", "4k3/8/8/1B6/8/8/8/7K b - - 0 1", WHITE, -198, 2},
    // Force 2, 6, 7 and 8 with the same pressure 48: 84 + 96 / 7,
    // 97 + 288 / 7, 103 + 48, 109 + 48 (in full, not 8 x 48 / 7).
    {"pressure at force 2", "k7/8/2N5/2N5/8/8/8/6K1 w - - 0 1", WHITE, 97, 2},
    {"pressure at force 6", "k7/8/2N5/2N5/8/8/8/6KQ w - - 0 1", WHITE, 138, 6},
    {"pressure at force 7", "k7/8/2N5/2N5/8/8/8/N5KQ w - - 0 1", WHITE, 151, 7},
    {"pressure at force 8", "k6N/8/2N5/2N5/8/8/8/N5KQ w - - 0 1", WHITE, 157, 8},
};

TEST_F(Eval, HandComputedSideTerms) {
    for (const SideCase &c : SIDE_CASES) {
        setUp(c.fen);
        int force = 0;
        int score = evaluateSide(c.side, force);
        if (c.score != INT32_MIN) {
            EXPECT_EQ(score, c.score) << c.what;
        }
        EXPECT_EQ(force, c.force) << c.what;
    }
}

TEST_F(Eval, StartPositionSidesAreEqual) {
    setUp("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    int fw = 0, fb = 0;
    EXPECT_EQ(evaluateSide(WHITE, fw), evaluateSide(BLACK, fb));
}

TEST_F(Eval, LeavesThePositionAsItWas) {
    setUp("r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1");
    Position before;
    memcpy(&before, &pos, sizeof pos);
    evaluate(WHITE);
    evaluate(BLACK);
    EXPECT_EQ(memcmp(&before, &pos, sizeof pos), 0);
}

} // namespace
