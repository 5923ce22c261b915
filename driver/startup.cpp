// Program start-up and the main loop.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "../eval/eval.h"
#include "../platform/platform.h"
#include "../search/tablebase.h"
#include "driver.h"

static const char USAGE[] =
    "Usage: quorvane                     play over standard input and output (xboard;\n"
    "                                    a first line \"uci\" switches to UCI)\n"
    "       quorvane -sd DEPTH [FEN]     the same, searching DEPTH plies at most with an\n"
    "                                    unlimited clock; with FEN, from that position,\n"
    "                                    waiting for \"go\"\n"
    "       quorvane bench [DEPTH]       fixed-depth searches of the benchmark positions\n"
    "                                    (default depth %d); the last line is the node\n"
    "                                    total, the engine's signature, and the speed\n"
    "       quorvane --help              this text\n";

int runCommandLine(int argc, char **argv) {
    if (argc < 2) return -1;
    if (strcmp(argv[1], "bench") == 0) return runBench(argc > 2 ? atoi(argv[2]) : BENCH_DEFAULT_DEPTH);
    if (strcmp(argv[1], "--help") == 0) {
        printf(USAGE, BENCH_DEFAULT_DEPTH);
        printf(TABLES_BUILT ? "Endgame tables: Syzygy, through libfathom (UCI option SyzygyPath, xboard egtpath)\n"
                            : "Endgame tables: none in this build (it was made without libfathom)\n");
        return 0;
    }
    return -1;
}

void startEngine(int argc, char **argv) {
    makeStreamsUnbuffered();
    ignoreInterrupt();
    initTables();
    adviseLargePages();
    startInputReader();

    loadBook();

    printf("\nQuorvane 5.3.1 KX\n");
    printf("Free software under the GNU GPL, version 3 or later; no warranty of any kind.\n\n");
    // The prompt is for a person at a terminal. An interface reads lines and
    // takes only those that begin with a protocol word, so for it the prompt
    // ends its line: the feature line must not follow it on the same one.
    printf(outputIsTerminal() ? "> " : "> \n");

    if (argc > 1 && strncmp(argv[1], "-sd", 3) == 0) {
        engine.clockMs = 999999990;
        if (argc > 2) sscanf(argv[2], "%d", &engine.depthLimit);
        if (argc > 3) {
            if (!setGamePosition(argv[3])) {
                printf("Error (illegal position): %s\n", argv[3]);
                engine.positionRefused = 1;
            }
            engine.engineColour = -1;
        }
    }
    initEvalTables();
    engine.pendingLine[0] = 0;
}

// The first line read chooses the protocol; it is always read here, since
// the engine neither thinks nor ponders before its first input.
static bool protocolChosen = false;

int readInput() {
    const Colour side = pos.sideToMove;
    char line[LINE_BUFFER_SIZE];
    if (engine.pendingLine[0]) {
        memcpy(line, engine.pendingLine, LINE_BUFFER_SIZE);
    } else if (!readInputLine(line, LINE_READ_COUNT)) {
        return STEP_QUIT; // end of input ends the program as "quit" does
    }
    engine.pendingLine[0] = 0;
    if (!protocolChosen) {
        protocolChosen = true;
        if (isUciLine(line)) return STEP_UCI;
    }
    const int code = executeCommand(line);
    if (code != STEP_REJECTED) return code;
    Move parsed;
    return enterMove(line, side, &parsed);
}

int startPonder() {
    engine.ponderMove = legalPvMove(pos.sideToMove, 1);
    if (engine.ponderMove) {
        engine.pondering = 1;
        if (playGameMove(engine.ponderMove)) {
            // The expected reply leaves us no move: nothing to ponder on.
            engine.pondering = 0;
            takeBack();
            engine.ponderMove = 0;
            return STEP_REJECTED;
        }
    }
    return engine.pondering ? STEP_OK : STEP_REJECTED;
}

int runMainLoop() {
    int lastResult = STEP_REJECTED;
    for (;;) {
        if (engine.analysing) {
            // Analysis: search the position while it wants it, then block
            // reading the next line (the search's own end leaves nothing to do).
            if (engine.analysisPending && !engine.positionRefused) think(THINK_ANALYSE);
            lastResult = readInput();
        } else {
            // Held after a "setboard", the side to move is the engine's own:
            // nothing to ponder either.
            if (engineOnMove()) {
                lastResult = think();
            } else if (lastResult == STEP_OK && engine.ponderEnabled && engine.engineColour != -1 &&
                       !engine.bookActive && !engine.awaitingGo) {
                lastResult = startPonder();
            }
            if (!engine.ponderEnabled || lastResult != STEP_OK || engine.engineColour == -1 ||
                engine.bookActive || engine.awaitingGo) {
                lastResult = readInput();
                if (lastResult > 0) engine.engineColour = -1;
            }
        }
        if (lastResult == STEP_QUIT) return 0;
        if (lastResult == STEP_UCI) return runUci();
        if (lastResult == STEP_NEW) {
            engine.analysing = 0; // "new" ends an analysis as it ends a game
            // A new game owes nothing to the searches of the last one.
            clearSearchState();
            loadBook();
        }
        if (lastResult == STEP_REMOVE) {
            takeBack();
            takeBack();
            engine.analysisPending = engine.analysing;
        }
    }
}
