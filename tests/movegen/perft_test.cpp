// Perft against published counts, and every node of perft trees checked
// against a slow reference generator and the tactical generator.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "movegen/movegen.h"
#include "tests/movegen/epd.h"
#include "tests/reference.h"

namespace {

#ifdef NDEBUG
constexpr uint64_t LEAF_BUDGET = 5000000;
#else
constexpr uint64_t LEAF_BUDGET = 500000; // sanitizer and debug builds are slower
#endif

TEST(Perft, StandardPositionsMatchPublishedCounts) {
    std::vector<EpdCase> cases = readEpd(std::string(QUORVANE_TEST_DATA) + "/perft-standard.epd");
    ASSERT_EQ(cases.size(), 6u);
    for (const EpdCase &c : cases) {
        ASSERT_TRUE(setPosition(c.fen.c_str())) << c.fen;
        for (size_t d = 1; d <= c.counts.size() && c.counts[d - 1] <= LEAF_BUDGET; d++)
            EXPECT_EQ(perft(int(d), pos.sideToMove, 0), c.counts[d - 1]) << c.fen << " depth " << d;
    }
}

// Positions for the node-by-node checks: the standard six plus pins of every
// kind, en passant near the king, promotions, castling through attacks.
const char *TREE_POSITIONS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "8/8/8/KPp4r/8/8/8/7k w - c6 0 1",
    "8/8/8/KPp5/7r/8/8/7k w - c6 0 1",
    "8/8/K6r/3pP3/8/8/8/7k w - d6 0 1",
    "k4b2/8/8/2KpP2r/8/8/8/8 w - d6 0 1", // blocking en passant would open the rank
    "k4b2/8/8/2KpP3/8/8/8/7r w - d6 0 1",
    "4k3/8/8/2b5/3pP3/8/8/7K b - e3 0 1",
    "r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1",
    "r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1",
    "1r2k2r/8/8/8/8/8/8/R3K2R w KQk - 0 1",
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N w - - 0 1",
    "4k3/8/8/8/1b6/8/3P4/4K3 w - - 0 1",
    "4k3/4r3/8/8/8/8/4B3/4K3 w - - 0 1",
    "7k/8/8/8/8/2q5/1R6/K7 w - - 0 1",
    "K7/8/8/3Q4/4q3/8/8/7k w - - 0 1",
    "8/8/3k4/8/8/3K4/8/8 w - - 0 1",
    "6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1",
    "7k/5Q2/6K1/8/8/8/8/8 b - - 0 1",
    "k7/8/1K6/8/8/8/8/7R w - - 0 1",
    // Set-up positions no game reaches, where taking en passant exposes the
    // king: the captured pawn shields it on a diagonal, another pawn gives
    // check, or the capture blocks a check but opens a diagonal.
    "rnbqbnrk/8/8/8/3Pp3/8/PQP1PPPP/RNBQKBNR b - d3 0 3",
    "1b2k3/8/8/3Pp3/8/8/7K/8 w - e6 0 2",
    "k7/8/8/3pPp2/6K1/8/8/8 w - d6 0 1",
    "k7/8/3K3r/4pP2/8/8/7b/8 w - e6 0 1",
};

bool wellFormed(Move m, Colour side) {
    int from = moveFrom(m), to = moveTo(m), piece = movePiece(m), cap = moveCaptured(m);
    if ((m >> 22) != 0 || moveColour(m) != side) return false;
    if (!(pos.colourSets[side] & pos.kindSets[piece] & squareBit[from])) return false;
    if (cap == EN_PASSANT) return piece == PAWN && to == (pos.stateFlags & EP_MASK);
    if (cap == 0) return !(occupancy() & squareBit[to]);
    return (pos.colourSets[side ^ 1] & pos.kindSets[cap] & squareBit[to]) != 0;
}

struct TreeStats {
    uint64_t nodes = 0, inCheck = 0, mates = 0;
};

