// Faults the fuzz targets found, as unit tests on every build. The inputs
// themselves are in tests/fuzz/regressions/, which every fuzz run replays.
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "tests/driver/game_setup.h"
#include "tests/reference.h"

namespace {

struct Board {
    unsigned char bytes[offsetof(Position, undoStack)];
    Board() { memcpy(bytes, &pos, sizeof bytes); }
    bool operator==(const Board &o) const { return memcmp(bytes, o.bytes, sizeof bytes) == 0; }
};

// protocol/undo-past-half-move-clock-127: a game in force mode went on past
// the fifty-move draw until the half-move clock passed 127, the most the
// undo record keeps; "undo" then restored another clock than the one before
// the move.
TEST(FuzzRegressions, TakeBacksPastHalfMoveClock127RestoreEveryBoard) {
    game_setup::newGame("4k3/8/8/8/8/8/8/R3K3 w - - 99 80");
    const char *cycle[] = {"a1a2\n", "e8d8\n", "a2a1\n", "d8e8\n"};
    std::vector<Board> before;
    testing::internal::CaptureStdout(); // a fifty-move result line after every move
    for (int i = 0; i < 40; i++) {
        before.emplace_back();
        char text[8];
        strcpy(text, cycle[i % 4]);
        Move m;
        ASSERT_GT(enterMove(text, pos.sideToMove, &m), 0) << "move " << i << " is a fifty-move draw";
    }
    testing::internal::GetCapturedStdout();
    EXPECT_GE(pos.plyClock >> 10, 100);
    while (!before.empty()) {
        char undo[] = "undo\n";
        ASSERT_EQ(executeCommand(undo), STEP_OK);
        EXPECT_TRUE(Board() == before.back())
            << "after taking back move " << before.size() - 1 << " (half-move clock now "
            << (pos.plyClock >> 10) << ")";
        before.pop_back();
    }
    EXPECT_EQ(pos.plyClock >> 10, 99);
}

// fen/en-passant-*: the reader took "//" for an empty rank and set up a
// board where taking en passant uncovers the king, and the generator listed
// that capture. The text with the empty rank is refused now; the board
// itself, and its mirror, give only moves that leave the king safe.
TEST(FuzzRegressions, EnPassantUncoveringTheKingIsNeverListed) {
    ASSERT_TRUE(setPosition(START_FEN));
    const Board start;
    EXPECT_EQ(setPosition("rnbqbnrk//8/8/3Pp3/8/PQP1PPPP/RNBQKBNR b KQkqP/RNBQKBNR  d3 0 3"), 0);
    EXPECT_TRUE(Board() == start);
    for (const char *fen : {"rnbqbnrk/8/8/8/3Pp3/8/PQP1PPPP/RNBQKBNR b - d3 0 3",
                            "1b2k3/8/8/3Pp3/8/8/7K/8 w - e6 0 2"}) {
        SCOPED_TRACE(fen);
        ASSERT_TRUE(setPosition(fen));
        const Colour side = pos.sideToMove;
        const Bitboard checkers = attackersOf(pos.kingSquare[side], side);
        for (bool tactical : {false, true}) {
            if (tactical)
                listTacticalMoves(checkers, side, 0);
            else
                listMoves(checkers, side, 0);
            const std::vector<Move> moves(moveList[0], moveList[0] + moveCount[0]);
            for (Move m : moves) {
                makeMove(side, m);
                EXPECT_FALSE(reference::kingAttacked(side)) << "move " << m << (tactical ? " (tactical)" : "");
                unmakeMove(side, m);
            }
        }
    }
}

} // namespace
