// Static exchange evaluation: worked examples, and agreement with a slow
// board-walking reference over every capture of many positions.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "movegen/movegen.h"
#include "position/position.h"
#include "search/search.h"

namespace {

Square sq(const char *name) { return (name[0] - 'a') + 8 * (name[1] - '1'); }

Move word(Square from, Square to, int piece, Colour c, int captured, int promotion = 0) {
    return from | (to << 6) | (promotion << 12) | (piece << 15) | (c << 18) | (captured << 19);
}

int kindAt(Square s) {
    for (int k = 1; k < 8; k++)
        if (pos.kindSets[k] & squareBit[s]) return k;
    return 0;
}

// Builds the move word of "e4d5" from the board; en passant when a pawn
// moves diagonally onto the empty en-passant square, queen on promotion.
Move moveFromText(const char *text) {
    Square from = sq(text), to = sq(text + 2);
    int piece = kindAt(from);
    Colour c = (pos.colourSets[BLACK] & squareBit[from]) ? BLACK : WHITE;
    int captured = kindAt(to);
    if (piece == PAWN && captured == 0 && fileOf(from) != fileOf(to)) captured = EN_PASSANT;
    int promotion = (piece == PAWN && (rankOf(to) == 0 || rankOf(to) == 7)) ? QUEEN : 0;
    return word(from, to, piece, c, captured, promotion);
}

struct ExchangeCase {
    const char *fen;
    const char *move;
    int expected;
    const char *why;
};

// Values: P 100, N 290, B 310, R 500, Q 950. Each comment lists the gains
// (balance after each capture, from the side making it) and the fold.
const ExchangeCase CASES[] = {
    {"4k3/8/8/3n4/8/8/8/3RK3 w - - 0 1", "d1d5", 290, "undefended knight: 290"},
    {"4k3/8/4p3/3p4/8/8/8/3QK3 w - - 0 1", "d1d5", -850, "QxP, PxQ: 100, 850 -> -850"},
    {"4k3/8/4p3/3p4/4K3/8/8/3Q4 w - - 0 1", "d1d5", -850,
     "QxP, PxQ with our king beside d5: the king never recaptures"},
    {"4k3/8/4p3/3n4/4P3/8/8/4K3 w - - 0 1", "e4d5", 190, "PxN, PxP: 290, -190 -> 190"},
    {"4k3/8/4p3/3p4/8/8/8/3RK3 w - - 0 1", "d1d5", -400, "RxP, PxR: 100, 400 -> -400"},
    {"3qk3/8/8/8/3P4/4P3/8/4K3 b - - 0 1", "d8d4", -850, "black QxP, PxQ: -850"},
    {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 100, "en passant, undefended: victim is a pawn, 100"},
    {"4k3/2p5/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5d6", 0, "en passant, PxP back: 100, 0 -> 0"},
    {"3rk3/8/8/3p4/8/8/3R4/3RK3 w - - 0 1", "d2d5", 100,
     "stacked rooks: RxP 100, RxR 400, RxR 100 -> 100, -100 -> 100 (alone it would be -400)"},
    {"4k3/8/8/r2p2RR/8/8/8/4K3 w - - 0 1", "g5d5", 100,
     "rooks stacked on the rank: 100, 400, 100 -> 100"},
    {"4k3/8/1n6/3p4/4P3/5B2/8/4K3 w - - 0 1", "e4d5", 100,
     "bishop behind the capturing pawn: 100, 0, 290 -> -290 -> 100 (without it 0)"},
    {"4k1b1/8/4p3/3p4/8/2N5/8/3RK3 w - - 0 1", "d1d5", -400,
     "bishop behind the recapturing pawn: 100, 400, -300, 590 -> -590, 400, -400 (without it -300)"},
    {"4k3/4p3/8/8/8/8/8/4R1K1 w - - 0 1", "e1e7", 100, "defended only by the king: 100"},
    {"r3k3/1P6/1n6/8/8/8/8/4K3 w - - 0 1", "b7a8", 400,
     "PxR=Q, NxQ: the promoting pawn counts as a pawn: 500, -400 -> 400"},
    {"4k3/8/8/3q4/4P3/8/8/3RK3 w - - 0 1", "e4d5", 950, "PxQ, undefended: 950"},
    {"4k3/8/4p3/3q4/4P3/8/8/4K3 w - - 0 1", "e4d5", 850, "PxQ, PxP: 950, -850 -> 850"},
    {"4k3/8/2n5/4p3/8/3N4/8/4K3 w - - 0 1", "d3e5", -190, "NxP, NxN: 100, 190 -> -190"},
    {"4k3/8/2n5/4p3/8/3N2B1/8/4K3 w - - 0 1", "d3e5", 100,
     "NxP, NxN, BxN: 100, 190, 100 -> -100 -> 100"},
    {"4k3/3r4/8/3p4/8/8/3Q4/3RK3 w - - 0 1", "d2d5", -350,
     "queen with a rook behind: QxP 100, RxQ 850, RxR -350 -> 350 -> -350"},
};

TEST(StaticExchange, WorkedExamples) {
    for (const ExchangeCase &c : CASES) {
        ASSERT_EQ(setPosition(c.fen), 1) << c.fen;
        EXPECT_EQ(staticExchange(moveFromText(c.move)), c.expected) << c.why << "\n" << c.fen << " " << c.move;
    }
}

// ---- Slow reference: a mailbox copy of the board, attackers found by
// walking rays square by square, and the exchange as a recursion in which
// each side may stop (max with 0). Kings never take part but still block.

struct Mailbox {
    int kind[64];
    int colour[64];
};

Mailbox mailboxOfPosition() {
    Mailbox b;
    for (Square s = 0; s < 64; s++) {
        b.kind[s] = kindAt(s);
        b.colour[s] = (pos.colourSets[BLACK] & squareBit[s]) ? BLACK : WHITE;
    }
    return b;
}

int sign(int x) { return (x > 0) - (x < 0); }

// Whether the piece on from reaches to with the board as it stands; a king
// counts as attacking its neighbours (used only to list captures).
bool reaches(const Mailbox &b, Square from, Square to) {
    int df = fileOf(to) - fileOf(from), dr = rankOf(to) - rankOf(from);
    int adf = df < 0 ? -df : df, adr = dr < 0 ? -dr : dr;
    switch (b.kind[from]) {
    case PAWN: return adf == 1 && dr == (b.colour[from] == WHITE ? 1 : -1);
    case KNIGHT: return (adf == 1 && adr == 2) || (adf == 2 && adr == 1);
    case KING: return adf <= 1 && adr <= 1 && (adf | adr);
    default: break;
    }
    int k = b.kind[from];
    bool straight = df == 0 || dr == 0, diagonal = adf == adr;
    if (from == to || !(straight || diagonal)) return false;
    if (straight && k == BISHOP) return false;
    if (diagonal && k == ROOK) return false;
    if (k != BISHOP && k != ROOK && k != QUEEN) return false;
    int step = sign(df) + 8 * sign(dr);
    for (Square s = from + step; s != to; s += step)
        if (b.kind[s]) return false;
    return true;
}

int refSwap(Mailbox &b, Square t, Colour side, int valueOnTarget) {
    static const int ORDER[5] = {PAWN, KNIGHT, BISHOP, ROOK, QUEEN};
    Square chosen = -1;
    for (int k : ORDER) {
        for (Square s = 0; s < 64 && chosen < 0; s++)
            if (b.kind[s] == k && b.colour[s] == side && reaches(b, s, t)) chosen = s;
        if (chosen >= 0) break;
    }
    if (chosen < 0) return 0;
    int kind = b.kind[chosen];
    b.kind[chosen] = 0;
    int result = valueOnTarget - refSwap(b, t, side ^ 1, PIECE_VALUE[kind]);
    b.kind[chosen] = kind;
    return result > 0 ? result : 0;
}

// The first capture is forced; every recapture after it is optional. The
// en-passant victim stays on the board, as the fast version leaves it.
int refExchange(Move m) {
    Mailbox b = mailboxOfPosition();
    b.kind[moveFrom(m)] = 0;
    return PIECE_VALUE[moveCaptured(m)] - refSwap(b, moveTo(m), moveColour(m) ^ 1, PIECE_VALUE[movePiece(m)]);
}

// Every capture of a non-king piece by either side, found on the mailbox,
// en passant included; a pawn reaching the last rank promotes to a queen.
std::vector<Move> allCaptures() {
    std::vector<Move> moves;
    Mailbox b = mailboxOfPosition();
    for (Square from = 0; from < 64; from++) {
        if (!b.kind[from]) continue;
        for (Square to = 0; to < 64; to++) {
            if (!b.kind[to] || b.colour[to] == b.colour[from] || b.kind[to] == KING) continue;
            if (!reaches(b, from, to)) continue;
            int promotion = (b.kind[from] == PAWN && (rankOf(to) == 0 || rankOf(to) == 7)) ? QUEEN : 0;
            moves.push_back(word(from, to, b.kind[from], b.colour[from], b.kind[to], promotion));
        }
    }
    Square ep = pos.stateFlags & EP_MASK;
    if (ep) {
        Colour c = rankOf(ep) == 5 ? WHITE : BLACK;
        Square behind = c == WHITE ? ep - 8 : ep + 8; // the pawn that just moved
        for (int df : {-1, 1}) {
            int file = fileOf(behind) + df;
            Square from = behind + df;
            if (file >= 0 && file < 8 && b.kind[from] == PAWN && b.colour[from] == c)
                moves.push_back(word(from, ep, PAWN, c, EN_PASSANT));
        }
    }
    return moves;
}

struct Rng {
    uint64_t state;
    uint32_t next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return uint32_t(state >> 32);
    }
    int below(int n) { return int(next() % uint32_t(n)); }
};

