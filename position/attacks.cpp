// Precomputed attack tables: knight and king steps, pawn tables and the
// slider table of attacks and x-rays by line and occupancy index.
#include "position.h"

const int KNIGHT_STEPS[8] = {-17, -10, 6, 15, 17, 10, -6, -15};
const int KING_STEPS[8] = {-9, -1, 7, 8, 9, 1, -7, -8};

Bitboard knightAttacks[64];
Bitboard kingAttacks[64];
Bitboard diagMask[64];
Bitboard antiDiagMask[64];
Bitboard sliderTable[65536];
Bitboard pawnPush[2][64];
Bitboard pawnAttacks[6 * 64];
Bitboard passedMask[2][64];
Bitboard frontFile[2][64];
Bitboard neighbourMask[2][64];
int pawnRankBonus[2][64];

void buildStepTable(Bitboard table[64], const int steps[8]) {
    for (Square s = 0; s < 64; s++)
        for (int i = 0; i < 8; i++) {
            int t = s + steps[i];
            int df = fileOf(t) - fileOf(s);
            if (t >= 0 && t <= 63 && df * df <= 4) table[s] |= squareBit[t];
        }
}

static int lineStep(int line) {
    switch (line) {
    case LINE_RANK: return 1;
    case LINE_FILE: return 8;
    case LINE_DIAG: return 9;
    default: return 7;
    }
}

static int lineSection(int line) {
    switch (line) {
    case LINE_RANK: return SECTION_RANK;
    case LINE_FILE: return SECTION_FILE;
    case LINE_DIAG: return SECTION_DIAG;
    default: return SECTION_ANTIDIAG;
    }
}

// The squares along the line from s up to and including the first piece
// each way (attacks), and the second piece each way (x-rays), in one walk.
static void lineRays(int line, Square s, Bitboard occ, Bitboard &attacks, Bitboard &xrays) {
    attacks = xrays = 0;
    int step = lineStep(line);
    for (int dir = -1; dir <= 1; dir += 2) {
        int d = step * dir;
        // Steps that raise the file stop before wrapping onto file a, steps
        // that lower it before file h; vertical steps only at the board edge.
        int wrapFile = -1;
        if (d == 1 || d == 9 || d == -7) wrapFile = 0;
        if (d == -1 || d == -9 || d == 7) wrapFile = 7;
        bool blocked = false;
        for (int t = s + d; t >= 0 && t <= 63 && fileOf(t) != wrapFile; t += d) {
            if (!(occ & squareBit[t])) {
                if (!blocked) attacks |= squareBit[t];
                continue;
            }
            if (blocked) {
                xrays |= squareBit[t];
                break;
            }
            attacks |= squareBit[t];
            blocked = true;
        }
    }
}

Bitboard lineRay(int line, Square s, int mode, Bitboard occ) {
    Bitboard attacks, xrays;
    lineRays(line, s, occ, attacks, xrays);
    if (mode <= 1) return attacks & ~occ; // the empty squares before the first piece
    if (mode == 2) return attacks & occ;  // the first piece each way
    return xrays;
}

int lineIndex(int line, Bitboard occ, Square s) {
    switch (line) {
    case LINE_RANK: return rankIndex(occ, s);
    case LINE_FILE: return fileIndex(occ, s);
    case LINE_DIAG: return diagonalIndex(occ & diagMask[s]);
    default: return diagonalIndex(occ & antiDiagMask[s]);
    }
}

void buildDiagonalMasks() {
    for (Square s = 0; s < 64; s++) {
        diagMask[s] = lineRay(LINE_DIAG, s, 0, 0) | squareBit[s];
        antiDiagMask[s] = lineRay(LINE_ANTIDIAG, s, 0, 0) | squareBit[s];
    }
}

void buildSliderSection(int line) {
    int section = lineSection(line);
    for (Square s = 0; s < 64; s++) {
        Bitboard lineSet = lineRay(line, s, 0, 0) | squareBit[s];
        // Subsets that differ only in squares the index ignores share an
        // entry, which holds the rays of the largest of them (the one with
        // all those squares present). Walking the subsets from the largest
        // down, each entry is built once, from the first subset that meets it.
        bool built[128] = {};
        Bitboard occ = lineSet;
        do {
            int i = lineIndex(line, occ, s);
            if (!built[i]) {
                built[i] = true;
                lineRays(line, s, occ, sliderTable[section + 128 * s + i],
                         sliderTable[section + SECTION_XRAY + 128 * s + i]);
            }
            occ = (occ - 1) & lineSet; // the next smaller subset
        } while (occ != lineSet);
    }
}

void buildPawnTables(Colour c) {
    static const int RANK_BONUS[8] = {0, 0, 1, 8, 16, 32, 64, 128};
    for (Square s = 0; s < 64; s++) {
        int r = rankOf(s), f = fileOf(s);
        int relRank = c == WHITE ? r : 7 - r;
        pawnRankBonus[c][s] = RANK_BONUS[relRank];
        for (Square j = 0; j < 64; j++) {
            int df = fileOf(j) - f;
            if (df < -1 || df > 1) continue;
            int ahead = c == WHITE ? rankOf(j) - r : r - rankOf(j);
            if (ahead > 0) {
                passedMask[c][s] |= squareBit[j];
                if (df == 0) frontFile[c][s] |= squareBit[j];
            } else if (df != 0 && (ahead == 0 || ahead == -1)) {
                neighbourMask[c][s] |= squareBit[j];
            }
        }
        int p = c == WHITE ? s + 8 : s - 8;
        if (p < 0 || p > 63) continue;
        pawnPush[c][s] |= squareBit[p];
        if (f > 0) {
            int t = c == WHITE ? s + 7 : s - 9;
            if (t >= 0 && t <= 63) {
                pawnAttacks[64 * c + s] |= squareBit[t];
                pawnAttacks[64 * (c == WHITE ? 4 : 3) + s] |= squareBit[t];
            }
        }
        if (f < 7) {
            int t = c == WHITE ? s + 9 : s - 7;
            if (t >= 0 && t <= 63) {
                pawnAttacks[64 * c + s] |= squareBit[t];
                pawnAttacks[64 * (c == WHITE ? 2 : 5) + s] |= squareBit[t];
            }
        }
    }
}
