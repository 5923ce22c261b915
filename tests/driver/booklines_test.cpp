// Book lines in play, with lines filled here: pruning after every game move
// of either side, the reply of a live line, a line dropped at its last
// move, lines of the other colour, "setboard" switching the book off, and
// the choice among live lines over many seeds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "game_setup.h"

using namespace game_setup;

namespace {

// Line k for side, holding the game's first moves and the end mark.
void storeLine(int k, Colour side, const std::vector<std::string> &coords) {
    const std::vector<Move> words = wordsOf(coords);
    ASSERT_LT(words.size(), size_t(BOOK_LINE_MOVES));
    for (size_t i = 0; i < words.size(); i++) bookMoves[BOOK_LINE_MOVES * k + i] = words[i];
    bookMoves[BOOK_LINE_MOVES * k + words.size()] = 0;
    bookLineSide[k] = side;
    bookLineCount[side]++;
}

// A new game from the start with the lines stored and the book in use.
void startWithBook() {
    setGamePosition(START_FEN);
    engine.bookActive = 1;
}

const std::vector<std::string> OPEN_GAME = {"e2e4", "e7e5", "g1f3", "b8c6"};

TEST(BookLines, BlackLineAnswersAlongTheGame) {
    newGame();
    storeLine(0, BLACK, OPEN_GAME);
    startWithBook();
    ASSERT_EQ(play("e2e4"), 0);
    EXPECT_EQ(bookLineCount[BLACK], 1);
    srand(1);
    EXPECT_EQ(bookMove(BLACK), coord("e7e5"));
    EXPECT_EQ(engine.bookActive, 1);
    ASSERT_EQ(play("e7e5"), 0);
    ASSERT_EQ(play("g1f3"), 0);
    EXPECT_EQ(bookLineCount[BLACK], 1);
    EXPECT_EQ(bookMove(BLACK), coord("b8c6"));
    EXPECT_EQ(engine.bookActive, 1);
    // The reply is the line's last move: the line is gone at once.
    ASSERT_EQ(play("b8c6"), 0);
    EXPECT_EQ(bookLineCount[BLACK], 0);
    EXPECT_EQ(bookLineSide[0], 2);
    ASSERT_EQ(play("f1b5"), 0);
    EXPECT_EQ(bookMove(BLACK), 0);
    EXPECT_EQ(engine.bookActive, 0);
}

TEST(BookLines, AnotherSecondMoveOfWhiteDropsTheLine) {
    newGame();
    storeLine(0, BLACK, OPEN_GAME);
    startWithBook();
    ASSERT_EQ(play("e2e4"), 0);
    ASSERT_EQ(play("e7e5"), 0);
    ASSERT_EQ(play("d2d4"), 0);
    EXPECT_EQ(bookLineCount[BLACK], 0);
    EXPECT_EQ(bookLineSide[0], 2);
    EXPECT_EQ(bookMove(BLACK), 0);
    EXPECT_EQ(engine.bookActive, 0);
}

TEST(BookLines, AnotherFirstMoveDropsTheLine) {
    newGame();
    storeLine(0, BLACK, OPEN_GAME);
    startWithBook();
    ASSERT_EQ(play("d2d4"), 0);
    EXPECT_EQ(bookLineCount[BLACK], 0);
    EXPECT_EQ(bookLineSide[0], 2);
    EXPECT_EQ(engine.bookActive, 1); // pruning alone keeps the flag
    EXPECT_EQ(bookMove(BLACK), 0);
    EXPECT_EQ(engine.bookActive, 0);
}

// A line for White serves from White's first move; the engine playing Black
// finds no line of its own and searches.
TEST(BookLines, WhiteLineServesOnlyWhite) {
    newGame();
    storeLine(0, WHITE, {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5"});
    startWithBook();
    srand(7);
    EXPECT_EQ(bookMove(WHITE), coord("e2e4"));
    ASSERT_EQ(play("e2e4"), 0);
    ASSERT_EQ(play("e7e5"), 0);
    EXPECT_EQ(bookLineCount[WHITE], 1);
    EXPECT_EQ(bookMove(WHITE), coord("g1f3"));
    ASSERT_EQ(play("g1f3"), 0);
    ASSERT_EQ(play("b8c6"), 0);
    EXPECT_EQ(bookMove(WHITE), coord("f1b5"));
    ASSERT_EQ(play("f1b5"), 0);
    EXPECT_EQ(bookLineCount[WHITE], 0);

    newGame();
    storeLine(0, WHITE, {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5"});
    startWithBook();
    ASSERT_EQ(play("e2e4"), 0);
    EXPECT_EQ(bookLineCount[WHITE], 1);
    EXPECT_EQ(bookMove(BLACK), 0);
    EXPECT_EQ(engine.bookActive, 0);
}

// Lines of both colours are pruned after every game move; a line of neither
// colour is never counted or used.
TEST(BookLines, BothColoursArePrunedAndNeutralLinesIgnored) {
    newGame();
    storeLine(0, WHITE, {"e2e4", "c7c5", "g1f3"});
    storeLine(1, BLACK, {"e2e4", "e7e5", "g1f3", "b8c6"});
    storeLine(2, BLACK, {"d2d4", "d7d5"});
    storeLine(3, WHITE, {"d2d4", "g8f6", "c2c4"});
    // Line 4 holds moves but belongs to no side.
    const std::vector<Move> neutral = wordsOf({"e2e4", "d7d5", "e4d5"});
    for (size_t i = 0; i < neutral.size(); i++) bookMoves[BOOK_LINE_MOVES * 4 + i] = neutral[i];
    startWithBook();
    ASSERT_EQ(play("e2e4"), 0);
    EXPECT_EQ(bookLineCount[WHITE], 1);
    EXPECT_EQ(bookLineCount[BLACK], 1);
    EXPECT_EQ(bookLineSide[2], 2);
    EXPECT_EQ(bookLineSide[3], 2);
    EXPECT_EQ(bookLineSide[4], 2);
    srand(3);
    EXPECT_EQ(bookMove(BLACK), coord("e7e5"));
    ASSERT_EQ(play("c7c5"), 0);
    EXPECT_EQ(bookLineCount[WHITE], 1);
    EXPECT_EQ(bookLineCount[BLACK], 0);
    EXPECT_EQ(bookMove(WHITE), coord("g1f3"));
}

// Take-backs do not bring dropped lines back.
TEST(BookLines, TakeBacksKeepDroppedLinesDropped) {
    newGame();
    storeLine(0, BLACK, OPEN_GAME);
    startWithBook();
    ASSERT_EQ(play("d2d4"), 0);
    takeBack();
    EXPECT_EQ(bookLineCount[BLACK], 0);
    ASSERT_EQ(play("e2e4"), 0);
    EXPECT_EQ(bookLineCount[BLACK], 0);
    EXPECT_EQ(bookMove(BLACK), 0);
}

TEST(BookLines, SettingUpAPositionSwitchesTheBookOff) {
    newGame();
    storeLine(0, BLACK, OPEN_GAME);
    startWithBook();
    ASSERT_EQ(play("e2e4"), 0);
    ASSERT_TRUE(setGamePosition("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1"));
    EXPECT_EQ(engine.bookActive, 0);
    // The same through "setboard".
    startWithBook();
    char line[] = "setboard rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1\n";
    EXPECT_EQ(executeCommand(line), 0);
    EXPECT_EQ(engine.bookActive, 0);
    // With the book off the lines are no longer pruned.
    const int count = bookLineCount[BLACK];
    ASSERT_EQ(play("c7c5"), 0);
    EXPECT_EQ(bookLineCount[BLACK], count);
}

// A line that fills all 32 of its entries has no end mark of its own: it is
// dropped after its last move and never read into the next slot.
TEST(BookLines, FullLineEndsWithinItsOwnEntries) {
    newGame();
    const std::vector<std::string> game = {
        "e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6", "b5a4", "g8f6", "e1g1", "f8e7", "f1e1",
        "b7b5", "a4b3", "d7d6", "c2c3", "e8g8", "h2h3", "c6b8", "d2d4", "b8d7", "b1d2", "c8b7",
        "b3c2", "f8e8", "d2f1", "e7f8", "f1g3", "g7g6", "a2a4", "c7c5", "d4d5", "c5c4"};
    ASSERT_EQ(game.size(), 32u);
    const std::vector<Move> words = wordsOf(game);
    ASSERT_EQ(words.size(), 32u);
    for (int i = 0; i < 32; i++) bookMoves[i] = words[i];
    bookLineSide[0] = BLACK;
    bookLineCount[BLACK] = 1;
    // The next slot begins with a move that would look like a 33rd.
    bookMoves[32] = words[0];
    startWithBook();
    for (int i = 0; i < 31; i++) {
        if (i % 2 == 1) {
            EXPECT_EQ(bookMove(BLACK), words[i]) << "ply " << i;
        }
        ASSERT_EQ(playGameMove(words[i]), 0) << "ply " << i;
        ASSERT_EQ(bookLineCount[BLACK], 1) << "after ply " << i;
    }
    EXPECT_EQ(bookMove(BLACK), words[31]);
    ASSERT_EQ(playGameMove(words[31]), 0);
    EXPECT_EQ(bookLineCount[BLACK], 0);
    EXPECT_EQ(bookLineSide[0], 2);
}

// Two live lines for the side to move are chosen about equally often over
// many seeds; three lines, with lines of the other colour and dropped
// lines between them, likewise.
TEST(BookLines, LiveLinesAreChosenAboutEquallyOften) {
    struct Case {
        std::vector<std::pair<Colour, std::vector<std::string>>> lines;
        std::vector<std::string> replies; // the live Black replies after e2e4
    } cases[] = {
        {{{BLACK, {"e2e4", "e7e5", "g1f3"}}, {BLACK, {"e2e4", "c7c5", "g1f3"}}}, {"e7e5", "c7c5"}},
        {{{BLACK, {"e2e4", "e7e6", "d2d4"}},
          {WHITE, {"e2e4", "e7e5", "g1f3"}},
          {BLACK, {"d2d4", "d7d5", "c2c4"}},
          {BLACK, {"e2e4", "c7c6", "d2d4"}},
          {WHITE, {"e2e4", "c7c5", "b1c3"}},
          {BLACK, {"e2e4", "d7d5", "e4d5"}}},
         {"e7e6", "c7c6", "d7d5"}},
    };
    for (const Case &c : cases) {
        newGame();
        for (size_t k = 0; k < c.lines.size(); k++) storeLine(int(k) * 3, c.lines[k].first, c.lines[k].second);
        startWithBook();
        ASSERT_EQ(play("e2e4"), 0);
        ASSERT_EQ(bookLineCount[BLACK], int(c.replies.size()));
        std::map<Move, int> seen;
        const int draws = 3000;
        for (unsigned seed = 1; seed <= unsigned(draws); seed++) {
            srand(seed);
            seen[bookMove(BLACK)]++;
            ASSERT_EQ(engine.bookActive, 1);
        }
        ASSERT_EQ(seen.size(), c.replies.size());
        const int expected = draws / int(c.replies.size());
        for (const std::string &r : c.replies) {
            const int n = seen[coord(r)];
            EXPECT_GT(n, expected * 85 / 100) << r;
            EXPECT_LT(n, expected * 115 / 100) << r;
        }
    }
}

// The choice depends on the seed alone: the same seed, the same reply.
TEST(BookLines, SameSeedSameReply) {
    newGame();
    storeLine(0, BLACK, {"e2e4", "e7e5", "g1f3"});
    storeLine(1, BLACK, {"e2e4", "c7c5", "g1f3"});
    startWithBook();
    ASSERT_EQ(play("e2e4"), 0);
    for (unsigned seed : {11u, 12u, 4000000000u}) {
        srand(seed);
        const Move first = bookMove(BLACK);
        srand(seed);
        EXPECT_EQ(bookMove(BLACK), first) << seed;
    }
}

} // namespace
