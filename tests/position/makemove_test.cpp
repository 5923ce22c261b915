// Making and unmaking moves: exact restoration, incremental keys, and the
// fixed examples of clocks, flags and material.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "position/position.h"
#include "tests/reference.h"

namespace {
using namespace reference;

// Holds a raw byte copy of the global pos. Only bytes in front of undoStack are compared, so a
// field has to be declared before that array to be covered, and records written to the stack never
// make two boards differ.
struct Snapshot {
    unsigned char bytes[offsetof(Position, undoStack)];
    // Left out of sameBoard; the test that compares two ways of making a move checks it on its
    // own.
    UndoRecord undo[MAX_GAME_PLY];
    void take() {
        memcpy(bytes, &pos, sizeof bytes);
        memcpy(undo, pos.undoStack, sizeof undo);
    }
    bool sameBoard() const { return memcmp(bytes, &pos, sizeof bytes) == 0; }
};

// Between them these reach the special cases: castling on both wings for both sides, en passant on
// f6 and f3, and promotions that capture a rook on its corner, such as b7 takes a8, which also
// cost the other side a castling right.
const char *VARIED[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "rnbqkbnr/pppp1ppp/8/8/3PpP2/8/PPP1P1PP/RNBQKBNR b KQkq f3 0 3",
    "r1b1k2r/1P4P1/8/8/8/8/1p4p1/R1B1K2R w KQkq - 0 1",
    "r1b1k2r/1P4P1/8/8/8/8/1p4p1/R1B1K2R b KQkq - 0 1",
};

// Every move, its inverse and a second level below it restore the position
// exactly; the incremental key and material match a recomputation.
TEST(MakeUnmake, EveryMoveRestoresEveryField) {
    for (const char *fen : VARIED) {
        ASSERT_TRUE(readFen(fen, nullptr)) << fen;
        Colour side = pos.sideToMove;
        Snapshot before;
        before.take();
        // pseudoMoves returns a finished list before the body first changes pos, so making and
        // unmaking inside the loop cannot disturb the iteration.
        for (Move m : pseudoMoves(side)) {
            makeMove(side, m);
            EXPECT_TRUE(positionIsConsistent()) << fen << " move " << m;
            Snapshot after;
            after.take();
            // The first move may leave its own king attacked. Replies still work, because the
            // enumerator never produces the capture of a king.
            for (Move r : pseudoMoves(side ^ 1)) {
                makeMove(side ^ 1, r);
                EXPECT_TRUE(positionIsConsistent());
                unmakeMove(side ^ 1, r);
                // An assertion rather than an expectation: once a board is not restored, each
                // later move would start from a wrong position and report misleading failures.
                ASSERT_TRUE(after.sameBoard()) << fen << " reply " << r;
            }
            unmakeMove(side, m);
            ASSERT_TRUE(before.sameBoard()) << fen << " move " << m;
        }
    }
}

// The key and flags worked out ahead of a move are the ones making it
// leaves, for every kind of move: captures, en passant, promotions,
// castling, rook and king moves that lose rights, double steps.
TEST(MakeUnmake, KeyAheadOfAMoveMatchesTheMove) {
    for (const char *fen : VARIED) {
        ASSERT_TRUE(readFen(fen, nullptr)) << fen;
        const Colour side = pos.sideToMove;
        for (Move m : pseudoMoves(side)) {
            // Starts at a value no real position should have, so flags that were left unwritten
            // would show up in the comparison below.
            int flags = -1;
            // Has to run before makeMove, since it works from the position as it stands ahead of
            // the move.
            const HashKey key = boardKeyAfter(side, m, flags);
            makeMove(side, m);
            EXPECT_EQ(key, pos.boardKey) << fen << " move " << m;
            EXPECT_EQ(flags, pos.stateFlags) << fen << " move " << m;
            unmakeMove(side, m);
        }
    }
}

// The search's make and restore: the same board and the same undo record
// as makeMove, and every field back afterwards.
TEST(MakeUnmake, SavedBoardMakesAndRestoresAsMakeAndUnmake) {
    for (const char *fen : VARIED) {
        ASSERT_TRUE(readFen(fen, nullptr)) << fen;
        const Colour side = pos.sideToMove;
        Snapshot before;
        before.take();
        for (Move m : pseudoMoves(side)) {
            makeMove(side, m);
            Snapshot made;
            made.take();
            // Both ways of making the move must start from the same board, so the first is undone
            // before the second is tried.
            unmakeMove(side, m);
            SavedBoard saved;
            makeMoveSaving(side, m, saved);
            EXPECT_TRUE(made.sameBoard()) << fen << " move " << m;
            // Compares the whole stack and not just one record, so a record written to a different
            // slot is noticed as well.
            EXPECT_EQ(memcmp(made.undo, pos.undoStack, sizeof made.undo), 0) << fen << " move " << m;
            // Receives neither side nor move: saved alone must carry what is needed to go back.
            restoreBoard(saved);
            ASSERT_TRUE(before.sameBoard()) << fen << " move " << m;
        }
    }
}

// Applying a move twice restores the sets, key and king squares by itself.
TEST(MakeUnmake, ApplyTwiceIsTheIdentityOnTheBoard) {
    for (const char *fen : VARIED) {
        ASSERT_TRUE(readFen(fen, nullptr));
        Position copy = pos;
        for (Move m : pseudoMoves(pos.sideToMove)) {
            applyMove(pos.sideToMove, m);
            applyMove(pos.sideToMove, m);
            ASSERT_EQ(memcmp(pos.kindSets, copy.kindSets, sizeof copy.kindSets), 0);
            ASSERT_EQ(memcmp(pos.colourSets, copy.colourSets, sizeof copy.colourSets), 0);
            ASSERT_EQ(pos.boardKey, copy.boardKey);
            ASSERT_EQ(pos.kingSquare[0], copy.kingSquare[0]);
            ASSERT_EQ(pos.kingSquare[1], copy.kingSquare[1]);
            // Applying twice is not expected to bring these three back, so they are reset by hand;
            // otherwise each move would begin with what the earlier ones left behind.
            pos.plyClock = copy.plyClock;
            pos.stateFlags = copy.stateFlags;
            pos.materialBalance = copy.materialBalance;
        }
    }
}

// The board after a move equals the same position set up from its FEN.
struct MoveCase {
    const char *before;
    Move move;
    const char *after; // board, rights and en-passant square after the move
};

TEST(MakeUnmake, MovesGiveTheExpectedPosition) {
    // Castling is given as the king's move alone, and the rook must follow. In the fourth case the
    // pawn takes the rook on h8, so Black keeps only the queen-side right.
    const MoveCase cases[] = {
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", word(sq("e1"), sq("g1"), KING, WHITE), "4k3/8/8/8/8/8/8/5RK1 b - - 0 1"},
        {"r3k3/8/8/8/8/8/8/4K3 b q - 0 1", word(sq("e8"), sq("c8"), KING, BLACK), "2kr4/8/8/8/8/8/8/4K3 w - - 0 1"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", word(sq("e5"), sq("d6"), PAWN, WHITE, EN_PASSANT),
         "4k3/8/3P4/8/8/8/8/4K3 b - - 0 1"},
        {"r3k2r/6P1/8/8/8/8/8/4K3 w kq - 0 1", word(sq("g7"), sq("h8"), PAWN, WHITE, ROOK, KNIGHT),
         "r3k2N/8/8/8/8/8/8/4K3 b q - 0 1"},
        {"4k3/8/8/8/8/8/1p6/4K3 b - - 0 1", word(sq("b2"), sq("b1"), PAWN, BLACK, 0, QUEEN),
         "4k3/8/8/8/8/8/8/1q2K3 w - - 0 1"},
    };
    for (const MoveCase &c : cases) {
        ASSERT_TRUE(readFen(c.before, nullptr)) << c.before;
        Colour side = pos.sideToMove;
        makeMove(side, c.move);
        // readFen overwrites the one global position, so the result of the move is copied out
        // first.
        Position made = pos;
        ASSERT_TRUE(readFen(c.after, nullptr)) << c.after;
        // plyClock is not compared: the made position has already counted a ply, while a freshly
        // read one has not.
        EXPECT_EQ(made.boardKey, pos.boardKey) << c.before;
        EXPECT_EQ(memcmp(made.kindSets, pos.kindSets, sizeof pos.kindSets), 0) << c.before;
        EXPECT_EQ(made.stateFlags, pos.stateFlags) << c.before;
        EXPECT_EQ(made.materialBalance, pos.materialBalance) << c.before;
        EXPECT_EQ(made.kingSquare[side], pos.kingSquare[side]) << c.before;
    }
}

// plyClock packs two counters: the low ten bits hold the ply index and the bits above them the
// fifty-move count. Pawn moves and captures reset the upper one, and other moves add one to it.
TEST(MakeUnmake, ClocksAndFlagsOfOrdinaryMoves) {
    ASSERT_TRUE(readFen(START_FEN, nullptr));
    makeMove(WHITE, word(sq("e2"), sq("e4"), PAWN, WHITE));
    // The square passed over is recorded even though no black pawn stands beside e4 to capture
    // there.
    EXPECT_EQ(pos.stateFlags & EP_MASK, sq("e3"));
    EXPECT_EQ(pos.plyClock >> 10, 0);
    EXPECT_EQ(pos.plyClock & 0x3FF, 1);
    makeMove(BLACK, word(sq("e7"), sq("e5"), PAWN, BLACK));
    EXPECT_EQ(pos.stateFlags & EP_MASK, sq("e6"));
    makeMove(WHITE, word(sq("g1"), sq("f3"), KNIGHT, WHITE));
    // Zero means no en-passant square. It is also the number of a1, which no double step can pass
    // over.
    EXPECT_EQ(pos.stateFlags & EP_MASK, 0);
    EXPECT_EQ(pos.plyClock >> 10, 1);
    EXPECT_EQ(pos.stateFlags, CASTLE_ALL);
    // A capture restarts the fifty-move count; the ply index keeps counting.
    makeMove(BLACK, word(sq("b8"), sq("c6"), KNIGHT, BLACK));
    makeMove(WHITE, word(sq("f3"), sq("e5"), KNIGHT, WHITE, PAWN));
    EXPECT_EQ(pos.plyClock >> 10, 0);
    EXPECT_EQ(pos.plyClock & 0x3FF, 5);
    // White has won one pawn, which counts 100.
    EXPECT_EQ(pos.materialBalance, 100);
}

TEST(MakeUnmake, CastlingAndRookMovesClearRights) {
    ASSERT_TRUE(readFen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", nullptr));
    makeMove(WHITE, word(sq("e1"), sq("g1"), KING, WHITE));
    // One castling move drops both of White's rights and leaves Black's alone.
    EXPECT_EQ(pos.stateFlags, CASTLE_BK | CASTLE_BQ);
    EXPECT_TRUE(pos.kindSets[ROOK] & pos.colourSets[WHITE] & squareBit[sq("f1")]);
    EXPECT_FALSE(pos.kindSets[ROOK] & squareBit[sq("h1")]);

    ASSERT_TRUE(readFen("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", nullptr));
    makeMove(WHITE, word(sq("h1"), sq("h2"), ROOK, WHITE));
    EXPECT_EQ(pos.stateFlags, CASTLE_ALL & ~CASTLE_WK);
    makeMove(BLACK, word(sq("a8"), sq("a7"), ROOK, BLACK));
    makeMove(WHITE, word(sq("h2"), sq("h1"), ROOK, WHITE));
    // The rook is back on h1, but a lost right does not return. White lost the king side with
    // h1-h2 and Black the queen side with a8-a7, which leaves one right each.
    EXPECT_EQ(pos.stateFlags, CASTLE_WQ | CASTLE_BK);
}

TEST(MakeUnmake, EnPassantAndPromotionCapture) {
    ASSERT_TRUE(readFen("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", nullptr));
    ASSERT_EQ(pos.materialBalance, 0);
    // The target square d6 is empty; the captured pawn stands on d5, and EN_PASSANT in the
    // captured field tells makeMove to remove it from there.
    makeMove(WHITE, word(sq("e5"), sq("d6"), PAWN, WHITE, EN_PASSANT));
    EXPECT_FALSE(pos.kindSets[PAWN] & squareBit[sq("d5")]);
    EXPECT_EQ(pos.materialBalance, 100);
    EXPECT_EQ(pos.stateFlags & EP_MASK, 0);

    ASSERT_TRUE(readFen("r3k2r/6P1/8/8/8/8/8/4K3 w kq - 0 1", nullptr));
    int before = pos.materialBalance;
    makeMove(WHITE, word(sq("g7"), sq("h8"), PAWN, WHITE, ROOK, KNIGHT));
    EXPECT_EQ(pos.stateFlags, CASTLE_BQ);
    // White gains the rook (500) and the new knight (290) and gives up the pawn (100), so the
    // balance rises by 690.
    EXPECT_EQ(pos.materialBalance - before, 500 + 290 - 100);
    EXPECT_TRUE(pos.kindSets[KNIGHT] & pos.colourSets[WHITE] & squareBit[sq("h8")]);
}

TEST(MakeUnmake, PlyIndexCarriesAfter1023Plies) {
    ASSERT_TRUE(readFen("4k3/8/8/8/8/8/8/4K2N w - - 0 1", nullptr));
    // 1023 is the largest index ten bits can hold. The next ply wraps it to 0 and carries one into
    // the fifty-move count, and the quiet knight move adds another: 5 + 1 + 1 = 7.
    pos.plyClock = (5 << 10) | 1023;
    Move m = word(sq("h1"), sq("g3"), KNIGHT, WHITE);
    makeMove(WHITE, m);
    EXPECT_EQ(pos.plyClock & 0x3FF, 0);
    EXPECT_EQ(pos.plyClock >> 10, 7);
    unmakeMove(WHITE, m); // its record sits in the last slot
    EXPECT_EQ(pos.plyClock, (5 << 10) | 1023);
    EXPECT_TRUE(positionIsConsistent());
}

TEST(TakeBack, UndoesGameMovesAndStopsAtTheSetUpPosition) {
    ASSERT_TRUE(readFen(START_FEN, nullptr));
    Snapshot start;
    start.take();
    takeBack(); // nothing to take back: nothing changes
    EXPECT_TRUE(start.sameBoard());

    Move e4 = word(sq("e2"), sq("e4"), PAWN, WHITE), e5 = word(sq("e7"), sq("e5"), PAWN, BLACK);
    makeMove(WHITE, e4);
    // The test sets the side to move itself after each move, because takeBack has no argument and
    // must work out from the position whose move to undo.
    pos.sideToMove = BLACK;
    makeMove(BLACK, e5);
    pos.sideToMove = WHITE;
    takeBack();
    EXPECT_EQ(pos.sideToMove, BLACK);
    // With e5 undone, the en-passant square left by e4 must be back.
    EXPECT_EQ(pos.stateFlags & EP_MASK, sq("e3"));
    takeBack();
    EXPECT_TRUE(start.sameBoard());
    takeBack();
    EXPECT_TRUE(start.sameBoard());

    // From a set-up position in mid-game there is also nothing before it.
    ASSERT_TRUE(readFen("4k3/8/8/8/8/8/8/4K3 b - - 10 40", nullptr));
    // The FEN gives a fifty-move count of 10 and move number 40, yet no record of those moves
    // exists, so takeBack must not be misled by the clock.
    Snapshot mid;
    mid.take();
    takeBack();
    EXPECT_TRUE(mid.sameBoard());
}

} // namespace
