// Board representation shared by every part of the engine: squares, sets,
// piece codes, the move word, the one global Position and the static tables
// (bit tables, keys, attack tables) that the generators and search read.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

// What a search changes lives once per thread: each search thread has its own
// board, move lists, statistics and tables of its move order, with nothing
// shared but the transposition table. The C form of thread storage takes no
// dynamic initialiser, so every access is an offset from the thread pointer.
//
// That offset costs the hot paths a segment override at every access. The
// main search thread, which alone decides the search, runs a second copy of
// the search and what it calls (QUORVANE_MAIN_COPY, compiled from the same
// sources with QUORVANE_PRIMARY set), whose state is plain globals in the
// namespace primary. Between SEARCH_COPY_BEGIN and SEARCH_COPY_END stand
// the state and the functions each copy has for itself; types and what all
// threads share stay outside, once.
#ifndef QUORVANE_PRIMARY
#define QUORVANE_PRIMARY 0
#endif
#if QUORVANE_PRIMARY
#define THREAD_STATE
#define SEARCH_COPY_BEGIN namespace primary {
#define SEARCH_COPY_END }
#else
#define THREAD_STATE __thread
#define SEARCH_COPY_BEGIN
#define SEARCH_COPY_END
#endif

typedef int Square;        // 8 * rank + file, a1 = 0, h8 = 63
typedef uint64_t Bitboard; // bit n set: square n in the set
typedef int Colour;        // WHITE or BLACK; opponent is c ^ 1
typedef int32_t Move;      // 22-bit move word, 0 = no move
typedef uint64_t HashKey;
typedef uint64_t UndoRecord;

enum { WHITE = 0, BLACK = 1 };

enum {
    NO_PIECE = 0,
    PAWN = 1,
    KNIGHT = 2,
    KING = 3,
    EN_PASSANT = 4, // only ever the captured kind of an en-passant capture
    BISHOP = 5,
    ROOK = 6,
    QUEEN = 7
};

// Line kinds, single bits so that a line kind and a slider kind combine in
// one small integer for the moves-along test.
enum { LINE_RANK = 8, LINE_FILE = 16, LINE_DIAG = 32, LINE_ANTIDIAG = 64 };

constexpr int MAX_PLY = 64;
constexpr int MAX_MOVES = 256;
constexpr int MAX_GAME_PLY = 1024;

extern const char PIECE_LETTERS[9];
extern const int PIECE_VALUE[8];
extern const char START_FEN[];

// Castling rights and the en-passant square share stateFlags.
constexpr int EP_MASK = 0x3F;
constexpr int CASTLE_WK = 0x40;
constexpr int CASTLE_BK = 0x80;
constexpr int CASTLE_WQ = 0x100;
constexpr int CASTLE_BQ = 0x200;
constexpr int CASTLE_ALL = 0x3C0;

// A castling of standard chess is the king's two-file move, e1g1. Any other
// castling (Chess960) is the king taking its own rook, marked in the
// promotion field, which a king's move never uses otherwise: the word then
// tells it apart from a king's step to the same square, and the king may
// already stand on its destination.
constexpr int CASTLING_MARK = KING << 12;

// Move word fields.
constexpr Square moveFrom(Move m) { return m & 63; }
constexpr Square moveTo(Move m) { return (m >> 6) & 63; }
constexpr int movePromotion(Move m) { return (m >> 12) & 7; }
constexpr int movePiece(Move m) { return (m >> 15) & 7; }
constexpr Colour moveColour(Move m) { return (m >> 18) & 1; }
constexpr int moveCaptured(Move m) { return (m >> 19) & 7; }

constexpr int fileOf(Square s) { return s & 7; }
constexpr int rankOf(Square s) { return s >> 3; }

struct Position {
    Bitboard kindSets[8];   // by piece code, both colours; 0 and 4 stay empty
    Bitboard colourSets[2]; // by colour
    HashKey boardKey;       // XOR of the piece-square keys
    int stateFlags;         // en-passant square (bits 0-5) and castling rights
    int plyClock;           // ply index (bits 0-9), fifty-move count (10-31)
    int materialBalance;    // White's material minus Black's, kings 0
    int kingSquare[2];
    Colour sideToMove;      // side to move in the game; the search passes its own
    UndoRecord undoStack[MAX_GAME_PLY];
    HashKey keyHistory[MAX_GAME_PLY];
};

