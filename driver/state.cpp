// The engine's settings and the game's FEN reader.
#include "driver.h"

EngineState engine = {
    -1, 32, 300000, 1, 0, 300000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 300000, 0, MOVE_OVERHEAD_DEFAULT_MS, 0, {0},
};

int setGamePosition(const char *fen) {
    if (!setPosition(fen)) return 0;
    // A position not reached from the start follows no book line.
    engine.bookActive = 0;
    engine.positionRefused = 0;
    return 1;
}

bool engineOnMove() { return engine.engineColour == pos.sideToMove && !engine.awaitingGo; }
