// Attack queries and the strictly legal move generators.
#pragma once

#include "../position/position.h"

// Pieces of the opponent of side (king excluded) that attack s.
Bitboard attackersOf(Square s, Colour side);
// 1 when any piece of the opponent of side, king included, attacks s.
int isAttacked(Square s, Colour side);
// Pieces of the colour other than c that stand alone between s and a slider
// of colour c moving along that line.
Bitboard pinnedAgainst(Square s, Colour c);
// The rank and the file through s, s left out: shifts of constant masks
// where 64-bit shifts are single instructions, the empty-board lookups
// elsewhere.
inline Bitboard rankLine(Square s) {
    if (WIDE_WORDS) return 0xFFull << (s & 56);
    return sliderTable[SECTION_RANK + 128 * s];
}
inline Bitboard fileLine(Square s) {
    if (WIDE_WORDS) return 0x0101010101010101ull << (s & 7);
    return sliderTable[SECTION_FILE + 128 * s];
}

// Of the first pieces each way along one line from a square (first), those
// with a slider of behind right beyond them, the same way. below: the
// squares under the square, the one way; the rest of the line is the other.
inline Bitboard pinsAlong(Bitboard first, Bitboard behind, Bitboard below) {
    Bitboard way = 0;
    if (behind & below) way = below;
    if (behind & ~below) way |= ~below;
    return first & way;
}

// pinnedAgainst expanded in place, for the evaluation, which asks for the
// pins of both sides at every call.
inline Bitboard pinnedAgainstInline(Square s, Colour c) {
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

// Common line of two different squares on one rank, file or diagonal.
int lineKind(Square a, Square b);
// Whether a slider of this kind moves along a line of this kind.
inline bool movesAlong(int kind, int line) {
    int mask = line == LINE_RANK ? 0x0A : line == LINE_FILE ? 0x12 : line == LINE_DIAG ? 0x21 : 0x41;
    return ((kind | line) & mask) == mask;
}

// The FEN reader for play: readFen, also refusing a position whose side not
// to move is in check. 1 when set, 0 when refused (old position kept).
int setPosition(const char *fen);
// Text to move: -1 when no move at all, 0 when no legal move of c matches,
// else the move; with a given move only that move is compared. Castling
// forms are rewritten in text to the king's move.
int readMove(char *text, Colour c, Move given);
// readMove with no given move, matched against moveList[0] as it stands: for
// a caller that has just listed the legal moves of c there (listMoves at ply
// 0 in this position), which a replayed game's previous move did.
int readListedMove(char *text, Colour c);
// readMove(text, c, 0) where it is plain without the list of legal moves: -1
// for a text with no move syntax, the move when exactly one move of c could
// match and it is legal; else MOVE_UNDECIDED (castling, promotions, en
// passant, several moves or none, an illegal one), left to readMove. The text
// is rewritten as readMove rewrites it.
constexpr int MOVE_UNDECIDED = -2;
int readMoveQuickly(char *text, Colour c);
// Prints m in coordinate notation.
void writeMove(Move m);

// Legal moves of side into moveList[ply]; nonzero when side is in check.
int listMoves(Bitboard checkers, Colour side, int ply);
int listEvasions(Bitboard checkers, Bitboard allowed, Colour side, Square king, Move *row, int &count);
// Captures and queen promotions, or every evasion when in check.
int listTacticalMoves(Bitboard checkers, Colour side, int ply);

void addKingMoves(Move base, Bitboard captures, Bitboard quiets, Move *row, int &count, Colour side);
void addPromotions(Square from, Colour side, Bitboard captures, Bitboard quiets, Move *row, int &count);
void addTargetMoves(Move base, Bitboard captures, Bitboard quiets, Move *row, int &count);

// Kind of the piece on s; EN_PASSANT for an empty square (the target of an
// en-passant capture).
inline int capturedKindAt(Square s) {
    Bitboard b = squareBit[s];
    const Bitboard *k = pos.kindSets;
    if (k[PAWN] & b) return PAWN;
    if (k[KNIGHT] & b) return KNIGHT;
    if (k[BISHOP] & b) return BISHOP;
    if (k[ROOK] & b) return ROOK;
    if (k[QUEEN] & b) return QUEEN;
    if (k[KING] & b) return KING;
    return EN_PASSANT;
}

// addTargetMoves appending at out; returns the new end of the row. Writing
// through a local end pointer spares a reload of the count after each store.
inline Move *appendTargetMoves(Move *out, Move base, Bitboard captures, Bitboard quiets) {
    while (captures) {
        Square t = popLowestBit(captures);
        *out++ = base | (t << 6) | (capturedKindAt(t) << 19);
    }
    while (quiets) {
        Square t = popLowestBit(quiets);
        *out++ = base | (t << 6);
    }
    return out;
}

// Pawn helpers shared by the two generators.
// The en-passant capture of the pawn on s, when it leaves the king safe.
// Two pawns leave their squares at once, which the pin test cannot see:
// both off the king's rank, or the captured one off a diagonal or file to
// it (a FEN text can set up what no game reaches, such as the captured pawn
// shielding the king from a bishop, or a check by another pawn). The
// capture is rare, so it gets the full test of the board after it.
inline Bitboard enPassantTarget(Square s, Colour side, Square king, Bitboard occ) {
    int e = pos.stateFlags & EP_MASK;
    if (!e || !(pawnAttacks[64 * side + s] & squareBit[e])) return 0;
    Bitboard taken = squareBit[e ^ 8];
    Bitboard after = (occ ^ squareBit[s] ^ taken) | squareBit[e];
    Bitboard enemy = pos.colourSets[side ^ 1] & ~taken;
    const Bitboard *k = pos.kindSets;
    if (rookAttacks(king, after) & enemy & (k[ROOK] | k[QUEEN])) return 0;
    if (bishopAttacks(king, after) & enemy & (k[BISHOP] | k[QUEEN])) return 0;
    if (enemy & ((knightAttacks[king] & k[KNIGHT]) | (pawnAttacks[64 * side + king] & k[PAWN]))) return 0;
    return squareBit[e];
}
Bitboard pinnedPawnCaptures(Square s, Colour side, int line);

// Leaf count of the legal move tree below the position, side to move, with
// the last ply counted by the length of its move list.
uint64_t perft(int depth, Colour side, int ply);