// Legal move lists, one row per search ply.
typedef Move MoveList[MAX_PLY][MAX_MOVES];

SEARCH_COPY_BEGIN
extern THREAD_STATE Position pos;
extern THREAD_STATE MoveList moveList;
extern THREAD_STATE int moveCount[MAX_PLY];
SEARCH_COPY_END

// Bit tables and keys.
extern Bitboard squareBit[64];
extern int8_t lowBitTable[65536];
extern uint8_t bitCountTable[65536];
extern int castleMask[64];

// One castling: where the king and its rook stand and go, the squares that
// must be empty (the two pieces themselves aside), the squares the king
// crosses or lands on (none may be attacked) and the move word. Indexed by
// colour and side (0 the queen's side, towards the a-file, 1 the king's).
// Standard chess is the set-up with the kings on e1/e8 and the rooks in the
// corners; the FEN reader sets the rules of each position, a right that is
// absent keeping the standard rook square.
struct CastleRule {
    Square king, rook, kingTo, rookTo;
    int right;
    Bitboard between, kingPath;
    Move move;
};
extern CastleRule castleRules[2][2];
// The castling of m, a castling move of colour c: the king's side when the
// move goes towards the h-file, in either form.
inline const CastleRule &castleRuleOf(Colour c, Move m) {
    return castleRules[c][moveTo(m) > moveFrom(m)];
}
// A castling move, in either form.
inline bool isCastling(Move m) {
    return movePiece(m) == KING && ((((moveFrom(m) ^ moveTo(m)) & 3) == 2) || (m & CASTLING_MARK));
}
// Sets the castling rules of one colour and side; rebuilds castleMask.
void setCastleRule(Colour c, int kingSide, Square king, Square rook);
void setStandardCastling();

// Chess960 in force: the FEN letters KQkq name the outermost rook on their
// side of the king, not the corner rooks of standard chess.
extern bool chess960;
extern HashKey keyTable[4096];

// Attack tables.
extern const int KNIGHT_STEPS[8];
extern const int KING_STEPS[8];
extern Bitboard knightAttacks[64];
extern Bitboard kingAttacks[64];
extern Bitboard diagMask[64];
extern Bitboard antiDiagMask[64];
extern Bitboard sliderTable[65536];
extern Bitboard pawnPush[2][64];
extern Bitboard pawnAttacks[6 * 64]; // rows: both captures by colour, +9/-9 only, +7/-7 only
extern Bitboard passedMask[2][64];
extern Bitboard frontFile[2][64];
extern Bitboard neighbourMask[2][64];
extern int pawnRankBonus[2][64];

constexpr int PAWN_DIAG_ROW = 0x80;  // OR into colour * 64 + square
constexpr int PAWN_ANTI_ROW = 0x100;

// Sections of sliderTable.
constexpr int SECTION_RANK = 0x0000;
constexpr int SECTION_FILE = 0x2000;
constexpr int SECTION_DIAG = 0x4000;
constexpr int SECTION_ANTIDIAG = 0x6000;
constexpr int SECTION_XRAY = 0x8000;

// The 32-bit build gathers the slider indexes without 64-bit multiplies.
#if UINTPTR_MAX == 0xFFFFFFFFu
constexpr bool WIDE_WORDS = false;
#else
constexpr bool WIDE_WORDS = true;
#endif

inline Bitboard bitOf(Square s) { return Bitboard(1) << s; }

// Index of the lowest set bit of a non-empty set. The 32-bit build scans
// the two halves itself: there a 64-bit count of trailing zeros is a call
// into the compiler's runtime library.
inline int lowestBitOfNonEmpty(Bitboard b) {
    if (WIDE_WORDS) return __builtin_ctzll(b);
    uint32_t lo = uint32_t(b);
    return lo ? __builtin_ctz(lo) : 32 + __builtin_ctz(uint32_t(b >> 32));
}

inline int lowestBit(Bitboard b) { return b ? lowestBitOfNonEmpty(b) : -1; }

inline int popLowestBit(Bitboard &b) {
    assert(b);
    int s = lowestBitOfNonEmpty(b);
    b &= b - 1;
    return s;
}

