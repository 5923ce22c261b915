// Time budget of one thinking step, from the engine's own clock, the moves
// per control and the increment.
#include "search.h"

// Moves assumed left in the game when there is no time control.
static constexpr int64_t MOVES_WITHOUT_CONTROL = 32;

void timeBudget(int32_t clockCentis, int32_t levelMoves, int32_t levelIncrement, int plyClock,
                int64_t &softLimit, int64_t &hardLimit) {
    // An empty or overdrawn clock still gets the shortest budget: negative
    // limits would compare as huge unsigned numbers and never expire.
    const int64_t clock = clockCentis > 0 ? clockCentis : 1;
    int64_t movesToGo = MOVES_WITHOUT_CONTROL;
    if (levelMoves > 0) {
        const int fullMoves = (plyClock & 0x3FF) >> 1;
        movesToGo = levelMoves - fullMoves % levelMoves + 1;
    }
    softLimit = clock * 10 / movesToGo + int64_t(levelIncrement) * 1000;
    hardLimit = levelIncrement != 0 ? clock * 3 : clock * 2;
}
