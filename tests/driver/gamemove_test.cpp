// Game moves: the search tables kept in step after every game move and a
// replayed game's shortcut, the ponder branch of playGameMove, enterMove's codes and messages, and the
// draw test with its thresholds and its walk through the key record, also
// where the walk wraps below index 0.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "game_setup.h"

using namespace game_setup;

namespace {

struct Printed {
    std::string out, err;
};

// Runs f with both standard streams captured.
template <class F> Printed capture(F f) {
    fflush(stdout);
    fflush(stderr);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    f();
    fflush(stdout);
    fflush(stderr);
    Printed p;
    p.out = testing::internal::GetCapturedStdout();
    p.err = testing::internal::GetCapturedStderr();
    return p;
}

TEST(GameMoveTables, KillersShiftDownOnePlyAndHistoryIsCleared) {
    newGame();
    for (int i = 0; i < 128; i++) killers[i] = 5000 + i;
    for (int i = 0; i < 4096; i++) historyCounts[i] = i + 1;
    ASSERT_EQ(play("e2e4"), 0);
    for (int i = 0; i < 127; i++) EXPECT_EQ(killers[i], 5000 + i + 1) << "entry " << i;
    EXPECT_EQ(killers[127], 5127);
    for (int i = 0; i < 4096; i++) ASSERT_EQ(historyCounts[i], 0) << "entry " << i;

    // Every game move shifts again: after three more, entry i holds 4 + i.
    for (int i = 0; i < 4096; i++) historyCounts[i] = 9;
    ASSERT_EQ(play("e7e5"), 0);
    ASSERT_EQ(play("g1f3"), 0);
    ASSERT_EQ(play("b8c6"), 0);
    for (int i = 0; i < 124; i++) EXPECT_EQ(killers[i], 5000 + i + 4) << "entry " << i;
    for (int i = 124; i < 128; i++) EXPECT_EQ(killers[i], 5127) << "entry " << i;
    for (int i = 0; i < 4096; i++) ASSERT_EQ(historyCounts[i], 0) << "entry " << i;
}

TEST(GameMoveTables, MovesPlayedForPonderingShiftAndClearToo) {
    newGame();
    for (int i = 0; i < 128; i++) killers[i] = i;
    for (int i = 0; i < 4096; i++) historyCounts[i] = 3;
    engine.pondering = 1;
    EXPECT_EQ(play("d2d4"), 0);
    engine.pondering = 0;
    for (int i = 0; i < 127; i++) EXPECT_EQ(killers[i], i + 1) << "entry " << i;
    EXPECT_EQ(killers[127], 127);
    for (int i = 0; i < 4096; i++) ASSERT_EQ(historyCounts[i], 0) << "entry " << i;
}

// A replayed game's moves: played as any game move, except that the history
// counts, clear since the move before, are not cleared again, and the test
// for mate or stalemate waits for the next move: one found legal settles it
// silently, else the list is made and the result line printed before that
// move's own message, as it would have been printed at once.
TEST(GameMoveTables, ReplayedMoveKeepsTheCountsAndOwesItsResultTest) {
    newGame();
    for (int i = 0; i < 128; i++) killers[i] = 5000 + i;
    for (int i = 0; i < 4096; i++) historyCounts[i] = 7;
    ASSERT_EQ(playGameMove(coord("e2e4"), true), 0);
    EXPECT_EQ(killers[0], 5001);
    for (int i = 0; i < 4096; i++) ASSERT_EQ(historyCounts[i], 7) << "entry " << i;

    Move parsed = 0;
    char reply[] = "e5\n";
    const Move e7e5 = coord("e7e5");
    moveCount[0] = 0; // a legal move found needs no list
    EXPECT_EQ(enterMove(reply, BLACK, &parsed, true), 0);
    EXPECT_EQ(parsed, e7e5);
    EXPECT_EQ(pos.sideToMove, WHITE);
    EXPECT_EQ(moveCount[0], 0) << "nothing listed";
    for (int i = 0; i < 4096; i++) ASSERT_EQ(historyCounts[i], 7) << "entry " << i;
    // The test after e5 is owed; settled, it lists White's moves.
    Printed p = capture([&] { settleReplayedMove(); });
    EXPECT_EQ(p.out, "");
    EXPECT_EQ(moveCount[0], 29);

    // Not replayed: the counts are cleared.
    char knight[] = "Nf3\n";
    EXPECT_EQ(enterMove(knight, WHITE, &parsed), 0);
    for (int i = 0; i < 4096; i++) ASSERT_EQ(historyCounts[i], 0) << "entry " << i;
    EXPECT_EQ(moveFrom(parsed), 6);
    EXPECT_EQ(moveTo(parsed), 21);
}

TEST(GameMoveTables, ReplayedMateIsPrintedWhenTheGameGoesOnOrEnds) {
    const char *fool[] = {"f2f3", "e7e5", "g2g4"};
    for (bool another : {true, false}) {
        SCOPED_TRACE(another ? "a move after the mate" : "the game ends");
        newGame();
        for (const char *m : fool) ASSERT_EQ(play(m), 0) << m;
        const Move mate = coord("d8h4");
        Printed p = capture([&] { EXPECT_EQ(playGameMove(mate, true), 0); });
        EXPECT_EQ(p.out, "") << "owed, not printed yet";
        Move parsed = 0;
        char next[] = "a3\n";
        p = capture([&] {
            if (another)
                enterMove(next, WHITE, &parsed, true);
            else
                settleReplayedMove();
        });
        EXPECT_EQ(p.out, "0-1 {Black mates}\n");
        EXPECT_EQ(p.err, another ? "Illegal move: a3\n\n" : "");
        EXPECT_EQ(moveCount[0], 0);
        // Settled once only.
        p = capture([&] { settleReplayedMove(); });
        EXPECT_EQ(p.out, "");
    }
}

TEST(GameMoveTables, ReplayedDrawByRuleIsJudgedAtOnce) {
    newGame();
    // The position after 1.Nf3 comes back for the third time.
    const char *moves[] = {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8"};
    for (const char *m : moves) ASSERT_EQ(play(m), 0) << m;
    const Move back = coord("g1f3");
    int code = 0;
    Printed p = capture([&] { code = playGameMove(back, true); });
    EXPECT_EQ(code, GAME_REPETITION);
    EXPECT_EQ(p.out, "1/2-1/2 {Draw by Repetition}\n");
    EXPECT_EQ(moveCount[0], 20) << "listed for the test";
    p = capture([&] { settleReplayedMove(); });
    EXPECT_EQ(p.out, "");
}

TEST(GameMoveRecord, KeyOfEachNewPositionIsWrittenAtItsPlyIndex) {
    newGame();
    const char *moves[] = {"e2e4", "c7c5", "g1f3", "d7d6"};
    for (int i = 0; i < 4; i++) {
        ASSERT_EQ(play(moves[i]), 0);
        EXPECT_EQ(pos.plyClock & 0x3FF, i + 1);
        EXPECT_EQ(pos.keyHistory[i + 1], positionKey(pos.sideToMove)) << "after " << moves[i];
    }
    // The set-up position itself is not recorded.
    EXPECT_EQ(pos.keyHistory[0], 0u);
}

// The ponder branch: nothing printed, 1 only when the side to move then has
// no move, and no draw test.
TEST(GameMovePondering, PrintsNothingAndReportsOnlyAnEmptyList) {
    struct Case {
        const char *fen;
        const char *move;
        int pondering, normal;
        const char *line;
    } cases[] = {
        {"k7/8/1K6/8/8/8/8/7R w - - 0 70", "h1h8", 1, GAME_BLACK_MATED, "1-0 {White mates}\n"},
        {"k7/8/8/2Q5/8/8/8/7K w - - 0 1", "c5b6", 1, GAME_STALEMATE, "1/2-1/2 {Stalemate}\n"},
        {"4k3/8/8/8/8/8/R7/4K3 w - - 99 60", "a2b2", 0, GAME_FIFTY_MOVES,
         "1/2-1/2 {Draw by Fifty Move Rule}\n"},
        {"4k3/8/8/8/8/8/3r4/3BK3 w - - 0 1", "e1d2", 0, GAME_NO_MATERIAL,
         "1/2-1/2 {Insufficient material}\n"},
        {"4k3/8/8/8/8/8/R7/4K3 w - - 10 60", "a2b2", 0, 0, ""},
    };
    for (const Case &c : cases) {
        newGame(c.fen);
        const Move m = coord(c.move);
        ASSERT_NE(m, 0) << c.fen;
        engine.pondering = 1;
        int code = -100;
        Printed p = capture([&] { code = playGameMove(m); });
        engine.pondering = 0;
        EXPECT_EQ(code, c.pondering) << c.fen;
        EXPECT_EQ(p.out, "") << c.fen;
        EXPECT_EQ(p.err, "") << c.fen;

        newGame(c.fen);
        p = capture([&] { code = playGameMove(m); });
        EXPECT_EQ(code, c.normal) << c.fen;
        EXPECT_EQ(p.out, c.line) << c.fen;
        EXPECT_EQ(p.err, "") << c.fen;
    }
}

// A claim of insufficient material that is false loses the game under an
// interface that checks claims: it is made only where no mate can arise.
// The capture that reaches each material, by either side.
TEST(GameMoveClaim, InsufficientMaterialOnlyWhereNoMateCanArise) {
    struct Case {
        const char *fen, *move;
        bool claimed;
    } cases[] = {
        {"4k3/8/8/8/8/8/3r4/4K3 w - - 0 1", "e1d2", true},   // king against king
        {"4k3/4R3/8/8/8/8/8/4K3 b - - 0 1", "e8e7", true},
        {"4k3/8/8/8/8/8/3r4/3BK3 w - - 0 1", "e1d2", true},  // king and bishop
        {"4k3/8/8/8/8/8/3r4/3NK3 w - - 0 1", "e1d2", true},  // king and knight
        {"4k3/4R3/8/8/8/8/8/3nK3 b - - 0 1", "e8e7", true},
        {"4k3/8/8/8/8/8/3r4/3NK3 w - - 3 40", "e1d2", true}, // the capture clears the clock
        // Bishops only, all on light squares, or all on dark ones.
        {"2b1k3/8/8/8/8/8/3r4/3BK3 w - - 0 1", "e1d2", true},
        {"4k3/8/8/8/8/8/3r4/1B1BK3 w - - 0 1", "e1d2", true},
        {"2b1k3/8/8/8/8/8/3r4/1B1BK3 w - - 0 1", "e1d2", true},
        {"3bk3/4R3/8/8/8/8/8/2B1K3 b - - 0 1", "e8e7", true},
        {"3bk3/4R3/1b6/8/8/8/8/4K3 b - - 0 1", "e8e7", true},
        // Mate can still arise.
        {"3bk3/8/8/8/8/8/3r4/3BK3 w - - 0 1", "e1d2", false}, // bishops on both colours
        {"4k3/8/8/8/8/8/3r4/2BBK3 w - - 0 1", "e1d2", false},
        {"3nk3/8/8/8/8/8/3r4/3BK3 w - - 0 1", "e1d2", false}, // bishop against knight
        {"3nk3/8/8/8/8/8/3r4/3NK3 w - - 0 1", "e1d2", false}, // knight against knight
        {"4k3/8/8/8/8/8/3r4/2NNK3 w - - 0 1", "e1d2", false}, // two knights
        {"4k3/8/8/8/8/8/3r4/2BNK3 w - - 0 1", "e1d2", false}, // bishop and knight
        {"2b1k3/8/8/8/8/8/3r4/2N1K3 w - - 0 1", "e1d2", false}, // light bishop and a knight
        {"4k3/8/8/8/8/P7/3r4/4K3 w - - 0 1", "e1d2", false},
    };
    for (const Case &c : cases) {
        newGame(c.fen);
        const Move m = coord(c.move);
        ASSERT_NE(m, 0) << c.fen;
        ASSERT_NE(moveCaptured(m), 0) << c.fen;
        int code = -100;
        Printed p = capture([&] { code = playGameMove(m); });
        EXPECT_EQ(code, c.claimed ? GAME_NO_MATERIAL : 0) << c.fen;
        EXPECT_EQ(p.out, c.claimed ? "1/2-1/2 {Insufficient material}\n" : "") << c.fen;
    }
}

TEST(EnterMove, CodesMessagesAndTheStoredResult) {
    newGame();
    char unknown[] = "xyz\n";
    Move parsed = 12345;
    int code = 0;
    Printed p = capture([&] { code = enterMove(unknown, WHITE, &parsed); });
    EXPECT_EQ(code, STEP_REJECTED);
    EXPECT_EQ(parsed, -1);
    EXPECT_EQ(p.out, "UNKNOWN COMMAND: xyz\n\n");
    EXPECT_EQ(p.err, "");

    char illegal[] = "e2e5\n";
    parsed = 12345;
    p = capture([&] { code = enterMove(illegal, WHITE, &parsed); });
    EXPECT_EQ(code, STEP_REJECTED);
    EXPECT_EQ(parsed, 0);
    EXPECT_EQ(p.out, "");
    EXPECT_EQ(p.err, "Illegal move: e2e5\n\n");
    EXPECT_EQ(pos.plyClock, 0);

    char legal[] = "e2e4\n";
    const Move e2e4 = coord("e2e4");
    p = capture([&] { code = enterMove(legal, WHITE, &parsed); });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(parsed, e2e4);
    EXPECT_EQ(p.out, "");
    EXPECT_EQ(p.err, "");
    EXPECT_EQ(pos.sideToMove, BLACK);
    EXPECT_EQ(pos.plyClock & 0x3FF, 1);

    // A move of the wrong colour is illegal for the colour asked.
    char white[] = "d2d4\n";
    p = capture([&] { code = enterMove(white, BLACK, &parsed); });
    EXPECT_EQ(code, STEP_REJECTED);
    EXPECT_EQ(parsed, 0);
    EXPECT_EQ(p.err, "Illegal move: d2d4\n\n");
}

TEST(EnterMove, GameEndingMoveReturnsItsCode) {
    newGame();
    const char *fool[] = {"f3\n", "e5\n", "g4\n"};
    Move parsed;
    for (const char *t : fool) {
        std::vector<char> text(t, t + strlen(t) + 1);
        ASSERT_EQ(enterMove(text.data(), pos.sideToMove, &parsed), 0) << t;
    }
    char mate[] = "Qh4#\n";
    int code = 0;
    Printed p = capture([&] { code = enterMove(mate, BLACK, &parsed); });
    EXPECT_EQ(code, GAME_WHITE_MATED);
    EXPECT_EQ(p.out, "0-1 {Black mates}\n");
    // The mating move stays on the board.
    EXPECT_EQ(pos.sideToMove, WHITE);
    EXPECT_EQ(pos.plyClock & 0x3FF, 4);
}

// drawCheck's first two tests work on plyClock alone: below 4096 only the
// material test, from 102400 the fifty-move rule. Its material test is the
// search's, which scores any minor against a minor as a draw.
TEST(DrawCheck, MaterialTestOnlyBelowAClockOfFour) {
    struct Case {
        const char *fen;
        int result; // with a clock below 4
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", GAME_NO_MATERIAL},
        {"4k3/8/8/8/8/8/8/3BK3 w - - 0 1", GAME_NO_MATERIAL},
        {"4k3/8/8/8/8/8/8/3NK3 b - - 0 1", GAME_NO_MATERIAL},
        {"3nk3/8/8/8/8/8/8/3BK3 w - - 0 1", GAME_NO_MATERIAL},
        {"3bk3/8/8/8/8/8/8/3BK3 w - - 0 1", GAME_NO_MATERIAL},
        {"4k3/8/8/8/8/8/8/2NNK3 w - - 0 1", 0},
        {"4k3/8/8/8/8/8/8/2BBK3 w - - 0 1", 0},
        {"2nnk3/8/8/8/8/8/8/4K3 w - - 0 1", 0},
        {"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", 0},
        {"4k3/4p3/8/8/8/8/8/4K3 w - - 0 1", 0},
        {"4k3/8/8/8/8/8/8/3RK3 w - - 0 1", 0},
        {"4k3/8/8/8/8/8/8/3QK3 w - - 0 1", 0},
    };
    for (const Case &c : cases) {
        newGame(c.fen);
        const HashKey key = positionKey(pos.sideToMove);
        for (int clock : {0, 1, 3}) {
            pos.plyClock = (clock << 10) | 1023;
            EXPECT_EQ(drawCheck(key, 2), c.result) << c.fen << " clock " << clock;
        }
        // From a clock of 4 the material is not looked at.
        pos.plyClock = 4 << 10;
        EXPECT_EQ(drawCheck(key, 2), 0) << c.fen;
        pos.plyClock = (99 << 10) | 1023;
        EXPECT_EQ(drawCheck(key, 2), 0) << c.fen;
        pos.plyClock = 100 << 10;
        EXPECT_EQ(drawCheck(key, 2), GAME_FIFTY_MOVES) << c.fen;
        pos.plyClock = (127 << 10) | 500;
        EXPECT_EQ(drawCheck(key, 2), GAME_FIFTY_MOVES) << c.fen;
    }
}

// The walk reads P-2 down to P-H and counts entries equal to the key.
TEST(DrawCheck, RepetitionWalkCountsFromTwoBackToTheLastReset) {
    newGame("r3k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    const HashKey key = 0x123456789ABCDEFull;
    struct Case {
        int ply, clock;
        std::vector<int> at; // indices holding the key
        int repeats, result;
    } cases[] = {
        {20, 10, {18, 14}, 2, GAME_REPETITION},
        {20, 10, {18}, 2, 0},
        {20, 10, {18}, 1, GAME_REPETITION},
        {20, 10, {10, 12}, 2, GAME_REPETITION}, // P-H is the last index read
        {20, 10, {9, 12}, 2, 0},                // below P-H
        {20, 10, {19, 18}, 2, 0},               // P-1 is not read
        {20, 10, {20, 18}, 2, 0},               // nor P itself
        {20, 4, {18, 16}, 2, GAME_REPETITION},
        {20, 4, {18, 15}, 2, 0},
        {600, 99, {598, 501}, 2, GAME_REPETITION},
        {600, 99, {598, 500}, 2, 0},
        {600, 99, {598, 590, 580}, 3, GAME_REPETITION},
        {600, 99, {598, 590}, 3, 0},
    };
    for (const Case &c : cases) {
        memset(pos.keyHistory, 0, sizeof pos.keyHistory);
        for (int i : c.at) pos.keyHistory[i] = key;
        pos.plyClock = (c.clock << 10) | c.ply;
        EXPECT_EQ(drawCheck(key, c.repeats), c.result)
            << "ply " << c.ply << " clock " << c.clock << " first index " << c.at[0];
    }
}

// With a ply index below the clock (a set-up position with a large clock,
// or a game past 1024 plies) the walk goes on modulo 1024 and never reads
// outside the record: the entry before index 0 is index 1023, not the last
// undo record.
TEST(DrawCheck, WalkWrapsBelowIndexZeroInsideTheRecord) {
    newGame("r3k3/8/8/8/8/8/8/R3K3 w - - 0 1");
    const HashKey key = 0xFEDCBA9876543210ull;
    struct Case {
        int ply, clock;
        std::vector<int> at;
        int result;
    } cases[] = {
        {3, 10, {1023, 1021}, GAME_REPETITION},
        {3, 10, {1, 1017}, GAME_REPETITION}, // 3 - 10 = -7 is index 1017
        {3, 10, {1, 1016}, 0},
        {0, 50, {1022, 974}, GAME_REPETITION},
        {0, 50, {1022, 973}, 0},
        {1, 99, {1023, 926}, GAME_REPETITION},
    };
    for (const Case &c : cases) {
        memset(pos.keyHistory, 0, sizeof pos.keyHistory);
        // The undo records next to the record hold the key too: a walk that
        // left the table would find it there.
        for (int i = 0; i < MAX_GAME_PLY; i++) pos.undoStack[i] = key;
        for (int i : c.at) pos.keyHistory[i] = key;
        pos.plyClock = (c.clock << 10) | c.ply;
        EXPECT_EQ(drawCheck(key, 2), c.result) << "ply " << c.ply << " clock " << c.clock;
    }
    memset(pos.undoStack, 0, sizeof pos.undoStack);
}

// The FEN reader clears the whole record, so a wrapped walk after a set-up
// position meets no key of an earlier game.
TEST(DrawCheck, SetUpPositionLeavesNoStaleKeyToMatch) {
    newGame();
    const char *fen = "r3k3/8/8/8/8/8/8/R3K3 w - - 90 3";
    ASSERT_TRUE(setGamePosition(fen));
    const HashKey key = positionKey(WHITE);
    for (int i = 0; i < MAX_GAME_PLY; i++) pos.keyHistory[i] = key;
    ASSERT_TRUE(setGamePosition(fen));
    for (int i = 0; i < MAX_GAME_PLY; i++) ASSERT_EQ(pos.keyHistory[i], 0u) << "entry " << i;
    EXPECT_EQ(drawCheck(key, 1), 0);
    // Played on from there, the shuffle repeats only on its own positions:
    // the position after Ra2 stands at plies 5, 9 and 13 of this game.
    const char *shuffle[] = {"a1a2", "a8a7", "a2a1", "a7a8"};
    for (int i = 0; i < 8; i++) ASSERT_EQ(play(shuffle[i % 4]), 0) << "ply " << i;
    EXPECT_EQ(play("a1a2"), GAME_REPETITION);
}

// A game past 1024 plies: the ply index wraps, and the walk finds the
// positions recorded just before the wrap.
TEST(DrawCheck, RepetitionAcrossTheWrapOfThePlyIndex) {
    // Ply index 1022 with a clock of 0: the first move lands on 1023.
    newGame("r3k3/8/8/8/8/8/8/R3K3 w - - 0 512");
    ASSERT_EQ(pos.plyClock & 0x3FF, 1022);
    const char *shuffle[] = {"a1a2", "a8a7", "a2a1", "a7a8"};
    int code = 0;
    for (int i = 0; i < 8; i++) {
        code = play(shuffle[i % 4]);
        ASSERT_EQ(code, 0) << "move " << i;
    }
    EXPECT_EQ(pos.plyClock & 0x3FF, (1022 + 8) & 0x3FF);
    // Ra2 again: the third time after plies 1023 and 3.
    EXPECT_EQ(play("a1a2"), GAME_REPETITION);
}

} // namespace
