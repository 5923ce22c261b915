// Chess960: perft against another program's counts, the start set-ups by
// number, the castling field of both FEN styles and its refusals, castling
// made and unmade, and castling read and written in every notation.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "movegen/movegen.h"
#include "tests/movegen/epd.h"
#include "tests/reference.h"

namespace {
using reference::sq;

// The counts of Debian's stockfish, made by make-perft-chess960.py.
std::vector<EpdCase> readOracleCounts() { return readEpd(std::string(QUORVANE_TEST_DATA) + "/perft-chess960.epd"); }

#ifdef NDEBUG
constexpr uint64_t LEAF_BUDGET = 3000000;
#else
constexpr uint64_t LEAF_BUDGET = 300000; // sanitizer and debug builds are slower
#endif

// Everything a test here may change, put back for the tests that follow.
class Chess960 : public testing::Test {
  protected:
    void SetUp() override { chess960 = true; }
    void TearDown() override {
        chess960 = false;
        setCastlingNotation(CASTLING_KING_MOVE);
        setPosition(START_FEN);
    }
};

TEST_F(Chess960, PerftMatchesTheOracle) {
    const std::vector<EpdCase> cases = readOracleCounts();
    ASSERT_GE(cases.size(), 1000u);
    uint64_t compared = 0;
    for (const EpdCase &c : cases) {
        ASSERT_TRUE(setPosition(c.fen.c_str())) << c.fen;
        for (size_t d = 1; d <= c.counts.size() && c.counts[d - 1] <= LEAF_BUDGET; d++) {
            EXPECT_EQ(perft(int(d), pos.sideToMove, 0), c.counts[d - 1]) << c.fen << " depth " << d;
            compared++;
        }
    }
    EXPECT_GT(compared, 2900u);
}

// Standard numbering: the light-squared bishop, the dark-squared one, the
// queen on the free squares, the knights by a table of the ten pairs, and
// rook, king, rook on the three squares left.
std::string backRank(int n) {
    static const int KNIGHTS[10][2] = {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 2},
                                       {1, 3}, {1, 4}, {2, 3}, {2, 4}, {3, 4}};
    std::string rank(8, ' ');
    auto free = [&](int i) {
        for (int f = 0; f < 8; f++)
            if (rank[f] == ' ' && i-- == 0) return f;
        return -1;
    };
    rank[2 * (n % 4) + 1] = 'B';
    n /= 4;
    rank[2 * (n % 4)] = 'B';
    n /= 4;
    rank[free(n % 6)] = 'Q';
    n /= 6;
    const int a = free(KNIGHTS[n][0]), b = free(KNIGHTS[n][1]);
    rank[a] = rank[b] = 'N';
    rank[free(0)] = 'R';
    rank[free(0)] = 'K';
    rank[free(0)] = 'R';
    return rank;
}

TEST(Chess960Setups, NumberingGivesEverySetupOnceAndTheOracleFileHoldsThemInOrder) {
    EXPECT_EQ(backRank(518), "RNBQKBNR");
    EXPECT_EQ(backRank(0), "BBQNNRKR");
    std::set<std::string> seen;
    for (int n = 0; n < 960; n++) {
        const std::string r = backRank(n);
        SCOPED_TRACE(n);
        seen.insert(r);
        const size_t b1 = r.find('B'), b2 = r.rfind('B'), k = r.find('K');
        EXPECT_NE(b1 % 2, b2 % 2) << r << ": bishops on one colour";
        EXPECT_LT(r.find('R'), k) << r;
        EXPECT_GT(r.rfind('R'), k) << r;
    }
    EXPECT_EQ(seen.size(), 960u);

    const std::vector<EpdCase> cases = readOracleCounts();
    ASSERT_GE(cases.size(), 960u);
    for (int n = 0; n < 960; n++) {
        std::string lower = backRank(n);
        for (char &ch : lower) ch = char(ch + 32);
        EXPECT_EQ(cases[n].fen, lower + "/pppppppp/8/8/8/8/PPPPPPPP/" + backRank(n) + " w KQkq - 0 1");
    }
}

// The board, flags and key that a FEN sets, and its castling rules.
struct Setting {
    unsigned char board[offsetof(Position, undoStack)];
    CastleRule rules[2][2];
    int mask[64];
    void take() {
        memcpy(board, &pos, sizeof board);
        memcpy(rules, castleRules, sizeof rules);
        memcpy(mask, castleMask, sizeof mask);
    }
    bool operator==(const Setting &o) const {
        return !memcmp(board, o.board, sizeof board) && !memcmp(rules, o.rules, sizeof rules) &&
               !memcmp(mask, o.mask, sizeof mask);
    }
};

