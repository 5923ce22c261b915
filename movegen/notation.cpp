// Text that needs the move generator: a FEN position for play, refused when
// the side not to move is in check, and typed moves (coordinate, short
// algebraic and the castling forms) read by matching them against the legal
// moves; and the printing of moves in coordinate notation.
#include <cstdio>
#include <cstring>

#include "movegen.h"

// The side not to move may not be in check, by the enemy king either.
static bool sideNotToMoveIsSafe(Colour toMove) {
    return !isAttacked(pos.kingSquare[toMove ^ 1], toMove ^ 1);
}

int setPosition(const char *text) { return readFen(text, sideNotToMoveIsSafe); }

static bool isFileLetter(int ch) { return ch >= 'a' && ch <= 'h'; }
static bool isRankDigit(int ch) { return ch >= '1' && ch <= '8'; }

static int pieceCode(int letter) {
    int kind;
    Colour colour;
    pieceFromLetter(letter, kind, colour);
    return kind;
}

// What the text asks of a move: the to square, then either a from square
// or a moving piece, an optional file or rank of the from square, and an
// optional promotion.
struct MovePattern {
    Square to;
    Square from; // -1 when the text gave none
    int piece;
    int hint;    // 0, a file letter or a rank digit
    int promotion;
    int castle;  // 0, or for the castling forms 1 the queen's side, 2 the king's
};

static bool matches(const MovePattern &p, Move m) {
    if (p.castle) return isCastling(m) && 1 + (moveTo(m) > moveFrom(m)) == p.castle;
    if (moveTo(m) != p.to) {
        // Castling also goes by the king's destination, and in coordinates
        // by the king taking its rook; a king's step to the same square
        // stands first in the list and is found first.
        if (!isCastling(m)) return false;
        const CastleRule &r = castleRuleOf(moveColour(m), m);
        if (p.to != r.kingTo && (p.from < 0 || p.to != r.rook)) return false;
    }
    if (p.from >= 0 ? moveFrom(m) != p.from : movePiece(m) != p.piece) return false;
    if (isFileLetter(p.hint) && fileOf(moveFrom(m)) != p.hint - 'a') return false;
    if (isRankDigit(p.hint) && rankOf(moveFrom(m)) != p.hint - '1') return false;
    if (p.promotion && movePromotion(m) != p.promotion) return false;
    return true;
}

// Reads the text into pat: -1 when it has no move syntax, else 1.
static int parsePattern(char *text, Colour c, MovePattern &pat) {
    // The castling forms are rewritten to the king's destination, which the
    // caller's message shows; the pattern asks for the castling itself.
    int castle = 0;
    if (strncmp(text, "O-O-O", 5) == 0) {
        memcpy(text, c == WHITE ? "Kc1" : "Kc8", 4);
        castle = 1;
    } else if (strncmp(text, "O-O", 3) == 0) {
        memcpy(text, c == WHITE ? "Kg1" : "Kg8", 4);
        castle = 2;
    }

    // Characters compare as signed bytes whatever the compiler's char, so
    // every build reads a text alike. Each test below reads one character
    // only after the one before it proved not to be the terminating zero.
    const signed char *p = reinterpret_cast<const signed char *>(text);
    pat = {0, -1, PAWN, 0, 0, castle};

    if (*p >= 'A' && *p <= 'Z') {
        pat.piece = pieceCode(*p);
        if (!pat.piece) return -1;
        p++;
    }
    if (*p == 'x') p++;
    if (isRankDigit(*p)) {
        pat.hint = *p++;
        if (*p == 'x') p++;
    } else if (*p < '1') {
        return -1;
    }
    if (!isFileLetter(*p)) return -1;
    int file = *p++;
    if (*p == 'x') p++;
    if (isFileLetter(*p)) {
        pat.hint = file;
        file = *p++;
    }
    if (!isRankDigit(*p)) return -1;
    int rank = *p++;

    // After the rank: the end of the move (a character below '0', or a
    // '?' annotation), a promotion, or the second square of coordinates.
    if (*p == '=') {
        pat.promotion = pieceCode(p[1]);
    } else if (*p >= '0' && *p != '?') {
        // Coordinate notation: what was read so far is the from square.
        if (!isFileLetter(p[0]) || !isRankDigit(p[1])) return -1;
        pat.from = (file - 'a') + 8 * (rank - '1');
        file = p[0];
        rank = p[1];
        pat.promotion = pieceCode(p[2]);
    }
    pat.to = (file - 'a') + 8 * (rank - '1');
    return 1;
}

static int readMoveText(char *text, Colour c, Move given, bool listed) {
    MovePattern pat;
    if (parsePattern(text, c, pat) < 0) return -1;
    if (given) return matches(pat, given) ? given : 0;
    if (!listed) listMoves(attackersOf(pos.kingSquare[c], c), c, 0);
    for (int i = 0; i < moveCount[0]; i++)
        if (matches(pat, moveList[0][i])) return moveList[0][i];
    return 0;
}

int readMove(char *text, Colour c, Move given) { return readMoveText(text, c, given, false); }

int readListedMove(char *text, Colour c) { return readMoveText(text, c, 0, true); }

