// The thinking step's output, line by line: each thinking line and the
// statistics line are checked against the iterations of search run here one
// by one from the same state, with the search stopped at a chosen periodic
// check (a waiting input line) so that the stop falls before or after the
// first scored root move of its iteration; the ponder-search ending;
// "nopost"; and the principal line as printed.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "game_setup.h"

using namespace game_setup;

namespace {

std::string moveText(Move m) {
    static const char PROMOTION[8] = {0, 0, 'n', 0, 0, 'b', 'r', 'q'};
    std::string t;
    t += char('a' + moveFrom(m) % 8);
    t += char('1' + moveFrom(m) / 8);
    t += char('a' + moveTo(m) % 8);
    t += char('1' + moveTo(m) / 8);
    if (movePromotion(m)) t += PROMOTION[movePromotion(m)];
    return t;
}

std::vector<std::string> linesOf(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l)) lines.push_back(l);
    return lines;
}

// The search stops at its stopAt-th look at the input (0: never), as when a
// line that stops it waits there.
struct Hooks {
    explicit Hooks(uint32_t stop) {
        searchControl.stopAtInputCheck = stop;
        resetInputChecks();
    }
    ~Hooks() { searchControl.stopAtInputCheck = 0; }
};

void freshGame(const char *fen) {
    newGame(fen);
    clearTables();
    memset(pvTable, 0, sizeof pvTable);
    memset(pvLength, 0, sizeof pvLength);
    resetSearchStats();
    engine.clockMs = 999999990; // limits of days: only the stop ends a search early
    engine.engineColour = pos.sideToMove;
}

// What the thinking step should print for one iteration, but for its time
// field, from running the iterations of search here.
struct Expected {
    int iteration, score;
    uint32_t total;
    std::string line; // the moves, each followed by a space
    bool scored;      // a root move raised alpha (pvLength[0] > 0)
};

struct Replay {
    std::vector<Expected> iterations;
    bool stopped = false;
    uint64_t nodes = 0, quiesceNodes = 0;
    int evals = 0;
};

Replay replay(const char *fen, int depthLimit, uint32_t stop, bool eitherMate = false) {
    freshGame(fen);
    Hooks hooks(stop);
    Replay r;
    const Colour side = pos.sideToMove;
    const Bitboard checkers = attackersOf(pos.kingSquare[side], side);
    stats.startTime = currentTimeMs();
    stats.softLimit = stats.hardLimit = int64_t(1) << 40;
    for (int d = 1; d <= depthLimit; d++) {
        stats.iteration = d;
        stats.scoreDropped = 0;
        int score = search(checkers, side, d, 0, -32000, 32000, 1, 0);
        stats.iterationScores[d] = score;
        Expected e{d, score, uint32_t(stats.nodes + stats.quiesceNodes), "", pvLength[0] > 0};
        for (int i = 0; i < pvLength[0]; i++) e.line += moveText(pvTable[0][i]) + " ";
        r.iterations.push_back(e);
        if (stats.searchAborted) {
            r.stopped = true;
            break;
        }
        if (d >= 32000 - score || (eitherMate && d >= 32000 + score)) break;
    }
    r.nodes = stats.nodes;
    r.quiesceNodes = stats.quiesceNodes;
    r.evals = stats.evalCount;
    return r;
}

struct Thought {
    std::string out;
    int code;
};

Thought runThink(const char *fen, int depthLimit, uint32_t stop, int post = 1, ThinkMode mode = THINK_GAME) {
    freshGame(fen);
    engine.depthLimit = depthLimit;
    engine.postThinking = post;
    if (mode == THINK_ANALYSE) {
        engine.engineColour = -1;
        engine.analysing = 1;
        engine.analysisPending = 1;
    }
    Hooks hooks(stop);
    fflush(stdout);
    testing::internal::CaptureStdout();
    Thought t;
    t.code = think(mode);
    fflush(stdout);
    t.out = testing::internal::GetCapturedStdout();
    return t;
}

