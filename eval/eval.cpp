// Static evaluation without material: pawn structure, mobility, pressure on
// the squares around the enemy king, pins, the lone-minor correction and the
// endgame pull of the king towards the centre. Runs at every leaf, so it only
// reads the Position and static tables and allocates nothing.
#include "eval.h"

#include "../movegen/movegen.h"

int32_t knightSquareBonus[64];
int32_t kingCentreBonus[64];

// Weight of one (piece, square next to the enemy king) attack.
constexpr int PRESSURE_UNIT = 16;
// Attacking force from which king pressure counts in full.
constexpr int FULL_FORCE = 7;
// Opponent force below which a central king starts to pay.
constexpr int ENDGAME_FORCE = 6;
constexpr int LONE_MINOR_SCORE = -200;
constexpr int ISOLATED_PAWN = 33;
constexpr int PUSH_SQUARE = 8;
constexpr int PROTECTED_PAWN = 4;

void initEvalTables() {
    for (Square s = 0; s < 64; s++) {
        int n = bitCount(knightAttacks[s]);
        knightSquareBonus[s] = 6 * n - 6;
        kingCentreBonus[s] = n & ~1;
    }
}

int evaluateSide(Colour c, int &forceUnits) {
    const Colour o = c ^ 1;
    const Bitboard *kinds = pos.kindSets;
    const Bitboard own = pos.colourSets[c], enemy = pos.colourSets[o];
    const Square ownKing = pos.kingSquare[c];
    const Bitboard zone = kingAttacks[pos.kingSquare[o]];
    const Bitboard occ = own | enemy;
    const Bitboard pinned = pinnedAgainst(ownKing, o);
    const Bitboard ownPawns = kinds[PAWN] & own, enemyPawns = kinds[PAWN] & enemy;
    const Bitboard enemyKing = squareBit[pos.kingSquare[o]];
    const Bitboard enemyQueens = kinds[QUEEN] & enemy;

    int score = 0, pressure = 0, force = forceUnits;

    // Pawns press only on occupied squares next to the enemy king. Counted
    // for all pawns at once: one set per capture direction, each square in
    // it reached by exactly one pawn.
    const Bitboard pressed = occ & zone;
    if (pressed & (c == WHITE ? ownPawns << 7 | ownPawns << 9 : ownPawns >> 7 | ownPawns >> 9)) {
        const Bitboard notFileA = ~0x0101010101010101ull, notFileH = ~0x8080808080808080ull;
        Bitboard towardsA, towardsH;
        if (c == WHITE) {
            towardsA = (ownPawns & notFileA) << 7;
            towardsH = (ownPawns & notFileH) << 9;
        } else {
            towardsA = (ownPawns & notFileA) >> 9;
            towardsH = (ownPawns & notFileH) >> 7;
        }
        pressure += PRESSURE_UNIT * (bitCount(towardsA & pressed) + bitCount(towardsH & pressed));
    }

    Bitboard b = ownPawns;
    while (b) {
        Square s = popLowestBit(b);
        const Bitboard hits = pawnAttacks[64 * c + s];
        int v = pawnRankBonus[c][s];
        const bool pushFree = (pawnPush[c][s] & occ) == 0;
        if (pinned & squareBit[s]) {
            // Pinned along its file the pawn can still advance; otherwise not.
            if (lineKind(ownKing, s) == LINE_FILE)
                v += pushFree ? PUSH_SQUARE : -PUSH_SQUARE;
            else
                v -= PUSH_SQUARE;
        } else {
            // At most two guarded pawns.
            const Bitboard guarded = ownPawns & hits;
            v += PROTECTED_PAWN * ((guarded != 0) + ((guarded & (guarded - 1)) != 0));
            v += pushFree ? PUSH_SQUARE : -PUSH_SQUARE;
        }
        if (!(enemyPawns & frontFile[c][s])) {
            if (!(enemyPawns & passedMask[c][s])) v *= 2;
            if (!(ownPawns & neighbourMask[c][s])) v -= ISOLATED_PAWN;
        }
        score += v;
    }

    // A pinned knight still counts as force and still presses, but cannot
    // move, so it gets no square bonus.
    b = kinds[KNIGHT] & own;
    while (b) {
        Square s = popLowestBit(b);
        force += 1;
        pressure += PRESSURE_UNIT * bitCount(knightAttacks[s] & zone);
        if (!(pinned & squareBit[s])) score += knightSquareBonus[s];
    }

    // Free sliders see through the pieces they would attack through anyway.
    const Bitboard unpinned = ~pinned;
    const Bitboard occQ = occ & ~enemyKing;
    b = kinds[QUEEN] & own & unpinned;
    while (b) {
        Square s = popLowestBit(b);
        Bitboard a = queenAttacks(s, occQ);
        force += 4;
        pressure += PRESSURE_UNIT * bitCount(a & zone);
        score += bitCount(a);
    }

    const Bitboard occB = occ & ~(enemyKing | (enemy & (kinds[QUEEN] | kinds[ROOK])));
    b = kinds[BISHOP] & own & unpinned;
    while (b) {
        Square s = popLowestBit(b);
        Bitboard a = bishopAttacks(s, occB);
        force += 1;
        pressure += PRESSURE_UNIT * bitCount(a & zone);
        score += 8 * bitCount(a);
    }

    const Bitboard freeRooks = kinds[ROOK] & own & unpinned;
    const Bitboard occR = occ & ~(enemyKing | enemyQueens | freeRooks);
    b = freeRooks;
    while (b) {
        Square s = popLowestBit(b);
        Bitboard a = rookAttacks(s, occR);
        force += 2;
        pressure += PRESSURE_UNIT * bitCount(a & zone);
        score += 4 * bitCount(a);
    }

    // Pinned sliders press with all their lines but are mobile only along
    // the pin.
    b = (kinds[BISHOP] | kinds[ROOK] | kinds[QUEEN]) & own & pinned;
    if (b) {
        const Bitboard occP = occ & ~(enemyKing | enemyQueens);
        while (b) {
            Square s = popLowestBit(b);
            int kind;
            Bitboard a;
            if (kinds[BISHOP] & squareBit[s]) {
                kind = BISHOP;
                a = bishopAttacks(s, occP);
                force += 1;
            } else if (kinds[ROOK] & squareBit[s]) {
                kind = ROOK;
                a = rookAttacks(s, occP);
                force += 2;
            } else {
                kind = QUEEN;
                a = queenAttacks(s, occP);
                force += 4;
            }
            pressure += PRESSURE_UNIT * bitCount(a & zone);
            int line = lineKind(ownKing, s);
            if (movesAlong(kind, line)) score += bitCount(lineAttacks(line, s, occP));
        }
    }

    // A lone minor piece cannot win, whatever its placement.
    if (force == 1 && !ownPawns) score = LONE_MINOR_SCORE;
    int k = force >= FULL_FORCE ? pressure : force * pressure / FULL_FORCE;
    forceUnits = force < 2 ? 2 : force;
    return score + k;
}

int evaluate(Colour c) {
    int forceWhite = 0, forceBlack = 0;
    int white = evaluateSide(WHITE, forceWhite);
    int black = evaluateSide(BLACK, forceBlack);
    // The less force the opponent has left, the more a central king is worth.
    if (forceBlack < ENDGAME_FORCE)
        white += (ENDGAME_FORCE - forceBlack) * kingCentreBonus[pos.kingSquare[WHITE]];
    if (forceWhite < ENDGAME_FORCE)
        black += (ENDGAME_FORCE - forceWhite) * kingCentreBonus[pos.kingSquare[BLACK]];
    return c == WHITE ? white - black : black - white;
}
