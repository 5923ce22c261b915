// Input that arrives while the engine thinks. The search asks every 65536
// nodes; while it thinks on its own time any waiting input stops it, while
// it ponders the line is read and acted on here.
#include <cstdio>
#include <cstring>

#include "../platform/platform.h"
#include "driver.h"

uint32_t pollInput() { return inputWaiting() ? 1 : 0; }

static void readPendingLine() {
    // End of input ends the program as "quit" does, once the pondered move
    // has been taken back.
    if (!fgets(engine.pendingLine, LINE_READ_COUNT, stdin)) strcpy(engine.pendingLine, "quit\n");
}

static int handleOneLine() {
    readPendingLine();
    // "setboard" and "undo" would change the board under the ponder search:
    // end it first, and let the main loop run the line on the real position.
    if (changesPosition(engine.pendingLine)) {
        engine.pondering = 0;
        return 1;
    }
    const int code = executeCommand(engine.pendingLine);
    if (engine.ponderEnabled && code == STEP_OK && engine.engineColour == pos.sideToMove) {
        engine.pendingLine[0] = 0;
        return 0;
    }
    engine.pondering = 0;
    if (code == STEP_OK) {
        engine.pendingLine[0] = 0;
        return 1;
    }
    if (code != STEP_REJECTED) return 1; // "quit", "new", "remove": run again by the main loop
    const Move expected = engine.ponderMove;
    if (readMove(engine.pendingLine, moveColour(expected), expected) == expected) {
        // Ponder hit: the search goes on as the real one, under the clock. The
        // budget made when pondering began assumed the clock of that time;
        // the interface has sent the one in force now, which may be far
        // shorter at the end of a time control.
        engine.pendingLine[0] = 0;
        engine.ponderMove = 0;
        refreshTimeBudget();
        return 0;
    }
    return 1;
}

int handlePonderLine() {
    if (!engine.pondering) return 1;
    // The interface sends its clocks and its move as three lines at once. A
    // line that lets the ponder search go on is followed at once by the next
    // one waiting, not a check later: at a fast time control those checks
    // would cost the reply a good part of its budget.
    for (;;) {
        const int stop = handleOneLine();
        if (stop || !engine.pondering || !pollInput()) return stop;
    }
}
