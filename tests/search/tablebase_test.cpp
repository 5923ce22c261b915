// Endgame tables: the root moves kept, checked against the library's own
// verdicts and distances of every child (the tables beside the repository,
// ../shared/syzygy from its root, or $QUORVANE_SYZYGY). Every kept move
// keeps the verdict; without a repetition more than the shortest wins are
// kept, after one only the shortest, so that the game cannot go round again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "movegen/movegen.h"
#include "position/position.h"
#include "search/tablebase.h"
#include "tests/reference.h"

#if QUORVANE_TABLES
#include <tbprobe.h>

namespace {

using reference::sq;

std::string tablePath() {
    const char *given = getenv("QUORVANE_SYZYGY");
    return given ? given : QUORVANE_TEST_DATA "/../../../shared/syzygy";
}

std::vector<std::string> reports;
void keepReport(bool, const char *text) { reports.push_back(text); }

Move legalMove(Colour side, const char *from, const char *to) {
    listMoves(attackersOf(pos.kingSquare[side], side), side, 0);
    for (int i = 0; i < moveCount[0]; i++)
        if (moveFrom(moveList[0][i]) == sq(from) && moveTo(moveList[0][i]) == sq(to)) return moveList[0][i];
    return 0;
}

// A move of the game, recorded as the game records it for the repetition test.
void playMove(const char *text) {
    const Colour side = pos.sideToMove;
    const Move m = legalMove(side, text, text + 2);
    ASSERT_NE(m, 0) << text;
    makeMove(side, m);
    pos.sideToMove = side ^ 1;
    pos.keyHistory[pos.plyClock & (MAX_GAME_PLY - 1)] = positionKey(side ^ 1);
}

// The library's verdict and distance for the side to move now.
unsigned libraryProbe() {
    const Bitboard *k = pos.kindSets;
    return tb_probe_root(pos.colourSets[WHITE], pos.colourSets[BLACK], k[KING], k[QUEEN], k[ROOK], k[BISHOP],
                         k[KNIGHT], k[PAWN], unsigned(pos.plyClock >> 10), 0, unsigned(pos.stateFlags & EP_MASK),
                         pos.sideToMove == WHITE, nullptr);
}

struct Child {
    Move move;
    unsigned wdl, dtz; // of the opponent, after the move
};

std::vector<Child> children() {
    const Colour side = pos.sideToMove;
    listMoves(attackersOf(pos.kingSquare[side], side), side, 0);
    const std::vector<Move> moves(moveList[0], moveList[0] + moveCount[0]);
    std::vector<Child> result;
    for (Move m : moves) {
        makeMove(side, m);
        pos.sideToMove = side ^ 1;
        const unsigned r = libraryProbe();
        unmakeMove(side, m);
        pos.sideToMove = side;
        EXPECT_NE(r, unsigned(TB_RESULT_FAILED));
        result.push_back({m, TB_GET_WDL(r), TB_GET_DTZ(r)});
    }
    return result;
}

std::vector<Move> keptMoves(int &score) {
    Move moves[MAX_MOVES];
    const int n = tablebaseRootMoves(pos.sideToMove, moves, score);
    return std::vector<Move>(moves, moves + n);
}

class Tablebase : public testing::Test {
protected:
    void SetUp() override {
        reports.clear();
        setTablebasePath(tablePath().c_str(), keepReport);
        ASSERT_EQ(tablebasePieces, 4) << "no tables at " << tablePath();
    }
    void TearDown() override { setTablebasePath("", keepReport); }
};

TEST_F(Tablebase, KeptMovesKeepTheWinAndAfterARepetitionOnlyTheShortest) {
    // King, bishop and knight against king, the knight's moves repeated: the
    // position reached last stood there two moves before.
    const char *root = "8/8/8/4k3/8/8/8/KBN5 w - - 0 1";
    ASSERT_TRUE(setPosition(root));
    for (const char *m : {"c1e2", "e5e6", "e2c1", "e6e5", "c1e2", "e5e6"}) playMove(m);
    int repeatedScore;
    const std::vector<Move> repeated = keptMoves(repeatedScore);
    const std::vector<Child> options = children();

    // The same position and counts without the repetition.
    ASSERT_TRUE(setPosition("8/8/4k3/8/8/8/4N3/KB6 w - - 6 4"));
    int freshScore;
    const std::vector<Move> fresh = keptMoves(freshScore);

    unsigned shortest = 1000;
    for (const Child &c : options)
        if (c.wdl == TB_LOSS) shortest = std::min(shortest, c.dtz);
    std::vector<Move> shortestMoves;
    for (const Child &c : options)
        if (c.wdl == TB_LOSS && c.dtz == shortest) shortestMoves.push_back(c.move);
    ASSERT_FALSE(shortestMoves.empty());

    auto child = [&](Move m) {
        for (const Child &c : options)
            if (c.move == m) return c;
        return Child{0, TB_DRAW, 0};
    };
    for (Move m : fresh) EXPECT_EQ(child(m).wdl, unsigned(TB_LOSS)) << "a kept move gives the win away";
    for (Move m : shortestMoves) EXPECT_NE(std::find(fresh.begin(), fresh.end(), m), fresh.end());
    // More than the shortest wins stay open: the repetition has something to narrow.
    EXPECT_GT(fresh.size(), shortestMoves.size());
    std::vector<Move> a = repeated, b = shortestMoves;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b) << "after a repetition the kept moves are not exactly the shortest wins";

