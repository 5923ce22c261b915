// Fuzz target: book files through the book reader. The input is written to
// the book file in the target's own working folder and read with loadBook.
// Afterwards the lines agree with their counts, every live line replays
// legally from the start position, and the game is a new one (start
// position, engine Black, depth 32, the book on exactly when a line was
// stored). Then a game follows the book for as long as it has moves: every
// move it offers is legal, and the counts stay equal to the live lines as
// the lines are pruned.
#include "fuzz_support.h"

namespace {

Position start;

void writeBook(const uint8_t *data, size_t size) {
    FILE *f = fopen(BOOK_FILE, "wb");
    FUZZ_CHECK(f != nullptr, "cannot write the book file");
    if (size) fwrite(data, 1, size, f);
    fclose(f);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    startFuzzEngine();
    setPosition(START_FEN);
    memcpy(&start, &pos, sizeof pos);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    writeBook(data, size);
    engine.engineColour = -1;
    engine.depthLimit = 5;
    loadBook();

    FUZZ_CHECK(sameBoard(pos, start), "the book reader did not end on the start position");
    FUZZ_CHECK(engine.engineColour == BLACK && engine.depthLimit == 32, "colour %d depth %d",
               engine.engineColour, engine.depthLimit);
    FUZZ_CHECK(engine.bookActive == (bookLineCount[WHITE] > 0 || bookLineCount[BLACK] > 0),
               "book %d with counts %d %d", engine.bookActive, bookLineCount[WHITE],
               bookLineCount[BLACK]);
    checkBookLines(true);
    checkGameInvariants("reading the book");

    // Follow the book as the engine would play it for one colour, the
    // opponent's moves coming from the same lines.
    srand(unsigned(size));
    const Colour colour = bookLineCount[BLACK] > 0 ? BLACK : WHITE;
    for (int ply = 0; ply < 2 * BOOK_LINE_MOVES && engine.bookActive; ply++) {
        const Move m = bookMove(colour);
        if (!engine.bookActive) break;
        FUZZ_CHECK(m != 0 && m != -1 && isLegalNow(m), "book move %d at ply %d is no legal move", m,
                   ply);
        const int code = playGameMove(m);
        checkBookLines(false);
        checkGameInvariants("a book move");
        if (code > 0) break;
    }
    return 0;
}
