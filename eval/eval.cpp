// Static evaluation without material: pawn structure, mobility, pressure on
// the squares around the enemy king, pins, the lone-minor correction and the
// endgame pull of the king towards the centre. Runs at every leaf, so it only
// reads the Position and static tables and allocates nothing.
#include "eval.h"

#include "../movegen/movegen.h"

#include <cstring>

// Squares in each entry of the slider table's attack sections, so that the
// mobility of a slider is read with its attacks rather than counted.
extern uint8_t lineCount[SECTION_XRAY];
// By colour and square of the enemy king: the squares from which a pawn of
// that colour attacks a square next to that king. For the 32-bit build.
extern Bitboard pawnPressing[2][64];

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

#if !QUORVANE_PRIMARY
int32_t knightSquareBonus[64];
int32_t kingCentreBonus[64];
uint8_t lineCount[SECTION_XRAY];
Bitboard pawnPressing[2][64];

void initEvalTables() {
    for (Square s = 0; s < 64; s++) {
        int n = bitCount(knightAttacks[s]);
        knightSquareBonus[s] = 6 * n - 6;
        kingCentreBonus[s] = n & ~1;
    }
    for (Colour c = WHITE; c <= BLACK; c++)
        for (Square k = 0; k < 64; k++) {
            pawnPressing[c][k] = 0;
            for (Square s = 0; s < 64; s++)
                if (pawnAttacks[64 * c + s] & kingAttacks[k]) pawnPressing[c][k] |= squareBit[s];
        }
    for (int i = 0; i < SECTION_XRAY; i++) lineCount[i] = uint8_t(bitCount(sliderTable[i]));
    // Scores cached before the tables were filled would be wrong now.
    memset(evalCache, 0, sizeof evalCache);
}
#endif

SEARCH_COPY_BEGIN
alignas(64) THREAD_STATE uint64_t evalCache[1u << EVAL_CACHE_BITS];

// Pawn-structure terms, which depend on the pawns alone: per pawn its rank
// bonus, the guard bonus for the pawns it protects and -8 for a blocked push
// square, doubled on a passed pawn, less the isolated-pawn charge on a
// half-open file. Entries are told apart by the two pawn sets themselves, so
// a hit is exact and the cache never changes a score. 32 bytes, so that an
// entry never straddles two cache lines.
struct alignas(32) PawnEntry {
    Bitboard pawns[2];
    Bitboard doubled; // both colours' pawns whose value counts twice (passed)
    int32_t structure[2];
};

static constexpr int PAWN_CACHE_BITS = 11;
// Zero at load, which is the right entry for a board without pawns.
alignas(64) static THREAD_STATE PawnEntry pawnCache[1 << PAWN_CACHE_BITS];

static void fillPawnEntry(PawnEntry &e, Bitboard white, Bitboard black) {
    e.pawns[WHITE] = white;
    e.pawns[BLACK] = black;
    e.doubled = 0;
    for (Colour c = WHITE; c <= BLACK; c++) {
        const Bitboard own = e.pawns[c], enemy = e.pawns[c ^ 1];
        int structure = 0;
        for (Bitboard b = own; b;) {
            const Square s = popLowestBit(b);
            int v = pawnRankBonus[c][s] + PROTECTED_PAWN * bitCount(own & pawnAttacks[64 * c + s]) - PUSH_SQUARE;
            if (!(enemy & frontFile[c][s])) {
                if (!(enemy & passedMask[c][s])) {
                    v *= 2;
                    e.doubled |= squareBit[s];
                }
                if (!(own & neighbourMask[c][s])) v -= ISOLATED_PAWN;
            }
            structure += v;
        }
        e.structure[c] = structure;
    }
}

