// Attack queries and the strictly legal move generators.
#pragma once

#include "../position/position.h"

SEARCH_COPY_BEGIN
// Pieces of the opponent of side (king excluded) that attack s.
Bitboard attackersOf(Square s, Colour side);
// 1 when any piece of the opponent of side, king included, attacks s.
int isAttacked(Square s, Colour side);
// Pieces of the colour other than c that stand alone between s and a slider
// of colour c moving along that line.
Bitboard pinnedAgainst(Square s, Colour c);
SEARCH_COPY_END
// Whether a slider of this kind moves along a line of this kind.
inline bool movesAlong(int kind, int line) {
    int mask = line == LINE_RANK ? 0x0A : line == LINE_FILE ? 0x12 : line == LINE_DIAG ? 0x21 : 0x41;
    return ((kind | line) & mask) == mask;
}

// Tables by pair of squares for the check test after a move, built at
// compile time. Lines go by a number 1-4 (rank, file, diagonal,
// anti-diagonal; line kind 4 << number) and 0 for none: the number of the
// line two squares share (0 for the same square or none), and each line as
// a set (the number 0 an empty set), so that the test needs no branch on
// the line kind.
struct SquareLines {
    uint8_t number[64][64];
    Bitboard set[5][64];
    Bitboard between[64][64]; // squares strictly between two squares on a line
    // By colour, kind and square of a king: where a pawn or knight of the
    // other colour checks it (no squares for the other kinds).
    Bitboard contact[2][8][64];
    // By square: its rank and file, and its two diagonals, the square itself
    // not in them; side by side, where a lookup of both takes one cache line.
    Bitboard lines[64][2];
};
extern const SquareLines squareLines;

// Common line of two different squares on one rank, file or diagonal.
inline int lineKind(Square a, Square b) { return 4 << squareLines.number[a][b]; }

SEARCH_COPY_BEGIN
// attackersOf(king of c ^ 1, c ^ 1) on the board that c's move m has just
// left, found from the move. The king was not in check before the move, and
// the move filled only its destination and emptied only its origin: a
// check now comes from the moved piece (of its promoted kind) or from a
// slider of c uncovered on the line from the king through the origin (along
// the line the moved piece itself stays on, it still blocks). Castling moves
// a second piece and en passant empties a second square; both are rare and
// take the full test.
inline Bitboard checkersAfterMove(Colour c, Move m) {
    const Colour other = c ^ 1;
    const Square k = pos.kingSquare[other];
    const Square f = moveFrom(m), t = moveTo(m);
    const int piece = movePiece(m);
    if (moveCaptured(m) == EN_PASSANT || (piece == KING && (((f ^ t) & 3) == 2 || (m & CASTLING_MARK))))
        return attackersOf(k, other);
    const Bitboard *kinds = pos.kindSets;
    const int kind = movePromotion(m) ? movePromotion(m) : piece;
    const Bitboard to = squareBit[t];
    Bitboard result = squareLines.contact[other][kind][k] & to;
    // Line numbers a slider of each kind moves along, one bit each.
    static constexpr uint8_t SLIDES[8] = {0, 0, 0, 0, 0, 0x18, 0x06, 0x1E};
    const int toLine = squareLines.number[k][t];
    if (((SLIDES[kind] >> toLine) & 1) && !(squareLines.between[k][t] & occupancy())) result |= to;
    // Index arithmetic in place of selects, which the compiler would branch
    // on: the line number 0 where the origin shares the destination's line,
    // the rook set for numbers up to 2 (ROOK = BISHOP + 1).
    int fromLine = squareLines.number[k][f];
    fromLine &= -int(fromLine != toLine);
    const Bitboard sliders = pos.colourSets[c] & squareLines.set[fromLine][k] &
                             (kinds[QUEEN] | kinds[ROOK - (fromLine > 2)]);
    if (sliders) result |= lineAttacks(4 << fromLine, k, occupancy()) & sliders;
    return result;
}

SEARCH_COPY_END

// The rank and file through s, and its diagonals, s itself in them or not:
// shifts of constant masks and the diagonal masks where 64-bit words are
// native, else the table, one load of each half.
inline Bitboard rookLines(Square s) {
    if (WIDE_WORDS) return (0xFFull << (s & 56)) | (0x0101010101010101ull << (s & 7));
    return squareLines.lines[s][0];
}
inline Bitboard bishopLines(Square s) {
    if (WIDE_WORDS) return diagMask[s] | antiDiagMask[s];
    return squareLines.lines[s][1];
}

SEARCH_COPY_BEGIN
// pinnedAgainst in place, for the evaluation, which asks for the pins of
// both sides at every call. Sliders of c on a line through s of their kind,
// whatever stands between: a pin is a lone piece of the other colour on the
// squares between, which takes no occupancy lookup. Most of the time there
// is no such slider at all.
inline Bitboard pinnedAgainstInline(Square s, Colour c) {
    const Bitboard occ = occupancy(), other = pos.colourSets[c ^ 1];
    const Bitboard *k = pos.kindSets;
    const Bitboard own = pos.colourSets[c];
    Bitboard candidates = (own & (k[ROOK] | k[QUEEN]) & rookLines(s)) | (own & (k[BISHOP] | k[QUEEN]) & bishopLines(s));
    Bitboard result = 0;
    while (candidates) {
        const Square t = popLowestBit(candidates);
        const Bitboard between = squareLines.between[s][t] & occ;
        // No piece between gives an empty set too.
        result |= between & other & (Bitboard(0) - ((between & (between - 1)) == 0));
    }
    return result;
}

SEARCH_COPY_END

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
// Prints m in coordinate notation, castling in the form in force: the
// king's move to its destination (e1g1, the default), the king taking its
// rook (UCI's Chess960) or O-O and O-O-O (xboard's fischerandom).
enum { CASTLING_KING_MOVE, CASTLING_KING_TAKES_ROOK, CASTLING_O_O };
void setCastlingNotation(int mode);
void writeMove(Move m);
// The same text into out (at least 8 bytes); returns its length.
int moveText(Move m, char *out);

SEARCH_COPY_BEGIN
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
    if (!WIDE_WORDS) {
        // The 32-bit build reads only the word of each set that holds s.
        static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "low word first");
        const uint32_t bit = uint32_t(squareBit[s]) | uint32_t(squareBit[s] >> 32);
        const char *at = reinterpret_cast<const char *>(pos.kindSets) + 4 * (s >> 5);
        auto holds = [&](int kind) {
            uint32_t word;
            memcpy(&word, at + sizeof(Bitboard) * kind, 4);
            return (word & bit) != 0;
        };
        if (holds(PAWN)) return PAWN;
        if (holds(KNIGHT)) return KNIGHT;
        if (holds(BISHOP)) return BISHOP;
        if (holds(ROOK)) return ROOK;
        if (holds(QUEEN)) return QUEEN;
        if (holds(KING)) return KING;
        return EN_PASSANT;
    }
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

SEARCH_COPY_END

// Leaf count of the legal move tree below the position, side to move, with
// the last ply counted by the length of its move list.
uint64_t perft(int depth, Colour side, int ply);
