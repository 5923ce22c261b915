// Attack queries: checkers, attacked squares, pins and line kinds, each a
// handful of table lookups on the current position.
#include "movegen.h"

SEARCH_COPY_BEGIN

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
            &sliderTable[rankEntry(s, occ)], &sliderTable[fileEntry(s, occ)], &sliderTable[diagEntry(s, occ)],
            &sliderTable[antiDiagEntry(s, occ)]};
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

Bitboard pinnedAgainst(Square s, Colour c) { return pinnedAgainstInline(s, c); }
SEARCH_COPY_END

#if !QUORVANE_PRIMARY

static constexpr SquareLines buildSquareLines() {
    SquareLines table{};
    for (int a = 0; a < 64; a++)
        for (int b = 0; b < 64; b++) {
            if (a == b) continue;
            const int df = (b & 7) - (a & 7), dr = (b >> 3) - (a >> 3);
            const int line = dr == 0 ? 1 : df == 0 ? 2 : df == dr ? 3 : df == -dr ? 4 : 0;
            table.number[a][b] = uint8_t(line);
            if (!line) continue;
            table.set[line][a] |= Bitboard(1) << b;
            table.lines[a][line > 2] |= Bitboard(1) << b;
            const int step = (df > 0) - (df < 0) + 8 * ((dr > 0) - (dr < 0));
            for (int s = a + step; s != b; s += step) table.between[a][b] |= Bitboard(1) << s;
        }
    const int knightSteps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
    for (int k = 0; k < 64; k++) {
        const int kf = k & 7, kr = k >> 3;
        for (const auto &d : knightSteps) {
            const int f = kf + d[0], r = kr + d[1];
            if (f >= 0 && f < 8 && r >= 0 && r < 8)
                table.contact[WHITE][KNIGHT][k] = table.contact[BLACK][KNIGHT][k] |= Bitboard(1) << (8 * r + f);
        }
        // A black pawn checks from the rank above a white king, a white one
        // from the rank below a black king.
        for (int df = -1; df <= 1; df += 2) {
            const int f = kf + df;
            if (f < 0 || f > 7) continue;
            if (kr < 7) table.contact[WHITE][PAWN][k] |= Bitboard(1) << (8 * (kr + 1) + f);
            if (kr > 0) table.contact[BLACK][PAWN][k] |= Bitboard(1) << (8 * (kr - 1) + f);
        }
    }
    return table;
}

const SquareLines squareLines = buildSquareLines();
#endif
