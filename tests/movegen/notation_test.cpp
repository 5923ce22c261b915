// Text read with the generator's help: positions whose side not to move is
// in check refused by the FEN reader for play; typed moves in coordinate,
// short algebraic and castling forms, printing in coordinate notation, and
// round trips of both over every legal move of varied positions.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "movegen/movegen.h"
#include "position/position.h"

namespace {

// Room for a line as the driver reads it.
constexpr int TEXT_SIZE = 256;

// Squares run from a1 = 0 along the ranks to h8 = 63, so "e4" gives 4 + 8 * 3 = 28. Two characters
// are read without a range check, so names must be real squares.
Square sq(const char *name) { return (name[0] - 'a') + 8 * (name[1] - '1'); }

// Packs the expected move by hand rather than through the generator: from in bits 0-5, to in 6-11,
// promotion in 12-14, piece in 15-17, colour in 18, captured from 19 up. For e2 to e4 the squares
// are 12 and 28, so the low twelve bits are 12 + 28 * 64 = 1804. Zero for promotion or captured
// means none.
Move word(const char *from, const char *to, int piece, Colour c, int captured = 0, int promotion = 0) {
    return sq(from) | (sq(to) << 6) | (promotion << 12) | (piece << 15) | (c << 18) | (captured << 19);
}

// A fatal assertion can stand only in a function returning void, and it leaves just this helper:
// the calling test runs on after a refused FEN.
void setOrFail(const char *fen) { ASSERT_EQ(setPosition(fen), 1) << fen; }

// readMove on a private copy, since the castling forms are rewritten.
int read(const char *text, Colour c, Move given = 0) {
    char buffer[256];
    // strncpy writes no terminating zero when the text fills the space, so the last byte is set by
    // hand. Longer texts are cut to 255 characters.
    strncpy(buffer, text, sizeof buffer - 1);
    buffer[sizeof buffer - 1] = 0;
    return readMove(buffer, c, given);
}

// writeMove prints to stdout, so its text is taken from there. Google Test allows one stdout
// capture at a time, so this must not be called inside another one.
std::string printed(Move m) {
    testing::internal::CaptureStdout();
    writeMove(m);
    return testing::internal::GetCapturedStdout();
}

// Lists the moves from the current global position into the row for this ply and returns a copy,
// which stays valid when a later call fills the same row again. The caller picks the ply and so
// decides which row is overwritten.
std::vector<Move> legalMoves(Colour side, int ply) {
    listMoves(attackersOf(pos.kingSquare[side], side), side, ply);
    return std::vector<Move>(moveList[ply], moveList[ply] + moveCount[ply]);
}

// The expected value is a packed move, 0 for text that is well formed but names no legal move, or
// -1 for text that is no move at all.
struct Case {
    const char *text;
    int expected;
};

// All cases are read from one position set once, so a reading that altered it would also disturb
// the cases after it. The byte comparison after each read names the first text that did so.
void expectReads(const char *fen, Colour side, const Case *cases, size_t count) {
    setOrFail(fen);
    Position before;
    // Copied as raw bytes rather than by assignment, so that padding is equal too and memcmp can
    // compare the whole structure.
    memcpy(&before, &pos, sizeof pos);
    for (size_t i = 0; i < count; i++) {
        SCOPED_TRACE(std::string(fen) + " / \"" + cases[i].text + "\"");
        EXPECT_EQ(read(cases[i].text, side), cases[i].expected);
        EXPECT_EQ(memcmp(&before, &pos, sizeof pos), 0) << "readMove changed the position";
    }
}

TEST(Notation, PositionWhoseSideNotToMoveIsInCheckIsRefused) {
    const char *cases[] = {
        // By a rook, a knight, a pawn, a bishop.
        "4k3/8/8/8/8/8/8/4R1K1 w - - 0 1",
        "4k3/8/8/8/8/8/8/4r1K1 b - - 0 1",
        "4k3/8/3N4/8/8/8/8/6K1 w - - 0 1",
        "4k3/3P4/8/8/8/8/8/6K1 w - - 0 1",
        "4k3/8/8/7B/8/8/8/6K1 w - - 0 1",
        "4k3/8/8/8/8/8/5p2/4K3 b - - 0 1",
        // Kings side by side.
        "8/8/8/8/8/8/3k4/4K3 w - - 0 1",
        "8/8/8/8/8/8/3k4/4K3 b - - 0 1",
        "8/8/8/8/8/8/8/3Kk3 w - - 0 1",
        "8/8/8/8/8/8/5k2/6K1 b - - 0 1",
    };
    const char *before = "r1bqkb1r/pppp1ppp/2n2n2/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 5 4";
    // Static storage keeps this copy, with its history arrays, off the stack.
    static Position old;
    for (const char *fen : cases) {
        SCOPED_TRACE(fen);
        // Set again for each case, because the readFen call that ends the loop body may leave
        // another position behind.
        setOrFail(before);
        // Fills both history arrays with distinct values over their whole game length. A refused
        // FEN that had cleared or shifted even one entry would then show in the comparison below.
        for (int i = 0; i < MAX_GAME_PLY; i++) {
            pos.keyHistory[i] = 0x9000 + i;
            pos.undoStack[i] = 0xA000 + i;
        }
        memcpy(&old, &pos, sizeof pos);
        EXPECT_EQ(setPosition(fen), 0);
        EXPECT_EQ(memcmp(&old, &pos, sizeof pos), 0) << "the old position changed";
        // The same text without the test is a position the reader can hold.
        EXPECT_EQ(readFen(fen, nullptr), 1);
    }
}

// The counterpart of the refusals: the rook on e1 with Black's king on e8 is refused with White to
// move but accepted with Black to move. Kings on c1 and e1 do not touch, since d1 lies between
// them.
TEST(Notation, PositionWhoseSideToMoveIsInCheckIsSet) {
    const char *cases[] = {
        // The side to move in check, even twice.
        "4k3/8/8/8/8/8/8/4R1K1 b - - 0 1",
        "4k3/8/3N4/8/8/8/8/4R1K1 b - - 0 1",
        // Kings a square apart, and on the edge.
        "8/8/8/8/8/8/8/2K1k3 w - - 0 1",
        "7k/8/8/8/8/8/8/K7 w - - 0 1",
    };
    for (const char *fen : cases) {
        SCOPED_TRACE(fen);
        EXPECT_EQ(setPosition(fen), 1);
        EXPECT_TRUE(positionIsConsistent());
    }
}

// The shape of the text separates -1 from 0: "e9" names no square and gives -1, while "e5" names
// one that no white pawn reaches and gives 0. A capture mark or a trailing sign is not held
// against a move, so "xe4" reads as e4. A wrong hint is: "Nhf3" gives 0, because the knight that
// reaches f3 stands on g1.
TEST(Notation, ReadsFromTheStartPosition) {
    const Move e4 = word("e2", "e4", PAWN, WHITE);
    const Move nf3 = word("g1", "f3", KNIGHT, WHITE);
    const Case cases[] = {
        {"e2e4", e4}, {"e4", e4}, {"Pe4", e4}, {"e2e4\n", e4}, {"e4\n", e4}, {"e4+", e4},
        {"e4#", e4}, {"e4!", e4}, {"e4?", e4}, {"e4 ", e4}, {"e2e4 junk", e4}, {"xe4", e4},
        {"Nf3", nf3}, {"g1f3", nf3}, {"Ngf3", nf3}, {"N1f3", nf3}, {"Nxf3", nf3}, {"Nf3+\n", nf3},
        {"e3", word("e2", "e3", PAWN, WHITE)},
        {"a4", word("a2", "a4", PAWN, WHITE)},
        {"h3", word("h2", "h3", PAWN, WHITE)},
        {"b1c3", word("b1", "c3", KNIGHT, WHITE)},
        // Well-formed but no legal move of White.
        {"e5", 0}, {"e2e5", 0}, {"e7e5", 0}, {"Ke2", 0}, {"Bb5", 0}, {"Nf4", 0}, {"exd5", 0},
        {"Qd4", 0}, {"Ne3", 0}, {"N2f3", 0}, {"Nhf3", 0}, {"e4=Q", 0}, {"Kg1", 0},
        // No move at all.
        {"xyz", -1}, {"E4", -1}, {"Ze4", -1}, {"", -1}, {"\n", -1}, {" e4", -1}, {"0-0", -1},
        {"0-0-0", -1}, {"quit", -1}, {"new", -1}, {"go", -1}, {"hard", -1}, {"e", -1},
        {"e9", -1}, {"e0", -1}, {"i4", -1}, {"9e4", -1}, {"N", -1}, {"Nx", -1}, {"N1", -1},
        {"nf3", -1}, {"e2e", -1}, {"e2e9", -1}, {"e2i4", -1}, {"e20", -1}, {"O-", -1},
        {"o-o", -1},
    };
    expectReads(START_FEN, WHITE, cases, sizeof cases / sizeof cases[0]);
}

// The same reader for the other colour: "e2e4" is well formed but gives 0, as it is White's move.
// "exd4" also gives 0, because the pawn on e7 cannot reach d4 although a white pawn stands there.
TEST(Notation, ReadsBlackMoves) {
    const Case cases[] = {
        {"e5", word("e7", "e5", PAWN, BLACK)},
        {"e7e5", word("e7", "e5", PAWN, BLACK)},
        {"Nf6", word("g8", "f6", KNIGHT, BLACK)},
        {"exd4", 0},
        {"d5", word("d7", "d5", PAWN, BLACK)},
        {"e4", 0},
        {"e2e4", 0},
    };
    expectReads("rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq d3 0 1", BLACK, cases,
                sizeof cases / sizeof cases[0]);
}

// A pawn capture is found with the mark, the file or both left out, but the target needs its rank:
// "ed5" is read and "ed" is -1.
TEST(Notation, CapturesAndEnPassant) {
    const Move exd5 = word("e4", "d5", PAWN, WHITE, PAWN);
    const Case captures[] = {
        {"exd5", exd5}, {"ed5", exd5}, {"e4d5", exd5}, {"xd5", exd5}, {"Pxd5", exd5},
        {"Qxd5", 0}, {"dxe5", 0}, {"ed", -1}, {"exd", -1},
    };
    expectReads("rnbqkbnr/ppp1pppp/8/3p4/4P3/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2", WHITE, captures,
                sizeof captures / sizeof captures[0]);

    // An en passant capture carries EN_PASSANT in the captured field instead of PAWN, because the
    // target square d6 is empty. Plain "d6" finds it too, as no other white move goes there. A
    // note after a space is ignored, but attached to the move it makes the text unreadable.
    const Move ep = word("e5", "d6", PAWN, WHITE, EN_PASSANT);
    const Case enPassant[] = {
        {"exd6", ep}, {"e5d6", ep}, {"d6", ep}, {"exd6 e.p.", ep}, {"exd6e.p.", -1},
        {"e6", word("e5", "e6", PAWN, WHITE)}, {"d5", 0},
    };
    expectReads("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2", WHITE, enPassant,
                sizeof enPassant / sizeof enPassant[0]);
}

// Castling text is turned in place into a king move for the given side, so "O-O" becomes "Kg1" for
// White and "Kg8" for Black, and anything after it is dropped. Coordinate forms stay as typed, and
// zeros in place of the letter O are no castling form.
TEST(Notation, CastlingFormsBecomeKingMoves) {
    setOrFail("r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1");
    struct {
        const char *text;
        Colour side;
        Move expected;
        const char *rewritten;
    } cases[] = {
        {"O-O", WHITE, word("e1", "g1", KING, WHITE), "Kg1"},
        {"O-O\n", WHITE, word("e1", "g1", KING, WHITE), "Kg1"},
        {"O-O+ and more\n", WHITE, word("e1", "g1", KING, WHITE), "Kg1"},
        {"O-O-O", WHITE, word("e1", "c1", KING, WHITE), "Kc1"},
        {"O-O-O\n", WHITE, word("e1", "c1", KING, WHITE), "Kc1"},
        {"O-O", BLACK, word("e8", "g8", KING, BLACK), "Kg8"},
        {"O-O-O#", BLACK, word("e8", "c8", KING, BLACK), "Kc8"},
        {"Kg1", WHITE, word("e1", "g1", KING, WHITE), "Kg1"},
        {"e1g1", WHITE, word("e1", "g1", KING, WHITE), "e1g1"},
        {"e1c1", WHITE, word("e1", "c1", KING, WHITE), "e1c1"},
        {"e8g8", BLACK, word("e8", "g8", KING, BLACK), "e8g8"},
        {"0-0", WHITE, -1, "0-0"},
    };
    for (auto &k : cases) {
        SCOPED_TRACE(k.text);
        char buffer[TEXT_SIZE];
        strcpy(buffer, k.text);
        // The side argument decides whose moves are read, not the side to move in the FEN: the
        // Black rows run on a position with White to move.
        EXPECT_EQ(readMove(buffer, k.side, 0), k.expected);
        EXPECT_STREQ(buffer, k.rewritten);
    }

    // Without the right the rewritten text is quoted and the move refused.
    setOrFail("r3k2r/8/8/8/8/8/8/R3K2R w Kkq - 0 1");
    char buffer[TEXT_SIZE] = "O-O-O\n";
    EXPECT_EQ(readMove(buffer, WHITE, 0), 0);
    EXPECT_STREQ(buffer, "Kc1");
    // The buffer now holds "Kc1" and must be filled again. Castling on the king's side still works
    // here, which shows that the refusal above came from the one missing right.
    strcpy(buffer, "O-O");
    EXPECT_EQ(readMove(buffer, WHITE, 0), word("e1", "g1", KING, WHITE));

    // Through check, or out of it, castling is no legal move.
    setOrFail("r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq - 0 1");
    // The rook on f2 attacks f1, the square the king would cross.
    strcpy(buffer, "O-O");
    EXPECT_EQ(readMove(buffer, WHITE, 0), 0);
    setOrFail("r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1");
    strcpy(buffer, "O-O");
    EXPECT_EQ(readMove(buffer, WHITE, 0), word("e1", "g1", KING, WHITE));
}

// A missing promotion letter, even after "=", means a queen, and either letter case is taken. King
// and pawn letters are well formed but match no move, so they give 0 and not -1.
TEST(Notation, Promotions) {
    const Move queen = word("e7", "e8", PAWN, WHITE, 0, QUEEN);
    const Move knight = word("e7", "e8", PAWN, WHITE, 0, KNIGHT);
    const Move rook = word("e7", "e8", PAWN, WHITE, 0, ROOK);
    const Move bishop = word("e7", "e8", PAWN, WHITE, 0, BISHOP);
    const Case cases[] = {
        {"e8", queen}, {"e7e8", queen}, {"Pe8", queen}, {"e8=Q", queen}, {"e7e8q", queen},
        {"e7e8Q", queen}, {"e8=q", queen}, {"e8=", queen}, {"e8+", queen},
        {"e8=N", knight}, {"e7e8n", knight}, {"e7e8N", knight}, {"e8=n", knight},
        {"e8=R", rook}, {"e7e8r", rook}, {"e8=B", bishop}, {"e7e8b", bishop},
        {"e8=K", 0}, {"e8=P", 0}, {"e7e8k", 0}, {"e7e8p", 0}, {"d8", 0},
        {"exd8=Q", 0}, {"e7d8q", 0},
    };
    expectReads("k7/4P3/8/8/8/8/8/4K3 w - - 0 1", WHITE, cases, sizeof cases / sizeof cases[0]);

    // Black promotes on the first rank. In "axb1=N" the knight appears twice in the expected move,
    // once as the captured piece and once as the promotion.
    const Case black[] = {
        {"a2a1r", word("a2", "a1", PAWN, BLACK, 0, ROOK)},
        {"a1=R", word("a2", "a1", PAWN, BLACK, 0, ROOK)},
        {"a1", word("a2", "a1", PAWN, BLACK, 0, QUEEN)},
        {"axb1=N", word("a2", "b1", PAWN, BLACK, KNIGHT, KNIGHT)},
        {"ab1", word("a2", "b1", PAWN, BLACK, KNIGHT, QUEEN)},
        {"a2b1", word("a2", "b1", PAWN, BLACK, KNIGHT, QUEEN)},
    };
    expectReads("4k3/8/8/8/8/8/p7/1N2K3 b - - 0 1", BLACK, black, sizeof black / sizeof black[0]);
}

// Without a hint the rows expect the piece on the lower square: b1 (1) before f3 (21), and a1 (0)
// before a8 (56). A hint that fits no candidate gives 0, as "N2d2" does, while an impossible rank
// as in "N9d2" gives -1.
TEST(Notation, HintsPickBetweenTwoPieces) {
    const Move fromB1 = word("b1", "d2", KNIGHT, WHITE);
    const Move fromF3 = word("f3", "d2", KNIGHT, WHITE);
    const Case quiet[] = {
        {"Nd2", fromB1}, {"Nbd2", fromB1}, {"N1d2", fromB1}, {"b1d2", fromB1},
        {"Nfd2", fromF3}, {"N3d2", fromF3}, {"f3d2", fromF3},
        {"Ncd2", 0}, {"N2d2", 0}, {"N9d2", -1}, {"N0d2", -1},
    };
    expectReads("4k3/8/8/8/8/5N2/8/1N2K3 w - - 0 1", WHITE, quiet, sizeof quiet / sizeof quiet[0]);

    // The same with a capture: the checking pawn on d2 is taken.
    const Case captures[] = {
        {"Nxd2", word("b1", "d2", KNIGHT, WHITE, PAWN)},
        {"N1xd2", word("b1", "d2", KNIGHT, WHITE, PAWN)},
        {"Nbxd2", word("b1", "d2", KNIGHT, WHITE, PAWN)},
        {"Nfxd2", word("f3", "d2", KNIGHT, WHITE, PAWN)},
        {"N3xd2", word("f3", "d2", KNIGHT, WHITE, PAWN)},
        {"Kxd2", word("e1", "d2", KING, WHITE, PAWN)},
        {"Nc3", 0},
    };
    // The knight on b1 could reach c3, but that leaves the king on e1 in check from d2, so "Nc3"
    // must give 0.
    expectReads("4k3/8/8/8/8/5N2/3p4/1N2K3 w - - 0 1", WHITE, captures,
                sizeof captures / sizeof captures[0]);

    // Rooks on one file told apart by rank, on one rank by file.
    const Case rooks[] = {
        {"Rab1", word("a1", "b1", ROOK, WHITE)},
        {"Rb1", word("a1", "b1", ROOK, WHITE)},
        {"R1a4", word("a1", "a4", ROOK, WHITE)},
        {"R8a4", word("a8", "a4", ROOK, WHITE)},
        {"Ra4", word("a1", "a4", ROOK, WHITE)},
        {"a8a4", word("a8", "a4", ROOK, WHITE)},
        {"Rdb1", 0},
    };
    // Only the rook on a1 reaches b1, so "Rb1" needs no hint there, while a4 is open to both
    // rooks.
    expectReads("R7/7k/8/8/8/8/8/R3K3 w - - 0 1", WHITE, rooks, sizeof rooks / sizeof rooks[0]);
}

TEST(Notation, GivenMoveIsOnlyCompared) {
    setOrFail(START_FEN);
    const Move e4 = word("e2", "e4", PAWN, WHITE);
    const Move d4 = word("d2", "d4", PAWN, WHITE);
    // The comparison alone: no list is made.
    moveCount[0] = 3;
    // Marks in the first list row, checked again after the readings: a reader that listed moves
    // would overwrite the count or the entry.
    moveList[0][0] = 12345;
    EXPECT_EQ(read("e2e4", WHITE, e4), e4);
    EXPECT_EQ(read("e4", WHITE, e4), e4);
    EXPECT_EQ(read("Pe4", WHITE, e4), e4);
    EXPECT_EQ(read("e2e4\n", WHITE, e4), e4);
    // Text that is well formed but names another move gives 0, and broken text still gives -1,
    // just as without a given move.
    EXPECT_EQ(read("d4", WHITE, e4), 0);
    EXPECT_EQ(read("Ne4", WHITE, e4), 0);
    EXPECT_EQ(read("e2e4q", WHITE, e4), 0);
    EXPECT_EQ(read("d2d4", WHITE, d4), d4);
    EXPECT_EQ(read("xyz", WHITE, e4), -1);
    EXPECT_EQ(read("", WHITE, e4), -1);
    EXPECT_EQ(moveCount[0], 3);
    EXPECT_EQ(moveList[0][0], 12345);

    // A given move is compared, not checked for legality.
    const Move anyKnight = word("c3", "e4", KNIGHT, BLACK);
    // No black knight stands on c3 in the start position, yet the move is returned, because text
    // and move agree. The file hint d contradicts c3 and gives 0.
    EXPECT_EQ(read("Ne4", BLACK, anyKnight), anyKnight);
    EXPECT_EQ(read("c3e4", BLACK, anyKnight), anyKnight);
    EXPECT_EQ(read("Nde4", BLACK, anyKnight), 0);
    EXPECT_EQ(read("N3e4", BLACK, anyKnight), anyKnight);

    char buffer[TEXT_SIZE] = "O-O\n";
    const Move castle = word("e8", "g8", KING, BLACK);
    // Castling text is rewritten before the comparison, so it matches a king move from e8 to g8
    // and the buffer changes here as well.
    EXPECT_EQ(readMove(buffer, BLACK, castle), castle);
    EXPECT_STREQ(buffer, "Kg8");
}

TEST(Notation, ListedMoveIsLookedUpInTheListAsItStands) {
    const char *texts[] = {"e4", "e2e4", "Nf3", "Nbd2", "O-O", "Kf1", "e7e8", "x", ""};
    for (const char *fen : {START_FEN, "4k3/4P3/8/8/8/8/8/R3K2R w KQ - 0 1"}) {
        setOrFail(fen);
        // readListedMove searches row 0, so the list must be made there for the right side before
        // the first text is read.
        listMoves(attackersOf(pos.kingSquare[WHITE], WHITE), WHITE, 0);
        for (const char *t : texts) {
            SCOPED_TRACE(std::string(fen) + " / " + t);
            // Each reader gets its own buffer, since castling text is rewritten in place and the
            // second reader would otherwise see the first one's result.
            char listed[TEXT_SIZE], fresh[TEXT_SIZE];
            strcpy(listed, t);
            strcpy(fresh, t);
            EXPECT_EQ(readListedMove(listed, WHITE), readMove(fresh, WHITE, 0));
            EXPECT_STREQ(listed, fresh);
        }
    }
    // Nothing is listed: an emptied list holds no move.
    setOrFail(START_FEN);
    listMoves(attackersOf(pos.kingSquare[WHITE], WHITE), WHITE, 0);
    // With the count at 0 the lookup finds nothing, while readMove makes its own list and still
    // finds e4. The order matters: calling readMove first could fill the list again.
    moveCount[0] = 0;
    char e4[] = "e4";
    EXPECT_EQ(readListedMove(e4, WHITE), 0);
    EXPECT_NE(readMove(e4, WHITE, 0), 0);
}

TEST(Notation, NeverReadsPastTheText) {
    // Each text sits at the very end of a heap block so that the sanitizer
    // build sees any read beyond its terminating zero.
    const char *texts[] = {"", "e", "e2", "e2e", "e2e4", "e7e8", "N", "Nx", "N1", "N1x", "Nbx",
                           "Nb", "e8=", "e8=Q", "x", "O", "O-", "O-O", "O-O-", "O-O-O", "a1a"};
    setOrFail("k7/4P3/8/8/8/8/8/4K3 w - - 0 1");
    for (const char *t : texts) {
        SCOPED_TRACE(t);
        size_t n = strlen(t) + 1;
        // The block is exactly as long as the text with its zero, so the next byte lies outside
        // the vector's elements.
        std::vector<char> block(t, t + n);
        const int alone = readMove(block.data(), WHITE, 0);
        EXPECT_GE(alone, -1);
        // The same text with bytes after its zero that would complete a move
        // if they were read: the answer must not change.
        std::vector<char> followed(t, t + n);
        // Looping over the string leaves out its own zero, hence the one added after it. The
        // vector was built from the original text, not from the block, which the first call may
        // have rewritten.
        for (const char c : std::string("e4=Q8xO-O")) followed.push_back(c);
        followed.push_back(0);
        EXPECT_EQ(readMove(followed.data(), WHITE, 0), alone) << "read past the end of the text";
    }
}

// The moves are just packed words and need not be legal in any position. Captures, en passant and
// castling leave no mark in the text; a promotion adds one small letter.
TEST(Notation, WritesCoordinateNotation) {
    struct {
        Move m;
        const char *text;
    } cases[] = {
        {word("a2", "a1", PAWN, BLACK, 0, ROOK), "a2a1r"},
        {word("e1", "c1", KING, WHITE), "e1c1"},
        {word("e1", "g1", KING, WHITE), "e1g1"},
        {word("e8", "c8", KING, BLACK), "e8c8"},
        {word("e2", "e4", PAWN, WHITE), "e2e4"},
        {word("g1", "f3", KNIGHT, WHITE), "g1f3"},
        {word("a1", "h8", BISHOP, WHITE, ROOK), "a1h8"},
        {word("h8", "a1", QUEEN, BLACK), "h8a1"},
        {word("e7", "e8", PAWN, WHITE, 0, QUEEN), "e7e8q"},
        {word("e7", "d8", PAWN, WHITE, ROOK, KNIGHT), "e7d8n"},
        {word("b2", "a1", PAWN, BLACK, ROOK, BISHOP), "b2a1b"},
        {word("e5", "d6", PAWN, WHITE, EN_PASSANT), "e5d6"},
    };
    for (auto &k : cases) EXPECT_EQ(printed(k.m), k.text);
}

// Short algebraic text for a legal move, written from the rules with the
// least disambiguation, the way an interface or a book writes it. A piece
// that needs both file and rank is written as its two squares, which the
// reader takes as coordinates.
std::string algebraic(Move m, const std::vector<Move> &legal) {
    // Indexed by piece code, for moving pieces as well as promotions; the question marks fill
    // codes that stand for no piece here.
    static const char letters[] = "?PNK?BRQ";
    // The reverse of sq: 28 gives file 28 % 8 = 4, "e", and rank 28 / 8 = 3, "4".
    auto name = [](Square s) { return std::string{char('a' + s % 8), char('1' + s / 8)}; };
    Square from = moveFrom(m), to = moveTo(m);
    int piece = movePiece(m);
    // An ordinary king step from the e-file ends on d, e or f, so reaching g or c on the same rank
    // can only be castling.
    if (piece == KING && (from % 8 == 4) && (to % 8 == 6 || to % 8 == 2) && from / 8 == to / 8)
        return to % 8 == 6 ? "O-O" : "O-O-O";
    std::string text;
    bool capture = moveCaptured(m) != 0;
    if (piece == PAWN) {
        // The file is written for every pawn capture, which also tells two capturing pawns apart,
        // so pawns need no search for rivals. En passant has a nonzero captured field and is
        // written the same way.
        if (capture) text = std::string(1, char('a' + from % 8)) + "x";
        text += name(to);
        if (movePromotion(m)) text += std::string("=") + letters[movePromotion(m)];
        return text;
    }
    bool rival = false, sameFile = false, sameRank = false;
    for (Move o : legal) {
        // Rivals are other pieces of the same kind with a legal move to the same square, so a
        // pinned piece forces no hint.
        if (o == m || movePiece(o) != piece || moveTo(o) != to) continue;
        rival = true;
        if (moveFrom(o) % 8 == from % 8) sameFile = true;
        if (moveFrom(o) / 8 == from / 8) sameRank = true;
    }
    text = letters[piece];
    // The two flags may come from different rivals. With queens on a1, a4 and d1, the move from a1
    // to d4 shares its file with a4 and its rank with d1 and becomes "Qa1d4".
    if (rival && sameFile && sameRank) return text + name(from) + name(to);
    // The file is preferred, even for a rival that shares neither file nor rank; the rank is used
    // when a rival stands on the same file. In the queen example, d1 gives "Qdd4" and a4 gives
    // "Q4d4".
    if (rival && !sameFile) text += char('a' + from % 8);
    else if (rival) text += char('1' + from / 8);
    if (capture) text += "x";
    return text + name(to);
}

// Every legal move printed and read back, in both notations and in the
// given-move form; returns the number of moves checked.
long roundTripNode(Colour side, int ply) {
    std::vector<Move> legal = legalMoves(side, ply);
    // One capture covers the whole list, and the text is split at the spaces afterwards. It must
    // end before the checks below.
    testing::internal::CaptureStdout();
    for (Move m : legal) {
        writeMove(m);
        printf(" ");
    }
    std::string all = testing::internal::GetCapturedStdout();
    size_t start = 0;
    for (size_t i = 0; i < legal.size(); i++) {
        Move m = legal[i];
        size_t end = all.find(' ', start);
        if (end == std::string::npos) {
            ADD_FAILURE() << "output ended early: " << all;
            return 0;
        }
        std::string coord = all.substr(start, end - start);
        start = end + 1;
        std::string san = algebraic(m, legal);
        // Every third text, from the second on, gets a plus sign whether or not the move gives
        // check, since the reader must not depend on it.
        if (i % 3 == 1) san += "+";
        EXPECT_EQ(read(coord.c_str(), side), m) << coord;
        EXPECT_EQ(read(san.c_str(), side), m) << san;
        EXPECT_EQ(read(coord.c_str(), side, m), m) << coord;
        EXPECT_EQ(read(san.c_str(), side, m), m) << san;
        // The next move in the list, wrapping at the end. With a single legal move this is the
        // move itself, and the refusal cannot be tested.
        Move other = legal[(i + 1) % legal.size()];
        if (other != m) {
            EXPECT_EQ(read(coord.c_str(), side, other), 0) << coord;
            EXPECT_EQ(read(san.c_str(), side, other), 0) << san;
        }
        // Stops at the first failure and returns 0, so a broken reader does not flood the output;
        // callers can take 0 as a failure or as no legal moves.
        if (testing::Test::HasFailure()) return 0;
    }
    // Nothing may be left over after the last space; with no legal moves both sides are 0.
    EXPECT_EQ(start, all.size());
    return long(legal.size());
}

long roundTripTree(Colour side, int ply, int depth) {
    long checked = roundTripNode(side, ply);
    // Depth 1 checks this position alone, and depth 2 adds each position one move on.
    if (depth <= 1 || testing::Test::HasFailure()) return checked;
    Move row[MAX_MOVES];
    int count = moveCount[ply];
    // The row was filled by roundTripNode at this ply. The loop walks its own copy, so it does not
    // depend on what the calls inside do to the lists.
    memcpy(row, moveList[ply], sizeof(Move) * count);
    for (int i = 0; i < count; i++) {
        makeMove(side, row[i]);
        checked += roundTripTree(side ^ 1, ply + 1, depth - 1);
        // Taken back before the failure check, so the position is restored even when the loop
        // stops early.
        unmakeMove(side, row[i]);
        if (testing::Test::HasFailure()) break;
    }
    return checked;
}

// The positions cover castling, en passant, promotion and crowded hints. In the last one, all four
// knights reach c6, and each shares a file with one rival and a rank with another, so each is
// written with both squares.
const char *const VARIED_POSITIONS[] = {
    START_FEN,
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1",
    "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2",
    "6k1/8/8/8/Q7/8/8/Q2QK3 w - - 0 1",
    "1n1nk3/8/8/8/1n1n4/8/8/4K3 b - - 0 1",
};

// The quick reading decides only what the full list would decide the same
// way: every legal move in every notation, texts for every piece and square
// with and without hints, coordinates of every pair, over varied positions
// and the positions one move on.
void expectQuickAgreesWithTheList(long &decided, long &plain) {
    // The side comes from the global position, so a caller that has made a move must flip
    // sideToMove first.
    const Colour side = pos.sideToMove;
    std::vector<std::string> all;
    for (Move m : legalMoves(side, 1)) {
        all.push_back(algebraic(m, legalMoves(side, 1)));
        testing::internal::CaptureStdout();
        writeMove(m);
        all.push_back(testing::internal::GetCapturedStdout());
    }
    // The texts of the legal moves come first.
    const size_t plainTexts = all.size();
    const char *pieces[] = {"", "N", "B", "R", "Q", "K", "P"};
    for (Square t = 0; t < 64; t++) {
        std::string square = {char('a' + t % 8), char('1' + t / 8)};
        for (const char *piece : pieces) {
            all.push_back(piece + square);
            all.push_back(std::string(piece) + "x" + square);
            // The hint letters cycle through a to c and the digits through 1 to 7, so the texts
            // mix fitting hints with ones that match no piece.
            all.push_back(std::string(piece) + char('a' + t % 3) + square);
            all.push_back(std::string(piece) + char('1' + t % 7) + square);
        }
        all.push_back(square + "=Q");
        for (Square f = 0; f < 64; f++) all.push_back(std::string{char('a' + f % 8), char('1' + f / 8)} + square);
    }
    all.insert(all.end(), {"O-O", "O-O-O", "0-0", "e8=", "x", "", "Kz1", "e9"});
    for (size_t i = 0; i < all.size(); i++) {
        const std::string &t = all[i];
        char quick[TEXT_SIZE], full[TEXT_SIZE];
        strcpy(quick, t.c_str());
        strcpy(full, t.c_str());
        const int q = readMoveQuickly(quick, side);
        const int r = readMove(full, side, 0);
        EXPECT_STREQ(quick, full);
        // The quick reader may leave a text undecided only if it is well formed: anything the full
        // reader calls -1 it must reject itself. A decided answer has to be equal, refusals
        // included.
        if (q == MOVE_UNDECIDED) {
            EXPECT_NE(r, -1) << t;
        } else {
            EXPECT_EQ(q, r) << t;
            if (q > 0 && i < plainTexts) decided++;
        }
    }
    plain += long(plainTexts);
}

TEST(Notation, QuickReadingAgreesWithTheList) {
    long decided = 0, plain = 0;
    const char *extra[] = {
        "4k3/8/8/8/4r3/8/4N3/4K3 w - - 0 1",     // a knight pinned to its king
        "4k3/8/8/2b5/8/8/4PN2/3RK2R w K - 0 1",  // in check: only some moves help
        "4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 2",     // en passant
        "4k3/8/8/8/8/8/8/R3K2R w KQ - 0 1",      // castling either side
        "r3k3/1P6/8/8/8/8/8/4K3 w - - 0 1",      // promotion, with a capture
        "4k3/8/8/8/8/8/8/1N1NK3 w - - 0 1",      // two knights reach c3 and e2 is blocked
    };
    std::vector<const char *> fens(std::begin(VARIED_POSITIONS), std::end(VARIED_POSITIONS));
    fens.insert(fens.end(), std::begin(extra), std::end(extra));
    for (const char *fen : fens) {
        SCOPED_TRACE(fen);
        setOrFail(fen);
        expectQuickAgreesWithTheList(decided, plain);
        // And one move on, from each legal move.
        const Colour side = pos.sideToMove;
        for (Move m : legalMoves(side, 2)) {
            makeMove(side, m);
            // The position is handed over with the opponent to move, as makeMove is given the side
            // and leaves this field to the caller. It is flipped back before the move is undone.
            pos.sideToMove ^= 1;
            expectQuickAgreesWithTheList(decided, plain);
            pos.sideToMove ^= 1;
            unmakeMove(side, m);
            if (testing::Test::HasFailure()) return;
        }
    }
    // Most texts of legal moves are decided without the list.
    EXPECT_GT(decided, plain / 2);
}

TEST(Notation, RoundTripOfEveryLegalMove) {
    for (const char *fen : VARIED_POSITIONS) {
        SCOPED_TRACE(fen);
        setOrFail(fen);
        Position before;
        // Only the bytes in front of undoStack are saved and later compared; the rest of the copy
        // stays unset and must not be read.
        memcpy(&before, &pos, offsetof(Position, undoStack));
        // Above 0 means both that there were legal moves and that none of them failed.
        EXPECT_GT(roundTripNode(pos.sideToMove, 1), 0);
        EXPECT_EQ(memcmp(&before, &pos, offsetof(Position, undoStack)), 0);
    }
}

TEST(Notation, RoundTripOverSmallTrees) {
    long checked = 0;
    for (const char *fen : VARIED_POSITIONS) {
        SCOPED_TRACE(fen);
        setOrFail(fen);
        checked += roundTripTree(pos.sideToMove, 1, 2);
    }
    // Guards against a tree that silently shrinks. The start position alone gives 20 moves at the
    // root and 20 * 20 one move on, 420 in all.
    EXPECT_GT(checked, 5000);
}

} // namespace
