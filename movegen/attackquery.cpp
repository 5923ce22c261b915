// Attack queries: checkers, attacked squares, pins and line kinds, each a
// handful of table lookups on the current position.
#include "movegen.h"

// The 32-bit build works the attackers out one half of the board at a time:
// with the whole sets at once its few registers cannot hold all the terms
// and it keeps storing and reloading them.
static inline uint32_t halfOf(Bitboard b, int h) { return uint32_t(b >> (32 * h)); }

static inline uint32_t attackersInHalf(int h, Square s, Colour side, const Bitboard *lines[4]) {
    const Bitboard *k = pos.kindSets;
    const uint32_t straight = halfOf(k[ROOK], h) | halfOf(k[QUEEN], h);
    const uint32_t diagonal = halfOf(k[BISHOP], h) | halfOf(k[QUEEN], h);
    return halfOf(pos.colourSets[side ^ 1], h) &
           ((halfOf(knightAttacks[s], h) & halfOf(k[KNIGHT], h)) |
            ((halfOf(*lines[0], h) | halfOf(*lines[1], h)) & straight) |
            ((halfOf(*lines[2], h) | halfOf(*lines[3], h)) & diagonal) |
            (halfOf(pawnAttacks[64 * side + s], h) & halfOf(k[PAWN], h)));
}

Bitboard attackersOf(Square s, Colour side) {
    if (!WIDE_WORDS) {
        const Bitboard occ = occupancy();
        const Bitboard *lines[4] = {
            &sliderTable[SECTION_RANK + 128 * s + rankIndex(occ, s)],
            &sliderTable[SECTION_FILE + 128 * s + fileIndex(occ, s)],
            &sliderTable[SECTION_DIAG + 128 * s + diagonalIndex(occ & diagMask[s])],
            &sliderTable[SECTION_ANTIDIAG + 128 * s + diagonalIndex(occ & antiDiagMask[s])]};
        const uint32_t low = attackersInHalf(0, s, side, lines);
        return Bitboard(attackersInHalf(1, s, side, lines)) << 32 | low;
    }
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

// The rank and file through s, s left out: shifts of constant masks where
// 64-bit shifts are single instructions, the empty-board lookups elsewhere.
static inline Bitboard rookLines(Square s) {
    if (WIDE_WORDS) return (0xFFull << (s & 56)) | (0x0101010101010101ull << (s & 7));
    return sliderTable[SECTION_RANK + 128 * s] | sliderTable[SECTION_FILE + 128 * s];
}

Bitboard pinnedAgainst(Square s, Colour c) {
    Bitboard occ = occupancy();
    Bitboard own = pos.colourSets[c], other = pos.colourSets[c ^ 1];
    const Bitboard *k = pos.kindSets;
    Bitboard result = 0;

    // Most of the time no slider of the right kind stands on a line through s
    // at all; the empty-board lines tell that before any occupancy index.
    const Bitboard straight = own & (k[ROOK] | k[QUEEN]), diagonal = own & (k[BISHOP] | k[QUEEN]);
    Bitboard candidates = 0;
    if (straight & rookLines(s))
        candidates = (rankXray(s, occ) | fileXray(s, occ)) & straight;
    if (candidates) {
        Bitboard nearest = rookAttacks(s, occ) & occ;
        while (candidates) {
            Square t = popLowestBit(candidates);
            result |= rookAttacks(t, occ) & other & nearest;
        }
    }
    candidates = 0;
    if (diagonal & (diagMask[s] | antiDiagMask[s]))
        candidates = (diagXray(s, occ) | antiDiagXray(s, occ)) & diagonal;
    if (candidates) {
        Bitboard nearest = bishopAttacks(s, occ) & occ;
        while (candidates) {
            Square t = popLowestBit(candidates);
            result |= bishopAttacks(t, occ) & other & nearest;
        }
    }
    return result;
}

int lineKind(Square a, Square b) {
    if (((a ^ b) & 56) == 0) return LINE_RANK;
    if (((a ^ b) & 7) == 0) return LINE_FILE;
    if ((a - b) % 9 == 0) return LINE_DIAG;
    return LINE_ANTIDIAG;
}
