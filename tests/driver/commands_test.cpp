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
#include "search/tablebase.h"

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
        {"name x\n", 0},   {"rejected x\n", 0}, {"ping 3\n", 0},     {"quitx", -2},      {"newt", -3},        {"removes", -4},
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
    // The features, then one line per option of the table, then "done=1":
    // the interface takes the options as they come, until that.
    std::string block = FEATURE_LINE;
    block += "feature option=\"OwnBook -check 1\"\n";
    block += "feature option=\"Threads -spin 1 1 " + std::to_string(MAX_SEARCH_THREADS) + "\"\n";
    block += "feature option=\"Hash -spin 48 1 " + std::to_string(MAX_HASH_MB) + "\"\n";
    block += "feature option=\"Clear Hash -button\"\n";
    block += "feature option=\"Move Overhead -spin 50 0 5000\"\n";
    block += "feature option=\"MultiPV -spin 1 1 256\"\n";
    if (TABLES_BUILT)
        block += "feature option=\"SyzygyPath -string \"\n"
                 "feature option=\"SyzygyProbeDepth -spin 1 1 100\"\n"
                 "feature option=\"Syzygy50MoveRule -check 1\"\n"
                 "feature option=\"SyzygyProbeLimit -spin 7 0 7\"\n";
    block += "feature option=\"Skill Level -spin 20 0 20\"\n"
             "feature option=\"UCI_LimitStrength -check 0\"\n"
             "feature option=\"UCI_Elo -spin 2000 1350 2000\"\n"
             "feature option=\"Random Seed -spin 0 0 2147483647\"\n";
    block += "feature done=1\n";
    // A build with endgame tables announces them first, in a line of their own.
    const std::string tables = TABLES_BUILT ? "feature egt=\"syzygy\"\n" : "";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), tables + block + tables + block);
    EXPECT_EQ(std::string(FEATURE_LINE).find("done="), std::string::npos) << "done=1 must come last";
}

// Numbers come from a fixed offset; a missing or malformed number leaves its
// field, and reading stops at the first field that does not parse. Clocks
// come in centiseconds and are kept in milliseconds.
TEST(Commands, NumbersFromFixedOffsets) {
    struct Case {
        const char *line;
        int depth;
        int64_t clock, opponent;
    } cases[] = {
        // start values: depth 32, both clocks 300000 ms
        {"sd 8\n", 8, 300000, 300000},
        {"sd12\n", 2, 300000, 300000},
        {"sd3\n", 32, 300000, 300000},
        {"sd\n", 32, 300000, 300000},
        {"sd", 32, 300000, 300000},
        {"sd ", 32, 300000, 300000},
        {"sd x\n", 32, 300000, 300000},
        {"sd 7x\n", 7, 300000, 300000},
        {"sd -3\n", -3, 300000, 300000},
        {"sd   9\n", 9, 300000, 300000},
        {"time 6000\n", 32, 60000, 300000},
        {"time 1\n", 32, 10, 300000},
        {"time 0\n", 32, 0, 300000},
        {"time -37\n", 32, -370, 300000}, // a flag that has fallen
        {"time 12.5\n", 32, 120, 300000},
        {"time 999999999999\n", 32, 9999999999990, 300000}, // beyond 32 bits
        {"time\n", 32, 300000, 300000},
        {"time", 32, 300000, 300000},
        {"time -\n", 32, 300000, 300000},
        {"timex 77\n", 32, 770, 300000},
        {"otim 500\n", 32, 300000, 5000},
        {"otim -20\n", 32, 300000, -200},
        {"otim x\n", 32, 300000, 300000},
        {"otim", 32, 300000, 300000},
    };
    for (const Case &c : cases) {
        newGame();
        EXPECT_EQ(run(c.line), 0) << c.line;
        EXPECT_EQ(engine.depthLimit, c.depth) << c.line;
        EXPECT_EQ(engine.clockMs, c.clock) << c.line;
        EXPECT_EQ(engine.opponentClockMs, c.opponent) << c.line;
    }
}

