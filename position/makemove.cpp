// Making and unmaking moves in place. applyMove changes the sets, the key
// and the king square by exclusive-or only, so applying the same move again
// undoes it; the clocks, flags and material come back from the undo record.
#include "position.h"

SEARCH_COPY_BEGIN

static inline void togglePiece(unsigned kind, unsigned c, unsigned s) {
    pos.kindSets[kind] ^= squareBit[s];
    pos.colourSets[c] ^= squareBit[s];
    pos.boardKey ^= pieceKey(kind, c, s);
}

// The rare parts of a move, kept out of line so that the common path of
// applyMove needs fewer registers: a promotion, the rook of a castling, and
// the pawn taken en passant.
__attribute__((noinline, cold)) static void promote(Colour c, Square t, int q) {
    pos.kindSets[PAWN] ^= squareBit[t];
    pos.kindSets[q] ^= squareBit[t];
    pos.boardKey ^= pieceKey(PAWN, c, t) ^ pieceKey(q, c, t);
    int gain = PIECE_VALUE[q] - 100;
    pos.materialBalance += c == WHITE ? gain : -gain;
}

// The common path has moved the king from f to t: its destination in the
// standard form, its rook's square in the other. What is left moves the king
// on from t to its destination and the rook to its own, by exclusive-or, so
// that a square the king or rook already stands on drops out.
__attribute__((noinline, cold)) static void castleRook(Colour c, Move m) {
    const CastleRule &r = castleRuleOf(c, m);
    const Square t = moveTo(m);
    const Bitboard king = squareBit[t] ^ squareBit[r.kingTo], rook = squareBit[r.rook] ^ squareBit[r.rookTo];
    pos.colourSets[c] ^= king ^ rook;
    pos.kindSets[KING] ^= king;
    pos.kindSets[ROOK] ^= rook;
    pos.boardKey ^= pieceKey(KING, c, t) ^ pieceKey(KING, c, r.kingTo) ^ pieceKey(ROOK, c, r.rook) ^
                    pieceKey(ROOK, c, r.rookTo);
    // Made, the king stands on t now; unmade, on its start square.
    if (pos.kingSquare[c] == t) pos.kingSquare[c] = r.kingTo;
}

__attribute__((noinline, cold)) static void captureEnPassant(Colour c, Square s) {
    togglePiece(PAWN, c ^ 1, s);
    pos.materialBalance += c == WHITE ? PIECE_VALUE[PAWN] : -PIECE_VALUE[PAWN];
}

void applyMove(Colour colour, Move m) {
    // Unsigned fields index the tables without sign extensions.
    const unsigned c = unsigned(colour);
    const uint32_t w = uint32_t(m);
    const unsigned f = w & 63, t = (w >> 6) & 63, piece = (w >> 15) & 7, captured = (w >> 19) & 7;
    Bitboard fromTo = squareBit[f] | squareBit[t];

    pos.plyClock += 0x401;
    // A game continued well past the fifty-move draw: the half-move clock
    // stops at 127, the most the undo record keeps, so that a take-back
    // restores it exactly (every count from 100 on is the same draw).
    if (pos.plyClock >= 128 << 10) pos.plyClock = 127 << 10 | (pos.plyClock & 0x3FF);
    pos.colourSets[c] ^= fromTo;
    pos.kindSets[piece] ^= fromTo;
    pos.boardKey ^= pieceKey(piece, c, f) ^ pieceKey(piece, c, t);
    pos.stateFlags &= CASTLE_ALL;

    if (captured) {
        if (__builtin_expect(captured == EN_PASSANT, 0)) {
            captureEnPassant(colour, (t & 7) | (f & 56));
        } else {
            if (captured == ROOK && (pos.stateFlags & CASTLE_ALL)) pos.stateFlags &= castleMask[t];
            togglePiece(captured, c ^ 1, t);
            pos.materialBalance += colour == WHITE ? PIECE_VALUE[captured] : -PIECE_VALUE[captured];
        }
        pos.plyClock &= 0x3FF;
    }

    switch (piece) {
    case PAWN:
        if (!((f ^ t) & 8)) {
            pos.stateFlags |= f ^ 24; // the square passed over
        } else if (__builtin_expect((t & 56) == 0 || (t & 56) == 56, 0)) {
            promote(colour, t, movePromotion(m));
        }
        pos.plyClock &= 0x3FF;
        break;
    case KING:
        pos.kingSquare[c] = pos.kingSquare[c] == int(f) ? int(t) : int(f);
        pos.stateFlags &= ~(0x140 << c);
        if (__builtin_expect(((f ^ t) & 3) == 2 || (w & CASTLING_MARK), 0)) castleRook(colour, m);
        break;
    case ROOK:
        if (pos.stateFlags & CASTLE_ALL) pos.stateFlags &= castleMask[f];
        break;
    default:
        break;
    }
}

HashKey boardKeyAfter(Colour c, Move m, int &flagsAfter) {
    const Square f = moveFrom(m), t = moveTo(m);
    const int piece = movePiece(m), captured = moveCaptured(m);
    HashKey key = pos.boardKey ^ pieceKey(piece, c, f) ^ pieceKey(piece, c, t);
    int flags = pos.stateFlags & CASTLE_ALL;
    if (captured == EN_PASSANT) {
        key ^= pieceKey(PAWN, c ^ 1, (t & 7) | (f & 56));
    } else if (captured) {
        key ^= pieceKey(captured, c ^ 1, t);
        if (captured == ROOK) flags &= castleMask[t];
    }
    switch (piece) {
    case PAWN:
        if (!((f ^ t) & 8))
            flags |= f ^ 24;
        else if ((t & 56) == 0 || (t & 56) == 56)
            key ^= pieceKey(PAWN, c, t) ^ pieceKey(movePromotion(m), c, t);
        break;
    case KING:
        flags &= ~(0x140 << c);
        if (((f ^ t) & 3) == 2 || (m & CASTLING_MARK)) {
            const CastleRule &r = castleRuleOf(c, m);
            key ^= pieceKey(KING, c, t) ^ pieceKey(KING, c, r.kingTo) ^ pieceKey(ROOK, c, r.rook) ^
                   pieceKey(ROOK, c, r.rookTo);
        }
        break;
    case ROOK:
        flags &= castleMask[f];
        break;
    default:
        break;
    }
    flagsAfter = flags;
    return key;
}

void makeMove(Colour c, Move m) {
    writeUndoRecord(m);
    applyMove(c, m);
    assert(positionIsConsistent());
}

void unmakeMove(Colour c, Move m) {
    // The ply index wraps after 1023 plies; the record then sits in the last slot.
    UndoRecord r = pos.undoStack[((pos.plyClock & 0x3FF) - 1) & 0x3FF];
    applyMove(c, m);
    pos.plyClock = int(r & 0x1FFFF);
    pos.stateFlags = int((r >> 17) & 0x3FF);
    pos.materialBalance = int((r >> 27) & 0x7FFF) - 0x4000;
    assert(positionIsConsistent());
}

void takeBack() {
    // The FEN reader clears the undo records, so an empty record means no move
    // of this game is left to take back.
    UndoRecord r = pos.undoStack[((pos.plyClock & 0x3FF) - 1) & 0x3FF];
    Move m = Move(r >> 42);
    if (m == 0) return;
    pos.sideToMove ^= 1;
    unmakeMove(pos.sideToMove, m);
}
SEARCH_COPY_END
