// Set-up shared by the libFuzzer targets: the engine's tables built once, its
// output silenced, a private working folder, and the checks that abort with
// a message (libFuzzer then keeps the input that led there).
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver/driver.h"
#include "eval/eval.h"

// libFuzzer's own messages and the sanitizers' reports keep the real
// standard error; the engine's messages go nowhere.
inline FILE *fuzzLog = stderr;

#define FUZZ_CHECK(cond, ...)                                                    \
    do {                                                                         \
        if (!(cond)) {                                                           \
            fprintf(fuzzLog, "fuzz invariant failed: %s: ", #cond);              \
            fprintf(fuzzLog, __VA_ARGS__);                                       \
            fputc('\n', fuzzLog);                                                \
            abort();                                                             \
        }                                                                        \
    } while (0)

inline char fuzzFolder[64];

inline void removeFuzzFolder() {
    if (!fuzzFolder[0]) return;
    unlink(BOOK_FILE);
    if (chdir("/") == 0) rmdir(fuzzFolder);
}

// Tables, evaluation squares and a new game, in a fresh empty working
// folder (the book reader reads its file from there).
inline void startFuzzEngine() {
    fuzzLog = stderr;
    FILE *null = fopen("/dev/null", "w");
    if (!null) abort();
    stdout = null;
    stderr = null;
    const char *tmp = getenv("TMPDIR");
    snprintf(fuzzFolder, sizeof fuzzFolder, "%s/quorvane-fuzz-XXXXXX",
             tmp && strlen(tmp) < 30 ? tmp : "/tmp");
    if (!mkdtemp(fuzzFolder) || chdir(fuzzFolder) != 0) abort();
    atexit(removeFuzzFolder);
    initTables();
    initEvalTables();
    // No reader thread: the input buffer stays empty, so no line reaches a
    // search; lines reach the engine through the target, one at a time,
    // between thinking steps.
    loadBook();
}

// The board part of the Position: everything but the two per-ply records.
inline bool sameBoard(const Position &a, const Position &b) {
    return memcmp(&a, &b, offsetof(Position, undoStack)) == 0;
}

inline bool isLegalNow(Move m) {
    const Colour side = pos.sideToMove;
    listMoves(attackersOf(pos.kingSquare[side], side), side, 0);
    for (int i = 0; i < moveCount[0]; i++)
        if (moveList[0][i] == m) return true;
    return false;
}

// What holds between any two steps of a game: a consistent position whose
// side not to move is not in check, a move list that fits its row, and no
// ponder search left running.
inline void checkGameInvariants(const char *after) {
    FUZZ_CHECK(positionIsConsistent(), "after %s", after);
    const Colour side = pos.sideToMove;
    FUZZ_CHECK(side == WHITE || side == BLACK, "side %d after %s", side, after);
    FUZZ_CHECK(!attackersOf(pos.kingSquare[side ^ 1], side ^ 1) &&
                   !(kingAttacks[pos.kingSquare[WHITE]] & squareBit[pos.kingSquare[BLACK]]),
               "the side not to move is in check after %s", after);
    listMoves(attackersOf(pos.kingSquare[side], side), side, 0);
    FUZZ_CHECK(moveCount[0] >= 0 && moveCount[0] <= MAX_MOVES, "%d moves after %s", moveCount[0],
               after);
    FUZZ_CHECK(engine.engineColour >= -1 && engine.engineColour <= BLACK, "engine colour %d after %s",
               engine.engineColour, after);
    FUZZ_CHECK(!engine.pondering && !engine.ponderMove, "a ponder search left after %s", after);
    FUZZ_CHECK(bookLineCount[WHITE] >= 0 && bookLineCount[BLACK] >= 0 &&
                   bookLineCount[WHITE] + bookLineCount[BLACK] <= BOOK_LINES,
               "book counts %d %d after %s", bookLineCount[WHITE], bookLineCount[BLACK], after);
}

// The book lines agree with their counts; with replay, every live line's
// moves are legal one after another from the start position (which the
// replay leaves on the board).
inline void checkBookLines(bool replay) {
    int live[2] = {0, 0};
    for (int k = 0; k < BOOK_LINES; k++) {
        const int side = bookLineSide[k];
        FUZZ_CHECK(side >= WHITE && side <= 2, "slot %d has side %d", k, side);
        if (side == 2) continue;
        live[side]++;
        if (!replay) continue;
        setPosition(START_FEN);
        const Move *line = bookMoves + BOOK_LINE_MOVES * k;
        FUZZ_CHECK(line[0] != 0, "live slot %d holds no move", k);
        for (int j = 0; j < BOOK_LINE_MOVES && line[j] != 0; j++) {
            FUZZ_CHECK(line[j] != -1 && isLegalNow(line[j]), "slot %d entry %d: %d is no legal move",
                       k, j, line[j]);
            makeMove(pos.sideToMove, line[j]);
            pos.sideToMove ^= 1;
        }
    }
    if (replay) setPosition(START_FEN);
    FUZZ_CHECK(live[WHITE] == bookLineCount[WHITE] && live[BLACK] == bookLineCount[BLACK],
               "live lines %d %d, counts %d %d", live[WHITE], live[BLACK], bookLineCount[WHITE],
               bookLineCount[BLACK]);
}