// "level MPS BASE INC": the base in minutes or minutes:seconds, the increment
// in seconds, both with fractions, as interfaces send them; what follows
// the base in its word is passed over.
TEST(Commands, LevelInMilliseconds) {
    struct Case {
        const char *line;
        int32_t moves;
        int64_t base, increment;
    } cases[] = {
        // start values: level 0 5 0
        {"level 40 5 0\n", 40, 300000, 0},
        {"level 0 2 12\n", 0, 120000, 12000},
        {"level 40 0:30 0\n", 40, 30000, 0},
        {"level 40 0:30 0.5\n", 40, 30000, 500},
        {"level 0 2 1.5\n", 0, 120000, 1500},
        {"level 0 1:05 0.05\n", 0, 65000, 50},
        {"level 0 0:00 0.1\n", 0, 0, 100},
        {"level 0 0.5 0\n", 0, 30000, 0}, // half a minute
        {"level 0 90 30\n", 0, 5400000, 30000},
        {"level 40 25+5 0\n", 40, 1500000, 0}, // a later control announced
        {"level 40 25+5 3\n", 40, 1500000, 3000},
        {"level 40   5   7\n", 40, 300000, 7000},
        {"level 40 5 0\r\n", 40, 300000, 0},
        {"level 1 999999 0\n", 1, 59999940000, 0},
        // Reading stops at the first field that does not parse.
        {"level 7 x 9\n", 7, 300000, 0},
        {"level 7 0: 9\n", 7, 300000, 0},
        {"level 7 3 x\n", 7, 180000, 0},
        {"level 7 3\n", 7, 180000, 0},
        {"level 7 inf 2\n", 7, 300000, 0},
        {"level 7 3 nan\n", 7, 180000, 0},
        {"level x 3 2\n", 0, 300000, 0},
        {"level\n", 0, 300000, 0},
        {"level", 0, 300000, 0},
        // No count of moves below none.
        {"level -3 5 0\n", 0, 300000, 0},
        // Keywords match on four letters, numbers come from offset 6.
        {"leve 47 8 9\n", 7, 480000, 9000},
        {"levels 1 2 3\n", 1, 120000, 3000},
        {"levelx1 2 3\n", 1, 120000, 3000},
    };
    for (const Case &c : cases) {
        newGame();
        EXPECT_EQ(run(c.line), 0) << c.line;
        EXPECT_EQ(engine.levelMoves, c.moves) << c.line;
        EXPECT_EQ(engine.levelBaseMs, c.base) << c.line;
        EXPECT_EQ(engine.levelIncrementMs, c.increment) << c.line;
    }
    // A field that does not parse keeps what the one before set.
    newGame();
    run("level 0 2 12\n");
    run("level 40 0:30 x\n");
    EXPECT_EQ(engine.levelMoves, 40);
    EXPECT_EQ(engine.levelBaseMs, 30000);
    EXPECT_EQ(engine.levelIncrementMs, 12000);
}

