// The thinking step: book move or iterative deepening under the clock, the
// thinking and statistics lines, and the move played; or, in analysis mode,
// iterations without clock or move until input or the search's end.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../search/skill.h"
#include "../search/tablebase.h"
#include "driver.h"

std::recursive_mutex outputLock;

void writePrincipalLine() {
    if (engine.ponderMove) {
        printf("(");
        writeMove(engine.ponderMove);
        printf(") ");
    }
    for (int i = 0; i < pvLength[0] && i < MAX_PLY; i++) {
        writeMove(pvTable[0][i]);
        printf(" ");
    }
}

// The game's plyClock at the root of the running search: the search changes
// the Position's own while it runs.
static int rootPlyClock;

// Set while the search threads run: limits then go to them, not to the
// records that the next search starts from.
static bool searchThreadsRunning;

void applyTimeBudget(int64_t softLimit, int64_t hardLimit) {
    if (searchThreadsRunning) {
        // After a ponder hit: the end of pondering goes with the new limits.
        searchControl.pondering.store(engine.pondering != 0, std::memory_order_relaxed);
        updateSearchLimits(softLimit, hardLimit);
    } else {
        stats.softLimit = softLimit;
        stats.hardLimit = hardLimit;
    }
}

void refreshTimeBudget() {
    const TimePlan plan = planTime(xboardTimeControl(rootPlyClock));
    applyTimeBudget(plan.softMs, plan.hardMs);
}

// What "." and "hint" need from the searches. searchRunning while think
// searches (not for a book move); gameHint is the reply expected after the
// engine's last move, valid while the position is the one of hintKey;
// analysisHint the best move of the last finished analysis iteration.
static int searchRunning;
static int searchAbandoned;
static int analysisRunning;
static Move gameHint, analysisHint;
static HashKey gameHintKey, analysisHintKey;
static int32_t lastElapsed; // of the last search, once it has ended
static int finishedDepth;   // the last whole iteration of an analysis

void abandonSearch() { searchAbandoned = 1; }

int analysisDepthLimit = MAX_ITERATION;

static int32_t elapsedSince(uint64_t start) { return int32_t(currentTimeMs() - start); }

int multiPvLines = 1;
RootExclusions searchExclusions;
int searchMateMoves;
static HashKey exclusionsKey; // the position searchExclusions belong to
static bool exclusionsApply;  // to the search think runs
static uint32_t exclusionChangeCount;

uint32_t exclusionChanges() { return exclusionChangeCount; }

// The exclusions of another position are none of this one's.
static void exclusionsForThisPosition() {
    const HashKey key = positionKey(pos.sideToMove);
    if (key != exclusionsKey) searchExclusions.count = 0;
    exclusionsKey = key;
}

static bool isExcluded(Move m) {
    for (int i = 0; i < searchExclusions.count; i++)
        if (searchExclusions.moves[i] == m) return true;
    return false;
}

void excludeRootMoves(const Move *moves, int count) {
    exclusionsForThisPosition();
    for (int i = 0; i < count; i++)
        if (!isExcluded(moves[i]) && searchExclusions.count < MAX_MOVES) {
            searchExclusions.moves[searchExclusions.count++] = moves[i];
            exclusionChangeCount++;
        }
}

void includeRootMove(Move m) {
    exclusionsForThisPosition();
    for (int i = 0; i < searchExclusions.count; i++)
        if (searchExclusions.moves[i] == m) {
            searchExclusions.moves[i] = searchExclusions.moves[--searchExclusions.count];
            exclusionChangeCount++;
            return;
        }
}

void includeAllRootMoves() {
    exclusionsForThisPosition();
    if (searchExclusions.count) exclusionChangeCount++;
    searchExclusions.count = 0;
}

// The root moves the search will have, exclusions applied. A game must go
// on: exclusions that leave no move are set aside for it. An analysis of
// nothing waits for a move to be let back.
static int rootMovesToSearch(bool analysing) {
    exclusionsForThisPosition();
    const int left = searchExclusions.count ? searchableRootMoves(searchExclusions) : 0;
    exclusionsApply = searchExclusions.count && (analysing || left > 0);
    if (exclusionsApply) return left;
    const Colour side = pos.sideToMove;
    listMoves(attackersOf(pos.kingSquare[side], side), side, 0);
    return moveCount[0];
}

// A game search stopped to start again on other root moves (see restartSearch).
static bool restartWanted;
void restartSearch() { restartWanted = true; }

static int linesOfSearch = 1; // the lines the running or last search was asked for

// A weaker level searches more lines than it shows.
int linesToShow() { return linesOfSearch > 1 ? (rootLineCount < linesOfSearch ? rootLineCount : linesOfSearch) : 1; }

