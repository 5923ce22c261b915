// The command interpreter on its own: the code of every keyword, the
// fields each command sets (which the transcripts can only see through
// play), numbers read from their fixed offsets, and "go" and "analyze"
// while a ponder search holds the expected reply on the board.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "game_setup.h"

using namespace game_setup;

namespace {

int run(const std::string &line) {
    // Exactly the line's bytes: a read past its end is the sanitizer's to see.
    std::vector<char> text(line.begin(), line.end());
    text.push_back(0);
    fflush(stdout);
    testing::internal::CaptureStdout();
    const int code = executeCommand(text.data());
    fflush(stdout);
    testing::internal::GetCapturedStdout();
    return code;
}

TEST(Commands, EveryKeywordHasItsCode) {
    struct Case {
        const char *line;
        int code;
    } cases[] = {
        {"xboard\n", 0},   {"quit\n", -2},     {"new\n", -3},       {"remove\n", -4},
        {"force\n", 0},    {"go\n", 0},        {"analyze\n", 0},    {"exit\n", 0},
        {"undo\n", 0},     {"easy\n", 0},      {"hard\n", 0},       {"sd 4\n", 0},
        {"time 100\n", 0}, {"level 1 2 3\n", 0}, {"post\n", 0},     {"nopost\n", 0},
        {"result *\n", 0}, {"otim 5\n", 0},    {"draw\n", 0},       {"st 5\n", 0},
        {"bk\n", 0},       {".\n", 0},         {"hint\n", 0},       {"computer\n", 0},
        {"protover 2\n", 0}, {"accepted x\n", 0}, {"random\n", 0},  {"rating 1 2\n", 0},
        {"name x\n", 0},   {"quitx", -2},      {"newt", -3},        {"removes", -4},
        {"e2e4\n", -1},    {"xyz\n", -1},      {"\n", -1},          {"", -1},
        {"quiet\n", -1},   {"ne\n", -1},       {"remov\n", -1},     {"Quit\n", -1},
        {" quit\n", -1},
    };
    for (const Case &c : cases) {
        newGame();
        EXPECT_EQ(run(c.line), c.code) << "'" << c.line << "'";
    }
}

TEST(Commands, FeatureLineAndStatisticsRequest) {
    newGame();
    char xboard[] = "xboard\n", dot[] = ".x\n";
    testing::internal::CaptureStdout();
    EXPECT_EQ(executeCommand(xboard), 0);
    EXPECT_EQ(executeCommand(xboard), 0);
    EXPECT_EQ(executeCommand(dot), 0);
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "feature setboard=1 myname=\"Quorvane 5.3.1 KX\" colors=0 analyze=1 done=1\n"
              "feature setboard=1 myname=\"Quorvane 5.3.1 KX\" colors=0 analyze=1 done=1\n"
              "\nstat01: ");
}

// Numbers come from a fixed offset; a missing or malformed number leaves its
// field, and reading stops at the first field that does not parse.
TEST(Commands, NumbersFromFixedOffsets) {
    struct Case {
        const char *line;
        int depth, clock, moves, base, increment;
    } cases[] = {
        // start values: depth 32, clock 30000, level 0 5 0
        {"sd 8\n", 8, 30000, 0, 5, 0},
        {"sd12\n", 2, 30000, 0, 5, 0},
        {"sd3\n", 32, 30000, 0, 5, 0},
        {"sd\n", 32, 30000, 0, 5, 0},
        {"sd", 32, 30000, 0, 5, 0},
        {"sd ", 32, 30000, 0, 5, 0},
        {"sd x\n", 32, 30000, 0, 5, 0},
        {"sd 7x\n", 7, 30000, 0, 5, 0},
        {"sd -3\n", -3, 30000, 0, 5, 0},
        {"sd   9\n", 9, 30000, 0, 5, 0},
        {"time 6000\n", 32, 6000, 0, 5, 0},
        {"time\n", 32, 30000, 0, 5, 0},
        {"time", 32, 30000, 0, 5, 0},
        {"time -\n", 32, 30000, 0, 5, 0},
        {"timex 77\n", 32, 77, 0, 5, 0},
        {"level 40 5 0\n", 32, 30000, 40, 5, 0},
        {"level 0 2 12\n", 32, 30000, 0, 2, 12},
        {"level 40 0:30 0\n", 32, 30000, 40, 0, 0},
        {"level 7 x 9\n", 32, 30000, 7, 5, 0},
        {"level\n", 32, 30000, 0, 5, 0},
        {"level", 32, 30000, 0, 5, 0},
        {"leve 47 8 9\n", 32, 30000, 7, 8, 9}, // offset 6 is "7 8 9"
        {"levels 1 2 3\n", 32, 30000, 1, 2, 3}, // offset 6 is " 1 2 3"
        {"levelx1 2 3\n", 32, 30000, 1, 2, 3},
    };
    for (const Case &c : cases) {
        newGame();
        EXPECT_EQ(run(c.line), 0) << c.line;
        EXPECT_EQ(engine.depthLimit, c.depth) << c.line;
        EXPECT_EQ(engine.clockCentis, c.clock) << c.line;
        EXPECT_EQ(engine.levelMoves, c.moves) << c.line;
        EXPECT_EQ(engine.levelBase, c.base) << c.line;
        EXPECT_EQ(engine.levelIncrement, c.increment) << c.line;
    }
    // "0:30" keeps the increment that was there before.
    newGame();
    run("level 0 2 12\n");
    run("level 40 0:30 0\n");
    EXPECT_EQ(engine.levelMoves, 40);
    EXPECT_EQ(engine.levelBase, 0);
    EXPECT_EQ(engine.levelIncrement, 12);
}