// The moves of "level" count from the move at which it arrived, as the
// protocol asks of one sent during a game; a fixed time per move goes with
// it. What the xboard clock gives the time manager.
TEST(Commands, XboardTimeControl) {
    newGame();
    run("level 40 5 2.5\n");
    run("time 12345\n");
    engine.moveOverheadMs = 70;
    TimeControl tc = xboardTimeControl(pos.plyClock);
    EXPECT_TRUE(tc.hasClock);
    EXPECT_EQ(tc.clockMs, 123450);
    EXPECT_EQ(tc.incrementMs, 2500);
    EXPECT_EQ(tc.movesToGo, 0) << "xboard does not tell it";
    EXPECT_EQ(tc.movesPerControl, 40);
    EXPECT_EQ(tc.movesPlayed, 0);
    EXPECT_EQ(tc.moveTimeMs, 0);
    EXPECT_EQ(tc.moveOverheadMs, 70);
    // Full moves from the game's ply index: White's 11th and Black's 11th
    // move both come after 10 full moves; the fifty-move count plays no part.
    for (int ply : {20, 21, (37 << 10) | 20}) EXPECT_EQ(xboardTimeControl(ply).movesPlayed, 10) << ply;
    EXPECT_EQ(xboardTimeControl(1024 + 20).movesPlayed, 10) << "the ply index wraps at 1024";

    // Sent before Black's 41st move (40 full moves played): from there.
    newGame("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq - 0 41");
    run("level 20 22 0\n");
    EXPECT_EQ(xboardTimeControl(pos.plyClock).movesPlayed, 0);
    EXPECT_EQ(xboardTimeControl(pos.plyClock + 6).movesPlayed, 3);
    EXPECT_EQ(xboardTimeControl(pos.plyClock - 2).movesPlayed, -1);
    // Under a ponder search the expected reply is on the board: the real
    // position's move counts.
    newGame("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 41");
    ASSERT_EQ(play("e2e4"), 0);
    engine.pondering = 1;
    run("level 20 22 0\n");
    engine.pondering = 0;
    EXPECT_EQ(engine.levelFromMove, 40);

    // "st" alone, whatever the clock.
    newGame();
    run("level 40 5 2\n");
    run("st 2.5\n");
    tc = xboardTimeControl(pos.plyClock);
    EXPECT_FALSE(tc.hasClock);
    EXPECT_EQ(tc.moveTimeMs, 2500);
    EXPECT_EQ(tc.moveOverheadMs, MOVE_OVERHEAD_DEFAULT_MS);
    run("level 40 5 2\n");
    EXPECT_TRUE(xboardTimeControl(pos.plyClock).hasClock);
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
    // Analysis plays no colour and leaves the depth limit of the games alone.
    run("analyze\n");
    EXPECT_EQ(engine.depthLimit, 5);
    EXPECT_EQ(engine.engineColour, -1);
    EXPECT_EQ(engine.analysing, 1);
    EXPECT_EQ(engine.analysisPending, 1);
    // "force" in analysis changes nothing: the analysis goes on.
    run("force\n");
    EXPECT_EQ(engine.analysing, 1);
    // "go" leaves the analysis to play the side to move.
    run("go\n");
    EXPECT_EQ(engine.analysing, 0);
    EXPECT_EQ(engine.engineColour, BLACK);
    // "exit" leaves it for force mode; outside analysis it changes nothing.
    run("analyze\n");
    run("exit\n");
    EXPECT_EQ(engine.analysing, 0);
    EXPECT_EQ(engine.engineColour, -1);
    run("go\n");
    run("exit\n");
    EXPECT_EQ(engine.engineColour, BLACK);
    // "new" is the main loop's to run: the code alone changes nothing here.
    EXPECT_EQ(run("new\n"), STEP_NEW);
    EXPECT_EQ(engine.depthLimit, 5);
    EXPECT_EQ(pos.plyClock & 0x3FF, 1);
}

