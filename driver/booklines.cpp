// The book lines in play: pruned along the game, drawn from at random.
#include <cstdlib>

#include "driver.h"

int32_t bookLineSide[BOOK_LINES];
Move bookMoves[BOOK_LINES * BOOK_LINE_MOVES];
int32_t bookLineCount[2];

static constexpr int NO_SIDE = 2;

void pruneBook(Move m) {
    const int ply = pos.plyClock & 0x3FF; // one above the ply at which m was played
    for (int k = 0; k < BOOK_LINES; k++) {
        const int side = bookLineSide[k];
        if (side != WHITE && side != BLACK) continue;
        const Move *line = bookMoves + BOOK_LINE_MOVES * k;
        // Only plies inside the line's own entries can follow it.
        const bool follows = ply >= 1 && ply < BOOK_LINE_MOVES && line[ply - 1] == m && line[ply] != 0;
        if (!follows) {
            bookLineCount[side]--;
            bookLineSide[k] = NO_SIDE;
        }
    }
}

// Uniform in [0, n): values from the top of the generator's range that
// would favour the low remainders are drawn again.
static int uniformBelow(int n) {
    const unsigned range = unsigned(RAND_MAX) + 1u;
    const unsigned limit = range - range % unsigned(n);
    unsigned r;
    do r = unsigned(rand()); while (r >= limit);
    return int(r % unsigned(n));
}

Move bookMove(Colour c) {
    const int n = bookLineCount[c];
    if (n <= 0) {
        engine.bookActive = 0;
        return 0;
    }
    const int chosen = uniformBelow(n);
    const int ply = pos.plyClock & 0x3FF;
    for (int k = 0, seen = 0; k < BOOK_LINES; k++) {
        if (bookLineSide[k] != c) continue;
        if (seen++ == chosen && ply < BOOK_LINE_MOVES) return bookMoves[BOOK_LINE_MOVES * k + ply];
    }
    // The counts and the lines disagree: no move we could trust.
    engine.bookActive = 0;
    return 0;
}