bool levelsApply = true;
// The level of the game search under way, settled at its start.
static SkillPlan skillPlan;

// Output and the periodic status lines are for a display: the time of the
// last line it got.
static uint64_t lastReportMs;
void noteReport() { lastReportMs = currentTimeMs(); }

static void printThinkingLine(int32_t elapsed) {
    const unsigned long nodes = (unsigned long)uint32_t(stats.nodes + stats.quiesceNodes + helperNodes());
    if (linesToShow() == 1) {
        printf("%2d %5d %6d %9lu  ", stats.iteration, tableRootScore(stats.iterationScores[stats.iteration]), elapsed / 10,
               nodes);
        writePrincipalLine();
        printf("\n");
        return;
    }
    // One line per root line, best first, each in the format of the single one.
    const int count = linesToShow();
    for (int i = 0; i < count; i++) {
        const RootLine &line = rootLines[i];
        printf("%2d %5d %6d %9lu  ", line.depth, line.score, elapsed / 10, nodes);
        if (engine.ponderMove) {
            printf("(");
            writeMove(engine.ponderMove);
            printf(") ");
        }
        for (int j = 0; j < line.length; j++) {
            writeMove(line.pv[j]);
            printf(" ");
        }
        printf("\n");
    }
}

static void printStatistics(int depthLimit, int32_t elapsed) {
    const int row = stats.iteration < depthLimit ? stats.iteration : depthLimit;
    const uint32_t nodes = uint32_t(stats.nodes), qnodes = uint32_t(stats.quiesceNodes);
    const uint32_t knps = uint32_t(nodes + qnodes) / uint32_t(elapsed + 1);
    printf("\nkibitz W: %d Nodes: %lu QNodes: %lu Evals: %d cs: %d knps: %lu\n",
           tableRootScore(stats.iterationScores[row]), (unsigned long)nodes, (unsigned long)qnodes, stats.evalCount,
           elapsed / 10, (unsigned long)knps);
}

void writeSearchStatus() {
    // Outside analysis, and with no search running, there is no status to
    // give. Nothing is printed: a bare "stat01: " without its line end would
    // take the engine's next line, a move perhaps, into it.
    if (!searchRunning && !engine.analysing) return;
    if (!searchRunning && engine.positionRefused) {
        // No position to analyse: nothing searched.
        printf("stat01: 0 0 0 0 0\n");
        return;
    }
    const int32_t elapsed = searchRunning ? elapsedSince(stats.startTime) : lastElapsed;
    // While the search threads run, their progress; after, the records they left.
    const SearchControl &c = searchControl;
    const bool live = searchThreadsRunning;
    const uint64_t nodes = live ? c.mainNodes.load(std::memory_order_relaxed) + helperNodes()
                                : stats.nodes + stats.quiesceNodes + helperNodes();
    int depth = live ? c.iteration.load(std::memory_order_relaxed) : stats.iteration, left = 0;
    const Move rootMove = live ? c.rootMove.load(std::memory_order_relaxed) : stats.rootMove;
    if (searchRunning)
        left = stats.rootMoveCount - (live ? c.rootMovesStarted.load(std::memory_order_relaxed) : stats.rootMovesStarted);
    else depth = finishedDepth;
    printf("stat01: %d %lu %d %d %d", elapsed / 10, (unsigned long)uint32_t(nodes), depth, left < 0 ? 0 : left,
           stats.rootMoveCount);
    if (searchRunning && rootMove) {
        printf(" ");
        writeMove(rootMove);
    }
    printf("\n");
}

void writeHint() {
    Move m = 0;
    if (engine.pondering) {
        m = engine.ponderMove; // the reply expected is on the board
    } else if (engine.analysing) {
        // Inside the search the board is not the root's: the move found for
        // the root since the search began is the one.
        if (analysisRunning || analysisHintKey == positionKey(pos.sideToMove)) m = analysisHint;
    } else if (!searchRunning && gameHintKey == positionKey(pos.sideToMove)) {
        m = gameHint;
    }
    if (!m) return;
    printf("Hint: ");
    writeMove(m);
    printf("\n");
}

// The xboard end of a thinking step: the move line, the statistics, and the
// move played on the game's board; the reply the search expects is kept
// for "hint" while the opponent thinks.
static int playChosenMove(int depthLimit, int32_t elapsed) {
    printf("move ");
    writeMove(pvTable[0][0]);
    printf("\n");
    if (engine.postThinking) printStatistics(depthLimit, elapsed);
    const int result = playGameMove(pvTable[0][0]);
    gameHint = searchRunning ? legalPvMove(pos.sideToMove, 1) : 0; // none after a book move
    gameHintKey = positionKey(pos.sideToMove);
    return result;
}