// A position change in analysis asks for a new search; outside it nothing
// is asked for.
TEST(Commands, PositionChangesRestartTheAnalysis) {
    struct Case {
        const char *line;
        int pending;
    } cases[] = {
        {"undo\n", 1},
        {"setboard 4k3/8/8/8/8/8/4P3/4K3 b - - 0 1\n", 1},
        {"setboard 4k3/8/8/8/8/8/8/4K3 b - - 0 1 x\n", 1},
        {"setboard nonsense\n", 0}, // refused: nothing to search
        {"post\n", 0},
        {"force\n", 0},
    };
    for (const Case &c : cases) {
        newGame();
        ASSERT_EQ(play("e2e4"), 0);
        run("analyze\n");
        engine.analysisPending = 0;
        run(c.line);
        EXPECT_EQ(engine.analysisPending, c.pending) << c.line;
        newGame();
        ASSERT_EQ(play("e2e4"), 0);
        run(c.line);
        EXPECT_EQ(engine.analysisPending, 0) << "outside analysis: " << c.line;
    }
    // An undo with no move left to take back asks for no new search.
    newGame();
    run("analyze\n");
    engine.analysisPending = 0;
    run("undo\n");
    EXPECT_EQ(engine.analysisPending, 0);
    // A move in analysis: no result line even when it mates, and a new search.
    newGame("k7/8/1K6/8/8/8/8/7R w - - 0 70");
    run("analyze\n");
    engine.analysisPending = 0;
    fflush(stdout);
    testing::internal::CaptureStdout();
    EXPECT_EQ(play("h1h8"), STEP_OK);
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(engine.analysisPending, 1);
}

// "st" takes seconds, fractions too, and "level" cancels it; a number that
// cannot be read leaves it as it was.
TEST(Commands, FixedTimePerMove) {
    struct Case {
        const char *before, *line;
        int ms;
    } cases[] = {
        {"", "st 10\n", 10000},        {"", "st 1\n", 1000},
        {"", "st 0.5\n", 500},         {"", "st 0\n", 0},
        {"st 5\n", "st x\n", 5000},   {"st 5\n", "st\n", 5000},
        {"st 5\n", "st -1\n", 0},     {"", "st 1e9\n", 86400000},
        {"st 5\n", "level 40 5 0\n", 0}, {"st 5\n", "time 100\n", 5000},
        {"st 5\n", "sd 3\n", 5000},
        // Rounded to the millisecond; a time too short for one is one.
        {"", "st 1.001\n", 1001},     {"", "st 0.05\n", 50},
        {"", "st 0.0016\n", 2},       {"", "st 0.0001\n", 1},
    };
    for (const Case &c : cases) {
        newGame();
        if (*c.before) run(c.before);
        run(c.line);
        EXPECT_EQ(engine.fixedMoveMs, c.ms) << c.before << c.line;
    }
}

