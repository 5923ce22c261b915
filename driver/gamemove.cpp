// Moves entering the game, from the opponent, the engine, the ponder step or
// the book reader, and the judgement whether the game has ended.
#include <cstdio>
#include <cstring>

#include "driver.h"

// drawCheck's results are the game-over codes of its draws.
static_assert(GAME_REPETITION == 1 && GAME_FIFTY_MOVES == 2 && GAME_NO_MATERIAL == 3, "draw codes");

static const char *const RESULT_LINES[] = {
    "",
    "1/2-1/2 {Draw by Repetition}\n",
    "1/2-1/2 {Draw by Fifty Move Rule}\n",
    "1/2-1/2 {Insufficient material}\n",
    "1/2-1/2 {Stalemate}\n",
    "0-1 {Black mates}\n",
    "1-0 {White mates}\n",
};

int playGameMove(Move m, bool historyClear) {
    const Colour mover = pos.sideToMove;
    makeMove(mover, m);
    const Colour side = mover ^ 1;
    pos.sideToMove = side;
    if (engine.bookActive) pruneBook(m);
    const HashKey key = positionKey(side);
    pos.keyHistory[pos.plyClock & 0x3FF] = key;

    // The next search's root is one ply further on.
    memmove(killers, killers + 1, 127 * sizeof killers[0]);
    if (!historyClear) memset(historyCounts, 0, sizeof historyCounts);

    const Bitboard checkers = attackersOf(pos.kingSquare[side], side);
    listMoves(checkers, side, 0);
    const bool noMove = moveCount[0] == 0;
    if (engine.pondering) return noMove ? 1 : 0;

    int result;
    if (noMove)
        result = !checkers ? GAME_STALEMATE : side == WHITE ? GAME_WHITE_MATED : GAME_BLACK_MATED;
    else
        result = drawCheck(key, 2);
    if (result) printf("%s", RESULT_LINES[result]);
    return result;
}

// Any non-zero move word: readMove then only checks the text's syntax.
static constexpr Move SYNTAX_ONLY = 1;

int enterMove(char *text, Colour c, Move *parsed, bool replay) {
    // After a refused "setboard" our board is not the interface's, so no
    // move can be judged legal on it.
    int r = engine.positionRefused ? readMove(text, c, SYNTAX_ONLY)
            : replay               ? readListedMove(text, c)
                                   : readMove(text, c, 0);
    if (engine.positionRefused && r != -1) r = 0;
    *parsed = r;
    if (r == -1) {
        printf("UNKNOWN COMMAND: %s\n", text);
        return STEP_REJECTED;
    }
    if (r == 0) {
        fprintf(stderr, "Illegal move: %s\n", text);
        return STEP_REJECTED;
    }
    return playGameMove(r, replay);
}