// A position with two kings and up to 28 other pieces on random squares,
// pawns off the first and last ranks. Legality does not matter to the
// exchange; a text the FEN reader refuses is simply not used.
bool setRandomPosition(Rng &rng) {
    char board[64];
    memset(board, 0, sizeof board);
    Square wk = rng.below(64), bk;
    do bk = rng.below(64);
    while (bk == wk || (abs(fileOf(bk) - fileOf(wk)) <= 1 && abs(rankOf(bk) - rankOf(wk)) <= 1));
    board[wk] = 'K';
    board[bk] = 'k';
    int count = 4 + rng.below(25);
    static const char LETTERS[] = "PPPPNNBBRRQ";
    for (int i = 0; i < count; i++) {
        Square s = rng.below(64);
        if (board[s]) continue;
        char letter = LETTERS[rng.below(11)];
        if (letter == 'P' && (rankOf(s) == 0 || rankOf(s) == 7)) continue;
        board[s] = rng.below(2) ? char(letter + 32) : letter;
    }
    char fen[100];
    int n = 0;
    for (int rank = 7; rank >= 0; rank--) {
        int empty = 0;
        for (int file = 0; file < 8; file++) {
            char c = board[8 * rank + file];
            if (!c) { empty++; continue; }
            if (empty) fen[n++] = char('0' + empty);
            empty = 0;
            fen[n++] = c;
        }
        if (empty) fen[n++] = char('0' + empty);
        if (rank) fen[n++] = '/';
    }
    strcpy(fen + n, rng.below(2) ? " w - - 0 1" : " b - - 0 1");
    if (setPosition(fen)) return true;
    fen[n + 1] = fen[n + 1] == 'w' ? 'b' : 'w';
    return setPosition(fen) == 1;
}

