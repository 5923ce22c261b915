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
};

static bool matches(const MovePattern &p, Move m) {
    if (moveTo(m) != p.to) return false;
    if (p.from >= 0 ? moveFrom(m) != p.from : movePiece(m) != p.piece) return false;
    if (isFileLetter(p.hint) && fileOf(moveFrom(m)) != p.hint - 'a') return false;
    if (isRankDigit(p.hint) && rankOf(moveFrom(m)) != p.hint - '1') return false;
    if (p.promotion && movePromotion(m) != p.promotion) return false;
    return true;
}

static int readMoveText(char *text, Colour c, Move given, bool listed) {
    // Castling is the king's two-file move; the rewrite lets the caller's
    // message show what was actually looked for.
    if (strncmp(text, "O-O-O", 5) == 0)
        memcpy(text, c == WHITE ? "Kc1" : "Kc8", 4);
    else if (strncmp(text, "O-O", 3) == 0)
        memcpy(text, c == WHITE ? "Kg1" : "Kg8", 4);

    // Characters compare as signed bytes whatever the compiler's char, so
    // every build reads a text alike. Each test below reads one character
    // only after the one before it proved not to be the terminating zero.
    const signed char *p = reinterpret_cast<const signed char *>(text);
    MovePattern pat = {0, -1, PAWN, 0, 0};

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

    if (given) return matches(pat, given) ? given : 0;
    if (!listed) listMoves(attackersOf(pos.kingSquare[c], c), c, 0);
    for (int i = 0; i < moveCount[0]; i++)
        if (matches(pat, moveList[0][i])) return moveList[0][i];
    return 0;
}

int readMove(char *text, Colour c, Move given) { return readMoveText(text, c, given, false); }

int readListedMove(char *text, Colour c) { return readMoveText(text, c, 0, true); }

void writeMove(Move m) {
    printf("%c%c%c%c", 'a' + (m & 7), '1' + ((m >> 3) & 7), 'a' + ((m >> 6) & 7),
           '1' + ((m >> 9) & 7));
    if (movePromotion(m)) printf("%c", PIECE_LETTERS[movePromotion(m)] + 32);
}
