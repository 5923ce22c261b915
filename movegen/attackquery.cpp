// Attack queries: checkers, attacked squares, pins and line kinds, each a
// handful of table lookups on the current position.
#include "movegen.h"

Bitboard attackersOf(Square s, Colour side) {
    Bitboard enemy = pos.colourSets[side ^ 1];
    Bitboard occ = occupancy();
    const Bitboard *k = pos.kindSets;
    return enemy & ((knightAttacks[s] & k[KNIGHT]) |
                    (rookAttacks(s, occ) & (k[ROOK] | k[QUEEN])) |
                    (bishopAttacks(s, occ) & (k[BISHOP] | k[QUEEN])) |
                    (pawnAttacks[64 * side + s] & k[PAWN]));
}

int isAttacked(Square s, Colour side) {
    Bitboard enemy = pos.colourSets[side ^ 1];
    const Bitboard *k = pos.kindSets;
    if (pawnAttacks[64 * side + s] & enemy & k[PAWN]) return 1;
    if (knightAttacks[s] & enemy & k[KNIGHT]) return 1;
    if (kingAttacks[s] & enemy & k[KING]) return 1;
    Bitboard occ = occupancy();
    if (rookAttacks(s, occ) & enemy & (k[ROOK] | k[QUEEN])) return 1;
    Bitboard diagonal = enemy & (k[BISHOP] | k[QUEEN]);
    if (diagAttacks(s, occ) & diagonal) return 1;
    if (antiDiagAttacks(s, occ) & diagonal) return 1;
    return 0;
}

Bitboard pinnedAgainst(Square s, Colour c) { return pinnedAgainstInline(s, c); }

int lineKind(Square a, Square b) {
    if (((a ^ b) & 56) == 0) return LINE_RANK;
    if (((a ^ b) & 7) == 0) return LINE_FILE;
    if ((a - b) % 9 == 0) return LINE_DIAG;
    return LINE_ANTIDIAG;
}
