// FEN reader. A text that is malformed or describes an impossible position
// is refused as a whole and the old position stays, so the generators'
// invariants (one king each, legal castling rights and en-passant square,
// bounded move lists) always hold. Whether the side not to move is in check
// takes the attack queries above the board; the caller passes that test in.
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "position.h"

void pieceFromLetter(int letter, int &kind, Colour &colour) {
    for (int i = 1; i <= 7; i++) {
        if (PIECE_LETTERS[i] == letter) {
            kind = i;
            colour = WHITE;
            return;
        }
        if (PIECE_LETTERS[i] == letter - 32) {
            kind = i;
            colour = BLACK;
            return;
        }
    }
    kind = NO_PIECE;
    colour = WHITE;
}

// Next white-space separated field of text into out (at most size - 1
// characters; longer fields are cut). Returns the position after it.
static const char *nextField(const char *text, char *out, int size) {
    while (*text && isspace((unsigned char)*text)) text++;
    int n = 0;
    while (*text && !isspace((unsigned char)*text)) {
        if (n < size - 1) out[n++] = *text;
        text++;
    }
    out[n] = 0;
    return text;
}

// Reads a non-negative decimal number; false when the field is not one.
static bool readNumber(const char *field, int &value) {
    if (!isdigit((unsigned char)field[0])) return false;
    long v = 0;
    for (const char *p = field; isdigit((unsigned char)*p); p++)
        if (v < 100000) v = 10 * v + (*p - '0');
    value = int(v);
    return true;
}

struct BoardSetup {
    Bitboard kindSets[8];
    Bitboard colourSets[2];
    int kings[2];
    int kingCount[2];
};

static bool readBoard(const char *field, BoardSetup &b) {
    memset(&b, 0, sizeof b);
    int rank = 7, file = 0, squares = 0;
    for (const char *p = field; *p; p++) {
        char ch = *p;
        if (ch == '/') {
            // A rank holds exactly eight squares; an empty one is written "8".
            if (squares != 8 || rank == 0) return false;
            rank--;
            file = squares = 0;
        } else if (ch >= '1' && ch <= '8') {
            file += ch - '0';
            squares += ch - '0';
            if (squares > 8) return false;
        } else {
            int kind;
            Colour colour;
            pieceFromLetter(ch, kind, colour);
            if (kind == NO_PIECE || kind == EN_PASSANT || squares >= 8) return false;
            Square s = 8 * rank + file;
            if (kind == KING) {
                b.kings[colour] = s;
                b.kingCount[colour]++;
            }
            if (kind == PAWN && (rank == 0 || rank == 7)) return false;
            b.kindSets[kind] |= squareBit[s];
            b.colourSets[colour] |= squareBit[s];
            file++;
            squares++;
        }
    }
    if (squares != 8 || rank != 0) return false;
    if (b.kingCount[WHITE] != 1 || b.kingCount[BLACK] != 1) return false;
    for (Colour c = WHITE; c <= BLACK; c++) {
        Bitboard own = b.colourSets[c];
        int pawns = bitCount(own & b.kindSets[PAWN]);
        auto extra = [&](int kind, int usual) {
            int n = bitCount(own & b.kindSets[kind]);
            return n > usual ? n - usual : 0;
        };
        int promoted = extra(QUEEN, 1) + extra(ROOK, 2) + extra(BISHOP, 2) + extra(KNIGHT, 2);
        if (bitCount(own) > 16 || pawns > 8 || promoted > 8 - pawns) return false;
    }
    return true;
}