// "%2d %5d %6d %9lu  " with the time field read from the line itself.
void expectThinkingLine(const std::string &got, const Expected &e, int &cs) {
    int it = 0, score = 0;
    unsigned long nodes = 0;
    ASSERT_EQ(sscanf(got.c_str(), "%d %d %d %lu", &it, &score, &cs, &nodes), 4) << got;
    char prefix[64];
    snprintf(prefix, sizeof prefix, "%2d %5d %6d %9lu  ", e.iteration, e.score, cs, (unsigned long)e.total);
    EXPECT_EQ(got, std::string(prefix) + e.line);
}

// The statistics line after the move line and its empty line.
void expectStatistics(const std::string &got, int w, const Replay &r, int cs) {
    char want[200];
    unsigned long total = (unsigned long)uint32_t(r.nodes + r.quiesceNodes);
    int gotCs = -1;
    unsigned long knps = 0;
    const char *at = strstr(got.c_str(), " cs: ");
    ASSERT_NE(at, nullptr) << got;
    ASSERT_EQ(sscanf(at, " cs: %d knps: %lu", &gotCs, &knps), 2) << got;
    snprintf(want, sizeof want, "kibitz W: %d Nodes: %lu QNodes: %lu Evals: %d cs: %d knps: %lu", w,
             (unsigned long)uint32_t(r.nodes), (unsigned long)uint32_t(r.quiesceNodes), r.evals, gotCs, knps);
    EXPECT_EQ(got, want);
    // The time is the one measured after the last iteration, printed or not.
    EXPECT_GE(gotCs, cs);
    // knps: the count over elapsed + 1 ms, elapsed within 10 cs .. 10 cs + 9.
    EXPECT_GE(knps, total / (10ul * gotCs + 10));
    EXPECT_LE(knps, total / (10ul * gotCs + 1));
}

const char *const KIWIPETE = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
const char *const MIDDLEGAME = "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10";
const char *const START_AFTER_E4 = "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1";

// One thinking step, checked against the replayed iterations: the lines
// of every iteration that scored a root move, none for a stopped iteration
// that scored none, the move of the last printed line, and W the score of
// the last printed iteration.
void expectThinkingMatchesReplay(const char *fen, int depthLimit, uint32_t stop, bool &stoppedUnscored,
                                 bool &stoppedScored) {
    SCOPED_TRACE(std::string(fen) + ", depth " + std::to_string(depthLimit) + ", stop at check " +
                 std::to_string(stop));
    const Replay r = replay(fen, depthLimit, stop);
    ASSERT_EQ(r.stopped, stop != 0) << "the stop does not fall inside the search";
    std::vector<Expected> printed;
    for (const Expected &e : r.iterations)
        if (e.scored) printed.push_back(e);
    ASSERT_FALSE(printed.empty());
    if (r.stopped) (r.iterations.back().scored ? stoppedScored : stoppedUnscored) = true;

    const Thought t = runThink(fen, depthLimit, stop);
    EXPECT_EQ(t.code, 0);
    const std::vector<std::string> lines = linesOf(t.out);
    ASSERT_EQ(lines.size(), printed.size() + 3) << t.out;
    int cs = 0;
    for (size_t i = 0; i < printed.size(); i++) {
        int lineCs = 0;
        expectThinkingLine(lines[i], printed[i], lineCs);
        EXPECT_GE(lineCs, cs) << "time went back";
        cs = lineCs;
    }
    const Expected &last = printed.back();
    EXPECT_EQ(lines[printed.size()], "move " + last.line.substr(0, last.line.find(' ')));
    EXPECT_EQ(lines[printed.size() + 1], "");
    expectStatistics(lines[printed.size() + 2], last.score, r, cs);
}

