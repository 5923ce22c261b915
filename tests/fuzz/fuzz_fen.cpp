// Fuzz target: FEN texts through the FEN reader. The input, as one text,
// goes to setPosition over a position in play (the start position, or the
// position after 1. e4 d5 2. e5 f5, whose en-passant square a refusal must
// keep). A refused text leaves every byte of the Position as it was. An
// accepted one gives a consistent, legal position whose legal moves fit
// their row and each make and unmake back to the same board, and which the
// search, at depth 2, can search to a legal move.
#include <vector>

#include "fuzz_support.h"

namespace {

Position before;
Position afterFen;

void checkAccepted() {
    FUZZ_CHECK(positionIsConsistent(), "accepted FEN");
    const Colour side = pos.sideToMove;
    FUZZ_CHECK(side == WHITE || side == BLACK, "side %d", side);
    FUZZ_CHECK(!attackersOf(pos.kingSquare[side ^ 1], side ^ 1) &&
                   !(kingAttacks[pos.kingSquare[WHITE]] & squareBit[pos.kingSquare[BLACK]]),
               "the side not to move is in check");
    FUZZ_CHECK(!(pos.kindSets[PAWN] & 0xFF000000000000FFull), "a pawn on the first or last rank");
    const int ep = pos.stateFlags & EP_MASK;
    if (ep) {
        // White to move: a black pawn has just passed the sixth-rank square.
        const int forward = side == WHITE ? 8 : -8;
        FUZZ_CHECK(rankOf(ep) == (side == WHITE ? 5 : 2) &&
                       (pos.kindSets[PAWN] & pos.colourSets[side ^ 1] & squareBit[ep - forward]),
                   "en-passant square %d", ep);
    }
    const auto atHome = [](int kind, Colour c, Square s) {
        return (pos.kindSets[kind] & pos.colourSets[c] & squareBit[s]) != 0;
    };
    // A castling right: the king and its rook on the squares of its rule,
    // on the home rank, the king between the rook and the other corner.
    for (Colour c = WHITE; c <= BLACK; c++)
        for (int kingSide = 0; kingSide <= 1; kingSide++) {
            const CastleRule &r = castleRules[c][kingSide];
            if (!(pos.stateFlags & r.right)) continue;
            FUZZ_CHECK(atHome(KING, c, r.king) && atHome(ROOK, c, r.rook), "right %d of colour %d", kingSide, c);
            FUZZ_CHECK(rankOf(r.king) == (c == WHITE ? 0 : 7) && rankOf(r.rook) == rankOf(r.king) &&
                           (r.rook > r.king) == (kingSide == 1),
                       "rule %d of colour %d: king %d rook %d", kingSide, c, r.king, r.rook);
        }

    const Bitboard checkers = attackersOf(pos.kingSquare[side], side);
    listMoves(checkers, side, 0);
    FUZZ_CHECK(moveCount[0] >= 0 && moveCount[0] <= MAX_MOVES, "%d moves", moveCount[0]);
    const std::vector<Move> moves(moveList[0], moveList[0] + moveCount[0]);
    memcpy(&afterFen, &pos, sizeof pos);
    for (Move m : moves) {
        FUZZ_CHECK(moveColour(m) == side && (pos.colourSets[side] & squareBit[moveFrom(m)]),
                   "move %d is not the side's", m);
        makeMove(side, m);
        FUZZ_CHECK(positionIsConsistent(), "after making %d", m);
        FUZZ_CHECK(!attackersOf(pos.kingSquare[side], side), "move %d leaves the king in check", m);
        unmakeMove(side, m);
        FUZZ_CHECK(sameBoard(pos, afterFen), "unmaking %d does not restore the board", m);
    }

    // A short search of the accepted position ends on one of its legal moves.
    resetSearchStats();
    stats.startTime = currentTimeMs();
    stats.softLimit = stats.hardLimit = 1000000;
    pvLength[0] = 0;
    for (int depth = 1; depth <= 2 && !moves.empty(); depth++) {
        search(checkers, side, depth, 0, -32000, 32000, 1, 0);
        FUZZ_CHECK(pvLength[0] > 0, "no principal variation at depth %d", depth);
        bool legal = false;
        for (Move m : moves) legal |= m == pvTable[0][0];
        FUZZ_CHECK(legal, "the search's move %d is not legal", pvTable[0][0]);
        FUZZ_CHECK(sameBoard(pos, afterFen), "the search changed the board");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    startFuzzEngine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FUZZ_CHECK(setPosition(size % 2 ? "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3"
                                    : START_FEN),
               "the base position");
    memcpy(&before, &pos, sizeof pos);
    std::vector<char> text(data, data + size);
    text.push_back(0);
    if (setPosition(text.data()))
        checkAccepted();
    else
        FUZZ_CHECK(memcmp(&before, &pos, sizeof pos) == 0, "a refused FEN changed the position");
    return 0;
}