// The castling field: by colour and side (0 the queen's side), the square
// of the rook that may castle, or -1. File letters (Shredder-FEN, and X-FEN
// for an inner rook) name the rook's file; KQkq name the outermost rook on
// their side of the king in Chess960, else the corner rook of standard chess
// with the king on e1 or e8, a right without them being dropped. Other
// characters are passed over. False for a field no position can have: a
// named rook that is not there, a king off its back rank, or two rooks for
// one right.
static bool readCastling(const char *field, const BoardSetup &b, Square rooks[2][2]) {
    for (int c = 0; c < 2; c++) rooks[c][0] = rooks[c][1] = -1;
    for (const char *p = field; *p; p++) {
        const int ch = *p;
        const Colour c = ch >= 'a' ? BLACK : WHITE;
        const int letter = ch | 0x20;
        const bool byFile = letter >= 'a' && letter <= 'h';
        if (!byFile && letter != 'k' && letter != 'q') continue;
        const Square king = b.kings[c], rank = 56 * c;
        const Bitboard ownRooks = b.kindSets[ROOK] & b.colourSets[c];
        Square rook = -1;
        int side;
        if (byFile) {
            rook = rank + (letter - 'a');
            side = rook > king;
            if (rankOf(king) != rankOf(rank) || rook == king || !(ownRooks & squareBit[rook])) return false;
        } else if (!chess960) {
            side = letter == 'k';
            if (king != rank + 4 || !(ownRooks & squareBit[rank + 7 * side])) continue;
            rook = rank + 7 * side;
        } else {
            side = letter == 'k';
            if (rankOf(king) != rankOf(rank)) return false;
            for (Square s = side ? rank + 7 : rank; s != king; s += side ? -1 : 1)
                if (ownRooks & squareBit[s]) {
                    rook = s;
                    break;
                }
            if (rook < 0) return false;
        }
        if (rooks[c][side] >= 0 && rooks[c][side] != rook) return false;
        rooks[c][side] = rook;
    }
    return true;
}

int readFen(const char *text, bool (*legal)(Colour toMove)) {
    char board[96], side[8], castling[8], enPassant[8], halfMove[16], fullMove[16];
    text = nextField(text, board, sizeof board);
    text = nextField(text, side, sizeof side);
    text = nextField(text, castling, sizeof castling);
    text = nextField(text, enPassant, sizeof enPassant);
    text = nextField(text, halfMove, sizeof halfMove);
    nextField(text, fullMove, sizeof fullMove);
    if (strlen(board) > 71) return 0;

    BoardSetup b;
    if (!readBoard(board, b)) return 0;
    Colour toMove = side[0] == 'b' ? BLACK : WHITE;
    Square castlingRooks[2][2];
    if (!readCastling(castling, b, castlingRooks)) return 0;

    int halfMoves = 0, fullMoves = 1;
    if (halfMove[0] && !readNumber(halfMove, halfMoves)) return 0;
    if (fullMove[0] && !readNumber(fullMove, fullMoves)) return 0;
    // Counts past the fifty-move draw all mean the same; the undo record
    // keeps 127 at most.
    if (halfMoves > 100) halfMoves = 100;
    if (fullMoves < 1) fullMoves = 1;

    // The caller's test reads the Position, so the board goes in first and
    // comes back out on refusal.
    unsigned char saved[offsetof(Position, undoStack)];
    memcpy(saved, &pos, sizeof saved);

    memcpy(pos.kindSets, b.kindSets, sizeof pos.kindSets);
    memcpy(pos.colourSets, b.colourSets, sizeof pos.colourSets);
    pos.kingSquare[WHITE] = b.kings[WHITE];
    pos.kingSquare[BLACK] = b.kings[BLACK];
    pos.boardKey = 0;
    pos.materialBalance = 0;
    for (Colour c = WHITE; c <= BLACK; c++)
        for (int k = 1; k < 8; k++) {
            Bitboard set = b.kindSets[k] & b.colourSets[c];
            while (set) {
                Square s = popLowestBit(set);
                pos.boardKey ^= pieceKey(k, c, s);
                pos.materialBalance += c == WHITE ? PIECE_VALUE[k] : -PIECE_VALUE[k];
            }
        }

    if (legal && !legal(toMove)) {
        memcpy(&pos, saved, sizeof saved);
        return 0;
    }

    int flags = 0;
    auto has = [&](int kind, Colour c, Square s) {
        return (b.kindSets[kind] & b.colourSets[c] & squareBit[s]) != 0;
    };
    // Sides without the right keep the standard squares, so that standard
    // chess always has its own rules.
    for (Colour c = WHITE; c <= BLACK; c++)
        for (int kingSide = 0; kingSide < 2; kingSide++) {
            const Square rook = castlingRooks[c][kingSide];
            if (rook < 0) {
                setCastleRule(c, kingSide, 56 * c + 4, 56 * c + 7 * kingSide);
                continue;
            }
            setCastleRule(c, kingSide, b.kings[c], rook);
            flags |= castleRules[c][kingSide].right;
        }
    // An en-passant square counts only where an enemy pawn has just passed it.
    if (enPassant[0] >= 'a' && enPassant[0] <= 'h' && enPassant[1] >= '1' && enPassant[1] <= '8') {
        Square e = (enPassant[0] - 'a') + 8 * (enPassant[1] - '1');
        Bitboard occ = b.colourSets[WHITE] | b.colourSets[BLACK];
        // The pawn came from e + forward and stands on e - forward.
        int forward = toMove == WHITE ? 8 : -8;
        bool onRank = rankOf(e) == (toMove == WHITE ? 5 : 2);
        if (onRank && !(occ & squareBit[e]) && !(occ & squareBit[e + forward]) &&
            has(PAWN, toMove ^ 1, e - forward))
            flags |= e;
    }
    pos.stateFlags = flags;
    pos.sideToMove = toMove;
    // Full-move numbers past 512 wrap the ply index, as play does.
    pos.plyClock = (1024 * halfMoves) | ((2 * (fullMoves - 1) + (toMove == BLACK)) & 0x3FF);
    // No key of an earlier game may take part in a repetition test. The
    // walks back through the record wrap with the ply index, so every entry
    // is cleared, not only those below the ply.
    memset(pos.keyHistory, 0, sizeof pos.keyHistory);
    // No record below the new ply belongs to this game; takeBack relies on it.
    memset(pos.undoStack, 0, sizeof pos.undoStack);
    assert(positionIsConsistent());
    return 1;
}