TEST(ThinkOutput, FullRunsToTheDepthLimit) {
    bool unscored = false, scored = false;
    // W after a full run is the score of the iteration at the depth limit,
    // although the loop ends one past it.
    expectThinkingMatchesReplay(MIDDLEGAME, 3, 0, unscored, scored);
    expectThinkingMatchesReplay(KIWIPETE, 4, 0, unscored, scored);
    expectThinkingMatchesReplay(START_AFTER_E4, 5, 0, unscored, scored);
}

TEST(ThinkOutput, SearchStoppedByInput) {
    bool unscored = false, scored = false;
    for (uint32_t stop = 1; stop <= 4; stop++) expectThinkingMatchesReplay(KIWIPETE, 20, stop, unscored, scored);
    for (uint32_t stop = 1; stop <= 2; stop++) {
        expectThinkingMatchesReplay(MIDDLEGAME, 20, stop, unscored, scored);
        expectThinkingMatchesReplay(START_FEN, 20, stop, unscored, scored);
    }
    EXPECT_TRUE(unscored) << "no stop fell before the first scored root move of an iteration";
    EXPECT_TRUE(scored) << "no stop fell after a root move was scored";
}

TEST(ThinkOutput, NopostPrintsTheMoveLineAlone) {
    const Replay r = replay(MIDDLEGAME, 3, 0);
    const Thought t = runThink(MIDDLEGAME, 3, 0, 0);
    const std::string &line = r.iterations.back().line;
    EXPECT_EQ(t.out, "move " + line.substr(0, line.find(' ')) + "\n");
}

// A ponder search that reaches its depth limit: its lines show the pondered
// move first, no move line follows, the pondered move is taken back, and
// the code says that the engine (White) is not on move in the real game.
TEST(ThinkOutput, PonderSearchAtItsDepthLimit) {
    // As startPonder leaves it: the engine, White, has played Nd5, and
    // Black's expected reply Qd8 is on the board.
    freshGame("r4rk1/1pp1qppp/p1np1n2/2bNp1B1/2B1P1b1/P2P1N2/1PP1QPPP/R4RK1 b - - 1 10");
    engine.engineColour = WHITE;
    engine.depthLimit = 3;
    engine.ponderEnabled = 1;
    const Move reply = coord("e7d8");
    ASSERT_NE(reply, 0);
    Position before;
    memcpy(&before, &pos, offsetof(Position, undoStack));
    engine.ponderMove = reply;
    engine.pondering = 1;
    ASSERT_EQ(playGameMove(reply), 0);

    Hooks hooks(0);
    fflush(stdout);
    testing::internal::CaptureStdout();
    const int code = think();
    fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();

    EXPECT_EQ(code, 1);
    EXPECT_EQ(engine.pondering, 0);
    EXPECT_EQ(engine.ponderMove, 0);
    EXPECT_EQ(memcmp(&before, &pos, offsetof(Position, undoStack)), 0) << "the pondered move was not taken back";
    const std::vector<std::string> lines = linesOf(out);
    ASSERT_EQ(lines.size(), 3u) << out;
    for (int i = 0; i < 3; i++) {
        char iteration[16];
        snprintf(iteration, sizeof iteration, "%2d ", i + 1);
        EXPECT_EQ(lines[i].substr(0, 3), iteration) << lines[i];
        // "%2d %5d %6d %9lu  " is 27 characters; the pondered move comes next.
        EXPECT_EQ(lines[i].substr(25, 9), "  (e7d8) ") << lines[i];
    }
}

