// The order of the move lists: it fixes every tie in the search, so each
// rule of it is checked on a position that shows it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "movegen/movegen.h"

namespace {

std::string name(Move m) {
    std::string s;
    s += char('a' + moveFrom(m) % 8);
    s += char('1' + moveFrom(m) / 8);
    s += char('a' + moveTo(m) % 8);
    s += char('1' + moveTo(m) / 8);
    if (movePromotion(m)) s += char(PIECE_LETTERS[movePromotion(m)] + 32);
    return s;
}

// The legal list (or the tactical list) of the side to move, as text.
std::vector<std::string> listed(const char *fen, bool tactical = false, int *result = nullptr) {
    EXPECT_TRUE(setPosition(fen)) << fen;
    Colour side = pos.sideToMove;
    Bitboard checkers = attackersOf(pos.kingSquare[side], side);
    int r = tactical ? listTacticalMoves(checkers, side, 0) : listMoves(checkers, side, 0);
    if (result) *result = r;
    std::vector<std::string> out;
    for (int i = 0; i < moveCount[0]; i++) out.push_back(name(moveList[0][i]));
    return out;
}

using Names = std::vector<std::string>;

bool contains(const Names &v, const std::string &m) { return std::find(v.begin(), v.end(), m) != v.end(); }

size_t indexOf(const Names &v, const std::string &m) { return std::find(v.begin(), v.end(), m) - v.begin(); }

TEST(ListOrder, StartPosition) {
    Names expected = {"a2a3", "a2a4", "b2b3", "b2b4", "c2c3", "c2c4", "d2d3", "d2d4", "e2e3", "e2e4",
                      "f2f3", "f2f4", "g2g3", "g2g4", "h2h3", "h2h4", "b1a3", "b1c3", "g1f3", "g1h3"};
    EXPECT_EQ(listed(START_FEN), expected);
}

TEST(ListOrder, BlackDoubleStepBeforeSingleStep) {
    Names moves = listed("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    ASSERT_GE(moves.size(), 4u);
    EXPECT_EQ(Names(moves.begin(), moves.begin() + 4), (Names{"a7a5", "a7a6", "b7b5", "b7b6"}));
}

TEST(ListOrder, PromotionsCapturesFirstQueenKnightRookBishop) {
    Names moves = listed("1r2k3/P7/8/8/8/8/8/4K3 w - - 0 1");
    size_t i = indexOf(moves, "a7b8q");
    ASSERT_LT(i + 8, moves.size() + 1);
    EXPECT_EQ(Names(moves.begin() + i, moves.begin() + i + 8),
              (Names{"a7b8q", "a7b8n", "a7b8r", "a7b8b", "a7a8q", "a7a8n", "a7a8r", "a7a8b"}));
}

TEST(ListOrder, CastlingFollowsItsRook) {
    Names moves = listed("4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1");
    // King first, then the a1 rook's moves and castling, then the h1 rook's.
    size_t c1 = indexOf(moves, "e1c1"), g1 = indexOf(moves, "e1g1");
    ASSERT_LT(c1, moves.size());
    ASSERT_LT(g1, moves.size());
    EXPECT_EQ(moves[c1 - 1], "a1a8"); // the a1 rook's last move (highest square)
    EXPECT_EQ(moves[c1 + 1].substr(0, 2), "h1");
    EXPECT_EQ(g1, moves.size() - 1);
    EXPECT_EQ(moves[g1 - 1], "h1h8");
}

TEST(Castling, AttackedAndOccupiedSquares) {
    struct Case {
        const char *fen;
        bool kingSide, queenSide;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1", true, true},
        {"4k3/8/8/8/8/8/5r2/R3K2R w KQ - 0 1", false, true},  // f1 attacked
        {"4k3/8/8/8/8/8/6r1/R3K2R w KQ - 0 1", false, true},  // g1 attacked
        {"4k3/8/8/8/8/8/1r6/R3K2R w KQ - 0 1", true, true},   // only b1 attacked
        {"4k3/8/8/8/8/8/2r5/R3K2R w KQ - 0 1", true, false},  // c1 attacked
        {"4k3/8/8/8/8/8/3r4/R3K2R w KQ - 0 1", true, false},  // d1 attacked
        {"4k3/8/8/8/8/8/8/RN2K2R w KQ - 0 1", true, false},   // b1 occupied
        {"4k3/8/8/8/8/8/8/R3KB1R w KQ - 0 1", false, true},   // f1 occupied
        {"4k3/8/8/8/8/8/8/R3K2R w - - 0 1", false, false},    // no rights
        {"r3k2r/8/8/8/8/8/8/4K3 b kq - 0 1", true, true},
        {"r3k2r/8/8/8/8/8/8/4K1R1 b kq - 0 1", false, true}, // g8 attacked
    };
    for (const Case &c : cases) {
        Names moves = listed(c.fen);
        bool white = pos.sideToMove == WHITE;
        EXPECT_EQ(contains(moves, white ? "e1g1" : "e8g8"), c.kingSide) << c.fen;
        EXPECT_EQ(contains(moves, white ? "e1c1" : "e8c8"), c.queenSide) << c.fen;
    }
}

TEST(EnPassant, RankPinAndPinLines) {
    // Both pawns leaving the rank would expose the king to the rook on h5.
    EXPECT_FALSE(contains(listed("8/8/8/KPp4r/8/8/8/7k w - c6 0 1"), "b5c6"));
    EXPECT_TRUE(contains(listed("8/8/8/KPp5/7r/8/8/7k w - c6 0 1"), "b5c6"));
    // Pinned on the a1-h8 diagonal by g7: en passant would leave the line.
    Names off = listed("7k/6b1/8/3pP3/8/8/8/K7 w - d6 0 1");
    for (const std::string &m : off) EXPECT_NE(m.substr(0, 2), "e5") << m;
    // Pinned on the a2-g8 diagonal: en passant along the pin line is legal,
    // the step off it is not.
    Names along = listed("6b1/8/8/3Pp3/8/8/K7/7k w - e6 0 1");
    EXPECT_TRUE(contains(along, "d5e6"));
    EXPECT_FALSE(contains(along, "d5d6"));
}

TEST(Pins, PawnsAndSliders) {
    // Pawn pinned along its file still steps, also two squares.
    Names file = listed("4r1k1/8/8/8/8/8/4P3/4K3 w - - 0 1");
    EXPECT_TRUE(contains(file, "e2e3"));
    EXPECT_TRUE(contains(file, "e2e4"));
    // Pinned on a diagonal: only the pinner, when it stands on the capture square.
    Names diag = listed("6k1/8/8/8/8/2b5/3P4/4K3 w - - 0 1");
    EXPECT_FALSE(contains(diag, "d2d3"));
    EXPECT_FALSE(contains(diag, "d2d4"));
    EXPECT_TRUE(contains(diag, "d2c3"));
    Names farPin = listed("6k1/8/8/8/1b6/8/3P4/4K3 w - - 0 1");
    for (const std::string &m : farPin) EXPECT_NE(m.substr(0, 2), "d2") << m;
    // Pinned along a rank: no move at all.
    Names rank = listed("6k1/8/8/8/8/8/K1P3r1/8 w - - 0 1");
    for (const std::string &m : rank) EXPECT_NE(m.substr(0, 2), "c2") << m;
    // A rook pinned on a file moves along it, up to and including the pinner
    // and back towards its king; a bishop pinned on a file has no move.
    Names rook = listed("4r1k1/8/8/8/8/4R3/8/4K3 w - - 0 1");
    Names rookMoves;
    for (const std::string &m : rook)
        if (m.substr(0, 2) == "e3") rookMoves.push_back(m);
    EXPECT_EQ(rookMoves, (Names{"e3e8", "e3e2", "e3e4", "e3e5", "e3e6", "e3e7"}));
    Names bishop = listed("4r1k1/8/8/8/8/4B3/8/4K3 w - - 0 1");
    for (const std::string &m : bishop) EXPECT_NE(m.substr(0, 2), "e3") << m;
}

TEST(Evasions, DoubleAndContactChecks) {
    int result = 0;
    Names twice = listed("4k3/8/8/8/8/5n2/8/4K2r w - - 0 1", false, &result);
    EXPECT_EQ(result, 2);
    EXPECT_FALSE(twice.empty());
    for (const std::string &m : twice) EXPECT_EQ(m.substr(0, 2), "e1") << m;
    // A knight check has no interpositions: the rook can only take it.
    Names knight = listed("4k3/8/8/8/8/R2n4/8/4K3 w - - 0 1", false, &result);
    EXPECT_EQ(result, 1);
    Names nonKing;
    for (const std::string &m : knight)
        if (m.substr(0, 2) != "e1") nonKing.push_back(m);
    EXPECT_EQ(nonKing, (Names{"a3d3"}));
}

TEST(Evasions, SliderChecks) {
    // Queen h8 checks a1 along the long diagonal: the rook blocks on g7;
    // b1 is a king escape, not a block.
    Names diag = listed("7q/8/8/8/8/7k/8/K5R1 w - - 0 1");
    EXPECT_TRUE(contains(diag, "g1g7"));
    EXPECT_FALSE(contains(diag, "g1b1"));
    EXPECT_LT(indexOf(diag, "a1a2"), indexOf(diag, "g1g7"));
    // King b2 checked from h8: a1 stays attacked through the empty king square.
    Names b2 = listed("7q/8/8/8/8/8/1K6/7k w - - 0 1");
    EXPECT_TRUE(contains(b2, "b2a2"));
    EXPECT_FALSE(contains(b2, "b2a1"));
    // Rook e8 checks e1: king moves, then blocks square by square, pieces in
    // ascending square order (the h1 bishop before the c3 knight on e4).
    EXPECT_EQ(listed("4r1k1/8/8/8/8/2N5/8/4K2B w - - 0 1"),
              (Names{"e1d1", "e1f1", "e1d2", "e1f2", "c3e2", "h1e4", "c3e4"}));
    // Rook h4 checks a4 along the rank: a double step and a single step block.
    EXPECT_EQ(listed("7k/8/8/8/K6r/5P2/4P3/8 w - - 0 1"),
              (Names{"a4a3", "a4b3", "a4a5", "a4b5", "e2e4", "f3f4"}));
}

TEST(Evasions, PawnChecksAndPromotions) {
    // A checking pawn that just made a double step: the king takes it first,
    // then the en-passant capture.
    Names ep = listed("8/8/8/3Pp3/3K4/8/8/7k w - e6 0 1");
    EXPECT_TRUE(contains(ep, "d5e6"));
    EXPECT_LT(indexOf(ep, "d4e5"), indexOf(ep, "d5e6"));
    // Taking the checker with a promotion gives four moves, and so does
    // blocking with a step onto the last rank.
    Names take = listed("1r5k/P7/8/8/8/8/8/1K6 w - - 0 1");
    size_t q = indexOf(take, "a7b8q");
    ASSERT_LT(q + 3, take.size());
    EXPECT_EQ(Names(take.begin() + q, take.begin() + q + 4), (Names{"a7b8q", "a7b8n", "a7b8r", "a7b8b"}));
    Names block = listed("K6r/2P5/8/8/8/8/8/7k w - - 0 1");
    size_t c = indexOf(block, "c7c8q");
    ASSERT_LT(c + 3, block.size());
    EXPECT_EQ(Names(block.begin() + c, block.begin() + c + 4), (Names{"c7c8q", "c7c8n", "c7c8r", "c7c8b"}));
}

TEST(MateAndStalemate, EmptyListsAndResults) {
    int result = -1;
    EXPECT_TRUE(listed("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1", false, &result).empty());
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(listed("R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", false, &result).empty());
    EXPECT_NE(result, 0);
}

TEST(TacticalOrder, PromotionsAndPieceKinds) {
    // The b7 pawn: the capture promotion on a8, then the step; queen only.
    EXPECT_EQ(listed("r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1", true), (Names{"b7a8q", "b7b8q"}));
    // Steps that do not promote are not tactical.
    int result = -1;
    EXPECT_TRUE(listed(START_FEN, true, &result).empty());
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(listed("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", true).empty());
    // Knight, then bishop, then rook: bishops before rooks here.
    EXPECT_EQ(listed("4k3/8/p7/3p4/8/2N5/8/R3KB2 w - - 0 1", true), (Names{"c3d5", "f1a6", "a1a6"}));
    // In check the tactical list is the full evasion list, quiet moves included.
    EXPECT_EQ(listed("7k/8/8/8/K6r/5P2/4P3/8 w - - 0 1", true),
              (Names{"a4a3", "a4b3", "a4a5", "a4b5", "e2e4", "f3f4"}));
}

TEST(TacticalOrder, KingAndPinnedCaptures) {
    // The king does not take a defended piece.
    EXPECT_TRUE(listed("4k3/8/8/8/8/3p4/2n5/3K4 w - - 0 1", true).empty());
    EXPECT_EQ(listed("4k3/8/8/8/8/8/2n5/3K4 w - - 0 1", true), (Names{"d1c2"}));
    // A pinned bishop takes only its pinner.
    EXPECT_EQ(listed("4k3/8/8/8/b7/3p4/2B5/3K4 w - - 0 1", true), (Names{"c2a4"}));
    // En passant is tactical, and not when it would open the rank to the king.
    EXPECT_EQ(listed("8/8/8/KPp5/7r/8/8/7k w - c6 0 1", true), (Names{"b5c6"}));
    EXPECT_TRUE(listed("8/8/8/KPp4r/8/8/8/7k w - c6 0 1", true).empty());
}

} // namespace