// The 64-bit build counts in the word itself; the 32-bit build, where that
// takes twice the operations, sums the bit counts of the four 16-bit chunks.
inline int bitCount(Bitboard b) {
    if (WIDE_WORDS) {
        b = b - ((b >> 1) & 0x5555555555555555ull);
        b = (b & 0x3333333333333333ull) + ((b >> 2) & 0x3333333333333333ull);
        b = (b + (b >> 4)) & 0x0F0F0F0F0F0F0F0Full;
        return int((b * 0x0101010101010101ull) >> 56);
    }
    uint32_t lo = uint32_t(b), hi = uint32_t(b >> 32);
    return bitCountTable[lo & 0xFFFF] + bitCountTable[lo >> 16] + bitCountTable[hi & 0xFFFF] +
           bitCountTable[hi >> 16];
}

// A square as a table offset. Squares are never negative where they index,
// and an unsigned offset spares the 64-bit build a sign extension per lookup.
inline size_t squareOffset(Square s) { return unsigned(s); }

// Occupancy index of a line through s: a value below 128 that tells apart
// every subset of the line's inner squares.
inline size_t rankIndex(Bitboard occ, Square s) {
    if (WIDE_WORDS) return size_t((occ >> (unsigned(s) & 56)) & 0x7E);
    uint32_t half = (s & 32) ? uint32_t(occ >> 32) : uint32_t(occ);
    return (half >> (unsigned(s) & 24)) & 0x7E;
}

inline size_t fileIndex(Bitboard occ, Square s) {
    if (WIDE_WORDS)
        return size_t((((occ >> (unsigned(s) & 7)) & 0x0101010101010101ull) * 0x0080402010080400ull) >> 57);
    uint32_t lo = uint32_t(occ) >> (s & 7), hi = uint32_t(occ >> 32) >> (s & 7);
    // Ranks 2-4 from the low half into bits 1-3, ranks 5-7 from the high
    // half into bits 4-6, each gathered by one 32-bit multiply: every product
    // of a rank bit with a term of the multiplier lands on its own bit, the
    // wanted ones on bits 29-31 and 28-30, the others below or past bit 31.
    return (((lo & 0x01010100u) * 0x00204080u) >> 28 & 0x0E) |
           (((hi & 0x00010101u) * 0x10204000u) >> 24 & 0x70);
}

inline size_t diagonalIndex(Bitboard lineOcc) {
    if (WIDE_WORDS) return size_t((lineOcc * 0x0202020202020202ull) >> 57);
    // A diagonal holds one square per file, so the bytes of the two halves
    // share no bit: summing them by one multiply is the same as or-ing them.
    return ((uint32_t(lineOcc) | uint32_t(lineOcc >> 32)) * 0x01010101u) >> 24 & 0x7E;
}

// Entry of the slider table for the attacks along one line through s; the
// x-rays stand SECTION_XRAY further on. Callers that want more than the
// attacks (the counts of their squares, say) index their own tables by it.
inline size_t rankEntry(Square s, Bitboard occ) {
    return SECTION_RANK + 128 * squareOffset(s) + rankIndex(occ, s);
}
inline size_t fileEntry(Square s, Bitboard occ) {
    return SECTION_FILE + 128 * squareOffset(s) + fileIndex(occ, s);
}
inline size_t diagEntry(Square s, Bitboard occ) {
    const size_t o = squareOffset(s);
    return SECTION_DIAG + 128 * o + diagonalIndex(occ & diagMask[o]);
}
inline size_t antiDiagEntry(Square s, Bitboard occ) {
    const size_t o = squareOffset(s);
    return SECTION_ANTIDIAG + 128 * o + diagonalIndex(occ & antiDiagMask[o]);
}

