// Input that arrives while the engine thinks, read here while the search
// threads run: while it ponders, by the rules of a ponder search; while it
// thinks on its own move or analyses, a line that changes nothing the
// search depends on is run at once and the search goes on, "?" makes it
// move now, and any other line stops it and waits in pendingLine for the
// main loop.
#include <cstdio>
#include <cstring>

#include "driver.h"

static void readPendingLine() {
    // End of input ends the program as "quit" does, once the pondered move
    // has been taken back.
    if (!readInputLine(engine.pendingLine, LINE_READ_COUNT)) strcpy(engine.pendingLine, "quit\n");
}

static int handlePonderingLine() {
    readPendingLine();
    // "setboard" and "undo" would change the board under the ponder search,
    // "new" and "variant" its rules: end it first, and let the main loop run
    // the line on the real position.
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

// 1 when the line stops the search. A game search stopped by "force" plays
// nothing: the interface has taken the engine off the game.
static int handleSearchingLine() {
    readPendingLine();
    const int kind = whileSearching(engine.pendingLine);
    if (kind == WHILE_SEARCHING_RESTARTS) {
        const uint32_t before = exclusionChanges();
        executeCommand(engine.pendingLine);
        engine.pendingLine[0] = 0;
        if (exclusionChanges() == before) return 0;
        // An analysis starts again from the main loop; a game search within
        // the same thinking step, on the same clock.
        if (!engine.analysing) restartSearch();
        return 1;
    }
    const bool run = kind == WHILE_SEARCHING_HANDLED || kind == WHILE_SEARCHING_FORCE ||
                     (engine.analysing && kind != WHILE_SEARCHING_STOPS);
    if (!run) {
        if (kind != WHILE_SEARCHING_MOVE_NOW) return 1; // for the main loop
        engine.pendingLine[0] = 0;                      // "?": move now, used up here
        return 1;
    }
    executeCommand(engine.pendingLine);
    engine.pendingLine[0] = 0;
    if (kind == WHILE_SEARCHING_FORCE && !engine.analysing) {
        abandonSearch();
        return 1;
    }
    return 0;
}

int handlePonderLine() { return engine.pondering ? handlePonderingLine() : handleSearchingLine(); }