static const ThinkProtocol XBOARD_THINKING = {refreshTimeBudget, printThinkingLine, playChosenMove, handlePonderLine,
                                               nullptr};
const ThinkProtocol *thinkProtocol = &XBOARD_THINKING;

// The iteration reports, called in the main search thread with its records.
static void gameIterationDone(int32_t elapsed) {
    if (skillPlan.active) noteSkillLines(rootLines, rootLineCount);
    std::lock_guard<std::recursive_mutex> g(outputLock);
    if (engine.postThinking) thinkProtocol->iterationDone(elapsed);
}

static void analysisIterationDone(int32_t elapsed) {
    std::lock_guard<std::recursive_mutex> g(outputLock);
    finishedDepth = stats.iteration;
    analysisHint = pvTable[0][0];
    if (engine.postThinking) thinkProtocol->iterationDone(elapsed);
}

// With the root in the endgame tables, the moves that give up their verdict
// leave the search as excluded ones do; if the exclusions already made
// leave none of the others, the tables' choice alone holds.
static void excludeTableLosses(RootExclusions &excluded) {
    if (!rootInTables()) return;
    const Colour side = pos.sideToMove;
    listMoves(attackersOf(pos.kingSquare[side], side), side, 0);
    RootExclusions tables{}, both = excluded;
    for (int i = 0; i < moveCount[0]; i++) {
        const Move m = moveList[0][i];
        if (!rootMoveExcludedByTables(m)) continue;
        tables.moves[tables.count++] = m;
        bool already = false;
        for (int j = 0; j < both.count && !already; j++) already = both.moves[j] == m;
        if (!already) both.moves[both.count++] = m;
    }
    excluded = searchableRootMoves(both) > 0 ? both : tables;
}

// The search on the search threads while this one reads the input: each
// line is dealt with as the protocol asks, the first that ends the search
// stops it, and the lines after it wait for the main loop. Once the search
// has ended, by itself or stopped, its records are this thread's.
static int32_t runSearch(int depthLimit, bool analysing) {
    searchControl.pondering.store(engine.pondering != 0, std::memory_order_relaxed);
    IterationJob job{depthLimit, analysing, analysing ? analysisIterationDone : gameIterationDone};
    job.lines = multiPvLines;
    job.mateMoves = searchMateMoves;
    if (exclusionsApply) job.excluded = searchExclusions;
    excludeTableLosses(job.excluded);
    linesOfSearch = multiPvLines;
    const uint64_t nodeLimit = stats.nodeLimit;
    if (skillPlan.active) {
        // The level's limits within the interface's own.
        if (job.lines < skillPlan.lines) job.lines = skillPlan.lines;
        if (job.depthLimit > skillPlan.depthLimit) job.depthLimit = skillPlan.depthLimit;
        if (!stats.nodeLimit || stats.nodeLimit > skillPlan.nodeLimit) stats.nodeLimit = skillPlan.nodeLimit;
        const int available = searchableRootMoves(job.excluded);
        forgetSkillLines(job.lines < available ? job.lines : available);
    }
    searchThreadsRunning = true;
    noteReport();
    startSearch(job, wakeInputWait);
    bool stopped = false;
    while (!stopped && !searchFinished()) {
        // Awake twice a second for the status lines, which this thread
        // writes from the main search thread's progress: the search itself
        // pays nothing for them.
        waitForInputOrWakeFor(STATUS_WAKE_MS);
        while (!stopped && !searchFinished() && !searchControl.lastReport.load(std::memory_order_acquire) &&
               inputLineWaiting()) {
            std::lock_guard<std::recursive_mutex> g(outputLock);
            if (thinkProtocol->searchLine()) {
                stopSearch();
                stopped = true;
            }
            searchControl.pondering.store(engine.pondering != 0, std::memory_order_relaxed);
        }
        if (!stopped && !searchFinished() && thinkProtocol->progress && engine.postThinking) {
            std::lock_guard<std::recursive_mutex> g(outputLock);
            const uint64_t now = currentTimeMs();
            thinkProtocol->progress(int32_t(now - stats.startTime), int32_t(now - lastReportMs));
        }
    }
    const int32_t elapsed = waitForSearch();
    stats.nodeLimit = nodeLimit;
    searchThreadsRunning = false;
    applyPendingOptions();
    return elapsed;
}

bool searchInProgress() { return searchThreadsRunning; }

