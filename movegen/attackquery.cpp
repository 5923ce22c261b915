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

// The rank and the file through s, s left out: shifts of constant masks
// where 64-bit shifts are single instructions, the empty-board lookups
// elsewhere.
static inline Bitboard rankLine(Square s) {
    if (WIDE_WORDS) return 0xFFull << (s & 56);
    return sliderTable[SECTION_RANK + 128 * s];
}
static inline Bitboard fileLine(Square s) {
    if (WIDE_WORDS) return 0x0101010101010101ull << (s & 7);
    return sliderTable[SECTION_FILE + 128 * s];
}

// Of the first pieces each way along one line from a square (first), those
// with a slider of behind right beyond them, the same way. below: the
// squares under the square, the one way; the rest of the line is the other.
static inline Bitboard pinsAlong(Bitboard first, Bitboard behind, Bitboard below) {
    Bitboard way = 0;
    if (behind & below) way = below;
    if (behind & ~below) way |= ~below;
    return first & way;
}

Bitboard pinnedAgainst(Square s, Colour c) {
    Bitboard occ = occupancy();
    Bitboard own = pos.colourSets[c], other = pos.colourSets[c ^ 1];
    const Bitboard *k = pos.kindSets;
    const Bitboard below = squareBit[s] - 1;
    Bitboard result = 0;

    // Most of the time no slider of the right kind stands on a line through s
    // at all; the empty-board lines tell that before any occupancy index. A
    // slider that is the second piece from s along a line pins the first
    // piece that way, when that one is the other colour's.
    const Bitboard straight = own & (k[ROOK] | k[QUEEN]), diagonal = own & (k[BISHOP] | k[QUEEN]);
    Bitboard behind;
    if (straight & rankLine(s) && (behind = rankXray(s, occ) & straight))
        result |= pinsAlong(rankAttacks(s, occ) & other, behind, below);
    if (straight & fileLine(s) && (behind = fileXray(s, occ) & straight))
        result |= pinsAlong(fileAttacks(s, occ) & other, behind, below);
    if (diagonal & diagMask[s] && (behind = diagXray(s, occ) & diagonal))
        result |= pinsAlong(diagAttacks(s, occ) & other, behind, below);
    if (diagonal & antiDiagMask[s] && (behind = antiDiagXray(s, occ) & diagonal))
        result |= pinsAlong(antiDiagAttacks(s, occ) & other, behind, below);
    return result;
}

int lineKind(Square a, Square b) {
    if (((a ^ b) & 56) == 0) return LINE_RANK;
    if (((a ^ b) & 7) == 0) return LINE_FILE;
    if ((a - b) % 9 == 0) return LINE_DIAG;
    return LINE_ANTIDIAG;
}