// Analysis: the lines of the whole iterations alone, as deep as the plies go
// (the depth limit of the games left as it was), ended by a forced mate for
// either side or by a line; no move, no statistics, nothing played.
TEST(ThinkOutput, AnalysisPrintsWholeIterationsOnly) {
    struct Case {
        const char *fen;
        uint32_t stop; // 0: the search ends by itself
    } cases[] = {
        {KIWIPETE, 1}, {KIWIPETE, 3}, {MIDDLEGAME, 2},
        {"k7/8/1K6/8/8/8/8/7R w - - 0 70", 0}, // mate in one for the side to move
        {"k7/8/1K6/8/8/8/8/R7 b - - 0 70", 0}, // mated in two
        {"8/8/3k4/8/8/3K4/8/8 w - - 0 1", 0},  // nothing to find: up to the last iteration
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.fen) + ", stop at check " + std::to_string(c.stop));
        // The iterations as analysis should run them, from the same state.
        const Replay r = replay(c.fen, MAX_ITERATION, c.stop, true);
        std::vector<Expected> whole;
        bool mate = false;
        for (const Expected &e : r.iterations) {
            if (r.stopped && &e == &r.iterations.back()) break;
            whole.push_back(e);
            if (e.iteration >= 32000 - e.score || e.iteration >= 32000 + e.score) {
                mate = true;
                break;
            }
        }
        ASSERT_EQ(r.stopped, c.stop != 0);
        if (!c.stop && !mate) {
            ASSERT_EQ(whole.size(), size_t(MAX_ITERATION));
        }
        Position before;
        memcpy(&before, &pos, offsetof(Position, undoStack));

        const Thought t = runThink(c.fen, 3, c.stop, 1, THINK_ANALYSE);
        EXPECT_EQ(t.code, STEP_OK);
        const std::vector<std::string> lines = linesOf(t.out);
        ASSERT_EQ(lines.size(), whole.size()) << t.out;
        for (size_t i = 0; i < whole.size(); i++) {
            int cs = 0;
            expectThinkingLine(lines[i], whole[i], cs);
        }
        EXPECT_EQ(engine.analysisPending, c.stop ? 1 : 0) << "a stopped analysis runs again";
        EXPECT_EQ(engine.depthLimit, 3);
        EXPECT_EQ(engine.engineColour, -1);
        EXPECT_EQ(engine.analysing, 1);
        EXPECT_EQ(memcmp(&before, &pos, offsetof(Position, undoStack)), 0) << "analysis changed the board";
    }
}

// A line that waits when the analysis begins ends it before any iteration.
TEST(ThinkOutput, AnalysisWithInputWaiting) {
    resetInput();
    feedInput("undo\n");
    const Thought t = runThink(KIWIPETE, 3, 0, 1, THINK_ANALYSE);
    EXPECT_EQ(t.out, "");
    EXPECT_EQ(engine.analysisPending, 1);
    EXPECT_STREQ(engine.pendingLine, "undo\n") << "the line is left for the main loop";
    EXPECT_EQ(stats.nodes, 0u);
    engine.pendingLine[0] = 0;
    resetInput();
}

// With nothing to move, analysis says nothing and asks for no search again.
TEST(ThinkOutput, AnalysisOfAFinishedGame) {
    for (const char *fen : {"k7/8/1Q6/8/8/8/8/7K b - - 0 1" /* stalemate */,
                            "R6k/6pp/8/8/8/8/8/K7 b - - 0 1" /* mated */}) {
        const Thought t = runThink(fen, 32, 0, 1, THINK_ANALYSE);
        EXPECT_EQ(t.out, "") << fen;
        EXPECT_EQ(t.code, STEP_OK);
        EXPECT_EQ(engine.analysisPending, 0) << fen;
        EXPECT_EQ(engine.engineColour, -1);
    }
}

// The move word from two square names, for the principal line below.
Move word(const char *from, const char *to, int piece, Colour c, int captured = 0, int promotion = 0) {
    auto sq = [](const char *n) { return (n[0] - 'a') + 8 * (n[1] - '1'); };
    return sq(from) | (sq(to) << 6) | (promotion << 12) | (piece << 15) | (c << 18) | (captured << 19);
}