Setting settingOf(const char *fen) {
    Setting s;
    EXPECT_TRUE(setPosition(fen)) << fen;
    s.take();
    return s;
}

TEST_F(Chess960, ShredderAndXFenSetTheSamePosition) {
    const char *pairs[][2] = {
        {"rr1k3r/8/8/8/8/8/8/RR1K3R w KBkb - 0 1", "rr1k3r/8/8/8/8/8/8/RR1K3R w HBhb - 0 1"},
        {"rr1k3r/8/8/8/8/8/8/RR1K3R w KQkq - 0 1", "rr1k3r/8/8/8/8/8/8/RR1K3R w HAha - 0 1"},
        {"1r4kr/8/8/8/8/8/8/1R4KR w KQk - 0 1", "1r4kr/8/8/8/8/8/8/1R4KR w HBh - 0 1"},
        {"rkr5/8/8/8/8/8/8/RKR5 b Qk - 0 1", "rkr5/8/8/8/8/8/8/RKR5 b Ac - 0 1"},
        {"bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w KQkq - 0 1",
         "bbqnnrkr/pppppppp/8/8/8/8/PPPPPPPP/BBQNNRKR w HFhf - 0 1"},
        {START_FEN, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w HAha - 0 1"},
    };
    for (auto &p : pairs) {
        SCOPED_TRACE(p[1]);
        EXPECT_TRUE(settingOf(p[0]) == settingOf(p[1]));
    }
}

// Without Chess960, KQkq keep their standard meaning, but file letters name
// rooks all the same, and the standard set-up read either way is one.
TEST(Chess960Fen, FileLettersAreReadInStandardChessToo) {
    ASSERT_FALSE(chess960);
    const Setting standard = settingOf(START_FEN);
    EXPECT_TRUE(settingOf("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w AHah - 0 1") == standard);
    // A king off e1: KQkq are dropped, H is taken.
    ASSERT_TRUE(setPosition("4k3/8/8/8/8/8/8/R4K1R w KQ - 0 1"));
    EXPECT_EQ(pos.stateFlags & CASTLE_ALL, 0);
    ASSERT_TRUE(setPosition("4k3/8/8/8/8/8/8/R4K1R w H - 0 1"));
    EXPECT_EQ(pos.stateFlags & CASTLE_ALL, CASTLE_WK);
    EXPECT_EQ(castleRules[WHITE][1].rook, sq("h1"));
    EXPECT_EQ(castleRules[WHITE][1].king, sq("f1"));
    // Stockfish's counts: with the right and without it.
    EXPECT_EQ(perft(3, WHITE, 0), 3094u);
    ASSERT_TRUE(setPosition("4k3/8/8/8/8/8/8/R4K1R w - - 0 1"));
    EXPECT_EQ(perft(3, WHITE, 0), 2969u);
    setPosition(START_FEN);
}

TEST_F(Chess960, CastlingFieldNamesTheRooks) {
    struct Case {
        const char *fen;
        int rights;
        const char *rooks[2][2]; // by colour and side, "" for none
    } cases[] = {
        // X-FEN: outermost rooks; a file letter for an inner one.
        {"rr1k3r/8/8/8/8/8/8/RR1K3R w KQkq - 0 1", 0x3C0, {{"a1", "h1"}, {"a8", "h8"}}},
        {"rr1k3r/8/8/8/8/8/8/RR1K3R w KBkb - 0 1", 0x3C0, {{"b1", "h1"}, {"b8", "h8"}}},
        {"rr1k3r/8/8/8/8/8/8/RR1K3R w Bk - 0 1", CASTLE_WQ | CASTLE_BK, {{"b1", ""}, {"", "h8"}}},
        // The king between rooks on both sides next to it.
        {"rkr5/8/8/8/8/8/8/RKR5 w KQkq - 0 1", 0x3C0, {{"a1", "c1"}, {"a8", "c8"}}},
        // The white king off e1 in Chess960: KQ are its outermost rooks.
        {"4k3/8/8/8/8/8/8/R4K1R w KQ - 0 1", CASTLE_WK | CASTLE_WQ, {{"a1", "h1"}, {"", ""}}},
        // Repeated and mixed letters for one rook; other characters passed over.
        {"1r4kr/8/8/8/8/8/8/1R4KR w KHQBx - 0 1", CASTLE_WK | CASTLE_WQ, {{"b1", "h1"}, {"", ""}}},
        {"1r4kr/8/8/8/8/8/8/1R4KR w - - 0 1", 0, {{"", ""}, {"", ""}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fen);
        ASSERT_TRUE(setPosition(c.fen));
        EXPECT_EQ(pos.stateFlags & CASTLE_ALL, c.rights);
        for (Colour col = WHITE; col <= BLACK; col++)
            for (int side = 0; side < 2; side++)
                if (*c.rooks[col][side]) {
                    EXPECT_EQ(castleRules[col][side].rook, sq(c.rooks[col][side])) << col << side;
                    EXPECT_EQ(castleRules[col][side].king, pos.kingSquare[col]);
                }
    }
}

// A castling field that names no possible rook is refused as a whole, in
// either mode, and the position and its rules stay as they were.
TEST_F(Chess960, ImpossibleCastlingFieldsAreRefusedChangingNothing) {
    struct Case {
        bool chess960;
        const char *fen;
    } cases[] = {
        {true, "1r4kr/8/8/8/8/8/8/1R4K1 w K - 0 1"},       // no rook beside the king
        {true, "1k6/8/8/8/8/8/8/1K5R w Q - 0 1"},          // no rook on the queen's side
        {true, "k7/8/8/8/8/8/4K3/R6R w K - 0 1"},          // king off its back rank
        {false, "k7/8/8/8/8/8/4K3/R6R w H - 0 1"},
        {false, "4k3/8/8/8/8/8/8/4K3 w A - 0 1"},          // no rook on a1
        {false, "4k3/8/8/8/8/8/8/r3K3 w A - 0 1"},         // an enemy rook there
        {false, "4k3/8/8/8/8/8/8/n3K2R w A - 0 1"},        // a knight there
        {false, "4k3/8/8/8/8/8/8/R3K2R w E - 0 1"},        // the king's own file
        {true, "4k3/8/8/8/8/8/8/R3K1RR w HG - 0 1"},       // two rooks for one right
        {true, "4k3/8/8/8/8/8/8/R3K1RR w KG - 0 1"},
        {false, "r3k2r/8/8/8/8/8/8/R3K2R w KQkqc - 0 1"},  // c8 is empty
    };
    const char *before = "rkr5/pppppppp/8/8/8/8/PPPPPPPP/RKR5 w KQkq - 0 1";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fen);
        chess960 = true;
        const Setting was = settingOf(before);
        chess960 = c.chess960;
        EXPECT_EQ(setPosition(c.fen), 0);
        Setting now;
        now.take();
        EXPECT_TRUE(now == was);
    }
}

