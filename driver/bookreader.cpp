// Placeholder until the book reader lands: no book, a new game.
#include "driver.h"

const char BOOK_FILE[] = "quorbook.pgn";

void loadBook() {
    for (int k = 0; k < BOOK_LINES; k++) bookLineSide[k] = 2;
    bookLineCount[WHITE] = bookLineCount[BLACK] = 0;
    setGamePosition(START_FEN);
    engine.depthLimit = 32;
    engine.engineColour = BLACK;
}
