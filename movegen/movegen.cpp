// Strictly legal move generator. Pins, checks, en passant and castling are
// settled while generating, so the search never makes an illegal move and
// an empty list means mate or stalemate. The list order is fixed (king,
// pawns, knights, rooks with castling, bishops, queens, pinned sliders;
// captures before quiet moves) because it decides every tie in the search.
#include "movegen.h"

SEARCH_COPY_BEGIN

static inline Move baseWord(Square from, int kind, Colour side) {
    return from | (kind << 15) | (side << 18);
}

// Whether the king of side may stand on t, with the occupancy as it is now;
// straight and diagonal are the enemy's rooks and queens, bishops and
// queens. Where 64-bit words are native, a slider attacks t when it stands
// on a line through t of its kind with nothing between: the empty-board
// lines and the squares between give that without an occupancy lookup, and
// most targets have no such slider on any line through them at all. The
// 32-bit build, where the sets of lines and the scan of the candidates take
// twice the operations, looks the attacks up, one line at a time and only on
// a line that holds such a slider at all (the first entry of each section of
// the slider table is the empty-board line), after one test of both lines of
// the kind together: most lines hold none.
static inline bool kingMaySit(Square t, Colour side, Bitboard occ, Bitboard straight, Bitboard diagonal) {
    Bitboard enemy = pos.colourSets[side ^ 1];
    const Bitboard *k = pos.kindSets;
    if (pawnAttacks[64 * side + t] & enemy & k[PAWN]) return false;
    if (knightAttacks[t] & enemy & k[KNIGHT]) return false;
    if (WIDE_WORDS) {
        // The lines hold t itself, where a captured slider stands.
        for (Bitboard b = ((straight & rookLines(t)) | (diagonal & bishopLines(t))) & ~squareBit[t]; b;)
            if (!(squareLines.between[t][popLowestBit(b)] & occ)) return false;
        return true;
    }
    const Bitboard rooks = enemy & (k[ROOK] | k[QUEEN]), bishops = enemy & (k[BISHOP] | k[QUEEN]);
    const Bitboard *line = sliderTable + 128 * t;
    if (rooks & squareLines.lines[t][0]) {
        if ((rooks & line[SECTION_RANK]) && (rankAttacks(t, occ) & rooks)) return false;
        if ((rooks & line[SECTION_FILE]) && (fileAttacks(t, occ) & rooks)) return false;
    }
    if (bishops & squareLines.lines[t][1]) {
        if ((bishops & diagMask[t]) && (diagAttacks(t, occ) & bishops)) return false;
        if ((bishops & antiDiagMask[t]) && (antiDiagAttacks(t, occ) & bishops)) return false;
    }
    return true;
}

// Appenders write through a local end pointer: writing through the count
// itself would make the compiler reload it after every store.
static inline Move *appendKingMoves(Move *out, Move base, Bitboard captures, Bitboard quiets, Colour side) {
    // The 32-bit build, short of registers, keeps no slider sets over the
    // loops: its test reads them itself.
    const Bitboard occ = occupancy(), enemy = WIDE_WORDS ? pos.colourSets[side ^ 1] : 0;
    const Bitboard *k = pos.kindSets;
    const Bitboard straight = enemy & (k[ROOK] | k[QUEEN]), diagonal = enemy & (k[BISHOP] | k[QUEEN]);
    // The squares next to the other king, once for all targets.
    const Bitboard beside = kingAttacks[pos.kingSquare[side ^ 1]];
    captures &= ~beside;
    quiets &= ~beside;
    while (captures) {
        Square t = popLowestBit(captures);
        if (kingMaySit(t, side, occ, straight, diagonal)) *out++ = base | (t << 6) | (capturedKindAt(t) << 19);
    }
    while (quiets) {
        Square t = popLowestBit(quiets);
        if (kingMaySit(t, side, occ, straight, diagonal)) *out++ = base | (t << 6);
    }
    return out;
}

