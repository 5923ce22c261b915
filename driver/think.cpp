// The thinking step: book move or iterative deepening under the clock, the
// thinking and statistics lines, and the move played.
#include <cstdio>
#include <cstdlib>

#include "driver.h"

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

void refreshTimeBudget() {
    const int32_t clock = engine.clockCentis > CLOCK_RESERVE_CENTIS ? engine.clockCentis - CLOCK_RESERVE_CENTIS : 0;
    timeBudget(clock, engine.levelMoves, engine.levelIncrement, rootPlyClock, stats.softLimit,
               stats.hardLimit);
}

static int32_t elapsedSince(uint64_t start) { return int32_t(currentTimeMs() - start); }

static void printThinkingLine(int32_t elapsed) {
    printf("%2d %5d %6d %9lu  ", stats.iteration, stats.iterationScores[stats.iteration], elapsed / 10,
           (unsigned long)uint32_t(stats.nodes + stats.quiesceNodes));
    writePrincipalLine();
    printf("\n");
}

static void printStatistics(int depthLimit, int32_t elapsed) {
    const int row = stats.iteration < depthLimit ? stats.iteration : depthLimit;
    const uint32_t nodes = uint32_t(stats.nodes), qnodes = uint32_t(stats.quiesceNodes);
    const uint32_t knps = uint32_t(nodes + qnodes) / uint32_t(elapsed + 1);
    printf("\nkibitz W: %d Nodes: %lu QNodes: %lu Evals: %d cs: %d knps: %lu\n",
           stats.iterationScores[row], (unsigned long)nodes, (unsigned long)qnodes, stats.evalCount,
           elapsed / 10, (unsigned long)knps);
}

static bool hasLegalMove(Bitboard checkers, Colour side) {
    listMoves(checkers, side, 0);
    return moveCount[0] > 0;
}

// The xboard end of a thinking step: the move line, the statistics, and the
// move played on the game's board.
static int playChosenMove(int depthLimit, int32_t elapsed) {
    printf("move ");
    writeMove(pvTable[0][0]);
    printf("\n");
    if (engine.postThinking) printStatistics(depthLimit, elapsed);
    return playGameMove(pvTable[0][0]);
}

static const ThinkProtocol XBOARD_THINKING = {refreshTimeBudget, printThinkingLine, playChosenMove};
const ThinkProtocol *thinkProtocol = &XBOARD_THINKING;

int think() {
    const Colour side = pos.sideToMove;
    const Bitboard checkers = attackersOf(pos.kingSquare[side], side);
    // Iterations stop where iterationScores and the plies end.
    const int depthLimit = engine.depthLimit < MAX_ITERATION ? engine.depthLimit : MAX_ITERATION;

    stats.iterationScores[0] = 0;
    stats.iteration = 0;
    stats.searchAborted = 0;
    stats.evalCount = 0;
    stats.nodes = 0;
    stats.quiesceNodes = 0;
    rootPlyClock = pos.plyClock;
    thinkProtocol->budget();
    stats.startTime = currentTimeMs();
    srand(unsigned(uint32_t(stats.startTime)));

    // Nothing to play: printing the stale principal variation would be an
    // illegal move. Waiting in force mode keeps the loop from calling us again.
    if (!engine.pondering && (depthLimit < 1 || !hasLegalMove(checkers, side))) {
        engine.engineColour = -1;
        return STEP_OK;
    }

    int32_t elapsed = 0;
    bool fromBook = false;
    if (engine.bookActive) {
        const Move m = bookMove(side);
        if (engine.bookActive) {
            pvTable[0][0] = m;
            fromBook = true;
        }
    }
    if (!fromBook) {
        for (stats.iteration = 1; stats.iteration <= depthLimit; stats.iteration++) {
            stats.scoreDropped = 0;
            const int score = search(checkers, side, stats.iteration, 0, -32000, 32000, 1, 0);
            stats.iterationScores[stats.iteration] = score;
            elapsed = elapsedSince(stats.startTime);
            if (stats.searchAborted && pvLength[0] == 0) {
                stats.iteration--;
                break;
            }
            if (engine.postThinking && pvLength[0] > 0) thinkProtocol->iterationDone(elapsed);
            if (!engine.pondering &&
                (stats.iteration >= 32000 - score ||
                 uint64_t(uint32_t(elapsed)) > (uint64_t(stats.softLimit) >> 1)))
                break;
            if (stats.searchAborted) break;
        }
    }
    engine.pondering = 0;

    if (engine.ponderMove) {
        // The ponder search ended without the expected reply being played.
        takeBack();
        engine.ponderMove = 0;
        return engine.engineColour == pos.sideToMove ? STEP_OK : 1;
    }
    return thinkProtocol->moveChosen(depthLimit, elapsed);
}
