// Shared set-up for the driver's unit tests: a fresh game in force mode with
// the settings of program load, no book, clean search tables, and moves
// looked up by their coordinates in the generator's list.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/driver.h"
#include "movegen/movegen.h"
#include "position/position.h"

namespace game_setup {

// Program-load settings, except force mode so that nothing would think.
inline void resetEngine() {
    memset(&engine, 0, sizeof engine);
    engine.engineColour = -1;
    engine.depthLimit = 32;
    engine.clockMs = 300000;
    engine.postThinking = 1;
    engine.levelBaseMs = 300000;
    engine.opponentClockMs = 300000;
    engine.moveOverheadMs = MOVE_OVERHEAD_DEFAULT_MS;
}

inline void clearBook() {
    for (int k = 0; k < BOOK_LINES; k++) bookLineSide[k] = 2;
    memset(bookMoves, 0, sizeof bookMoves);
    bookLineCount[WHITE] = bookLineCount[BLACK] = 0;
}

// A new game from fen (the start position by default) with no book.
inline void newGame(const char *fen = START_FEN) {
    resetEngine();
    clearBook();
    memset(killers, 0, sizeof killers);
    memset(historyCounts, 0, sizeof historyCounts);
    setGamePosition(fen);
}

// The legal move of the side to move with these coordinates ("e2e4",
// "e7e8n"), 0 when there is none. Found in the generator's list, not by
// the notation reader.
inline Move coord(const std::string &text) {
    const Colour side = pos.sideToMove;
    listMoves(attackersOf(pos.kingSquare[side], side), side, 0);
    const Square from = (text[0] - 'a') + 8 * (text[1] - '1');
    const Square to = (text[2] - 'a') + 8 * (text[3] - '1');
    for (int i = 0; i < moveCount[0]; i++) {
        const Move m = moveList[0][i];
        if (moveFrom(m) != from || moveTo(m) != to) continue;
        if (text.size() > 4 && PIECE_LETTERS[movePromotion(m)] + 32 != text[4]) continue;
        if (text.size() == 4 && movePromotion(m) && movePromotion(m) != QUEEN) continue;
        return m;
    }
    return 0;
}

// The move words of a game given in coordinates, replayed from the start
// position, which is set up again at the end.
inline std::vector<Move> wordsOf(const std::vector<std::string> &coords) {
    setPosition(START_FEN);
    std::vector<Move> words;
    for (const std::string &c : coords) {
        const Move m = coord(c);
        EXPECT_NE(m, 0) << "no move " << c;
        if (!m) break;
        words.push_back(m);
        makeMove(pos.sideToMove, m);
        pos.sideToMove ^= 1;
    }
    setPosition(START_FEN);
    return words;
}

// Plays the move with these coordinates as a game move; its code.
inline int play(const std::string &text) {
    const Move m = coord(text);
    if (!m) return -100; // no such legal move: the test's own mistake
    return playGameMove(m);
}

} // namespace game_setup