inline Bitboard rankAttacks(Square s, Bitboard occ) { return sliderTable[rankEntry(s, occ)]; }
inline Bitboard fileAttacks(Square s, Bitboard occ) { return sliderTable[fileEntry(s, occ)]; }
inline Bitboard diagAttacks(Square s, Bitboard occ) { return sliderTable[diagEntry(s, occ)]; }
inline Bitboard antiDiagAttacks(Square s, Bitboard occ) { return sliderTable[antiDiagEntry(s, occ)]; }
inline Bitboard rankXray(Square s, Bitboard occ) { return sliderTable[SECTION_XRAY + rankEntry(s, occ)]; }
inline Bitboard fileXray(Square s, Bitboard occ) { return sliderTable[SECTION_XRAY + fileEntry(s, occ)]; }
inline Bitboard diagXray(Square s, Bitboard occ) { return sliderTable[SECTION_XRAY + diagEntry(s, occ)]; }
inline Bitboard antiDiagXray(Square s, Bitboard occ) { return sliderTable[SECTION_XRAY + antiDiagEntry(s, occ)]; }
inline Bitboard rookAttacks(Square s, Bitboard occ) {
    return rankAttacks(s, occ) | fileAttacks(s, occ);
}
inline Bitboard bishopAttacks(Square s, Bitboard occ) {
    return diagAttacks(s, occ) | antiDiagAttacks(s, occ);
}
inline Bitboard queenAttacks(Square s, Bitboard occ) {
    return rookAttacks(s, occ) | bishopAttacks(s, occ);
}

// Attacks along one line kind (LINE_RANK ... LINE_ANTIDIAG).
inline Bitboard lineAttacks(int line, Square s, Bitboard occ) {
    switch (line) {
    case LINE_RANK: return rankAttacks(s, occ);
    case LINE_FILE: return fileAttacks(s, occ);
    case LINE_DIAG: return diagAttacks(s, occ);
    default: return antiDiagAttacks(s, occ);
    }
}

// Table index of one line kind for an occupancy, the formula both the
// builder and every lookup use.
int lineIndex(int line, Bitboard occ, Square s);
// Walk of a line from s over occ: mode 0/1 free squares, 2 first pieces,
// 3 second pieces (both directions).
Bitboard lineRay(int line, Square s, int mode, Bitboard occ);

SEARCH_COPY_BEGIN
inline Bitboard occupancy() { return pos.colourSets[0] | pos.colourSets[1]; }

// The key of a board with its flags and c to move, for the position as it
// stands or as a move would leave it (boardKeyAfter).
inline HashKey positionKeyOf(HashKey board, int flags, Colour c) {
    return board ^ keyTable[1024 + 2048 * c + flags];
}
inline HashKey positionKey(Colour c) { return positionKeyOf(pos.boardKey, pos.stateFlags, c); }
SEARCH_COPY_END

// Unsigned operands: the 64-bit build indexes without sign extensions.
inline HashKey pieceKey(int kind, Colour c, Square s) {
    return keyTable[unsigned(s) + 64 * unsigned(kind) + 512 * unsigned(c)];
}

// Start-up and tables.
uint32_t nextRandom32();
void initTables();
void buildStepTable(Bitboard table[64], const int steps[8]);
void buildDiagonalMasks();
void buildSliderSection(int line);
void buildPawnTables(Colour c);

// Make and unmake.
SEARCH_COPY_BEGIN
void applyMove(Colour c, Move m);
void makeMove(Colour c, Move m);
// boardKey and stateFlags that applyMove(c, m) would leave, without making
// the move: the search asks for table entries ahead with them.
HashKey boardKeyAfter(Colour c, Move m, int &flagsAfter);
void unmakeMove(Colour c, Move m);
void takeBack();
SEARCH_COPY_END

// FEN reader: 1 when set, 0 when refused (old position kept, its records
// included). Malformed text and impossible material are refused here; legal,
// when given, runs on the pieces as read (sets, kings, key) with the side
// that is to move, and refuses the position by returning false. Play sets
// positions through setPosition of the move generator, which passes its
// check test.
int readFen(const char *fen, bool (*legal)(Colour toMove));
void pieceFromLetter(int letter, int &kind, Colour &colour);
// The position as FEN into out (at least 100 bytes), in the form the reader
// takes back to it in the mode in force: X-FEN castling (KQkq, a file letter
// for a rook they would not name). Returns the length.
int writeFen(char *out);