const char *const VARIED[] = {
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r1bq1rk1/pp2bppp/2n1pn2/2pp4/2PP4/2NBPN2/PP3PPP/R1BQ1RK1 w - - 0 8",
    "2r2rk1/1bqnbppp/p2ppn2/1p6/3NPP2/1BN1B3/PPPQ2PP/2KR3R w - - 0 14",
    "4k3/8/8/2pPp3/8/8/8/4K3 w - c6 0 1",
    "4k3/8/8/8/3pPp2/8/8/4K3 b - e3 0 1",
    "1k1r3r/pp2qpp1/2n1bn1p/2bpp3/4P3/2NP1NP1/PPPQBPBP/R4RK1 w - - 0 1",
    "3r1rk1/1q3ppp/p1nbpn2/1p1p4/3P1B2/P1NBPN2/1PQ2PPP/3R1RK1 b - - 0 1",
};

void checkEveryCapture(const char *label) {
    Position before;
    memcpy(&before, &pos, sizeof pos);
    for (Move m : allCaptures()) {
        int value = staticExchange(m);
        ASSERT_EQ(memcmp(&before, &pos, sizeof pos), 0) << "position changed by " << m << " in " << label;
        // A capturing king uncovers nothing behind it, unlike the reference.
        if (movePiece(m) == KING) continue;
        ASSERT_EQ(value, refExchange(m)) << "move " << (m & 63) << "-" << ((m >> 6) & 63) << " in " << label;
        // The quiescence search's test, for the captures it asks it of.
        if (movePromotion(m) == 0 && PIECE_VALUE[moveCaptured(m)] < PIECE_VALUE[movePiece(m)]) {
            ASSERT_EQ(exchangeLoses(m), value < 0)
                << "move " << (m & 63) << "-" << ((m >> 6) & 63) << " in " << label;
        }
    }
}

TEST(StaticExchange, AgreesWithReferenceOnVariedPositions) {
    for (const char *fen : VARIED) {
        ASSERT_EQ(setPosition(fen), 1) << fen;
        checkEveryCapture(fen);
    }
}

// Crowded random boards give long exchanges with x-rays of both colours.
TEST(StaticExchange, AgreesWithReferenceOnRandomBoardsAndLeavesThePositionAlone) {
    Rng rng{0x243F6A8885A308D3ull};
    int positions = 0, captures = 0;
    for (int i = 0; i < 3000; i++) {
        if (!setRandomPosition(rng)) continue;
        positions++;
        captures += int(allCaptures().size());
        char label[32];
        snprintf(label, sizeof label, "random board %d", i);
        checkEveryCapture(label);
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(positions, 1000);
    EXPECT_GT(captures, 10000);
}

} // namespace