    // Either way the win shows: 20000 less the root's distance.
    const unsigned rootDtz = TB_GET_DTZ(libraryProbe());
    EXPECT_EQ(freshScore, TABLE_WIN_SCORE - int(rootDtz));
    EXPECT_EQ(repeatedScore, freshScore);
}

TEST_F(Tablebase, ADrawnRootKeepsEveryDrawAndNoLoss) {
    // The rook's side can give itself up for the queen, which draws; the
    // other moves lose.
    ASSERT_TRUE(setPosition("8/8/8/8/3k4/8/1r6/KQ6 b - - 0 1"));
    int score;
    const std::vector<Move> kept = keptMoves(score);
    const std::vector<Child> options = children();
    size_t draws = 0;
    for (const Child &c : options) {
        const bool isKept = std::find(kept.begin(), kept.end(), c.move) != kept.end();
        draws += c.wdl == TB_DRAW;
        EXPECT_EQ(isKept, c.wdl == TB_DRAW) << "kept " << isKept << ", the opponent's verdict " << c.wdl;
    }
    EXPECT_GT(draws, 0u);
    EXPECT_LT(draws, options.size());
    EXPECT_EQ(score, 0);
}

TEST_F(Tablebase, AWinTheFiftyMoveRuleSpoilsShowsAsADrawUnderTheRule) {
    ASSERT_TRUE(setPosition("8/8/8/4k3/8/8/8/KBN5 w - - 80 1"));
    const unsigned root = libraryProbe();
    ASSERT_EQ(TB_GET_WDL(root), unsigned(TB_CURSED_WIN));
    int score = 12345;
    EXPECT_FALSE(keptMoves(score).empty());
    EXPECT_EQ(score, 0);
    tablebaseSettings.rule50 = false;
    EXPECT_FALSE(keptMoves(score).empty());
    tablebaseSettings.rule50 = true;
    EXPECT_EQ(score, TABLE_WIN_SCORE - int(TB_GET_DTZ(root)));
}

TEST_F(Tablebase, PathsAreReportedAndAnEmptyOneLoadsNothing) {
    EXPECT_EQ(reports.back(), "endgame tables: 35 verdict and 35 distance tables, up to 4 pieces, in " + tablePath());
    setTablebasePath("<empty>", keepReport);
    EXPECT_EQ(tablebasePieces, 0);
    ASSERT_TRUE(setPosition("8/8/8/4k3/8/8/8/KBN5 w - - 0 1"));
    int score = 12345;
    EXPECT_TRUE(keptMoves(score).empty());
    EXPECT_EQ(score, 12345);
}

} // namespace

#endif