// Draws by rule, for the game (repeats 2: the third occurrence) and inside
// the search (repeats 1): 0 none, 1 repetition, 2 fifty moves, 3 material
// the search scores as drawn, at most a minor piece a side (the game claims
// only material that can never mate, by a narrower test of its own).
// Material can only fall by a capture, which clears the half-move count, so
// it is tested only in the first plies after one; a position can repeat
// only from a count of 4. The key record is a ring by
// ply index: past the game's first position the walk meets only zeros (the
// FEN reader clears the record), past index 0 it wraps to the game's own
// earlier entries, and a count below 128 never comes round to this entry.
SEARCH_COPY_BEGIN
inline int drawCheck(HashKey key, int repeats) {
    const int clock = pos.plyClock;
    if (clock < (4 << 10)) {
        const Bitboard *k = pos.kindSets;
        return !(k[PAWN] | k[ROOK] | k[QUEEN]) && bitCount(pos.colourSets[WHITE]) <= 2 &&
                       bitCount(pos.colourSets[BLACK]) <= 2
                   ? 3
                   : 0;
    }
    if (clock >= (100 << 10)) return 2;
    const int ply = clock & (MAX_GAME_PLY - 1), count = clock >> 10;
    int seen = 0;
    for (int back = 2; back <= count; back++)
        if (pos.keyHistory[(ply - back) & (MAX_GAME_PLY - 1)] == key && ++seen >= repeats) return 1;
    return 0;
}

// Debug cross-check of the Position invariants (sets, kings, key, material).
bool positionIsConsistent();
SEARCH_COPY_END

// The search's make and unmake: everything a move changes sits in the
// Position's leading fields (sets, key, flags, clocks, material, kings), so
// a copy of them taken before the move puts the board back in a few block
// moves instead of a second pass over the move. The undo record is written
// all the same, as makeMove writes it.
struct alignas(16) SavedBoard {
    unsigned char bytes[offsetof(Position, undoStack)];
};

// What makeMove records before the move at the current ply index.
SEARCH_COPY_BEGIN
inline void writeUndoRecord(Move m) {
    if (!WIDE_WORDS) {
        // The same fields put together a half at a time, all of them in range
        // and so without the sign of any reaching into the next.
        const uint32_t material = uint32_t(pos.materialBalance + 0x4000);
        const uint32_t low = (uint32_t(pos.plyClock) & 0x1FFFF) | (uint32_t(pos.stateFlags) << 17) | (material << 27);
        const uint32_t high = (material >> 5) | (uint32_t(m) << 10);
        pos.undoStack[pos.plyClock & 0x3FF] = (UndoRecord(high) << 32) | low;
        return;
    }
    pos.undoStack[pos.plyClock & 0x3FF] = UndoRecord(uint32_t(pos.plyClock) & 0x1FFFF) |
                                          (UndoRecord(pos.stateFlags) << 17) |
                                          (UndoRecord(pos.materialBalance + 0x4000) << 27) | (UndoRecord(m) << 42);
}

SEARCH_COPY_END

// The 32-bit build has no wide registers for the copy, and a string move
// instruction takes longer to start than these few words take to move one
// by one. It also leaves out what no move changes: the two kind sets that
// stay empty and the side to move of the game.
template <size_t AT, size_t... I> inline void copyWords(void *to, const void *from, std::index_sequence<I...>) {
    (memcpy(static_cast<char *>(to) + AT + 4 * I, static_cast<const char *>(from) + AT + 4 * I, 4), ...);
}
template <size_t BEGIN, size_t END> inline void copyBytes(void *to, const void *from) {
    static_assert(BEGIN % 4 == 0 && END % 4 == 0, "whole words");
    copyWords<BEGIN>(to, from, std::make_index_sequence<(END - BEGIN) / 4>());
}
inline void copyBoard(void *to, const void *from) {
    if (WIDE_WORDS) {
        memcpy(to, from, sizeof(SavedBoard));
        return;
    }
    constexpr size_t KINDS = offsetof(Position, kindSets), SET = sizeof(Bitboard);
    static_assert(offsetof(Position, sideToMove) + sizeof(Colour) == sizeof(SavedBoard), "side to move last");
    copyBytes<KINDS + SET * PAWN, KINDS + SET * EN_PASSANT>(to, from);
    copyBytes<KINDS + SET * BISHOP, offsetof(Position, sideToMove)>(to, from);
}

SEARCH_COPY_BEGIN
inline void makeMoveSaving(Colour c, Move m, SavedBoard &saved) {
    copyBoard(&saved, &pos);
    writeUndoRecord(m);
    applyMove(c, m);
    assert(positionIsConsistent());
}

inline void restoreBoard(const SavedBoard &saved) {
    copyBoard(&pos, &saved);
    assert(positionIsConsistent());
}
SEARCH_COPY_END
