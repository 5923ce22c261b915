// Slow reference helpers for tests: squares by name, move words, and a
// pseudo-legal move enumerator written from the rules with plain file and
// rank arithmetic, independent of the engine's tables and generators.
#pragma once

#include <initializer_list>
#include <vector>

#include "position/position.h"

namespace reference {

// Numbers squares from a1 = 0 to h8 = 63 along the ranks: e4 gives 4 + 8 * 3 = 28. The name must
// be a lower-case file letter and a rank digit, as nothing is checked.
inline Square sq(const char *name) { return (name[0] - 'a') + 8 * (name[1] - '1'); }

inline Bitboard squares(std::initializer_list<const char *> names) {
    Bitboard b = 0;
    // The one is widened before the shift, because shifting a plain int would fail for the upper
    // ranks.
    for (const char *n : names) b |= Bitboard(1) << sq(n);
    return b;
}

// Bits 0-5 hold from, 6-11 to, 12-14 the promotion, 15-17 the piece, 18 the colour, and 19 upwards
// the captured kind. Zero means no capture or no promotion. For e2-e4 the two squares give 12 + 28
// * 64 = 1804.
inline Move word(Square from, Square to, int piece, Colour c, int captured = 0, int promotion = 0) {
    return from | (to << 6) | (promotion << 12) | (piece << 15) | (c << 18) | (captured << 19);
}

// Looks through both colours' pieces; 0 stands for an empty square, which is why kinds start at 1.
inline int kindAt(Square s) {
    for (int k = 1; k < 8; k++)
        if (pos.kindSets[k] & squareBit[s]) return k;
    return 0;
}

// Every pseudo-legal move of side, built from the rules with plain file and
// rank arithmetic; legality does not matter for exact restoration.
inline std::vector<Move> pseudoMoves(Colour side) {
    std::vector<Move> moves;
    Bitboard own = pos.colourSets[side], enemy = pos.colourSets[side ^ 1];
    // Adds the move if it is possible and returns true only when the square was empty, which tells
    // a sliding piece to go on. The board edge, an own piece, a capture and the enemy king all end
    // the ray.
    auto target = [&](Square from, int f, int r, int piece) {
        if (f < 0 || f > 7 || r < 0 || r > 7) return false;
        Square to = 8 * r + f;
        if (own & squareBit[to]) return false;
        int cap = (enemy & squareBit[to]) ? kindAt(to) : 0;
        if (cap == KING) return false;
        moves.push_back(word(from, to, piece, side, cap));
        return cap == 0;
    };
    for (Bitboard b = own; b;) {
        Square s = popLowestBit(b);
        int k = kindAt(s), f = s % 8, r = s / 8;
        if (k == KNIGHT || k == KING) {
            static const int kn[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
            static const int ki[8][2] = {{1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
            for (auto &d : k == KNIGHT ? kn : ki) target(s, f + d[0], r + d[1], k);
        }
        if (k == BISHOP || k == ROOK || k == QUEEN) {
            static const int dirs[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, -1}, {1, -1}, {-1, 1}};
            for (int i = 0; i < 8; i++) {
                // The first four directions are straight and the last four diagonal; a queen skips
                // none.
                if ((i < 4 && k == BISHOP) || (i >= 4 && k == ROOK)) continue;
                // The body is empty because the call in the condition adds the moves.
                for (int n = 1; target(s, f + n * dirs[i][0], r + n * dirs[i][1], k); n++) {
                }
            }
        }
        if (k == PAWN) {
            int dir = side == WHITE ? 1 : -1, last = side == WHITE ? 7 : 0;
            Bitboard occ = own | enemy;
            auto add = [&](Square to, int cap) {
                if (to / 8 == last)
                    for (int q : {QUEEN, KNIGHT, ROOK, BISHOP}) moves.push_back(word(s, to, PAWN, side, cap, q));
                else
                    moves.push_back(word(s, to, PAWN, side, cap));
            };
            Square one = s + 8 * dir;
            if (!(occ & squareBit[one])) {
                add(one, 0);
                // Nested in the single-step test, since a double step needs both squares empty.
                if (r == (side == WHITE ? 1 : 6) && !(occ & squareBit[one + 8 * dir]))
                    moves.push_back(word(s, one + 8 * dir, PAWN, side));
            }
            for (int df : {-1, 1}) {
                // Without this check an a-pawn would wrap round: from a2, one is 16 and one - 1 is
                // 15, which is h2.
                if (f + df < 0 || f + df > 7) continue;
                Square to = one + df;
                if ((enemy & squareBit[to]) && kindAt(to) != KING) add(to, kindAt(to));
                // The first test matters: a black pawn on b2 has a1, square 0, as a capture
                // target, which would otherwise match "no en-passant square".
                if ((pos.stateFlags & EP_MASK) && to == (pos.stateFlags & EP_MASK))
                    moves.push_back(word(s, to, PAWN, side, EN_PASSANT));
            }
        }
    }
    Square k = pos.kingSquare[side];
    Bitboard occ = own | enemy;
    int home = side == WHITE ? 4 : 60;
    if (k == home) {
        int kingSide = side == WHITE ? CASTLE_WK : CASTLE_BK;
        int queenSide = side == WHITE ? CASTLE_WQ : CASTLE_BQ;
        // Only rights and empty squares are checked here; attacked squares are left to legalMoves.
        // The queen side also needs the b-file square empty, as the rook crosses it.
        if ((pos.stateFlags & kingSide) && !(occ & (squareBit[home + 1] | squareBit[home + 2])))
            moves.push_back(word(home, home + 2, KING, side));
        if ((pos.stateFlags & queenSide) &&
            !(occ & (squareBit[home - 1] | squareBit[home - 2] | squareBit[home - 3])))
            moves.push_back(word(home, home - 2, KING, side));
    }
    return moves;
}


// Whether the king of side is attacked, by walking the board.
inline bool kingAttacked(Colour side) {
    Square k = pos.kingSquare[side];
    int kf = k % 8, kr = k / 8;
    Bitboard enemy = pos.colourSets[side ^ 1], occ = pos.colourSets[0] | pos.colourSets[1];
    // Asks whether an enemy piece of this kind stands there, and accepts coordinates off the
    // board. The search looks outward from the king, since a knight or king reaches the same
    // squares in both directions.
    auto enemyAt = [&](int f, int r, int kind) {
        if (f < 0 || f > 7 || r < 0 || r > 7) return false;
        Square s = 8 * r + f;
        return (enemy & squareBit[s]) && kindAt(s) == kind;
    };
    static const int kn[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
    for (auto &d : kn)
        if (enemyAt(kf + d[0], kr + d[1], KNIGHT)) return true;
    for (int df = -1; df <= 1; df++)
        for (int dr = -1; dr <= 1; dr++)
            if ((df || dr) && enemyAt(kf + df, kr + dr, KING)) return true;
    // Pawns attack forwards, so a white king on e1 is hit by black pawns on d2 and f2, one rank
    // above it.
    int pr = side == WHITE ? kr + 1 : kr - 1;
    if (enemyAt(kf - 1, pr, PAWN) || enemyAt(kf + 1, pr, PAWN)) return true;
    static const int dirs[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, -1}, {1, -1}, {-1, 1}};
    for (int i = 0; i < 8; i++) {
        for (int n = 1;; n++) {
            int f = kf + n * dirs[i][0], r = kr + n * dirs[i][1];
            if (f < 0 || f > 7 || r < 0 || r > 7) break;
            Square s = 8 * r + f;
            if (!(occ & squareBit[s])) continue;
            int k2 = kindAt(s);
            if ((enemy & squareBit[s]) && (k2 == QUEEN || k2 == (i < 4 ? ROOK : BISHOP))) return true;
            // The first piece met blocks the ray, whoever owns it.
            break;
        }
    }
    return false;
}

// Legal moves by the slow road: pseudo-legal moves that do not leave the
// king attacked, castling only out of check and not through an attacked square.
inline std::vector<Move> legalMoves(Colour side) {
    std::vector<Move> legal;
    bool inCheck = kingAttacked(side);
    // Each move is tried on the global pos and undone before the next, so callers find the
    // position as they left it.
    for (Move m : pseudoMoves(side)) {
        int f = m & 63, t = (m >> 6) & 63;
        bool castle = ((m >> 15) & 7) == KING && (f - t == 2 || t - f == 2);
        if (castle) {
            if (inCheck) continue;
            // The midpoint is the square the king crosses: e1-g1 gives (4 + 6) / 2 = 5, which is
            // f1. It is tested by replacing the target bits and playing a one-square king step;
            // the final square is tested below like that of any other move.
            Square pass = (f + t) / 2;
            Move step = (m & ~(63 << 6)) | (pass << 6);
            makeMove(side, step);
            bool attacked = kingAttacked(side);
            unmakeMove(side, step);
            if (attacked) continue;
        }
        makeMove(side, m);
        bool ok = !kingAttacked(side);
        unmakeMove(side, m);
        if (ok) legal.push_back(m);
    }
    return legal;
}

} // namespace reference
