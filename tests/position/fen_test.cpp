// FEN reader: the fields and their defaults, keys that agree with make and
// unmake, refusal of malformed or impossible positions with the old
// position left exactly as it was, and the caller's legality test.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "position/position.h"
#include "tests/reference.h"

namespace {

using reference::sq;
using reference::squares;

Move word(Square from, Square to, int piece, Colour c, int captured = 0, int promotion = 0) {
    return from | (to << 6) | (promotion << 12) | (piece << 15) | (c << 18) | (captured << 19);
}

int fiftyCount() { return pos.plyClock >> 10; }
int plyIndex() { return pos.plyClock & 0x3FF; }
int enPassantSquare() { return pos.stateFlags & 0x3F; }
int rights() { return pos.stateFlags & 0x3C0; }

// Key and material summed square by square from the sets, the reference
// for what the reader builds.
HashKey keyFromSets() {
    HashKey key = 0;
    for (Colour c = WHITE; c <= BLACK; c++)
        for (int k = 1; k < 8; k++)
            for (Square s = 0; s < 64; s++)
                if (pos.kindSets[k] & pos.colourSets[c] & (Bitboard(1) << s))
                    key ^= keyTable[s + 64 * k + 512 * c];
    return key;
}

void setOrFail(const char *fen) { ASSERT_EQ(readFen(fen, nullptr), 1) << fen; }

TEST(FenReader, StartPosition) {
    ASSERT_EQ(readFen(START_FEN, nullptr), 1);
    EXPECT_EQ(pos.sideToMove, WHITE);
    EXPECT_EQ(pos.stateFlags, 0x3C0);
    EXPECT_EQ(pos.plyClock, 0);
    EXPECT_EQ(pos.materialBalance, 0);
    EXPECT_EQ(pos.kingSquare[WHITE], sq("e1"));
    EXPECT_EQ(pos.kingSquare[BLACK], sq("e8"));
    EXPECT_EQ(pos.kindSets[NO_PIECE], 0u);
    EXPECT_EQ(pos.kindSets[EN_PASSANT], 0u);
    EXPECT_EQ(pos.kindSets[PAWN], 0x00FF00000000FF00ull);
    EXPECT_EQ(pos.kindSets[KNIGHT], squares({"b1", "g1", "b8", "g8"}));
    EXPECT_EQ(pos.kindSets[BISHOP], squares({"c1", "f1", "c8", "f8"}));
    EXPECT_EQ(pos.kindSets[ROOK], squares({"a1", "h1", "a8", "h8"}));
    EXPECT_EQ(pos.kindSets[QUEEN], squares({"d1", "d8"}));
    EXPECT_EQ(pos.kindSets[KING], squares({"e1", "e8"}));
    EXPECT_EQ(pos.colourSets[WHITE], 0xFFFFull);
    EXPECT_EQ(pos.colourSets[BLACK], 0xFFFF000000000000ull);
    EXPECT_EQ(pos.boardKey, keyFromSets());
}

TEST(FenReader, EmptyRanksWrittenAsDigitsThatAddUpToEight) {
    setOrFail("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    Position eights;
    memcpy(&eights, &pos, offsetof(Position, undoStack));
    setOrFail("rnbqkbnr/pppppppp/44/2222/11111111/3131/PPPPPPPP/RNBQKBNR w KQkq - 0 1");
    EXPECT_EQ(memcmp(&eights, &pos, offsetof(Position, undoStack)), 0);
}

TEST(FenReader, SideAndMoveNumbers) {
    struct Case {
        const char *fen;
        Colour side;
        int fifty, ply;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 b - - 0 1", BLACK, 0, 1},
        {"4k3/8/8/8/8/8/8/4K3 w - - 12 30", WHITE, 12, 58},
        {"4k3/8/8/8/8/8/8/4K3 b - - 12 30", BLACK, 12, 59},
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 2", WHITE, 0, 2},
        {"4k3/8/8/8/8/8/8/4K3 w - -", WHITE, 0, 0},
        {"4k3/8/8/8/8/8/8/4K3 b - - 7", BLACK, 7, 1},
        // Anything but "b" means White.
        {"4k3/8/8/8/8/8/8/4K3 B - - 0 1", WHITE, 0, 0},
        {"4k3/8/8/8/8/8/8/4K3 x - - 0 1", WHITE, 0, 0},
        // Full-move numbers past 512 wrap the ply index without touching
        // the fifty-move count.
        {"4k3/8/8/8/8/8/8/4K3 b - - 3 512", BLACK, 3, 1023},
        {"4k3/8/8/8/8/8/8/4K3 w - - 5 513", WHITE, 5, 0},
        {"4k3/8/8/8/8/8/8/4K3 b - - 0 600", BLACK, 0, (2 * 599 + 1) & 0x3FF},
        // Half-move clocks past the fifty-move draw all mean that draw.
        {"4k3/8/8/8/8/8/8/4K3 w - - 99 1", WHITE, 99, 0},
        {"4k3/8/8/8/8/8/8/4K3 w - - 100 1", WHITE, 100, 0},
        {"4k3/8/8/8/8/8/8/4K3 w - - 101 1", WHITE, 100, 0},
        {"4k3/8/8/8/8/8/8/4K3 w - - 150 80", WHITE, 100, 158},
        {"4k3/8/8/8/8/8/8/4K3 w - - 99999999999 1", WHITE, 100, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.fen);
        setOrFail(k.fen);
        EXPECT_EQ(pos.sideToMove, k.side);
        EXPECT_EQ(fiftyCount(), k.fifty);
        EXPECT_EQ(plyIndex(), k.ply);
    }
}

TEST(FenReader, BoardOnlyGivesTheDefaults) {
    pos.sideToMove = BLACK;
    pos.stateFlags = 0x3C0 | 20;
    pos.plyClock = 77;
    setOrFail("r3k2r/8/8/8/8/8/8/R3K2R");
    EXPECT_EQ(pos.sideToMove, WHITE);
    EXPECT_EQ(pos.stateFlags, 0);
    EXPECT_EQ(pos.plyClock, 0);
    EXPECT_EQ(pos.kingSquare[WHITE], sq("e1"));
    EXPECT_EQ(pos.kingSquare[BLACK], sq("e8"));
}

TEST(FenReader, MaterialKingsAndKey) {
    struct Case {
        const char *fen;
        int material;
        const char *whiteKing, *blackKing;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/QR2K3 w - - 0 1", 950 + 500, "e1", "e8"},
        {"qn5k/8/8/8/8/8/8/K7 w - - 0 1", -(950 + 290), "a1", "h8"},
        {"k7/pp6/8/8/8/8/5PPP/1B3NK1 w - - 0 1", 300 + 310 + 290 - 200, "g1", "a8"},
        {"r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R w KQkq - 4 4", 0, "e1", "e8"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.fen);
        setOrFail(k.fen);
        EXPECT_EQ(pos.materialBalance, k.material);
        EXPECT_EQ(pos.kingSquare[WHITE], sq(k.whiteKing));
        EXPECT_EQ(pos.kingSquare[BLACK], sq(k.blackKing));
        EXPECT_EQ(pos.boardKey, keyFromSets());
        EXPECT_EQ(pos.colourSets[WHITE] & pos.colourSets[BLACK], 0u);
    }
}

TEST(FenReader, EnPassantSquareOnlyWhereAPawnJustPassed) {
    struct Case {
        const char *fen;
        int target;
    } cases[] = {
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1", 20},
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1", 0},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2", sq("d6")},
        {"4k3/8/8/8/P7/8/8/4K3 b - a3 0 1", sq("a3")},
        {"4k3/8/8/7p/8/8/8/4K3 w - h6 0 2", sq("h6")},
        // The pawn is not there, or is the side to move's own.
        {"rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR b KQkq e3 0 1", 0},
        {"4k3/8/8/8/4p3/8/8/4K3 b - e3 0 1", 0},
        // The target is on the wrong rank for the side to move.
        {"rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e3 0 1", 0},
        {"4k3/8/8/4p3/8/8/8/4K3 b - e6 0 1", 0},
        {"4k3/8/8/8/4P3/8/8/4K3 b - e4 0 1", 0},
        {"4k3/8/4P3/8/8/8/8/4K3 b - e5 0 1", 0},
        {"4k3/8/8/8/8/4p3/8/4K3 w - e4 0 1", 0},
        {"4k3/8/8/8/8/8/4p3/4K3 w - e3 0 1", 0},
        // The square passed over, or the one the pawn came from, is taken.
        {"4k3/8/8/8/4P3/4N3/8/4K3 b - e3 0 1", 0},
        {"4k3/8/8/8/4P3/8/4N3/4K3 b - e3 0 1", 0},
        // Not a square.
        {"4k3/8/8/8/4P3/8/8/4K3 b - i3 0 1", 0},
        {"4k3/8/8/8/4P3/8/8/4K3 b - e9 0 1", 0},
        {"4k3/8/8/8/4P3/8/8/4K3 b - E3 0 1", 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.fen);
        setOrFail(k.fen);
        EXPECT_EQ(enPassantSquare(), k.target);
    }
}

TEST(FenReader, CastlingRightsNeedKingAndRookAtHome) {
    struct Case {
        const char *fen;
        int rights;
    } cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 0x3C0},
        {"r3k2r/8/8/8/8/8/8/R3K2R w - - 0 1", 0},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Kq - 0 1", CASTLE_WK | CASTLE_BQ},
        {"r3k2r/8/8/8/8/8/8/R3K2R w qkQK - 0 1", 0x3C0},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KxQ - 0 1", CASTLE_WK | CASTLE_WQ},
        // White king off e1: both white rights go.
        {"r3k2r/8/8/8/8/8/8/R4K1R w KQkq - 0 1", CASTLE_BK | CASTLE_BQ},
        // One white rook missing, or a knight or a black rook in its place.
        {"r3k2r/8/8/8/8/8/8/R3K3 w KQkq - 0 1", CASTLE_WQ | CASTLE_BK | CASTLE_BQ},
        {"r3k2r/8/8/8/8/8/8/4K2R w KQkq - 0 1", CASTLE_WK | CASTLE_BK | CASTLE_BQ},
        {"r3k2r/8/8/8/8/8/8/R3K2N w KQkq - 0 1", CASTLE_WQ | CASTLE_BK | CASTLE_BQ},
        {"r3k2r/8/8/8/8/8/8/r3K2R w KQkq - 0 1", CASTLE_WK | CASTLE_BK | CASTLE_BQ},
        // The same for Black.
        {"r4k1r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", CASTLE_WK | CASTLE_WQ},
        {"4k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", CASTLE_WK | CASTLE_WQ | CASTLE_BK},
        {"r3k3/8/8/8/8/8/8/R3K2R w KQkq - 0 1", CASTLE_WK | CASTLE_WQ | CASTLE_BQ},
        {"r3k2R/8/8/8/8/8/8/R3K3 b KQkq - 0 1", CASTLE_WQ | CASTLE_BQ},
        {"4k3/8/8/8/8/8/8/4K3 w KQkq - 0 1", 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.fen);
        setOrFail(k.fen);
        EXPECT_EQ(rights(), k.rights);
        EXPECT_EQ(enPassantSquare(), 0);
    }
}