static inline const PawnEntry &pawnEntry() {
    const Bitboard white = pos.kindSets[PAWN] & pos.colourSets[WHITE];
    const Bitboard black = pos.kindSets[PAWN] & pos.colourSets[BLACK];
    // 32-bit multiplies, one instruction on either build.
    uint32_t h = uint32_t(white ^ white >> 32) * 0x9E3779B1u + uint32_t(black ^ black >> 32) * 0x85EBCA77u;
    PawnEntry &e = pawnCache[h >> (32 - PAWN_CACHE_BITS)];
    if (e.pawns[WHITE] != white || e.pawns[BLACK] != black) fillPawnEntry(e, white, black);
    return e;
}

// Squares of a set that is mostly empty and never holds more than the eight
// around a king: counted bit by bit, which for such sets beats the full count.
static inline int fewCount(Bitboard b) {
    int n = 0;
    for (; b; b &= b - 1) n++;
    return n;
}

// Attacks of a rook or bishop on s into a, the number of squares in them
// returned: the two lines of each are disjoint.
static inline int rookMobility(Square s, Bitboard occ, Bitboard &a) {
    const size_t rank = rankEntry(s, occ), file = fileEntry(s, occ);
    a = sliderTable[rank] | sliderTable[file];
    return lineCount[rank] + lineCount[file];
}
static inline int bishopMobility(Square s, Bitboard occ, Bitboard &a) {
    const size_t diag = diagEntry(s, occ), anti = antiDiagEntry(s, occ);
    a = sliderTable[diag] | sliderTable[anti];
    return lineCount[diag] + lineCount[anti];
}

__attribute__((always_inline)) static inline int evaluateSide(Colour c, int &forceUnits, const PawnEntry &pawns);

int evaluateSide(Colour c, int &forceUnits) { return evaluateSide(c, forceUnits, pawnEntry()); }