void addKingMoves(Move base, Bitboard captures, Bitboard quiets, Move *row, int &count, Colour side) {
    count = int(appendKingMoves(row + count, base, captures, quiets, side) - row);
}

static inline Move *appendFourPromotions(Move *out, Move m) {
    out[0] = m | (QUEEN << 12);
    out[1] = m | (KNIGHT << 12);
    out[2] = m | (ROOK << 12);
    out[3] = m | (BISHOP << 12);
    return out + 4;
}

static inline Move *appendPromotions(Move *out, Square from, Colour side, Bitboard captures, Bitboard quiets) {
    Move base = baseWord(from, PAWN, side);
    while (captures) {
        Square t = popLowestBit(captures);
        out = appendFourPromotions(out, base | (t << 6) | (capturedKindAt(t) << 19));
    }
    while (quiets) {
        Square t = popLowestBit(quiets);
        out = appendFourPromotions(out, base | (t << 6));
    }
    return out;
}

void addPromotions(Square from, Colour side, Bitboard captures, Bitboard quiets, Move *row, int &count) {
    count = int(appendPromotions(row + count, from, side, captures, quiets) - row);
}

void addTargetMoves(Move base, Bitboard captures, Bitboard quiets, Move *row, int &count) {
    count = int(appendTargetMoves(row + count, base, captures, quiets) - row);
}

static inline bool onPromotionRank(Square s, Colour side) {
    return rankOf(s) == (side == WHITE ? 6 : 1);
}

static inline bool onStartRank(Square s, Colour side) {
    return rankOf(s) == (side == WHITE ? 1 : 6);
}

// Single step, and the double step from the start rank, onto empty squares.
static inline Bitboard pawnPushes(Square s, Colour side, Bitboard empty) {
    Bitboard one = pawnPush[side][s] & empty;
    if (one && onStartRank(s, side)) return one | (pawnPush[side][lowestBit(one)] & empty);
    return one;
}

// Captures a pawn pinned on a diagonal may make: the pinner, or en passant
// along the pin line.
Bitboard pinnedPawnCaptures(Square s, Colour side, int line) {
    Bitboard targets = pos.colourSets[side ^ 1];
    int e = pos.stateFlags & EP_MASK;
    if (e && rankOf(e) == (side == WHITE ? 5 : 2)) targets |= squareBit[e];
    int row = (64 * side + s) | (line == LINE_DIAG ? PAWN_DIAG_ROW : PAWN_ANTI_ROW);
    return targets & pawnAttacks[row];
}

// Castling with the rook on s, tried right after that rook's own moves; the
// castling mask tells the right of a rook on its start square. A rook that
// shields the king's path along the back rank is pinned, and pinned rooks do
// not come here: the path is tested on the board as it is.
static inline Move *appendCastling(Move *out, Square s, Colour side, Bitboard occ) {
    const int right = pos.stateFlags & ~castleMask[s];
    if (!right) return out;
    const CastleRule &r = castleRules[side][(right & (CASTLE_WK | CASTLE_BK)) != 0];
    if (occ & r.between) return out;
    for (Bitboard b = r.kingPath; b;)
        if (isAttacked(popLowestBit(b), side)) return out;
    *out++ = r.move;
    return out;
}