// Castled boards from the rules by hand: the king on g1 or c1, the rook on
// f1 or d1, whatever stood where; made and unmade, the position comes back.
TEST_F(Chess960, CastlingLeavesKingAndRookOnTheirSquares) {
    struct Case {
        const char *fen, *text, *after;
    } cases[] = {
        {"1r4kr/8/8/8/8/8/8/1R4KR w HBhb - 0 1", "O-O", "1r4kr/8/8/8/8/8/8/1R3RK1 b hb - 1 1"},
        {"1r4kr/8/8/8/8/8/8/1R4KR w HBhb - 0 1", "O-O-O", "1r4kr/8/8/8/8/8/8/2KR3R b hb - 1 1"},
        {"r3k2r/8/8/8/8/8/8/3RKR2 w DF - 0 1", "O-O", "r3k2r/8/8/8/8/8/8/3R1RK1 b - - 1 1"},
        {"r3k2r/8/8/8/8/8/8/3RKR2 w DF - 0 1", "O-O-O", "r3k2r/8/8/8/8/8/8/2KR1R2 b - - 1 1"},
        {"rkr5/8/8/8/8/8/8/R3K2R b kq - 0 1", "O-O", "r4rk1/8/8/8/8/8/8/R3K2R w - - 1 2"},
        {"5k2/8/8/8/8/8/8/1K5R w H - 0 1", "b1h1", "5k2/8/8/8/8/8/8/5RK1 b - - 1 1"},
        {"rr1k3r/8/8/8/8/8/8/RR1K3R w KBkb - 0 1", "d1b1", "rr1k3r/8/8/8/8/8/8/R1KR3R b kb - 1 1"},
        // The standard geometry keeps its word and the king's two-file move.
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1h1", "r3k2r/8/8/8/8/8/8/R4RK1 b kq - 1 1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.text);
        const Setting want = settingOf(c.after);
        ASSERT_TRUE(setPosition(c.fen));
        Setting before;
        before.take();
        char text[16];
        strcpy(text, c.text);
        const Colour side = pos.sideToMove;
        const Move m = readMove(text, side, 0);
        ASSERT_GT(m, 0);
        EXPECT_TRUE(isCastling(m));
        int flags;
        const HashKey key = boardKeyAfter(side, m, flags);
        makeMove(side, m);
        EXPECT_TRUE(positionIsConsistent());
        EXPECT_EQ(pos.boardKey, key);
        EXPECT_EQ(pos.stateFlags, flags);
        EXPECT_EQ(memcmp(pos.kindSets, want.board, sizeof pos.kindSets + sizeof pos.colourSets), 0);
        EXPECT_EQ(pos.kingSquare[side], castleRuleOf(side, m).kingTo);
        EXPECT_EQ(pos.stateFlags & CASTLE_ALL, reinterpret_cast<const Position *>(want.board)->stateFlags);
        unmakeMove(side, m);
        Setting back;
        back.take();
        EXPECT_TRUE(back == before);
    }
}

