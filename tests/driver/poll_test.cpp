// The input buffer, and the lines read while a search runs.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "game_setup.h"

namespace {

// The input buffer holding the given text, as the reader thread leaves it;
// open: no end of input follows the text.
class PipedInput {
  public:
    explicit PipedInput(const std::string &text, bool open = false) {
        resetInput();
        feedInput(text.data(), text.size(), !open);
    }
    ~PipedInput() { resetInput(); }
};

// The lines that wait, each dealt with as the driver does while the search
// runs, up to the first that ends the search: 1 then, else 0.
int readWaitingLines() {
    while (inputLineWaiting())
        if (handlePonderLine()) return 1;
    return 0;
}

// What is still unread: the next line, or "" at the end.
std::string nextLine() {
    if (!inputLineWaiting()) return "";
    char rest[64] = {0};
    return readInputLine(rest, sizeof rest) ? rest : "";
}

// Black to move after 1. e4 with the engine playing White and pondering on
// e7e5, which stands on the board.
void ponderOnE5() {
    game_setup::newGame();
    engine.engineColour = WHITE;
    engine.ponderEnabled = 1;
    game_setup::play("e2e4");
    engine.ponderMove = game_setup::coord("e7e5");
    engine.pondering = 1;
    playGameMove(engine.ponderMove);
}

// A line waits once its end has come, or the input has ended; the reader
// hands lines on as fgets does, zero bytes included.
TEST(InputBuffer, LinesAsFgetsGivesThem) {
    PipedInput input("pa", true);
    EXPECT_FALSE(inputLineWaiting()) << "half a line counts as waiting";
    feedInput("rt\nnext\n");
    EXPECT_TRUE(inputLineWaiting());
    char line[8];
    ASSERT_TRUE(readInputLine(line, sizeof line));
    EXPECT_STREQ(line, "part\n");
    // A line longer than the buffer comes in pieces of size - 1 bytes.
    feedInput("0123456789\n");
    ASSERT_TRUE(readInputLine(line, sizeof line));
    EXPECT_STREQ(line, "next\n");
    ASSERT_TRUE(readInputLine(line, sizeof line));
    EXPECT_STREQ(line, "0123456");
    ASSERT_TRUE(readInputLine(line, sizeof line));
    EXPECT_STREQ(line, "789\n");
    EXPECT_FALSE(inputLineWaiting());
    // A zero byte stays in its line, and the bytes after it too.
    const char zero[] = {'a', 0, 'b', '\n', 'c', '\n'};
    feedInput(zero, sizeof zero);
    ASSERT_TRUE(readInputLine(line, sizeof line));
    EXPECT_EQ(memcmp(line, zero, 4), 0);
    EXPECT_EQ(line[4], 0);
    ASSERT_TRUE(readInputLine(line, sizeof line));
    EXPECT_STREQ(line, "c\n");
    // The end of input waits, and then reads as the end.
    feedInput("last", 4, true);
    EXPECT_TRUE(inputLineWaiting());
    ASSERT_TRUE(readInputLine(line, sizeof line));
    EXPECT_STREQ(line, "last");
    EXPECT_TRUE(inputLineWaiting());
    EXPECT_FALSE(readInputLine(line, sizeof line));
}

// The interface sends its clocks and then its move: all are handled at one
// check, so the hit is not a check or two late.
TEST(PonderInput, ClocksAndTheExpectedMoveAtOneCheck) {
    ponderOnE5();
    PipedInput input("time 4500\notim 3000\ne7e5\n", true);
    EXPECT_EQ(readWaitingLines(), 0) << "a ponder hit lets the search go on";
    EXPECT_EQ(engine.clockMs, 45000);
    EXPECT_EQ(engine.ponderMove, 0);
    EXPECT_EQ(engine.pondering, 0);
    EXPECT_EQ(engine.pendingLine[0], 0);
    EXPECT_EQ(pos.sideToMove, WHITE) << "no second move was made";
}

// A line that ends the ponder search ends the reading too: what follows it
// is for the main loop, after the pondered move is taken back.
TEST(PonderInput, AMissStopsAtItsOwnLine) {
    ponderOnE5();
    PipedInput input("time 4500\nd7d5\nforce\n");
    EXPECT_EQ(readWaitingLines(), 1);
    EXPECT_EQ(engine.clockMs, 45000);
    EXPECT_STREQ(engine.pendingLine, "d7d5\n");
    EXPECT_EQ(engine.pondering, 0);
    EXPECT_EQ(engine.engineColour, WHITE) << "force was read too early";
    EXPECT_EQ(nextLine(), "force\n");
}

// A hit is the end of pondering: the lines after it are read as during the
// engine's own search, which a line such as "quit" stops.
TEST(PonderInput, LinesAfterAHitAreTheRealSearchs) {
    ponderOnE5();
    PipedInput input("e7e5\nquit\nforce\n", true);
    EXPECT_EQ(handlePonderLine(), 0);
    EXPECT_EQ(engine.pondering, 0);
    EXPECT_EQ(readWaitingLines(), 1);
    EXPECT_STREQ(engine.pendingLine, "quit\n");
    EXPECT_EQ(nextLine(), "force\n");
}

// A search on the engine's own move (or an analysis): the lines it reads
// at one check, what it leaves for the main loop, and whether it stops.
TEST(SearchInput, LinesWhileThinkingOnItsOwnMove) {
    struct Case {
        const char *input;
        int analysing;
        int stop;
        const char *pending; // left for the main loop
        const char *rest;    // still unread
        int colour;          // the engine's colour afterwards
    } cases[] = {
        // Handled at once, all of them at one check; the search goes on.
        {"draw\notim 100\nname X\nresult 1-0\n", 0, 0, "", "", WHITE},
        // "?": move now, used up; what follows waits unread.
        {"?\nping 1\n", 0, 1, "", "ping 1\n", WHITE},
        {"draw\n?\n", 0, 1, "", "", WHITE},
        // Any other line stops the search and waits for the main loop.
        {"time 500\nquit\n", 0, 1, "time 500\n", "quit\n", WHITE},
        {"draw\ne7e5\n", 0, 1, "e7e5\n", "", WHITE},
        // "force" ends a game search; it has been run here.
        {"force\nundo\n", 0, 1, "", "undo\n", -1},
        // Analysis: clocks, limits, "force" and "?" change nothing it uses.
        {"time 500\nst 1\nsd 2\nforce\n?\nlevel 40 5 0\n", 1, 0, "", "", -1},
        {"time 500\ne2e4\nundo\n", 1, 1, "e2e4\n", "undo\n", -1},
        {"exit\n", 1, 1, "exit\n", "", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.input);
        game_setup::newGame();
        engine.engineColour = c.analysing ? -1 : WHITE;
        engine.analysing = c.analysing;
        // Input that goes on after these lines, as from an interface.
        PipedInput input(c.input, true);
        EXPECT_EQ(readWaitingLines(), c.stop);
        EXPECT_STREQ(engine.pendingLine, c.pending);
        EXPECT_EQ(engine.engineColour, c.colour);
        EXPECT_EQ(engine.analysing, c.analysing);
        EXPECT_EQ(nextLine(), c.rest);
        if (strstr(c.input, "sd 2") && !c.stop) {
            EXPECT_EQ(engine.depthLimit, 2) << "sd was not run";
        }
        engine.pendingLine[0] = 0;
    }
    // The end of input counts as "quit", for the main loop.
    game_setup::newGame();
    engine.engineColour = WHITE;
    PipedInput input("draw\n");
    EXPECT_EQ(readWaitingLines(), 1);
    EXPECT_STREQ(engine.pendingLine, "quit\n");
    engine.pendingLine[0] = 0;
}

} // namespace