// What a search does with each line that arrives during it.
TEST(Commands, LinesWhileSearching) {
    struct Case {
        const char *line;
        int kind;
    } cases[] = {
        {"draw\n", WHILE_SEARCHING_HANDLED},     {"otim 100\n", WHILE_SEARCHING_HANDLED},
        {"hint\n", WHILE_SEARCHING_HANDLED},     {"post\n", WHILE_SEARCHING_HANDLED},
        {"nopost\n", WHILE_SEARCHING_HANDLED},   {".\n", WHILE_SEARCHING_HANDLED},
        {"computer\n", WHILE_SEARCHING_HANDLED}, {"name X\n", WHILE_SEARCHING_HANDLED},
        {"rating 1 2\n", WHILE_SEARCHING_HANDLED}, {"random\n", WHILE_SEARCHING_HANDLED},
        {"accepted x\n", WHILE_SEARCHING_HANDLED}, {"protover 2\n", WHILE_SEARCHING_HANDLED},
        {"result 1-0\n", WHILE_SEARCHING_HANDLED}, {"?\n", WHILE_SEARCHING_MOVE_NOW},
        {"rejected x\n", WHILE_SEARCHING_HANDLED}, {"ping 12\n", WHILE_SEARCHING_HANDLED},
        {"force\n", WHILE_SEARCHING_FORCE},      {"time 100\n", WHILE_ANALYSING_HANDLED},
        {"level 40 5 0\n", WHILE_ANALYSING_HANDLED}, {"st 1\n", WHILE_ANALYSING_HANDLED},
        {"sd 4\n", WHILE_ANALYSING_HANDLED},     {"easy\n", WHILE_ANALYSING_HANDLED},
        {"hard\n", WHILE_ANALYSING_HANDLED},     {"bk\n", WHILE_ANALYSING_HANDLED},
        {"quit\n", WHILE_SEARCHING_STOPS},       {"new\n", WHILE_SEARCHING_STOPS},
        {"go\n", WHILE_SEARCHING_STOPS},         {"undo\n", WHILE_SEARCHING_STOPS},
        {"remove\n", WHILE_SEARCHING_STOPS},     {"setboard x\n", WHILE_SEARCHING_STOPS},
        {"analyze\n", WHILE_ANALYSING_HANDLED},    {"exit\n", WHILE_SEARCHING_STOPS},
        {"xboard\n", WHILE_SEARCHING_STOPS},     {"e2e4\n", WHILE_SEARCHING_STOPS},
        {"xyz\n", WHILE_SEARCHING_STOPS},        {"\n", WHILE_SEARCHING_STOPS},
    };
    for (const Case &c : cases) EXPECT_EQ(whileSearching(c.line), c.kind) << c.line;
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

// "ping" answers with the word after it, white space and the line end cut
// off; its neighbours in the table are silent.
TEST(Commands, PingAnswersWithItsWord) {
    newGame();
    struct Case {
        const char *line, *answer;
    } cases[] = {
        {"ping 1\n", "pong 1\n"},       {"ping 4294967296\n", "pong 4294967296\n"},
        {"ping  7 \r\n", "pong 7\n"},   {"ping 8", "pong 8\n"},
        {"ping\n", "pong\n"},           {"ping", "pong\n"},
        {"accepted ping\n", ""},        {"rejected sigint\n", ""},
        {"rejected\n", ""},
    };
    for (const Case &c : cases) {
        std::vector<char> text(c.line, c.line + strlen(c.line) + 1);
        fflush(stdout);
        testing::internal::CaptureStdout();
        EXPECT_EQ(executeCommand(text.data()), 0) << c.line;
        fflush(stdout);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.answer) << c.line;
    }
}

// An accepted position never makes the engine search by itself: with its
// own side to move it waits for "go" or a move entered for that side; with
// the other side to move, or in force mode, nothing waits.
TEST(Commands, SetboardWaitsForGoWithTheEnginesSideToMove) {
    struct Case {
        int colour; // before the setboard
        const char *fen;
        bool waits;
    } cases[] = {
        {BLACK, "4k3/8/8/8/8/8/4P3/4K3 b - - 0 1", true},
        {WHITE, "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", true},
        {BLACK, "4k3/8/8/8/8/8/4P3/4K3 w - - 0 1", false},
        {-1, "4k3/8/8/8/8/8/4P3/4K3 b - - 0 1", false},
        {BLACK, "xyz", false},
    };
    for (const Case &c : cases) {
        newGame();
        engine.engineColour = c.colour;
        run(std::string("setboard ") + c.fen + "\n");
        EXPECT_EQ(engine.awaitingGo != 0, c.waits) << c.colour << " " << c.fen;
        EXPECT_FALSE(engineOnMove()) << c.colour << " " << c.fen;
    }
    // What ends the wait: "go" (the engine then plays the side to move),
    // "force", "analyze", "new", a move entered for the side to move; a
    // later setboard decides afresh. Lines that change nothing keep it.
    struct Ending {
        const char *line;
        bool waits;
        int colour; // afterwards
    } endings[] = {
        {"go\n", false, BLACK},   {"force\n", false, -1}, {"analyze\n", false, -1},
        {"new\n", false, BLACK},  {"e8d8\n", false, BLACK}, {"time 100\n", true, BLACK},
        {"otim 100\n", true, BLACK}, {"ping 1\n", true, BLACK}, {"post\n", true, BLACK},
        {"hard\n", true, BLACK},  {"xyzzy\n", true, BLACK}, {"e2e4\n", true, BLACK},
        {"setboard 4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\n", false, BLACK},
    };
    for (const Ending &e : endings) {
        newGame("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1");
        engine.engineColour = BLACK;
        run("setboard 4k3/8/8/8/8/8/4P3/4K3 b - - 0 1\n");
        ASSERT_TRUE(engine.awaitingGo);
        fflush(stdout);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        char line[LINE_BUFFER_SIZE];
        strcpy(line, e.line);
        if (executeCommand(line) == STEP_REJECTED) {
            Move parsed;
            enterMove(line, pos.sideToMove, &parsed);
        }
        fflush(stdout);
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(engine.awaitingGo != 0, e.waits) << e.line;
        EXPECT_EQ(engine.engineColour, e.colour) << e.line;
    }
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

    char refused[] = "setboard 8/8/8/8/8/8/8/K7 w - - 0 1\n";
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
    EXPECT_EQ(engine.positionRefused, 0);
    run("go\n");
    EXPECT_EQ(engine.engineColour, WHITE);
    char push[] = "e2e4\n";
    EXPECT_EQ(enterMove(push, WHITE, &parsed), 0);
    EXPECT_NE(parsed, 0);
}