// One copy per colour: the side's directions, ranks and table rows are
// constants in each.
template <Colour side> static int listMovesOf(Bitboard checkers, int ply) {
    assert(ply >= 0 && ply < MAX_PLY);
    Square k = pos.kingSquare[side];
    Bitboard pinned = pinnedAgainst(k, side ^ 1);
    Move *row = moveList[ply];
    moveCount[ply] = 0;
    if (checkers) return listEvasions(checkers, ~pinned, side, k, row, moveCount[ply]);

    const Bitboard *kinds = pos.kindSets;
    Bitboard own = pos.colourSets[side], enemy = pos.colourSets[side ^ 1];
    Bitboard occ = own | enemy, empty = ~occ;
    Bitboard free = own & ~pinned;

    Move *out = appendKingMoves(row, baseWord(k, KING, side), kingAttacks[k] & enemy, kingAttacks[k] & empty, side);

    // The pushes of all free pawns at once; a pawn takes its own bits of
    // them: the square ahead, and the double step, which only a pawn on its
    // start rank can have made to the square two ahead.
    Bitboard pawns = free & kinds[PAWN];
    constexpr Bitboard THIRD_RANK = side == WHITE ? 0xFFull << 16 : 0xFFull << 40;
    Bitboard singles = (side == WHITE ? pawns << 8 : pawns >> 8) & empty;
    Bitboard doubles = (side == WHITE ? (singles & THIRD_RANK) << 8 : (singles & THIRD_RANK) >> 8) & empty;
    for (Bitboard b = pawns; b;) {
        Square s = popLowestBit(b);
        Bitboard ahead = pawnPush[side][s];
        Bitboard pushes = (singles & ahead) | (doubles & (side == WHITE ? ahead << 8 : ahead >> 8));
        Bitboard captures = pawnAttacks[64 * side + s] & enemy;
        if (onPromotionRank(s, side)) {
            out = appendPromotions(out, s, side, captures, pushes);
            continue;
        }
        captures |= enPassantTarget(s, side, k, occ);
        out = appendTargetMoves(out, baseWord(s, PAWN, side), captures, pushes);
    }

    for (Bitboard b = pinned & kinds[PAWN]; b;) {
        Square s = popLowestBit(b);
        int line = lineKind(k, s);
        Bitboard pushes = 0, captures = 0;
        if (line == LINE_RANK) continue;
        if (line == LINE_FILE)
            pushes = pawnPushes(s, side, empty);
        else
            captures = pinnedPawnCaptures(s, side, line);
        if (onPromotionRank(s, side))
            out = appendPromotions(out, s, side, captures, pushes);
        else
            out = appendTargetMoves(out, baseWord(s, PAWN, side), captures, pushes);
    }

    for (Bitboard b = free & kinds[KNIGHT]; b;) {
        Square s = popLowestBit(b);
        Bitboard t = knightAttacks[s];
        out = appendTargetMoves(out, baseWord(s, KNIGHT, side), t & enemy, t & empty);
    }

    for (Bitboard b = free & kinds[ROOK]; b;) {
        Square s = popLowestBit(b);
        Bitboard t = rookAttacks(s, occ);
        out = appendTargetMoves(out, baseWord(s, ROOK, side), t & enemy, t & empty);
        if (pos.stateFlags & CASTLE_ALL) out = appendCastling(out, s, side, occ);
    }

    for (Bitboard b = free & kinds[BISHOP]; b;) {
        Square s = popLowestBit(b);
        Bitboard t = bishopAttacks(s, occ);
        out = appendTargetMoves(out, baseWord(s, BISHOP, side), t & enemy, t & empty);
    }

    for (Bitboard b = free & kinds[QUEEN]; b;) {
        Square s = popLowestBit(b);
        Bitboard t = queenAttacks(s, occ);
        out = appendTargetMoves(out, baseWord(s, QUEEN, side), t & enemy, t & empty);
    }

    // A pinned slider moves only along its pin line, and only if it can.
    for (Bitboard b = pinned & ~kinds[PAWN] & ~kinds[KNIGHT]; b;) {
        Square s = popLowestBit(b);
        int kind = capturedKindAt(s);
        int line = lineKind(k, s);
        if (!movesAlong(kind, line)) continue;
        Bitboard t = lineAttacks(line, s, occ);
        out = appendTargetMoves(out, baseWord(s, kind, side), t & enemy, t & empty);
    }
    moveCount[ply] = int(out - row);
    return 0;
}

int listMoves(Bitboard checkers, Colour side, int ply) {
    return side == WHITE ? listMovesOf<WHITE>(checkers, ply) : listMovesOf<BLACK>(checkers, ply);
}