TEST(Commands, FlagsAndColours) {
    newGame();
    run("hard\n");
    EXPECT_EQ(engine.ponderEnabled, 1);
    run("easy\n");
    EXPECT_EQ(engine.ponderEnabled, 0);
    run("nopost\n");
    EXPECT_EQ(engine.postThinking, 0);
    run("post\n");
    EXPECT_EQ(engine.postThinking, 1);

    run("go\n");
    EXPECT_EQ(engine.engineColour, WHITE);
    run("force\n");
    EXPECT_EQ(engine.engineColour, -1);
    ASSERT_EQ(play("e2e4"), 0);
    run("go\n");
    EXPECT_EQ(engine.engineColour, BLACK);
    run("sd 5\n");
    run("analyze\n");
    EXPECT_EQ(engine.depthLimit, 86);
    EXPECT_EQ(engine.engineColour, BLACK);
    run("force\n");
    run("analyze\n");
    EXPECT_EQ(engine.engineColour, BLACK);
    // "new" is the main loop's to run: the code alone changes nothing here.
    EXPECT_EQ(run("new\n"), STEP_NEW);
    EXPECT_EQ(engine.depthLimit, 86);
    EXPECT_EQ(pos.plyClock & 0x3FF, 1);
}

// While a ponder search holds the expected reply on the board, "go" takes
// the colour really to move: the other one.
TEST(Commands, GoWhilePonderingTakesTheRealSideToMove) {
    newGame();
    engine.engineColour = BLACK;
    ASSERT_EQ(play("e2e4"), 0);
    // The engine (Black) has moved; the expected reply of White is on the board.
    ASSERT_EQ(play("e7e5"), 0);
    engine.pondering = 1;
    ASSERT_EQ(play("g1f3"), 0);
    ASSERT_EQ(pos.sideToMove, BLACK);
    run("go\n");
    EXPECT_EQ(engine.engineColour, WHITE);
    engine.pondering = 0;
    run("go\n");
    EXPECT_EQ(engine.engineColour, BLACK);
}

TEST(Commands, UndoTakesBackOneMoveAndIgnoresTheSurplus) {
    newGame();
    ASSERT_EQ(play("e2e4"), 0);
    ASSERT_EQ(play("e7e5"), 0);
    run("undo\n");
    EXPECT_EQ(pos.plyClock & 0x3FF, 1);
    EXPECT_EQ(pos.sideToMove, BLACK);
    EXPECT_NE(coord("e7e5"), 0);
    run("undo\n");
    EXPECT_EQ(pos.plyClock, 0);
    EXPECT_EQ(pos.sideToMove, WHITE);
    // Nothing left: the start position stays.
    Position start;
    memcpy(&start, &pos, sizeof pos);
    run("undo\n");
    run("undo\n");
    EXPECT_EQ(memcmp(&start, &pos, sizeof pos), 0);
}

