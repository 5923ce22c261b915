// Input while a ponder search runs, read from a real pipe on standard input.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "game_setup.h"

namespace {

// Standard input replaced by a pipe holding the given text; the old input
// comes back at the end of the scope.
class PipedInput {
  public:
    // open: the writing end stays open, so that no end of input follows the text.
    explicit PipedInput(const std::string &text, bool open = false) {
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        EXPECT_EQ(write(fds[1], text.data(), text.size()), ssize_t(text.size()));
        if (open) writer = fds[1];
        else close(fds[1]);
        saved = dup(0);
        dup2(fds[0], 0);
        close(fds[0]);
        // Unbuffered as in the engine: a library buffer would take the
        // waiting lines out of sight of the poll.
        setvbuf(stdin, nullptr, _IONBF, 0);
        clearerr(stdin);
    }
    ~PipedInput() {
        if (writer >= 0) close(writer);
        dup2(saved, 0);
        close(saved);
        clearerr(stdin);
    }

  private:
    int saved;
    int writer = -1;
};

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

TEST(PonderInput, NothingWaitingOnAPipe) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const int saved = dup(0);
    dup2(fds[0], 0);
    EXPECT_EQ(pollInput(), 0u);
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    EXPECT_NE(pollInput(), 0u);
    EXPECT_NE(pollInput(), 0u) << "the poll consumed the byte";
    close(fds[1]);
    dup2(saved, 0);
    close(saved);
    close(fds[0]);
}

TEST(PonderInput, EndOfInputCountsAsWaiting) {
    PipedInput input("");
    EXPECT_NE(pollInput(), 0u);
}

// The interface sends its clocks and then its move: all are handled at one
// check, so the hit is not a check or two late.
TEST(PonderInput, ClocksAndTheExpectedMoveAtOneCheck) {
    ponderOnE5();
    PipedInput input("time 4500\notim 3000\ne7e5\n");
    EXPECT_EQ(handlePonderLine(), 0) << "a ponder hit lets the search go on";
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
    EXPECT_EQ(handlePonderLine(), 1);
    EXPECT_EQ(engine.clockMs, 45000);
    EXPECT_STREQ(engine.pendingLine, "d7d5\n");
    EXPECT_EQ(engine.pondering, 0);
    EXPECT_EQ(engine.engineColour, WHITE) << "force was read too early";
    char rest[16] = {0};
    ASSERT_NE(fgets(rest, sizeof rest, stdin), nullptr);
    EXPECT_STREQ(rest, "force\n");
}

// A hit is the end of pondering: input after it is the real search's, which
// any waiting line stops, at its own check.
TEST(PonderInput, NothingIsReadAfterAHit) {
    ponderOnE5();
    PipedInput input("e7e5\nquit\n");
    EXPECT_EQ(handlePonderLine(), 0);
    char rest[16] = {0};
    ASSERT_NE(fgets(rest, sizeof rest, stdin), nullptr);
    EXPECT_STREQ(rest, "quit\n");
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
        EXPECT_EQ(handlePonderLine(), c.stop);
        EXPECT_STREQ(engine.pendingLine, c.pending);
        EXPECT_EQ(engine.engineColour, c.colour);
        EXPECT_EQ(engine.analysing, c.analysing);
        char rest[64] = {0};
        if (*c.rest && !fgets(rest, sizeof rest, stdin)) rest[0] = 0;
        EXPECT_STREQ(rest, c.rest);
        if (strstr(c.input, "sd 2") && !c.stop) {
            EXPECT_EQ(engine.depthLimit, 2) << "sd was not run";
        }
        engine.pendingLine[0] = 0;
    }
    // The end of input counts as "quit", for the main loop.
    game_setup::newGame();
    engine.engineColour = WHITE;
    PipedInput input("draw\n");
    EXPECT_EQ(handlePonderLine(), 1);
    EXPECT_STREQ(engine.pendingLine, "quit\n");
    engine.pendingLine[0] = 0;
}

} // namespace
