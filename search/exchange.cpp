// Static exchange evaluation: the material outcome of a capture when both
// sides keep recapturing on its square with their least valuable piece,
// each free to stop when going on would cost it. Used only to drop losing
// captures of a cheaper piece, never to order moves.
#include "search.h"

SEARCH_COPY_BEGIN

// Longest possible sequence: 30 pieces besides the kings, plus the first capture.
static constexpr int MAX_EXCHANGE = 32;

int staticExchange(Move m) {
    const Square from = moveFrom(m), to = moveTo(m);
    const Colour mover = moveColour(m);
    const Bitboard *kinds = pos.kindSets;
    const Bitboard straight = kinds[ROOK] | kinds[QUEEN];
    const Bitboard diagonal = kinds[BISHOP] | kinds[QUEEN];

    // Pieces leave only occ, so a piece is gone once its square is out of
    // it; no set of the Position is ever written. The attackers are kept
    // within occ, so the colour sets of the Position tell their sides.
    const Bitboard *colours = pos.colourSets;
    Bitboard occ = colours[WHITE] | colours[BLACK];
    const int moverKind = movePiece(m);

    // Every attacker of the target but the kings, which never join in, seen
    // past the first capturer: looking with it already gone takes in what
    // stood behind it on its line. A king that captures uncovers nothing.
    const Bitboard seen = moverKind == KING ? occ : occ ^ squareBit[from];
    Bitboard attackers = (pawnAttacks[64 * BLACK + to] & kinds[PAWN] & colours[WHITE]) |
                         (pawnAttacks[64 * WHITE + to] & kinds[PAWN] & colours[BLACK]) |
                         (knightAttacks[to] & kinds[KNIGHT]) | (rookAttacks(to, seen) & straight) |
                         (bishopAttacks(to, seen) & diagonal);

    int gain[MAX_EXCHANGE];
    gain[0] = PIECE_VALUE[moveCaptured(m)];
    int atStake = PIECE_VALUE[moverKind]; // a promoting pawn still stands there as a pawn

    occ ^= squareBit[from];
    attackers &= occ;

    Colour side = mover ^ 1;
    int n = 1;
    while (n < MAX_EXCHANGE) {
        Bitboard own = attackers & colours[side];
        if (!own) break;
        int kind = PAWN;
        Bitboard candidates = own & kinds[PAWN];
        if (!candidates) { kind = KNIGHT; candidates = own & kinds[KNIGHT]; }
        if (!candidates) { kind = BISHOP; candidates = own & kinds[BISHOP]; }
        if (!candidates) { kind = ROOK; candidates = own & kinds[ROOK]; }
        if (!candidates) { kind = QUEEN; candidates = own & kinds[QUEEN]; }
        occ ^= squareBit[lowestBitOfNonEmpty(candidates)];
        // Whatever stood behind the capturer on its line now sees the target.
        if (kind == PAWN || kind == BISHOP || kind == QUEEN) attackers |= bishopAttacks(to, occ) & diagonal;
        if (kind == ROOK || kind == QUEEN) attackers |= rookAttacks(to, occ) & straight;
        attackers &= occ;
        gain[n] = atStake - gain[n - 1];
        atStake = PIECE_VALUE[kind];
        n++;
        side ^= 1;
    }

    // Each side stops where it does best: back from the last capture to the first.
    for (int k = n - 1; k >= 1; k--)
        if (gain[k] > -gain[k - 1]) gain[k - 1] = -gain[k];
    return gain[0];
}
SEARCH_COPY_END