void checkTree(int depth, Colour side, int ply, TreeStats &st) {
    Bitboard checkers = attackersOf(pos.kingSquare[side], side);
    int result = listMoves(checkers, side, ply);
    std::vector<Move> moves(moveList[ply], moveList[ply] + moveCount[ply]);
    st.nodes++;
    st.inCheck += checkers != 0;
    st.mates += checkers && moves.empty();
    ASSERT_EQ(result != 0, checkers != 0);
    if (checkers) {
        ASSERT_EQ(result, bitCount(checkers));
    }
    ASSERT_LE(moves.size(), 218u);

    std::vector<Move> sorted = moves, expected = reference::legalMoves(side);
    std::sort(sorted.begin(), sorted.end());
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(sorted, expected) << "legal moves differ at ply " << ply;
    for (Move m : moves) ASSERT_TRUE(wellFormed(m, side)) << m;

    listTacticalMoves(checkers, side, ply);
    std::vector<Move> tactical(moveList[ply], moveList[ply] + moveCount[ply]);
    if (checkers) {
        ASSERT_EQ(tactical, moves) << "in check the tactical list is the full evasion list";
    } else {
        std::vector<Move> want;
        for (Move m : moves)
            if ((moveCaptured(m) && !movePromotion(m)) || movePromotion(m) == QUEEN) want.push_back(m);
        std::sort(tactical.begin(), tactical.end());
        std::sort(want.begin(), want.end());
        ASSERT_EQ(tactical, want) << "tactical list differs at ply " << ply;
    }

    if (depth <= 1) return;
    for (Move m : moves) {
        makeMove(side, m);
        checkTree(depth - 1, side ^ 1, ply + 1, st);
        unmakeMove(side, m);
        if (testing::Test::HasFatalFailure()) return;
    }
}

TEST(Generators, EveryNodeMatchesTheReference) {
    const int depth = 3;
    TreeStats st;
    for (const char *fen : TREE_POSITIONS) {
        ASSERT_TRUE(setPosition(fen)) << fen;
        checkTree(depth, pos.sideToMove, 0, st);
        ASSERT_FALSE(HasFatalFailure()) << fen;
    }
    // The trees must reach checks and mates for the evasion paths to count.
    EXPECT_GT(st.inCheck, 20u);
    EXPECT_GT(st.mates, 0u);
}

uint64_t referencePerft(int depth, Colour side) {
    std::vector<Move> moves = reference::legalMoves(side);
    if (depth <= 1) return moves.size();
    uint64_t n = 0;
    for (Move m : moves) {
        makeMove(side, m);
        n += referencePerft(depth - 1, side ^ 1);
        unmakeMove(side, m);
    }
    return n;
}

// Taking en passant removes two pawns at once, which no pin test sees.
// Counts at depth 1 by hand: the 48 moves once listed less e4xd3, which
// uncovers the b2 queen's diagonal to h8; king 5, d6 and not d5xe6, which
// uncovers the b8 bishop's diagonal to h2. Deeper, the reference counts.
TEST(Perft, EnPassantThatUncoversTheKingIsNotListed) {
    struct Case {
        const char *fen, *illegal;
        uint64_t depth1;
    } cases[] = {
        {"rnbqbnrk/8/8/8/3Pp3/8/PQP1PPPP/RNBQKBNR b - d3 0 3", "e4d3", 47},
        {"1b2k3/8/8/3Pp3/8/8/7K/8 w - e6 0 2", "d5e6", 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fen);
        ASSERT_TRUE(setPosition(c.fen));
        const Colour side = pos.sideToMove;
        EXPECT_EQ(perft(1, side, 0), c.depth1);
        EXPECT_EQ(referencePerft(1, side), c.depth1);
        const Move ep = reference::word(reference::sq(c.illegal), reference::sq(c.illegal + 2), PAWN,
                                        side, EN_PASSANT);
        for (bool tactical : {false, true}) {
            Bitboard checkers = attackersOf(pos.kingSquare[side], side);
            if (tactical)
                listTacticalMoves(checkers, side, 0);
            else
                listMoves(checkers, side, 0);
            for (int i = 0; i < moveCount[0]; i++)
                EXPECT_NE(moveList[0][i], ep) << (tactical ? "tactical list" : "move list");
        }
        for (int depth = 2; depth <= 3; depth++)
            EXPECT_EQ(perft(depth, side, 0), referencePerft(depth, side)) << "depth " << depth;
    }
}

} // namespace