// The repetition walks index the record modulo its size, so an entry above
// the ply would be read as part of this game once the walk wraps.
TEST(FenReader, ClearsTheWholeKeyHistoryAndTheUndoStack) {
    for (int i = 0; i < MAX_GAME_PLY; i++) {
        pos.keyHistory[i] = 0x1234 + i;
        pos.undoStack[i] = 0x5678 + i;
    }
    setOrFail("4k3/8/8/8/8/8/8/4K3 w - - 12 30");
    for (int i = 0; i < MAX_GAME_PLY; i++) EXPECT_EQ(pos.keyHistory[i], 0u) << i;
    for (int i = 0; i < MAX_GAME_PLY; i++) EXPECT_EQ(pos.undoStack[i], 0u) << i;
}

// Plays moves from a FEN the way the game does and compares the result with
// the FEN of the position reached.
void expectSameAsPlayed(const char *startFen, const Move *moves, int count, const char *endFen) {
    setOrFail(startFen);
    for (int i = 0; i < count; i++) {
        makeMove(pos.sideToMove, moves[i]);
        pos.sideToMove ^= 1;
    }
    Position played;
    memcpy(&played, &pos, offsetof(Position, undoStack));
    setOrFail(endFen);
    EXPECT_EQ(played.boardKey, pos.boardKey);
    EXPECT_EQ(played.stateFlags, pos.stateFlags);
    EXPECT_EQ(played.plyClock, pos.plyClock);
    EXPECT_EQ(played.materialBalance, pos.materialBalance);
    EXPECT_EQ(played.sideToMove, pos.sideToMove);
    EXPECT_EQ(memcmp(&played, &pos, offsetof(Position, undoStack)), 0);
    EXPECT_EQ(positionKey(played.sideToMove), positionKey(pos.sideToMove));
}