// A weaker level plays one of the lines it searched: that line becomes the
// principal variation, shown once more first if it is not the one shown
// last, so that the move played, the expected reply and the last line
// shown agree.
static void playAtLevel(int32_t elapsed) {
    const int count = skillLineCount();
    if (count == 0) return;
    const RootLine *lines = skillLines();
    const int k = chooseSkillLine(lines, count, skillPlan.temperature, skillRandom());
    const RootLine &chosen = lines[k];
    if (pvLength[0] > 0 && pvTable[0][0] == chosen.pv[0]) return;
    rootLines[0] = chosen;
    for (int i = 0, j = 1; i < count; i++)
        if (i != k) rootLines[j++] = lines[i];
    rootLineCount = count;
    memcpy(pvTable[0], chosen.pv, sizeof(Move) * size_t(chosen.length));
    pvLength[0] = chosen.length;
    stats.iteration = chosen.depth;
    stats.iterationScores[chosen.depth] = chosen.score;
    std::lock_guard<std::recursive_mutex> g(outputLock);
    if (engine.postThinking) thinkProtocol->iterationDone(elapsed);
}

int think(ThinkMode mode) {
    const bool analysing = mode == THINK_ANALYSE;
    const Colour side = pos.sideToMove;
    // Iterations stop where iterationScores and the plies end; analysis goes
    // as deep as they allow, whatever depth the games are limited to.
    const int limit = analysing ? analysisDepthLimit : engine.depthLimit;
    const int depthLimit = limit < MAX_ITERATION ? limit : MAX_ITERATION;

    stats.iterationScores[0] = 0;
    stats.iteration = 0;
    stats.searchAborted = 0;
    stats.evalCount = 0;
    stats.nodes = 0;
    stats.quiesceNodes = 0;
    stats.rootMovesStarted = 0;
    stats.rootMove = 0;
    finishedDepth = 0;
    rootPlyClock = pos.plyClock;
    skillPlan = analysing || !levelsApply ? SkillPlan{} : planSkill(skillStrength(), skillRandom());
    if (analysing) {
        // No clock: only input or the search's own end stop it.
        stats.softLimit = stats.hardLimit = INT64_MAX;
    } else {
        thinkProtocol->budget();
    }
    stats.startTime = currentTimeMs();
    srand(unsigned(uint32_t(stats.startTime)));
    lastElapsed = 0;
    stats.rootMoveCount = rootMovesToSearch(analysing);
    if (const int kept = filterRootByTables(side)) stats.rootMoveCount = kept; // endgame tables
    if (analysing) {
        analysisHint = 0;
        analysisHintKey = positionKey(side);
    }

    // Nothing to play: printing the stale principal variation would be an
    // illegal move. Waiting in force mode keeps the loop from calling us
    // again; an analysis has nothing to say and waits for the next line.
    if (!engine.pondering && (depthLimit < 1 || stats.rootMoveCount == 0)) {
        if (analysing) engine.analysisPending = 0;
        else engine.engineColour = -1;
        return STEP_OK;
    }

    int32_t elapsed = 0;
    bool fromBook = false;
    if (engine.bookActive && !analysing) {
        const Move m = bookMove(side);
        if (engine.bookActive) {
            pvTable[0][0] = m;
            fromBook = true;
        }
    }
    searchAbandoned = 0;
    // Interfaces send their set-ups in bursts: lines that already wait and
    // end this analysis are run before it begins, not a check later.
    if (!fromBook) searchRunning = 1;
    if (analysing && inputLineWaiting() && thinkProtocol->searchLine()) {
        searchRunning = 0;
        engine.analysisPending = 1;
        return STEP_OK;
    }
    if (!fromBook) {
        analysisRunning = analysing;
        elapsed = runSearch(depthLimit, analysing);
        while (restartWanted) {
            // The clock has run since the start: the search starts again
            // from its first iteration on the time that is left.
            restartWanted = false;
            stats.rootMoveCount = rootMovesToSearch(analysing);
            stats.iteration = 0;
            stats.iterationScores[0] = 0;
            stats.searchAborted = 0;
            stats.rootMovesStarted = 0;
            stats.rootMove = 0;
            elapsed = runSearch(depthLimit, analysing);
        }
        analysisRunning = 0;
        lastElapsed = elapsed;
    }
    if (analysing) {
        // Stopped by a line: the main loop runs it, and the analysis starts
        // again unless it ended it. Otherwise there is nothing more to do
        // here until the position changes.
        searchRunning = 0;
        engine.analysisPending = stats.searchAborted;
        return STEP_OK;
    }
    engine.pondering = 0;

    int code;
    if (engine.ponderMove) {
        // The ponder search ended without the expected reply being played.
        takeBack();
        engine.ponderMove = 0;
        code = engine.engineColour == pos.sideToMove ? STEP_OK : 1;
    } else if (searchAbandoned) {
        // Taken off the game while thinking: no move of its own in force mode.
        code = STEP_OK;
    } else {
        if (skillPlan.active && !fromBook) playAtLevel(elapsed);
        code = thinkProtocol->moveChosen(depthLimit, elapsed);
    }
    searchRunning = 0;
    searchAbandoned = 0;
    return code;
}