TEST(Commands, SetboardSetsThePositionAndSwitchesTheBookOff) {
    newGame();
    engine.bookActive = 1;
    EXPECT_EQ(run("setboard 4k3/8/8/8/8/8/4P3/4K3 b - - 12 30\n"), 0);
    EXPECT_EQ(engine.bookActive, 0);
    EXPECT_EQ(pos.sideToMove, BLACK);
    EXPECT_EQ(pos.plyClock, (12 << 10) | 59);
    EXPECT_EQ(bitCount(pos.colourSets[WHITE]), 2);
    EXPECT_EQ(engine.engineColour, -1);
    EXPECT_EQ(engine.positionRefused, 0);
}

// A refused position changes nothing of the position or the record, answers
// with one line, and puts the engine into force mode until "new" or an
// accepted "setboard"; until then moves are illegal and "go" and "analyze"
// do not hand the engine a colour.
TEST(Commands, RefusedSetboardKeepsThePositionAndRefusesMoves) {
    newGame();
    engine.engineColour = BLACK;
    ASSERT_EQ(play("e2e4"), 0);
    ASSERT_EQ(play("e7e5"), 0);
    Position before;
    memcpy(&before, &pos, sizeof pos);

    char refused[] = "setboard 8/8/8/8/8/8/8/8 w - - 0 1\n";
    testing::internal::CaptureStdout();
    EXPECT_EQ(executeCommand(refused), 0);
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "tellusererror Illegal position\n");
    EXPECT_EQ(memcmp(&before, &pos, sizeof pos), 0);
    EXPECT_EQ(engine.engineColour, -1);

    run("go\n");
    EXPECT_EQ(engine.engineColour, -1);
    run("analyze\n");
    EXPECT_EQ(engine.engineColour, -1);

    // g1f3 is legal on the engine's board, but the interface's board is
    // another one.
    char move[] = "g1f3\n";
    Move parsed = 1;
    testing::internal::CaptureStderr();
    EXPECT_EQ(enterMove(move, WHITE, &parsed), STEP_REJECTED);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Illegal move: g1f3\n\n");
    EXPECT_EQ(parsed, 0);
    char junk[] = "xyz\n";
    testing::internal::CaptureStdout();
    EXPECT_EQ(enterMove(junk, WHITE, &parsed), STEP_REJECTED);
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "UNKNOWN COMMAND: xyz\n\n");
    EXPECT_EQ(parsed, -1);
    EXPECT_EQ(memcmp(&before, &pos, sizeof pos), 0);

    // An accepted position ends the refusal.
    run("setboard 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\n");
    run("go\n");
    EXPECT_EQ(engine.engineColour, WHITE);
    char push[] = "e2e4\n";
    EXPECT_EQ(enterMove(push, WHITE, &parsed), 0);
    EXPECT_NE(parsed, 0);
}

// "new" is the main loop's loadBook: the start position, depth 32 and the
// engine playing Black; the clock, the level, posting and pondering stay.
TEST(Commands, NewResetsOnlyWhatTheBookReaderSets) {
    char home[4096], dir[4096];
    ASSERT_NE(getcwd(home, sizeof home), nullptr);
    const char *tmp = getenv("TMPDIR");
    snprintf(dir, sizeof dir, "%s/quorvane-new-XXXXXX", tmp && *tmp ? tmp : "/tmp");
    ASSERT_NE(mkdtemp(dir), nullptr);
    ASSERT_EQ(chdir(dir), 0); // no book file here

    newGame();
    ASSERT_EQ(play("e2e4"), 0);
    run("time 1234\n");
    run("level 40 3 7\n");
    run("nopost\n");
    run("hard\n");
    run("sd 5\n");
    ASSERT_EQ(run("new\n"), STEP_NEW);
    loadBook();
    EXPECT_EQ(engine.depthLimit, 32);
    EXPECT_EQ(engine.engineColour, BLACK);
    EXPECT_EQ(engine.bookActive, 0);
    EXPECT_EQ(pos.plyClock, 0);
    EXPECT_EQ(pos.sideToMove, WHITE);
    EXPECT_EQ(pos.stateFlags, CASTLE_ALL);
    EXPECT_EQ(engine.clockCentis, 1234);
    EXPECT_EQ(engine.levelMoves, 40);
    EXPECT_EQ(engine.levelBase, 3);
    EXPECT_EQ(engine.levelIncrement, 7);
    EXPECT_EQ(engine.postThinking, 0);
    EXPECT_EQ(engine.ponderEnabled, 1);

    EXPECT_EQ(chdir(home), 0);
    rmdir(dir);
    engine.engineColour = -1;
}

} // namespace
