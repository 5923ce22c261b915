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

// Whether no sequence of legal moves can end in mate: no pawn, rook or
// queen, and at most one minor piece, or bishops only, all on squares of one
// colour. The search scores more as a draw (any minor against a minor),
// but a claim to the interface must hold by the rules, or it loses.
static bool materialIsDead() {
    const Bitboard *k = pos.kindSets;
    if (k[PAWN] | k[ROOK] | k[QUEEN]) return false;
    if (bitCount(k[KNIGHT] | k[BISHOP]) <= 1) return true;
    const Bitboard LIGHT = 0x55AA55AA55AA55AAull;
    return !k[KNIGHT] && (!(k[BISHOP] & LIGHT) || !(k[BISHOP] & ~LIGHT));
}

// The draw by rule the game claims after a move, if any.
static int drawByRule(HashKey key) {
    // Material falls only by a capture, which clears the clock.
    if (pos.plyClock < (4 << 10)) return materialIsDead() ? GAME_NO_MATERIAL : 0;
    return drawCheck(key, 2);
}

static int noMoveResult(Bitboard checkers, Colour side) {
    return !checkers ? GAME_STALEMATE : side == WHITE ? GAME_WHITE_MATED : GAME_BLACK_MATED;
}

// The test for mate and stalemate of a replayed move, left for its game's
// next move to settle.
static bool replayResultOwed = false;

int makeGameMove(Move m, bool replay) {
    assert(!replayResultOwed);
    const Colour mover = pos.sideToMove;
    makeMove(mover, m);
    const Colour side = mover ^ 1;
    pos.sideToMove = side;
    if (engine.bookActive) pruneBook(m);
    const HashKey key = positionKey(side);
    pos.keyHistory[pos.plyClock & 0x3FF] = key;

    // The next search's root is one ply further on.
    memmove(killers, killers + 1, 127 * sizeof killers[0]);
    if (!replay) memset(historyCounts, 0, sizeof historyCounts);

    // A replayed game's next move, once found legal, shows that the side to
    // move has one; only without it is the list needed. A draw by rule gives
    // way to mate and stalemate, so with one the list is made now.
    if (replay && !engine.pondering && !drawByRule(key)) {
        replayResultOwed = true;
        return 0;
    }

    const Bitboard checkers = attackersOf(pos.kingSquare[side], side);
    listMoves(checkers, side, 0);
    const bool noMove = moveCount[0] == 0;
    if (engine.pondering) return noMove ? 1 : 0;
    // A move made while analysing ends no game: the new position is analysed,
    // a finished one included (it has nothing to search and says nothing).
    if (engine.analysing) {
        engine.analysisPending = 1;
        return STEP_OK;
    }

    return noMove ? noMoveResult(checkers, side) : drawByRule(key);
}

int playGameMove(Move m, bool replay) {
    const int result = makeGameMove(m, replay);
    if (result && !engine.pondering) printf("%s", RESULT_LINES[result]);
    return result;
}

void settleReplayedMove() {
    if (!replayResultOwed) return;
    replayResultOwed = false;
    const Colour side = pos.sideToMove;
    const Bitboard checkers = attackersOf(pos.kingSquare[side], side);
    listMoves(checkers, side, 0);
    if (moveCount[0] == 0) printf("%s", RESULT_LINES[noMoveResult(checkers, side)]);
}

int readReplayedMove(char *text, Colour c) {
    const int r = readMoveQuickly(text, c);
    if (r > 0) {
        replayResultOwed = false; // c has a legal move
        return r;
    }
    settleReplayedMove();
    return r == -1 ? -1 : readListedMove(text, c);
}

// Any non-zero move word: readMove then only checks the text's syntax.
static constexpr Move SYNTAX_ONLY = 1;

int enterMove(char *text, Colour c, Move *parsed, bool replay) {
    // After a refused "setboard" our board is not the interface's, so no
    // move can be judged legal on it.
    int r = engine.positionRefused ? readMove(text, c, SYNTAX_ONLY)
            : replay               ? readReplayedMove(text, c)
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
    // A move for the side held after "setboard" is the interface's answer
    // for it: the engine goes on as its colour says.
    engine.awaitingGo = 0;
    return playGameMove(r, replay);
}