// Squares from which a piece of this kind and colour c, standing there, could
// move to t (the generator's moves, before legality; promotions, castling and
// en passant are left out, the caller leaves those texts to the full list).
static Bitboard candidateSources(int kind, Colour c, Square t) {
    const Bitboard *k = pos.kindSets;
    const Bitboard own = pos.colourSets[c], occ = occupancy();
    const Bitboard mine = own & k[kind];
    switch (kind) {
    case KNIGHT: return knightAttacks[t] & mine;
    case KING: return kingAttacks[t] & mine;
    case BISHOP: return bishopAttacks(t, occ) & mine;
    case ROOK: return rookAttacks(t, occ) & mine;
    case QUEEN: return queenAttacks(t, occ) & mine;
    case PAWN: break;
    default: return 0;
    }
    Bitboard from = 0;
    if (pos.colourSets[c ^ 1] & squareBit[t]) {
        // A capture: from the squares a pawn of the other colour on t attacks.
        from = pawnAttacks[64 * (c ^ 1) + t] & mine;
    } else if (!(occ & squareBit[t])) {
        const int back = c == WHITE ? -8 : 8;
        const Square one = t + back;
        if (one >= 0 && one < 64) {
            if (mine & squareBit[one]) {
                from = squareBit[one];
            } else if (!(occ & squareBit[one]) && rankOf(t) == (c == WHITE ? 3 : 4) &&
                       (mine & squareBit[one + back])) {
                from = squareBit[one + back];
            }
        }
    }
    return from;
}

// Whether the move leaves the king of its colour unattacked: the attack
// queries on the occupancy after it.
static bool leavesKingSafe(Move m) {
    const Colour c = moveColour(m);
    const Square from = moveFrom(m), to = moveTo(m);
    const Bitboard occ = (occupancy() & ~squareBit[from]) | squareBit[to];
    const Bitboard enemy = pos.colourSets[c ^ 1] & ~squareBit[to];
    const Square king = movePiece(m) == KING ? to : pos.kingSquare[c];
    const Bitboard *k = pos.kindSets;
    if (pawnAttacks[64 * c + king] & enemy & k[PAWN]) return false;
    if (knightAttacks[king] & enemy & k[KNIGHT]) return false;
    if (kingAttacks[king] & enemy & k[KING]) return false;
    if (rookAttacks(king, occ) & enemy & (k[ROOK] | k[QUEEN])) return false;
    if (bishopAttacks(king, occ) & enemy & (k[BISHOP] | k[QUEEN])) return false;
    return true;
}

int readMoveQuickly(char *text, Colour c) {
    MovePattern pat;
    if (parsePattern(text, c, pat) < 0) return -1;
    const Square to = pat.to;
    const int e = pos.stateFlags & EP_MASK;
    if (pat.castle || pat.promotion || (e && to == e) || (pos.colourSets[c] & squareBit[to])) return MOVE_UNDECIDED;
    Bitboard from;
    if (pat.from >= 0) {
        const int kind = (pos.colourSets[c] & squareBit[pat.from]) ? capturedKindAt(pat.from) : NO_PIECE;
        from = kind == NO_PIECE ? 0 : candidateSources(kind, c, to) & squareBit[pat.from];
    } else {
        from = candidateSources(pat.piece, c, to);
    }
    if (isFileLetter(pat.hint)) from &= 0x0101010101010101ull << (pat.hint - 'a');
    if (isRankDigit(pat.hint)) from &= 0xFFull << (8 * (pat.hint - '1'));
    // One source only: the list would hold at most this move.
    if (!from || (from & (from - 1))) return MOVE_UNDECIDED;
    const Square s = lowestBitOfNonEmpty(from);
    const int kind = capturedKindAt(s);
    // A pawn reaching the last rank promotes: the list holds four moves.
    if (kind == PAWN && (rankOf(to) == 0 || rankOf(to) == 7)) return MOVE_UNDECIDED;
    Move m = s | (to << 6) | (kind << 15) | (c << 18);
    if (pos.colourSets[c ^ 1] & squareBit[to]) m |= capturedKindAt(to) << 19;
    return leavesKingSafe(m) ? m : MOVE_UNDECIDED;
}

static int castlingNotation = CASTLING_KING_MOVE;

void setCastlingNotation(int mode) { castlingNotation = mode; }

int moveText(Move m, char *out) {
    const Square from = moveFrom(m);
    Square to = moveTo(m);
    int promotion = movePromotion(m);
    if (isCastling(m)) {
        const CastleRule &r = castleRuleOf(moveColour(m), m);
        if (castlingNotation == CASTLING_O_O) return sprintf(out, "%s", r.rook > r.king ? "O-O" : "O-O-O");
        to = castlingNotation == CASTLING_KING_TAKES_ROOK ? r.rook : r.kingTo;
        promotion = 0;
    }
    int n = sprintf(out, "%c%c%c%c", 'a' + (from & 7), '1' + (from >> 3), 'a' + (to & 7), '1' + (to >> 3));
    if (promotion) n += sprintf(out + n, "%c", PIECE_LETTERS[promotion] + 32);
    return n;
}

void writeMove(Move m) {
    char text[8];
    moveText(m, text);
    fputs(text, stdout);
}