// Every move of small trees from the castling positions: the key and flags
// ahead of the move, the checkers found from the move, and exact unmaking.
void walk(int depth, Colour side, int ply, int &castlings) {
    listMoves(attackersOf(pos.kingSquare[side], side), side, ply);
    const std::vector<Move> moves(moveList[ply], moveList[ply] + moveCount[ply]);
    for (Move m : moves) {
        unsigned char before[offsetof(Position, undoStack)];
        memcpy(before, &pos, sizeof before);
        int flags;
        const HashKey key = boardKeyAfter(side, m, flags);
        castlings += isCastling(m);
        makeMove(side, m);
        ASSERT_TRUE(positionIsConsistent()) << m;
        ASSERT_EQ(pos.boardKey, key) << m;
        ASSERT_EQ(pos.stateFlags, flags) << m;
        ASSERT_EQ(checkersAfterMove(side, m), attackersOf(pos.kingSquare[side ^ 1], side ^ 1)) << m;
        if (depth > 1) walk(depth - 1, side ^ 1, ply + 1, castlings);
        unmakeMove(side, m);
        ASSERT_EQ(memcmp(before, &pos, sizeof before), 0) << m;
        if (testing::Test::HasFatalFailure()) return;
    }
}

TEST_F(Chess960, EveryMoveOfSmallTreesKeepsThePositionExact) {
    const std::vector<EpdCase> cases = readOracleCounts();
    ASSERT_GT(cases.size(), 960u);
    int castlings = 0;
    for (size_t i = 960; i < cases.size(); i++) {
        ASSERT_TRUE(setPosition(cases[i].fen.c_str()));
        walk(3, pos.sideToMove, 0, castlings);
        ASSERT_FALSE(HasFatalFailure()) << cases[i].fen;
    }
    EXPECT_GT(castlings, 1000);
}

std::string fenOf() {
    char text[128];
    const int n = writeFen(text);
    EXPECT_EQ(size_t(n), strlen(text));
    return text;
}

// Written out, a position reads back to itself in the mode it was written
// in: the oracle's positions in Chess960, and the same boards in standard
// chess where KQkq name only the corner rooks beside a king on e1 or e8.
TEST_F(Chess960, WrittenFenReadsBackToTheSamePosition) {
    const std::vector<EpdCase> cases = readOracleCounts();
    ASSERT_GT(cases.size(), 960u);
    int fileLetters = 0;
    for (bool mode : {true, false}) {
        for (const EpdCase &c : cases) {
            chess960 = true;
            ASSERT_TRUE(setPosition(c.fen.c_str()));
            chess960 = mode;
            Setting was;
            was.take();
            const std::string text = fenOf();
            SCOPED_TRACE(c.fen + " -> " + text);
            ASSERT_TRUE(setPosition(text.c_str()));
            Setting now;
            now.take();
            EXPECT_TRUE(now == was);
            const std::string field = text.substr(text.find(' ', text.find(' ') + 1) + 1);
            fileLetters += field.find_first_of("ABCDEFGHabcdefgh") < field.find(' ');
        }
    }
    EXPECT_GT(fileLetters, 900) << "in standard chess the 960 set-ups take file letters";
    struct Case {
        bool chess960;
        const char *fen, *written;
    } cases2[] = {
        {true, "rr1k3r/8/8/8/8/8/8/RR1K3R w HBhb - 0 1", "rr1k3r/8/8/8/8/8/8/RR1K3R w KBkb - 0 1"},
        {false, "rr1k3r/8/8/8/8/8/8/RR1K3R w HBhb - 0 1", "rr1k3r/8/8/8/8/8/8/RR1K3R w HBhb - 0 1"},
        {false, "rr1k3r/8/8/8/8/8/8/RR1K3R w KBkb - 0 1", "rr1k3r/8/8/8/8/8/8/RR1K3R w Bb - 0 1"},
        {true, "1r4kr/8/8/8/8/8/8/1R4KR b HBh - 7 30", "1r4kr/8/8/8/8/8/8/1R4KR b KQk - 7 30"},
        {false, START_FEN, START_FEN},
        {true, START_FEN, START_FEN},
        {false, "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
         "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3"},
        {false, "4k3/8/8/8/8/8/8/R4K1R w H - 0 1", "4k3/8/8/8/8/8/8/R4K1R w H - 0 1"},
        {true, "4k3/8/8/8/8/8/8/R4K1R w H - 0 1", "4k3/8/8/8/8/8/8/R4K1R w K - 0 1"},
    };
    for (const Case &c : cases2) {
        SCOPED_TRACE(c.fen);
        chess960 = c.chess960;
        ASSERT_TRUE(setPosition(c.fen));
        EXPECT_EQ(fenOf(), c.written);
    }
}