// The castling letter of one rule: K or Q where the reader in the mode in
// force takes it back to this rook, else the rook's file.
static char castlingLetter(const CastleRule &r, Colour c) {
    const bool kingSide = r.rook > r.king;
    bool named;
    if (!chess960) {
        named = r.king == 56 * c + 4 && r.rook == 56 * c + 7 * kingSide;
    } else {
        // No other rook of c beyond this one on its side of the king.
        const Bitboard rooks = pos.kindSets[ROOK] & pos.colourSets[c];
        named = true;
        for (Square s = kingSide ? r.rook + 1 : r.rook - 1; s >= 56 * c && s < 56 * c + 8; s += kingSide ? 1 : -1)
            if (rooks & squareBit[s]) named = false;
    }
    const char letter = named ? (kingSide ? 'K' : 'Q') : char('A' + fileOf(r.rook));
    return c == WHITE ? letter : char(letter + 32);
}

int writeFen(char *out) {
    char *p = out;
    for (int rank = 7; rank >= 0; rank--) {
        int empty = 0;
        for (int file = 0; file < 8; file++) {
            const Square s = 8 * rank + file;
            int kind = 0;
            for (int k = 1; k < 8 && !kind; k++)
                if (pos.kindSets[k] & squareBit[s]) kind = k;
            if (!kind) {
                empty++;
                continue;
            }
            if (empty) *p++ = char('0' + empty);
            empty = 0;
            *p++ = char(PIECE_LETTERS[kind] + ((pos.colourSets[BLACK] & squareBit[s]) ? 32 : 0));
        }
        if (empty) *p++ = char('0' + empty);
        if (rank) *p++ = '/';
    }
    *p++ = ' ';
    *p++ = pos.sideToMove == WHITE ? 'w' : 'b';
    *p++ = ' ';
    const char *field = p;
    for (Colour c = WHITE; c <= BLACK; c++)
        for (int kingSide = 1; kingSide >= 0; kingSide--)
            if (pos.stateFlags & castleRules[c][kingSide].right) *p++ = castlingLetter(castleRules[c][kingSide], c);
    if (p == field) *p++ = '-';
    const int e = pos.stateFlags & EP_MASK;
    *p++ = ' ';
    if (e) {
        *p++ = char('a' + fileOf(e));
        *p++ = char('1' + rankOf(e));
    } else {
        *p++ = '-';
    }
    p += sprintf(p, " %d %d", pos.plyClock >> 10, (pos.plyClock & 0x3FF) / 2 + 1);
    return int(p - out);
}
