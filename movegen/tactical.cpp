// Tactical moves for the quiescence search: legal captures and queen
// promotions, or every evasion when in check. Order: king captures, pawns,
// pinned pawns, knights, bishops, rooks, queens, pinned sliders.
#include "movegen.h"

SEARCH_COPY_BEGIN

// One copy per colour: the side's directions, ranks and table rows are
// constants in each.
template <Colour side> static int listTacticalMovesOf(Bitboard checkers, int ply) {
    assert(ply >= 0 && ply < MAX_PLY);
    Square k = pos.kingSquare[side];
    Bitboard pinned = pinnedAgainst(k, side ^ 1);
    Move *row = moveList[ply];
    moveCount[ply] = 0;
    if (checkers) return listEvasions(checkers, ~pinned, side, k, row, moveCount[ply]);

    const Bitboard *kinds = pos.kindSets;
    Bitboard own = pos.colourSets[side], enemy = pos.colourSets[side ^ 1];
    Bitboard occ = own | enemy, empty = ~occ;
    Bitboard free = own & ~pinned;
    Move sideBits = side << 18;
    int lastRank = side == WHITE ? 6 : 1;

    // The king seldom has a capture: no call then.
    int count = 0;
    if (Bitboard kingCaptures = kingAttacks[k] & enemy)
        addKingMoves(k | (KING << 15) | sideBits, kingCaptures, 0, row, count, side);
    Move *out = row + count;

    // Only a pawn with a capture or on the last rank can add a move: the
    // others are skipped by one set of all pawns, the rest keep their order.
    constexpr Bitboard FILE_A = 0x0101010101010101ull, FILE_H = FILE_A << 7;
    Bitboard sources = side == WHITE ? ((enemy & ~FILE_H) >> 7) | ((enemy & ~FILE_A) >> 9) | (0xFFull << 48)
                                     : ((enemy & ~FILE_A) << 7) | ((enemy & ~FILE_H) << 9) | (0xFFull << 8);
    if (int e = pos.stateFlags & EP_MASK) sources |= pawnAttacks[64 * (side ^ 1) + e];
    for (Bitboard b = free & kinds[PAWN] & sources; b;) {
        Square s = popLowestBit(b);
        Bitboard captures = pawnAttacks[64 * side + s] & enemy;
        Move base = s | (PAWN << 15) | sideBits;
        if (rankOf(s) == lastRank)
            out = appendTargetMoves(out, base | (QUEEN << 12), captures, pawnPush[side][s] & empty);
        else
            out = appendTargetMoves(out, base, captures | enPassantTarget(s, side, k, occ), 0);
    }

    for (Bitboard b = pinned & kinds[PAWN]; b;) {
        Square s = popLowestBit(b);
        int line = lineKind(k, s);
        if (line == LINE_RANK) continue;
        Bitboard push = 0, captures = 0;
        if (line == LINE_FILE)
            push = pawnPush[side][s] & empty;
        else
            captures = pinnedPawnCaptures(s, side, line);
        Move base = s | (PAWN << 15) | sideBits;
        if (rankOf(s) == lastRank)
            out = appendTargetMoves(out, base | (QUEEN << 12), captures, push);
        else
            out = appendTargetMoves(out, base, captures, 0);
    }

    for (Bitboard b = free & kinds[KNIGHT]; b;) {
        Square s = popLowestBit(b);
        out = appendTargetMoves(out, s | (KNIGHT << 15) | sideBits, knightAttacks[s] & enemy, 0);
    }
    for (Bitboard b = free & kinds[BISHOP]; b;) {
        Square s = popLowestBit(b);
        out = appendTargetMoves(out, s | (BISHOP << 15) | sideBits, bishopAttacks(s, occ) & enemy, 0);
    }
    for (Bitboard b = free & kinds[ROOK]; b;) {
        Square s = popLowestBit(b);
        out = appendTargetMoves(out, s | (ROOK << 15) | sideBits, rookAttacks(s, occ) & enemy, 0);
    }
    for (Bitboard b = free & kinds[QUEEN]; b;) {
        Square s = popLowestBit(b);
        out = appendTargetMoves(out, s | (QUEEN << 15) | sideBits, queenAttacks(s, occ) & enemy, 0);
    }

    // A pinned slider can only take its pinner.
    for (Bitboard b = pinned & ~kinds[PAWN] & ~kinds[KNIGHT]; b;) {
        Square s = popLowestBit(b);
        int kind = capturedKindAt(s);
        int line = lineKind(k, s);
        if (movesAlong(kind, line))
            out = appendTargetMoves(out, s | (kind << 15) | sideBits, lineAttacks(line, s, occ) & enemy, 0);
    }
    moveCount[ply] = int(out - row);
    return 0;
}

int listTacticalMoves(Bitboard checkers, Colour side, int ply) {
    return side == WHITE ? listTacticalMovesOf<WHITE>(checkers, ply) : listTacticalMovesOf<BLACK>(checkers, ply);
}
SEARCH_COPY_END