TEST(FenReader, KeyAgreesWithPlayedMoves) {
    {
        SCOPED_TRACE("1.e4");
        const Move moves[] = {word(sq("e2"), sq("e4"), PAWN, WHITE)};
        expectSameAsPlayed(START_FEN, moves, 1,
                           "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    }
    {
        SCOPED_TRACE("captures and castling");
        const Move moves[] = {
            word(sq("e2"), sq("e4"), PAWN, WHITE),
            word(sq("d7"), sq("d5"), PAWN, BLACK),
            word(sq("e4"), sq("d5"), PAWN, WHITE, PAWN),
            word(sq("g8"), sq("f6"), KNIGHT, BLACK),
            word(sq("g1"), sq("f3"), KNIGHT, WHITE),
            word(sq("f6"), sq("d5"), KNIGHT, BLACK, PAWN),
            word(sq("f1"), sq("e2"), BISHOP, WHITE),
            word(sq("e7"), sq("e5"), PAWN, BLACK),
            word(sq("e1"), sq("g1"), KING, WHITE),
        };
        expectSameAsPlayed(START_FEN, moves, 9, "rnbqkb1r/ppp2ppp/8/3np3/8/5N2/PPPPBPPP/RNBQ1RK1 b kq - 1 5");
    }
    {
        SCOPED_TRACE("en passant and promotion");
        const Move moves[] = {
            word(sq("e2"), sq("e4"), PAWN, WHITE),
            word(sq("d4"), sq("e3"), PAWN, BLACK, EN_PASSANT),
            word(sq("b7"), sq("b8"), PAWN, WHITE, 0, QUEEN),
        };
        expectSameAsPlayed("4k3/1P6/8/8/3p4/8/4P3/4K3 w - - 0 1", moves, 3,
                           "1Q2k3/8/8/8/8/4p3/8/4K3 b - - 0 2");
    }
    {
        SCOPED_TRACE("rook moves and a rook captured at home");
        const Move moves[] = {
            word(sq("h1"), sq("h7"), ROOK, WHITE),
            word(sq("a8"), sq("a1"), ROOK, BLACK, ROOK),
        };
        expectSameAsPlayed("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", moves, 2, "4k2r/7R/8/8/8/8/8/r3K3 w k - 0 2");
    }
}

// What a refused text must leave alone: the whole position, the histories
// included.
struct Snapshot {
    Position position;
};

Snapshot *takeSnapshot() {
    static Snapshot snap;
    memcpy(&snap.position, &pos, sizeof pos);
    return &snap;
}

void expectUnchanged(const Snapshot &snap) {
    const Position &old = snap.position;
    for (int k = 0; k < 8; k++) EXPECT_EQ(pos.kindSets[k], old.kindSets[k]) << "kind " << k;
    EXPECT_EQ(pos.colourSets[WHITE], old.colourSets[WHITE]);
    EXPECT_EQ(pos.colourSets[BLACK], old.colourSets[BLACK]);
    EXPECT_EQ(pos.boardKey, old.boardKey);
    EXPECT_EQ(pos.stateFlags, old.stateFlags);
    EXPECT_EQ(pos.plyClock, old.plyClock);
    EXPECT_EQ(pos.materialBalance, old.materialBalance);
    EXPECT_EQ(pos.kingSquare[WHITE], old.kingSquare[WHITE]);
    EXPECT_EQ(pos.kingSquare[BLACK], old.kingSquare[BLACK]);
    EXPECT_EQ(pos.sideToMove, old.sideToMove);
    EXPECT_EQ(memcmp(&pos, &old, offsetof(Position, undoStack)), 0);
    EXPECT_EQ(memcmp(&pos, &old, sizeof pos), 0) << "undo or key history changed";
}

TEST(FenReader, RefusesBadTextAndKeepsTheOldPosition) {
    static const std::string longField = "k7/8/8/8/8/8/8/K" + std::string(1000, '1') + " w - - 0 1";
    static const std::string justTooLong =
        "k1111111/11111111/11111111/11111111/11111111/11111111/11111111/K1111111/ w - - 0 1";
    const char *cases[] = {
        // Not eight ranks of eight squares.
        "4k3/8/8/8/8/8/8/4K3/8 w - - 0 1",
        "4k3/8/8/8/8/8/8/4K3/ w - - 0 1",
        "4k3/8/8/8/8/8/4K3 w - - 0 1",
        "4k3/4K3 w - - 0 1",
        "4k3/8/8/8/8/8/7/4K3 w - - 0 1",
        "4k3/8/8/8/8/8/8P/4K3 w - - 0 1",
        "4k4/8/8/8/8/8/8/4K3 w - - 0 1",
        "4k3/8/8/8/8/8/8/4K2 w - - 0 1",
        "4k3/8/8/8/8/8/8/4K3N w - - 0 1",
        "4k3N/8/8/8/8/8/8/4K3 w - - 0 1",
        "4k3/8/8/8/8/8/8/4K3/N w - - 0 1",
        "4k3/8/8/8/8/8/8/4K3/8/8/8/8/8/8/8/8/7N w - - 0 1",
        "4k3/8/8/8/8/8/8/44K3 w - - 0 1",
        // An empty rank text is no rank of eight empty squares: nothing
        // between two slashes, before the first or after the last.
        "rnbqkbnr/pppppppp/////PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "4k3//8/8/8/8/8/4K3 w - - 0 1",
        "/8/8/8/8/4k3/8/4K3 w - - 0 1",
        "4k3/8/8/8/8/8/4K3/ w - - 0 1",
        // The fuzzer's input that set up an en-passant capture into check.
        "rnbqbnrk//8/8/3Pp3/8/PQP1PPPP/RNBQKBNR b KQkqP/RNBQKBNR  d3 0 3",
        "4k3/8/8/8/8/8/9/4K3 w - - 0 1",
        "4k3/8/8/8/8/8/08/4K3 w - - 0 1",
        "4k3/8/8/8/0/8/8/4K3 w - - 0 1",
        // Characters that are no piece letter, digit or slash.
        "4k3/8/8/8/3.4/8/8/4K3 w - - 0 1",
        "4k3/8/8/8/3*4/8/8/4K3 w - - 0 1",
        "4k3/8/8/8/3x4/8/8/4K3 w - - 0 1",
        "4k3/8/8/8/3X4/8/8/4K3 w - - 0 1",
        "4k3/8/8/8/3-4/8/8/4K3 w - - 0 1",
        "4k3/8/8/8/3\x80\x34/8/8/4K3 w - - 0 1",
        "4k3\\8/8/8/8/8/8/4K3 w - - 0 1",
        // Kings: none, or two, of a colour.
        "8/8/8/8/8/8/8/4K3 w - - 0 1",
        "4k3/8/8/8/8/8/8/8 w - - 0 1",
        "8/8/8/8/8/8/8/8 w - - 0 1",
        "4k3/8/8/8/8/8/8/K3K3 w - - 0 1",
        "k3k3/8/8/8/8/8/8/4K3 w - - 0 1",
        // Pawns on the first or last rank.
        "4k3/8/8/8/8/8/8/P3K3 w - - 0 1",
        "P3k3/8/8/8/8/8/8/4K3 w - - 0 1",
        "p3k3/8/8/8/8/8/8/4K3 w - - 0 1",
        "4k3/8/8/8/8/8/8/p3K3 w - - 0 1",
        // More than 16 men, more than 8 pawns, or more promoted pieces than
        // missing pawns.
        "4k3/8/8/8/N7/PPPPPPPP/8/RNBQKBNR w - - 0 1",
        "rnbqkbnr/8/pppppppp/n7/8/8/8/4K3 w - - 0 1",
        "4k3/8/8/8/P7/PPPPPPPP/8/4K3 w - - 0 1",
        "4k3/pppppppp/p7/8/8/8/8/4K3 w - - 0 1",
        "4k3/8/8/8/8/PPPPPPPP/8/QQ2K3 w - - 0 1",
        "4k3/8/8/8/8/1PPPPPPP/8/RRRRK3 w - - 0 1",
        "4k3/8/8/8/8/PPPPPPPP/8/NNN1K3 w - - 0 1",
        "bbb1k3/pppppppp/8/8/8/8/8/4K3 w - - 0 1",
        "4k3/8/8/8/8/8/BBBBBBBB/BBBBK3 w - - 0 1",
        // Overlong board fields.
        justTooLong.c_str(),
        longField.c_str(),
        // Move numbers that are no numbers.
        "4k3/8/8/8/8/8/8/4K3 w - - x 1",
        "4k3/8/8/8/8/8/8/4K3 w - - 0 y",
        "4k3/8/8/8/8/8/8/4K3 w - - -3 1",
        // Nothing at all.
        "",
        "   ",
        "\n",
    };
    const char *before = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 5 4";
    for (const char *fen : cases) {
        SCOPED_TRACE(fen);
        setOrFail(before);
        // Marks in the histories, to see them survive.
        for (int i = 0; i < MAX_GAME_PLY; i++) {
            pos.keyHistory[i] = 0x9000 + i;
            pos.undoStack[i] = 0xA000 + i;
        }
        Snapshot *snap = takeSnapshot();
        EXPECT_EQ(readFen(fen, nullptr), 0);
        expectUnchanged(*snap);
    }
}

// The caller's test: what it was shown, and its answer.
struct LegalityCall {
    int calls;
    Colour toMove;
    int kings[2];
    Bitboard white, black;
    HashKey key;
    bool answer;
} legality;

bool recordingTest(Colour toMove) {
    legality.calls++;
    legality.toMove = toMove;
    legality.kings[WHITE] = pos.kingSquare[WHITE];
    legality.kings[BLACK] = pos.kingSquare[BLACK];
    legality.white = pos.colourSets[WHITE];
    legality.black = pos.colourSets[BLACK];
    legality.key = pos.boardKey;
    return legality.answer;
}

TEST(FenReader, CallersTestSeesThePiecesAsReadAndMayRefuse) {
    const char *before = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 5 4";
    const char *fen = "8/8/8/8/8/2k5/8/R3K3 b Q - 7 40";
    for (bool answer : {false, true}) {
        SCOPED_TRACE(answer ? "accepted" : "refused");
        setOrFail(before);
        for (int i = 0; i < MAX_GAME_PLY; i++) {
            pos.keyHistory[i] = 0x9000 + i;
            pos.undoStack[i] = 0xA000 + i;
        }
        Snapshot *snap = takeSnapshot();
        legality = LegalityCall{};
        legality.answer = answer;
        EXPECT_EQ(readFen(fen, recordingTest), answer ? 1 : 0);
        EXPECT_EQ(legality.calls, 1);
        EXPECT_EQ(legality.toMove, BLACK);
        EXPECT_EQ(legality.kings[WHITE], sq("e1"));
        EXPECT_EQ(legality.kings[BLACK], sq("c3"));
        EXPECT_EQ(legality.white, squares({"a1", "e1"}));
        EXPECT_EQ(legality.black, squares({"c3"}));
        if (!answer) {
            expectUnchanged(*snap);
            continue;
        }
        EXPECT_EQ(legality.key, pos.boardKey);
        EXPECT_EQ(pos.boardKey, keyFromSets());
        EXPECT_EQ(pos.sideToMove, BLACK);
        EXPECT_EQ(rights(), 0x100);
        EXPECT_EQ(fiftyCount(), 7);
        EXPECT_EQ(pos.keyHistory[5], 0u);
    }
    // Text refused on its own reading never reaches the test.
    legality = LegalityCall{};
    legality.answer = true;
    EXPECT_EQ(readFen("8/8/8/8/8/2k5/8/R3K3/8 b - - 0 1", recordingTest), 0);
    EXPECT_EQ(readFen("8/8/8/8/8/8/8/R3K3 b - - 0 1", recordingTest), 0);
    EXPECT_EQ(legality.calls, 0);
}

TEST(FenReader, AcceptsUnusualButPossiblePositions) {
    const char *cases[] = {
        // Promoted pieces up to the number of missing pawns.
        "4k3/8/8/8/8/1PPPPPPP/8/QQ2K3 w - - 0 1",
        "4k3/8/8/8/8/8/8/QQQQKQQQ w - - 0 1",
        "qqqqkqqq/8/8/8/8/8/8/4K3 b - - 0 1",
        "4k3/8/8/8/8/8/8/NNNNKNNN w - - 0 1",
        // Sixteen men each.
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w - - 0 1",
        // Kings in the corners.
        "7k/8/8/8/8/8/8/K7 w - - 0 1",
        // A board field of exactly the longest well-formed length.
        "k1111111/11111111/11111111/11111111/11111111/11111111/11111111/K1111111 w - - 0 1",
        // White space of any kind between fields, and none needed at the end.
        "  4k3/8/8/8/8/8/8/4K3\tb\t-  -  0  1  \n",
    };
    for (const char *fen : cases) {
        SCOPED_TRACE(fen);
        EXPECT_EQ(readFen(fen, nullptr), 1);
        EXPECT_EQ(pos.boardKey, keyFromSets());
        EXPECT_TRUE(positionIsConsistent());
    }
    readFen("  4k3/8/8/8/8/8/8/4K3\tb\t-  -  0  1  \n", nullptr);
    EXPECT_EQ(pos.sideToMove, BLACK);
    EXPECT_EQ(plyIndex(), 1);
}

} // namespace
