// Attack queries: fixed cases from the rules, and every square of every node
// of small trees against walks of the board that use no attack table.
#include <gtest/gtest.h>

#include "movegen/movegen.h"
#include "tests/reference.h"

namespace {

using reference::sq;
using reference::squares;

int kindOn(Square s) { return reference::kindAt(s); }

bool onBoard(int f, int r) { return f >= 0 && f < 8 && r >= 0 && r < 8; }

const int ROOK_DIRS[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
const int BISHOP_DIRS[4][2] = {{1, 1}, {-1, -1}, {1, -1}, {-1, 1}};

// Pieces of colour by (king included or not) that attack s, by walking.
Bitboard walkAttackers(Square s, Colour by, bool withKing) {
    Bitboard mine = pos.colourSets[by], occ = occupancy(), found = 0;
    int sf = s % 8, sr = s / 8;
    auto at = [&](int f, int r, int kind) {
        if (!onBoard(f, r)) return;
        Square t = 8 * r + f;
        if ((mine & squareBit[t]) && kindOn(t) == kind) found |= squareBit[t];
    };
    static const int kn[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
    for (auto &d : kn) at(sf + d[0], sr + d[1], KNIGHT);
    if (withKing)
        for (int df = -1; df <= 1; df++)
            for (int dr = -1; dr <= 1; dr++)
                if (df || dr) at(sf + df, sr + dr, KING);
    int behind = by == WHITE ? sr - 1 : sr + 1; // a pawn attacks one rank forward
    at(sf - 1, behind, PAWN);
    at(sf + 1, behind, PAWN);
    for (int line = 0; line < 2; line++)
        for (auto &d : line ? BISHOP_DIRS : ROOK_DIRS)
            for (int f = sf + d[0], r = sr + d[1]; onBoard(f, r); f += d[0], r += d[1]) {
                Square t = 8 * r + f;
                if (!(occ & squareBit[t])) continue;
                int k = kindOn(t);
                if ((mine & squareBit[t]) && (k == QUEEN || k == (line ? BISHOP : ROOK))) found |= squareBit[t];
                break;
            }
    return found;
}

// Pieces not of colour c that are the first piece from s along a line whose
// second piece is a slider of c moving along that line.
Bitboard walkPinned(Square s, Colour c) {
    Bitboard occ = occupancy(), result = 0;
    int sf = s % 8, sr = s / 8;
    for (int line = 0; line < 2; line++)
        for (auto &d : line ? BISHOP_DIRS : ROOK_DIRS) {
            Square first = -1;
            for (int f = sf + d[0], r = sr + d[1]; onBoard(f, r); f += d[0], r += d[1]) {
                Square t = 8 * r + f;
                if (!(occ & squareBit[t])) continue;
                if (first < 0) {
                    if (pos.colourSets[c] & squareBit[t]) break;
                    first = t;
                    continue;
                }
                int k = kindOn(t);
                if ((pos.colourSets[c] & squareBit[t]) && (k == QUEEN || k == (line ? BISHOP : ROOK)))
                    result |= squareBit[first];
                break;
            }
        }
    return result;
}

TEST(AttackQueries, AdjacentKingsAttackButDoNotCheck) {
    ASSERT_TRUE(setPosition("8/8/8/8/8/3k4/8/3K4 w - - 0 1"));
    // The kings stand two apart; d2 is attacked by the black king only.
    EXPECT_EQ(attackersOf(sq("d2"), WHITE), 0u);
    EXPECT_EQ(isAttacked(sq("d2"), WHITE), 1);
    EXPECT_EQ(isAttacked(sq("d1"), WHITE), 0);
    // With a rook beside it, the black king still counts only for isAttacked.
    ASSERT_TRUE(setPosition("8/8/8/8/8/3k4/8/r2K4 w - - 0 1"));
    EXPECT_EQ(attackersOf(sq("c2"), WHITE), 0u);
    EXPECT_EQ(isAttacked(sq("c2"), WHITE), 1);
    EXPECT_EQ(attackersOf(sq("c1"), WHITE), squares({"a1"}));
}

TEST(AttackQueries, EachAttackerKindAndDoubleCheck) {
    struct Case {
        const char *fen, *square;
        Colour side;
        Bitboard attackers;
    } cases[] = {
        {"4k3/8/8/8/8/8/3p4/4K3 w - - 0 1", "e1", WHITE, squares({"d2"})},  // pawn
        {"4k3/8/8/8/8/8/4p3/4K3 w - - 0 1", "e1", WHITE, 0},                 // a pawn ahead does not
        {"4k3/8/8/8/8/3n4/8/4K3 w - - 0 1", "e1", WHITE, squares({"d3"})},  // knight
        {"4k3/8/8/8/8/8/8/q3K3 w - - 0 1", "e1", WHITE, squares({"a1"})},   // queen on the rank
        {"4k3/8/8/b7/8/8/8/4K3 w - - 0 1", "e1", WHITE, squares({"a5"})},   // bishop
        {"4k3/8/8/b7/8/2P5/8/4K3 w - - 0 1", "e1", WHITE, 0},                // blocked
        {"4r1k1/8/8/8/8/5n2/8/4K3 w - - 0 1", "e1", WHITE, squares({"e8", "f3"})},
        {"4k3/8/8/8/8/8/4P3/4K3 b - - 0 1", "d3", BLACK, squares({"e2"})},  // white pawn, any square
        {"3rk3/8/8/8/8/8/8/4K3 w - - 0 1", "d1", WHITE, squares({"d8"})},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(setPosition(c.fen)) << c.fen;
        EXPECT_EQ(attackersOf(sq(c.square), c.side), c.attackers) << c.fen << " " << c.square;
        EXPECT_EQ(isAttacked(sq(c.square), c.side), c.attackers ? 1 : 0) << c.fen << " " << c.square;
    }
}

TEST(AttackQueries, PinnedAgainstTheKing) {
    struct Case {
        const char *fen;
        Bitboard pinned; // white pieces pinned to the white king
    } cases[] = {
        {"6k1/8/8/8/4r3/8/4N3/4K3 w - - 0 1", squares({"e2"})},
        {"6k1/8/8/8/4r3/4P3/4N3/4K3 w - - 0 1", 0},            // two pieces between
        {"6k1/8/8/8/4r3/8/4n3/4K3 w - - 0 1", 0},              // the slider's own piece
        {"6k1/8/8/8/4r3/8/4B3/4K3 w - - 0 1", squares({"e2"})}, // a bishop on a file line
        {"6kr/8/8/8/8/8/1P6/K7 w - - 0 1", 0},                  // a rook off its line
        {"6kq/8/8/8/8/8/1P6/K7 w - - 0 1", squares({"b2"})},
        {"3rk3/8/8/b7/8/8/3Q4/r2NK2q w - - 0 1", squares({"d1", "d2"})},
        {"4k3/8/8/8/8/8/8/r1N1K2R w - - 0 1", squares({"c1"})},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(setPosition(c.fen)) << c.fen;
        EXPECT_EQ(pinnedAgainst(pos.kingSquare[WHITE], BLACK), c.pinned) << c.fen;
    }
}

TEST(AttackQueries, LineKinds) {
    struct Case {
        const char *a, *b;
        int line;
    } cases[] = {
        {"a1", "h8", LINE_DIAG},     {"h1", "a8", LINE_ANTIDIAG}, {"a1", "a8", LINE_FILE},
        {"a1", "h1", LINE_RANK},     {"c1", "h6", LINE_DIAG},     {"e4", "b7", LINE_ANTIDIAG},
        {"d4", "e5", LINE_DIAG},     {"d4", "c5", LINE_ANTIDIAG}, {"g2", "g3", LINE_FILE},
        {"b3", "c3", LINE_RANK},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(lineKind(sq(c.a), sq(c.b)), c.line) << c.a << c.b;
        EXPECT_EQ(lineKind(sq(c.b), sq(c.a)), c.line) << c.b << c.a;
    }
}

TEST(AttackQueries, MovesAlongByKind) {
    const int lines[4] = {LINE_RANK, LINE_FILE, LINE_DIAG, LINE_ANTIDIAG};
    for (int line : lines) {
        bool straight = line == LINE_RANK || line == LINE_FILE;
        EXPECT_EQ(movesAlong(ROOK, line), straight) << line;
        EXPECT_EQ(movesAlong(BISHOP, line), !straight) << line;
        EXPECT_TRUE(movesAlong(QUEEN, line)) << line;
    }
}

// Every square, both colours, at every node of the trees.
void checkQueries(int depth, Colour side, int ply) {
    for (Colour c = WHITE; c <= BLACK; c++) {
        for (Square s = 0; s < 64; s++) {
            ASSERT_EQ(attackersOf(s, c), walkAttackers(s, c ^ 1, false)) << "square " << s << " colour " << c;
            ASSERT_EQ(isAttacked(s, c), walkAttackers(s, c ^ 1, true) ? 1 : 0) << "square " << s;
            ASSERT_EQ(pinnedAgainst(s, c), walkPinned(s, c)) << "square " << s << " colour " << c;
        }
    }
    if (depth == 0) return;
    listMoves(attackersOf(pos.kingSquare[side], side), side, ply);
    for (int i = 0; i < moveCount[ply]; i++) {
        Move m = moveList[ply][i];
        makeMove(side, m);
        checkQueries(depth - 1, side ^ 1, ply + 1);
        unmakeMove(side, m);
        if (testing::Test::HasFatalFailure()) return;
    }
}

TEST(AttackQueries, EveryNodeMatchesBoardWalks) {
    const char *fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
        "3q4/1k6/8/3r4/Q2NB3/8/1b1R4/3K4 w - - 0 1",
    };
    for (const char *fen : fens) {
        ASSERT_TRUE(setPosition(fen)) << fen;
        checkQueries(2, pos.sideToMove, 0);
        ASSERT_FALSE(HasFatalFailure()) << fen;
    }
}

// The checkers found from the move against the full test on the board the
// move leaves, for every legal move at every node of small trees; the tally
// makes sure the trees hold each kind of move that takes its own path.
struct CheckTally {
    int castlings = 0, enPassants = 0, promotionChecks = 0, discovered = 0, doubles = 0, kingUncovers = 0;
};

void checkCheckers(int depth, Colour side, int ply, CheckTally &tally) {
    listMoves(attackersOf(pos.kingSquare[side], side), side, ply);
    for (int i = 0; i < moveCount[ply]; i++) {
        const Move m = moveList[ply][i];
        makeMove(side, m);
        const Bitboard expected = attackersOf(pos.kingSquare[side ^ 1], side ^ 1);
        ASSERT_EQ(checkersAfterMove(side, m), expected) << "move " << m << " ply " << ply;
        const bool castling = movePiece(m) == KING && ((moveFrom(m) ^ moveTo(m)) & 3) == 2;
        tally.castlings += castling;
        tally.enPassants += moveCaptured(m) == EN_PASSANT;
        tally.promotionChecks += movePromotion(m) && (expected & squareBit[moveTo(m)]);
        tally.discovered += (expected & ~squareBit[moveTo(m)]) != 0 && !castling;
        tally.doubles += bitCount(expected) >= 2;
        tally.kingUncovers += movePiece(m) == KING && expected && !castling;
        if (depth > 1) checkCheckers(depth - 1, side ^ 1, ply + 1, tally);
        unmakeMove(side, m);
        if (testing::Test::HasFatalFailure()) return;
    }
}

TEST(AttackQueries, CheckersAfterEveryMoveMatchTheFullTest) {
    const struct {
        const char *fen;
        int depth;
    } cases[] = {
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", 3},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4},
        {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3},
        {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3},
        {"3q4/1k6/8/3r4/Q2NB3/8/1b1R4/3K4 w - - 0 1", 3},
        // Rooks and bishops behind knights, pawns and a king, which uncover
        // the check as they move; castling onto the king's file.
        {"4k3/8/2N5/8/B3N3/8/4R3/R3K3 w Q - 0 1", 3},
        {"1k6/8/1K6/8/8/8/8/1R6 w - - 0 1", 3},
        {"3k4/8/8/8/8/8/8/R3K2R w KQ - 0 1", 3},
        // En passant captures that check directly and by uncovering.
        {"8/8/8/2k5/3Pp3/8/8/4K2B b - d3 0 1", 2},
        {"8/8/3k4/8/1pP5/8/8/3QK3 b - c3 0 1", 2},
        {"7k/8/8/1K1pP3/8/8/8/8 w - d6 0 1", 3},
        // Promotions that check, by the promoted kind and by uncovering.
        {"k2n4/2P5/8/8/8/8/8/4K2R w - - 0 1", 3},
        {"8/R2P3k/8/8/8/8/8/4K3 w - - 0 1", 3},
        {"3k4/1P3P2/8/8/8/8/p5p1/1K2R3 w - - 0 1", 3},
    };
    CheckTally tally;
    for (const auto &c : cases) {
        ASSERT_TRUE(setPosition(c.fen)) << c.fen;
        checkCheckers(c.depth, pos.sideToMove, 0, tally);
        ASSERT_FALSE(HasFatalFailure()) << c.fen;
    }
    EXPECT_GT(tally.castlings, 0);
    EXPECT_GT(tally.enPassants, 0);
    EXPECT_GT(tally.promotionChecks, 0);
    EXPECT_GT(tally.discovered, 0);
    EXPECT_GT(tally.doubles, 0);
    EXPECT_GT(tally.kingUncovers, 0);
}

// The pair tables against walks of the board.
TEST(AttackQueries, SquarePairTables) {
    for (Square a = 0; a < 64; a++)
        for (Square b = 0; b < 64; b++) {
            const int df = fileOf(b) - fileOf(a), dr = rankOf(b) - rankOf(a);
            int number = 0;
            Bitboard between = 0;
            if (a != b && (df == 0 || dr == 0 || df == dr || df == -dr)) {
                number = dr == 0 ? 1 : df == 0 ? 2 : df == dr ? 3 : 4;
                EXPECT_EQ(4 << number, lineKind(a, b)) << a << " " << b;
                const int sf = (df > 0) - (df < 0), sr = (dr > 0) - (dr < 0);
                for (int f = fileOf(a) + sf, r = rankOf(a) + sr; 8 * r + f != b; f += sf, r += sr)
                    between |= squareBit[8 * r + f];
                EXPECT_TRUE(squareLines.set[number][a] & squareBit[b]) << a << " " << b;
            }
            EXPECT_EQ(squareLines.number[a][b], number) << a << " " << b;
            EXPECT_EQ(squareLines.between[a][b], between) << a << " " << b;
        }
    for (Square s = 0; s < 64; s++) {
        EXPECT_EQ(squareLines.set[0][s], 0u);
        EXPECT_EQ(squareLines.set[1][s] & ~squareBit[s], rankAttacks(s, 0));
        EXPECT_EQ(squareLines.set[2][s] & ~squareBit[s], fileAttacks(s, 0));
        EXPECT_EQ(squareLines.set[3][s] & ~squareBit[s], diagAttacks(s, 0));
        EXPECT_EQ(squareLines.set[4][s] & ~squareBit[s], antiDiagAttacks(s, 0));
        EXPECT_EQ(squareLines.lines[s][0], rookAttacks(s, 0)) << s;
        EXPECT_EQ(squareLines.lines[s][1], bishopAttacks(s, 0)) << s;
        EXPECT_EQ(rookLines(s) & ~squareBit[s], rookAttacks(s, 0)) << s;
        EXPECT_EQ(bishopLines(s) & ~squareBit[s], bishopAttacks(s, 0)) << s;
        for (Colour c = WHITE; c <= BLACK; c++)
            for (int kind = 0; kind < 8; kind++) {
                const Bitboard expected =
                    kind == KNIGHT ? knightAttacks[s] : kind == PAWN ? pawnAttacks[64 * c + s] : 0;
                EXPECT_EQ(squareLines.contact[c][kind][s], expected) << s << " " << c << " " << kind;
            }
    }
}

} // namespace
