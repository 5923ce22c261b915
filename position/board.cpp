// Bit tables, position keys and the start-up order of every static table.
#include "position.h"

// Each from the start of a cache line, wherever the copy puts them: the
// fields a move changes then fill two lines of the board, not three.
SEARCH_COPY_BEGIN
alignas(64) THREAD_STATE Position pos;
alignas(64) THREAD_STATE MoveList moveList;
alignas(64) THREAD_STATE int moveCount[MAX_PLY];
SEARCH_COPY_END

#if !QUORVANE_PRIMARY
const char PIECE_LETTERS[9] = "*PNK.BRQ";
const int PIECE_VALUE[8] = {0, 100, 290, 0, 100, 310, 500, 950};
const char START_FEN[] = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";

Bitboard squareBit[64];
int8_t lowBitTable[65536];
uint8_t bitCountTable[65536];
int castleMask[64];
CastleRule castleRules[2][2];
bool chess960 = false;
HashKey keyTable[4096];

static_assert(sizeof(Bitboard) == 8 && sizeof(HashKey) == 8 && sizeof(UndoRecord) == 8,
              "64-bit sets and keys in both builds");
static_assert(sizeof(Move) == 4, "move words are 32-bit ints");

// Key generator state: a xorshift, a lagged add-with-carry and a linear
// congruential generator, summed. Fixed seeds make the keys identical in
// every build and run.
static uint32_t genL = 30903, genX = 30903, genV = 30903, genW = 30903, genC = 0;

uint32_t nextRandom32() {
    genX ^= genX << 13;
    genX ^= genX >> 17;
    genX ^= genX << 5;
    uint32_t t = 2 * genV + genW + genC;
    genC = ((genV >> 3) + (genW >> 2) + (genC >> 2)) >> 30;
    genW = genV;
    genV = t;
    genL = 69069 * genL + 1;
    return genX + genL + genV;
}

// The squares of one rank from a to b, both included.
static Bitboard rankSpan(Square a, Square b) {
    const Square low = a < b ? a : b, high = a < b ? b : a;
    return (Bitboard(2) << high) - (Bitboard(1) << low);
}

void setCastleRule(Colour c, int kingSide, Square king, Square rook) {
    CastleRule &r = castleRules[c][kingSide];
    const Square rank = 56 * c;
    r.king = king;
    r.rook = rook;
    r.kingTo = rank + (kingSide ? 6 : 2);
    r.rookTo = rank + (kingSide ? 5 : 3);
    r.right = kingSide ? (c == WHITE ? CASTLE_WK : CASTLE_BK) : (c == WHITE ? CASTLE_WQ : CASTLE_BQ);
    const Bitboard pieces = squareBit[king] | squareBit[rook];
    r.between = (rankSpan(king, r.kingTo) | rankSpan(rook, r.rookTo)) & ~pieces;
    r.kingPath = rankSpan(king, r.kingTo) & ~squareBit[king];
    const Move kingWord = king | (KING << 15) | (c << 18);
    const bool standard = king == rank + 4 && rook == rank + (kingSide ? 7 : 0);
    r.move = standard ? kingWord | (r.kingTo << 6) : kingWord | (rook << 6) | CASTLING_MARK;
    for (int s = 0; s < 64; s++) castleMask[s] = 0x3FF;
    for (const auto &side : castleRules)
        for (const CastleRule &rule : side)
            if (rule.right) castleMask[rule.rook] &= ~rule.right;
}

void setStandardCastling() {
    for (Colour c = WHITE; c <= BLACK; c++)
        for (int kingSide = 0; kingSide < 2; kingSide++)
            setCastleRule(c, kingSide, 56 * c + 4, 56 * c + 7 * kingSide);
}

void initTables() {
    lowBitTable[0] = -1;
    for (int i = 1; i < 65536; i++) lowBitTable[i] = int8_t(__builtin_ctz(unsigned(i)));
    // The count of i is that of i / 2 plus its low bit: no call into the
    // compiler's runtime for a population count.
    bitCountTable[0] = 0;
    for (int i = 1; i < 65536; i++) bitCountTable[i] = uint8_t(bitCountTable[i >> 1] + (i & 1));
    for (int i = 0; i < 4096; i++) {
        uint64_t hi = nextRandom32();
        uint64_t lo = nextRandom32();
        keyTable[i] = (hi << 32) | lo;
    }
    for (int s = 0; s < 64; s++) squareBit[s] = Bitboard(1) << s;
    for (int i = 0; i < 2; i++)
        for (int s = 0; s < 64; s++) {
            pawnPush[i][s] = passedMask[i][s] = frontFile[i][s] = neighbourMask[i][s] = 0;
            pawnRankBonus[i][s] = 0;
        }
    for (int i = 0; i < 6 * 64; i++) pawnAttacks[i] = 0;
    buildDiagonalMasks();
    for (int s = 0; s < 64; s++) knightAttacks[s] = kingAttacks[s] = 0;
    setStandardCastling();
    buildSliderSection(LINE_RANK);
    buildSliderSection(LINE_FILE);
    buildSliderSection(LINE_DIAG);
    buildSliderSection(LINE_ANTIDIAG);
    buildStepTable(knightAttacks, KNIGHT_STEPS);
    buildStepTable(kingAttacks, KING_STEPS);
    buildPawnTables(WHITE);
    buildPawnTables(BLACK);
}

#endif

SEARCH_COPY_BEGIN
bool positionIsConsistent() {
    const Position &p = pos;
    if (p.colourSets[WHITE] & p.colourSets[BLACK]) return false;
    if (p.kindSets[NO_PIECE] || p.kindSets[EN_PASSANT]) return false;
    Bitboard all = 0;
    for (int k = 1; k < 8; k++) {
        if (all & p.kindSets[k]) return false;
        all |= p.kindSets[k];
    }
    if (all != (p.colourSets[WHITE] | p.colourSets[BLACK])) return false;
    HashKey key = 0;
    int material = 0;
    for (Colour c = WHITE; c <= BLACK; c++) {
        Bitboard kings = p.kindSets[KING] & p.colourSets[c];
        if (kings != bitOf(p.kingSquare[c])) return false;
        for (int k = 1; k < 8; k++) {
            Bitboard b = p.kindSets[k] & p.colourSets[c];
            while (b) {
                Square s = popLowestBit(b);
                key ^= pieceKey(k, c, s);
                material += c == WHITE ? PIECE_VALUE[k] : -PIECE_VALUE[k];
            }
        }
    }
    return key == p.boardKey && material == p.materialBalance && (p.stateFlags & ~0x3FF) == 0;
}
SEARCH_COPY_END