// The empty board parks an analyser: refused as any broken position, but
// without a word until the engine is asked to play on it.
TEST(Commands, EmptyBoardIsRefusedSilently) {
    struct Case {
        const char *line;
        const char *out;
        int refused;
    } cases[] = {
        {"setboard 8/8/8/8/8/8/8/8 w - - 0 1\n", "", POSITION_EMPTY},
        {"setboard 8/8/8/8/8/8/8/8 b - - 0 1\n", "", POSITION_EMPTY},
        {"setboard 8/8/8/8/8/8/8/8\n", "", POSITION_EMPTY},
        {"setboard 8/8/8/8/8/8/8/8", "", POSITION_EMPTY},
        {"setboard 8/8/8/8/8/8/8/8/8 w - - 0 1\n", "tellusererror Illegal position\n", POSITION_REFUSED},
        {"setboard 8/8/8/8/8/8/8/88 w - - 0 1\n", "tellusererror Illegal position\n", POSITION_REFUSED},
        {"setboard 8/8/8/8/8/8/8/7k w - - 0 1\n", "tellusererror Illegal position\n", POSITION_REFUSED},
    };
    for (const Case &c : cases) {
        for (int analysing = 0; analysing < 2; analysing++) {
            newGame();
            ASSERT_EQ(play("e2e4"), 0);
            if (analysing) run("analyze\n");
            Position before;
            memcpy(&before, &pos, sizeof pos);
            std::vector<char> text(c.line, c.line + strlen(c.line) + 1);
            fflush(stdout);
            testing::internal::CaptureStdout();
            EXPECT_EQ(executeCommand(text.data()), STEP_OK);
            fflush(stdout);
            EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out) << c.line;
            EXPECT_EQ(engine.positionRefused, c.refused) << c.line;
            EXPECT_EQ(memcmp(&before, &pos, sizeof pos), 0) << c.line;
            EXPECT_EQ(engine.analysing, analysing) << c.line;
        }
    }
    // Asked to play on the empty board, the engine says why it does not.
    newGame();
    run("setboard 8/8/8/8/8/8/8/8 w - - 0 1\n");
    char go[] = "go\n";
    fflush(stdout);
    testing::internal::CaptureStdout();
    EXPECT_EQ(executeCommand(go), STEP_OK);
    fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "tellusererror Illegal position\n");
    EXPECT_EQ(engine.engineColour, -1);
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
    EXPECT_EQ(engine.clockMs, 12340);
    EXPECT_EQ(engine.levelMoves, 40);
    EXPECT_EQ(engine.levelBaseMs, 180000);
    EXPECT_EQ(engine.levelIncrementMs, 7000);
    EXPECT_EQ(engine.postThinking, 0);
    EXPECT_EQ(engine.ponderEnabled, 1);

    EXPECT_EQ(chdir(home), 0);
    rmdir(dir);
    engine.engineColour = -1;
}

} // namespace