TEST(ThinkOutput, PrincipalLineWithPonderMove) {
    Move savedPonder = engine.ponderMove;
    engine.ponderMove = word("e7", "e5", PAWN, BLACK);
    pvTable[0][0] = word("g1", "f3", KNIGHT, WHITE);
    pvTable[0][1] = word("b8", "c6", KNIGHT, BLACK);
    pvTable[0][2] = word("f1", "b5", BISHOP, WHITE);
    pvTable[1][1] = word("a2", "a3", PAWN, WHITE);
    pvLength[0] = 2;
    pvLength[1] = 5;
    testing::internal::CaptureStdout();
    writePrincipalLine();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "(e7e5) g1f3 b8c6 ");

    engine.ponderMove = 0;
    pvLength[0] = 3;
    testing::internal::CaptureStdout();
    writePrincipalLine();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "g1f3 b8c6 f1b5 ");

    pvLength[0] = 0;
    testing::internal::CaptureStdout();
    writePrincipalLine();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    engine.ponderMove = word("e7", "e8", PAWN, WHITE, 0, KNIGHT);
    testing::internal::CaptureStdout();
    writePrincipalLine();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "(e7e8n) ");

    engine.ponderMove = savedPonder;
    pvLength[1] = 0;
    memset(pvTable, 0, sizeof pvTable);
}

std::string hintText() {
    fflush(stdout);
    testing::internal::CaptureStdout();
    writeHint();
    fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

// "hint": after the engine's move, the reply its last line expects; while
// pondering, the pondered move; in analysis, the best move found; nothing
// once the position has changed or before any search.
TEST(ThinkOutput, HintIsTheExpectedReply) {
    const Thought t = runThink(MIDDLEGAME, 4, 0);
    const std::vector<std::string> lines = linesOf(t.out);
    ASSERT_GE(lines.size(), 4u);
    const std::string &last = lines[lines.size() - 4];
    std::istringstream fields(last.substr(27));
    std::string first, second;
    fields >> first >> second;
    ASSERT_FALSE(second.empty()) << last;
    EXPECT_EQ(hintText(), "Hint: " + second + "\n");
    engine.engineColour = -1;
    EXPECT_EQ(hintText(), "Hint: " + second + "\n") << "force mode keeps the hint";
    takeBack();
    EXPECT_EQ(hintText(), "") << "a hint for a position taken back";

    engine.ponderMove = coord("h2h3");
    engine.pondering = 1;
    EXPECT_EQ(hintText(), "Hint: h2h3\n");
    engine.pondering = 0;
    engine.ponderMove = 0;

    runThink("k7/8/1K6/8/8/8/8/7R w - - 0 70", 3, 0, 1, THINK_ANALYSE);
    EXPECT_EQ(hintText(), "Hint: h1h8\n");
    engine.analysing = 0;
    EXPECT_EQ(hintText(), "") << "no game search has run on this position";
}

// "st": every move stops at the fixed time less the Move Overhead, and new
// iterations start until then; "level" brings back the clock's budget.
TEST(ThinkOutput, FixedTimePerMoveBudget) {
    struct Case {
        int32_t ms;
        int64_t overhead, hard;
    } cases[] = {
        {1000, 50, 950},   {10000, 50, 9950}, {500, 50, 450},          {50, 50, 1},
        {30, 50, 1},       {1000, 0, 1000},   {1500, 1000, 500},       {86400000, 50, 86399950},
    };
    for (const Case &c : cases) {
        game_setup::newGame();
        engine.clockMs = 1000; // a second left on the clock does not shorten it
        engine.moveOverheadMs = c.overhead;
        engine.fixedMoveMs = c.ms;
        refreshTimeBudget();
        EXPECT_EQ(stats.hardLimit, c.hard) << c.ms << " - " << c.overhead;
        EXPECT_EQ(stats.softLimit >> 1, c.hard) << c.ms << " - " << c.overhead;
    }
    game_setup::newGame();
    engine.fixedMoveMs = 1000;
    char level[] = "level 0 5 0\n";
    executeCommand(level);
    refreshTimeBudget();
    // 300 s less 50 ms over 32 moves; the hard limit five times that.
    EXPECT_EQ(stats.softLimit, (300000 - 50) / 32);
    EXPECT_EQ(stats.hardLimit, 5 * ((300000 - 50) / 32));
}

} // namespace