std::string printed(Move m) {
    testing::internal::CaptureStdout();
    writeMove(m);
    return testing::internal::GetCapturedStdout();
}

int read(const char *text, Colour c, Move given = 0) {
    char buffer[64];
    snprintf(buffer, sizeof buffer, "%s", text);
    return readMove(buffer, c, given);
}

// Each castling in the three notations, and each form read back in every
// mode; a king's step to the castling square stays a step.
TEST_F(Chess960, CastlingIsReadAndWrittenInEveryForm) {
    struct Case {
        const char *fen;
        int kingSide;
        const char *kingMove, *takesRook, *oo;
    } cases[] = {
        {"1r4kr/8/8/8/8/8/8/1R4KR w HBhb - 0 1", 1, "g1g1", "g1h1", "O-O"},
        {"1r4kr/8/8/8/8/8/8/1R4KR w HBhb - 0 1", 0, "g1c1", "g1b1", "O-O-O"},
        {"1r4kr/8/8/8/8/8/8/1R4KR b HBhb - 0 1", 0, "g8c8", "g8b8", "O-O-O"},
        {"1k5r/8/8/8/8/8/8/RKR5 w KQ - 0 1", 1, "b1g1", "b1c1", "O-O"},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", 1, "e8g8", "e8h8", "O-O"},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", 0, "e1c1", "e1a1", "O-O-O"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.oo);
        ASSERT_TRUE(setPosition(c.fen));
        const Colour side = pos.sideToMove;
        const Move m = castleRules[side][c.kingSide].move;
        ASSERT_TRUE(isCastling(m));
        const char *forms[] = {c.kingMove, c.takesRook, c.oo};
        const int modes[] = {CASTLING_KING_MOVE, CASTLING_KING_TAKES_ROOK, CASTLING_O_O};
        for (int i = 0; i < 3; i++) {
            setCastlingNotation(modes[i]);
            EXPECT_EQ(printed(m), forms[i]);
            // Every form is read in every mode.
            for (const char *form : forms) {
                EXPECT_EQ(read(form, side), m) << form;
                EXPECT_EQ(read(form, side, m), m) << form;
            }
        }
    }
    // The king on f1 may step to g1 or castle there: f1g1 is the step, O-O
    // and f1h1 the castling.
    setCastlingNotation(CASTLING_KING_MOVE);
    ASSERT_TRUE(setPosition("1r3k1r/8/8/8/8/8/8/1R3K1R w HBhb - 0 1"));
    const Move step = reference::word(sq("f1"), sq("g1"), KING, WHITE);
    const Move castle = castleRules[WHITE][1].move;
    EXPECT_EQ(read("f1g1", WHITE), step);
    EXPECT_EQ(read("Kg1", WHITE), step);
    EXPECT_EQ(read("O-O", WHITE), castle);
    EXPECT_EQ(read("f1h1", WHITE), castle);
    EXPECT_EQ(printed(castle), "f1g1");
    setCastlingNotation(CASTLING_KING_TAKES_ROOK);
    EXPECT_EQ(printed(castle), "f1h1");
    EXPECT_EQ(printed(step), "f1g1");
    // No right, no castling in any form.
    ASSERT_TRUE(setPosition("1r3k1r/8/8/8/8/8/8/1R3K1R w Bhb - 0 1"));
    EXPECT_EQ(read("O-O", WHITE), 0);
    EXPECT_EQ(read("f1h1", WHITE), 0);
}

} // namespace