__attribute__((always_inline)) static inline int evaluateSide(Colour c, int &forceUnits, const PawnEntry &pawns) {
    const Colour o = c ^ 1;
    const Bitboard *kinds = pos.kindSets;
    const Bitboard own = pos.colourSets[c], enemy = pos.colourSets[o];
    const Square ownKing = pos.kingSquare[c];
    const Bitboard zone = kingAttacks[pos.kingSquare[o]];
    const Bitboard occ = own | enemy;
    const Bitboard pinned = pinnedAgainstInline(ownKing, o);
    const Bitboard ownPawns = kinds[PAWN] & own;
    const Bitboard enemyKing = squareBit[pos.kingSquare[o]];
    const Bitboard enemyQueens = kinds[QUEEN] & enemy;

    int score = 0, pressure = 0, force = forceUnits;

    // Pawns press only on occupied squares next to the enemy king. Counted
    // for all pawns at once: one set per capture direction, each square in
    // it reached by exactly one pawn.
    const Bitboard pressed = occ & zone;
    // The 32-bit build, where the shifts of the pawn set take several
    // instructions each, first asks whether any pawn stands near enough.
    if ((WIDE_WORDS || (ownPawns & pawnPressing[c][pos.kingSquare[o]])) &&
        (pressed & (c == WHITE ? ownPawns << 7 | ownPawns << 9 : ownPawns >> 7 | ownPawns >> 9))) {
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

    // Pawn structure from the cache; what depends on the other pieces (free
    // push squares, pins) is added here, for all pawns at once.
    const Bitboard doubled = pawns.doubled & ownPawns;
    // Pawns whose push square is empty (or off the board): +8 each, twice on
    // a doubled pawn; the cached term already holds -8 for every pawn.
    const Bitboard pushFree = ownPawns & ~(c == WHITE ? occ >> 8 : occ << 8);
    score += pawns.structure[c] + 2 * PUSH_SQUARE * bitCount(pushFree);
    // Passed pawns are few: most of the time there is nothing to count twice.
    if (const Bitboard twice = pushFree & doubled) score += 2 * PUSH_SQUARE * bitCount(twice);
    // A pinned pawn gets no guard bonus, and pinned off its file it cannot
    // advance whatever stands in front of it.
    for (Bitboard b = ownPawns & pinned; b;) {
        const Square s = popLowestBit(b);
        int v = PROTECTED_PAWN * bitCount(ownPawns & pawnAttacks[64 * c + s]);
        if ((pushFree & squareBit[s]) && lineKind(ownKing, s) != LINE_FILE) v += 2 * PUSH_SQUARE;
        score -= (doubled & squareBit[s]) ? 2 * v : v;
    }

    // A pinned knight still counts as force and still presses, but cannot
    // move, so it gets no square bonus.
    Bitboard b = kinds[KNIGHT] & own;
    while (b) {
        Square s = popLowestBit(b);
        force += 1;
        pressure += PRESSURE_UNIT * fewCount(knightAttacks[s] & zone);
        if (!(pinned & squareBit[s])) score += knightSquareBonus[s];
    }

    // Free sliders see through the pieces they would attack through anyway.
    const Bitboard unpinned = ~pinned;
    const Bitboard occQ = occ & ~enemyKing;
    b = kinds[QUEEN] & own & unpinned;
    while (b) {
        Square s = popLowestBit(b);
        Bitboard straight, diagonal;
        const int n = rookMobility(s, occQ, straight) + bishopMobility(s, occQ, diagonal);
        force += 4;
        pressure += PRESSURE_UNIT * fewCount((straight | diagonal) & zone);
        score += n;
    }

    const Bitboard occB = occ & ~(enemyKing | (enemy & (kinds[QUEEN] | kinds[ROOK])));
    b = kinds[BISHOP] & own & unpinned;
    while (b) {
        Square s = popLowestBit(b);
        Bitboard a;
        const int n = bishopMobility(s, occB, a);
        force += 1;
        pressure += PRESSURE_UNIT * fewCount(a & zone);
        score += 8 * n;
    }

    const Bitboard freeRooks = kinds[ROOK] & own & unpinned;
    const Bitboard occR = occ & ~(enemyKing | enemyQueens | freeRooks);
    b = freeRooks;
    while (b) {
        Square s = popLowestBit(b);
        Bitboard a;
        const int n = rookMobility(s, occR, a);
        force += 2;
        pressure += PRESSURE_UNIT * fewCount(a & zone);
        score += 4 * n;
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
            pressure += PRESSURE_UNIT * fewCount(a & zone);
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

// White's score less Black's, computed afresh.
static inline int evaluateWhite() {
    int forceWhite = 0, forceBlack = 0;
    const PawnEntry &pawns = pawnEntry();
    int white = evaluateSide(WHITE, forceWhite, pawns);
    int black = evaluateSide(BLACK, forceBlack, pawns);
    // The less force the opponent has left, the more a central king is worth.
    if (forceBlack < ENDGAME_FORCE)
        white += (ENDGAME_FORCE - forceBlack) * kingCentreBonus[pos.kingSquare[WHITE]];
    if (forceWhite < ENDGAME_FORCE)
        black += (ENDGAME_FORCE - forceWhite) * kingCentreBonus[pos.kingSquare[BLACK]];
    return white - black;
}

int evaluateUncached(Colour c) {
    const int white = evaluateWhite();
    return c == WHITE ? white : -white;
}

int evaluate(Colour c) {
    constexpr int SHIFT = 32 - EVAL_CACHE_BITS;
    constexpr uint64_t SCORE_MASK = (uint64_t(1) << EVAL_CACHE_BITS) - 1;
    const HashKey key = pos.boardKey;
    uint64_t &slot = evalCache[evalCacheIndex(key)];
    int white;
    if (((slot ^ key) >> EVAL_CACHE_BITS) == 0) {
        white = int32_t(uint32_t(slot) << SHIFT) >> SHIFT; // the score's sign brought back
    } else {
        white = evaluateWhite();
        if ((int32_t(uint32_t(white) << SHIFT) >> SHIFT) == white)
            slot = (key & ~SCORE_MASK) | (uint64_t(white) & SCORE_MASK);
    }
    return c == WHITE ? white : -white;
}
SEARCH_COPY_END