int listEvasions(Bitboard checkers, Bitboard allowed, Colour side, Square king, Move *row, int &count) {
    const Bitboard *kinds = pos.kindSets;
    int n = bitCount(checkers);
    Bitboard kingBit = squareBit[king];

    // Without the king on its square, a square behind it on a checking
    // slider's line counts as attacked.
    pos.colourSets[side] ^= kingBit;
    Bitboard enemy = pos.colourSets[side ^ 1];
    Bitboard empty = ~(pos.colourSets[side] | enemy);
    Move *out = appendKingMoves(row + count, baseWord(king, KING, side), kingAttacks[king] & enemy,
                                kingAttacks[king] & empty, side);
    pos.colourSets[side] ^= kingBit;
    if (n >= 2) {
        count = int(out - row);
        return n;
    }

    Bitboard own = pos.colourSets[side] & allowed;
    Bitboard occ = occupancy();
    empty = ~occ;
    Square c = lowestBit(checkers);
    Bitboard rooks = kinds[ROOK] | kinds[QUEEN], bishops = kinds[BISHOP] | kinds[QUEEN];

    Bitboard capturers = own & ((knightAttacks[c] & kinds[KNIGHT]) | (rookAttacks(c, occ) & rooks) |
                                (bishopAttacks(c, occ) & bishops) |
                                (pawnAttacks[64 * (side ^ 1) + c] & kinds[PAWN]));
    int victim = capturedKindAt(c);
    while (capturers) {
        Square s = popLowestBit(capturers);
        int kind = capturedKindAt(s);
        if (kind == PAWN && onPromotionRank(s, side))
            out = appendPromotions(out, s, side, squareBit[c], 0);
        else
            *out++ = baseWord(s, kind, side) | (c << 6) | (victim << 19);
    }

    bool contact = (kingAttacks[king] | knightAttacks[king]) & squareBit[c];
    int line = contact ? 0 : lineKind(king, c);
    Bitboard between = contact ? 0 : lineAttacks(line, c, occ) & lineAttacks(line, king, occ) & empty;

    // En passant takes a checking pawn that has just made its double step.
    // A FEN text can also set up a slider's check across the square just
    // passed over (in play it was there before the double step): the capture
    // then blocks, unless it opens the king's rank. A king checked by the pawn
    // never stands on its rank, so the one rank test serves both.
    int e = pos.stateFlags & EP_MASK;
    if (e && ((checkers & kinds[PAWN]) || (between & squareBit[e]))) {
        for (Bitboard b = own & kinds[PAWN] & pawnAttacks[64 * (side ^ 1) + e]; b;) {
            Square s = popLowestBit(b);
            if (enPassantTarget(s, side, king, occ))
                *out++ = baseWord(s, PAWN, side) | (e << 6) | (EN_PASSANT << 19);
        }
    }
    if (!between) {
        count = int(out - row);
        return 1;
    }

    Bitboard pawns = own & kinds[PAWN];
    while (between) {
        Square b = popLowestBit(between);
        Bitboard blockers = own & ((knightAttacks[b] & kinds[KNIGHT]) | (rookAttacks(b, occ) & rooks) |
                                   (bishopAttacks(b, occ) & bishops));
        while (blockers) {
            Square s = popLowestBit(blockers);
            *out++ = baseWord(s, capturedKindAt(s), side) | (b << 6);
        }
        Square q = side == WHITE ? b - 8 : b + 8;
        if (q >= 0 && q <= 63 && (pawns & squareBit[q])) {
            if (onPromotionRank(q, side))
                out = appendPromotions(out, q, side, 0, squareBit[b]);
            else
                *out++ = baseWord(q, PAWN, side) | (b << 6);
        }
        bool doubleRank = side == WHITE ? (b >= 24 && b <= 31) : (b >= 32 && b <= 39);
        if (doubleRank && (empty & squareBit[q])) {
            Square from = side == WHITE ? b - 16 : b + 16;
            if (pawns & squareBit[from]) *out++ = baseWord(from, PAWN, side) | (b << 6);
        }
    }
    count = int(out - row);
    return 1;
}
SEARCH_COPY_END
