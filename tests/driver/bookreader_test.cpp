// The opening book reader: the one-line form with its messages, the tag
// rule, the limits of a line and of the table, the PGN that interfaces
// save, and a bounded fuzz run over broken book files. Expected lines are
// derived from coordinate moves replayed on the move generator, never from
// the reader itself.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "game_setup.h"
#include "movegen/movegen.h"
#include "position/position.h"

namespace {

using game_setup::wordsOf;

// A Ruy Lopez of 40 plies in short algebraic notation and, move for move,
// in coordinates; castling is written "O-O" here and as the king's move there.
const char *const LOPEZ_SAN[] = {
    "e4",   "e5",  "Nf3", "Nc6", "Bb5", "a6",  "Ba4", "Nf6", "O-O", "Be7",
    "Re1",  "b5",  "Bb3", "d6",  "c3",  "O-O", "h3",  "Nb8", "d4",  "Nbd7",
    "Nbd2", "Bb7", "Bc2", "Re8", "Nf1", "Bf8", "Ng3", "g6",  "a4",  "c5",
    "d5",   "c4",  "Bg5", "h6",  "Be3", "Nc5", "Qd2", "h5",  "Bg5", "Be7",
};
const char *const LOPEZ_COORD[] = {
    "e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6", "b5a4", "g8f6", "e1g1", "f8e7",
    "f1e1", "b7b5", "a4b3", "d7d6", "c2c3", "e8g8", "h2h3", "c6b8", "d2d4", "b8d7",
    "b1d2", "c8b7", "b3c2", "f8e8", "d2f1", "e7f8", "f1g3", "g7g6", "a2a4", "c7c5",
    "d4d5", "c5c4", "c1g5", "h7h6", "g5e3", "d7c5", "d1d2", "h6h5", "e3g5", "f8e7",
};
constexpr int LOPEZ_PLIES = 40;
static_assert(sizeof LOPEZ_SAN / sizeof *LOPEZ_SAN == LOPEZ_PLIES, "a SAN move per ply");
static_assert(sizeof LOPEZ_COORD / sizeof *LOPEZ_COORD == LOPEZ_PLIES, "a coordinate move per ply");

std::vector<Move> lopezWords(int plies) {
    return wordsOf(std::vector<std::string>(LOPEZ_COORD, LOPEZ_COORD + plies));
}

// One-line form of the first plies of the Lopez, ending with tail.
std::string lopezOneLine(int plies, const std::string &tail) {
    std::string s;
    for (int i = 0; i < plies; i++) {
        if (i % 2 == 0) s += std::to_string(i / 2 + 1) + ".";
        s += LOPEZ_SAN[i];
        s += " ";
    }
    return s + tail + "\n";
}

// The stored line of slot k: its entries up to the end mark or all 32.
std::vector<Move> lineOf(int k) {
    std::vector<Move> line;
    for (int i = 0; i < BOOK_LINE_MOVES && bookMoves[BOOK_LINE_MOVES * k + i] != 0; i++)
        line.push_back(bookMoves[BOOK_LINE_MOVES * k + i]);
    return line;
}

const char BLACK_TAGS[] = "[Event \"Game\"]\n[White \"Other\"]\n[Black \"Quorvane 5.3.1 KX\"]\n\n";
const char WHITE_TAGS[] = "[Event \"Game\"]\n[White \"Quorvane 5.3.1 KX\"]\n[Black \"Other\"]\n\n";

struct Output {
    std::string out, err;
};

// Every test runs in a fresh directory of its own, where the book file is
// written; the reader looks for it in the working directory.
class BookReader : public testing::Test {
protected:
    char dir[4096] = {0};
    char home[4096] = {0};

    void SetUp() override {
        ASSERT_NE(getcwd(home, sizeof home), nullptr);
        const char *tmp = getenv("TMPDIR");
        snprintf(dir, sizeof dir, "%s/quorvane-book-XXXXXX", tmp && *tmp ? tmp : "/tmp");
        ASSERT_NE(mkdtemp(dir), nullptr);
        ASSERT_EQ(chdir(dir), 0);
        engine.pondering = 0;
        engine.positionRefused = 0;
    }
    void TearDown() override {
        remove(BOOK_FILE);
        EXPECT_EQ(chdir(home), 0);
        rmdir(dir);
        setPosition(START_FEN);
        engine.bookActive = 0;
    }

    static void writeBook(const std::string &text) {
        FILE *f = fopen(BOOK_FILE, "wb");
        ASSERT_NE(f, nullptr);
        fwrite(text.data(), 1, text.size(), f);
        fclose(f);
    }

    static Output load() {
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        loadBook();
        fflush(stdout);
        fflush(stderr);
        Output o;
        o.out = testing::internal::GetCapturedStdout();
        o.err = testing::internal::GetCapturedStderr();
        return o;
    }

    static Output loadText(const std::string &text) {
        writeBook(text);
        return load();
    }
};

// The state every load ends in, whatever the file held.
void expectNewGame() {
    Position start;
    memcpy(&start, &pos, sizeof pos);
    setPosition(START_FEN);
    EXPECT_EQ(memcmp(start.kindSets, pos.kindSets, sizeof pos.kindSets), 0);
    EXPECT_EQ(memcmp(start.colourSets, pos.colourSets, sizeof pos.colourSets), 0);
    EXPECT_EQ(start.boardKey, pos.boardKey);
    EXPECT_EQ(start.stateFlags, pos.stateFlags);
    EXPECT_EQ(start.plyClock, pos.plyClock);
    EXPECT_EQ(start.materialBalance, pos.materialBalance);
    EXPECT_EQ(start.sideToMove, WHITE);
    EXPECT_EQ(engine.depthLimit, 32);
    EXPECT_EQ(engine.engineColour, BLACK);
}

// Counts equal the live lines of each side, every live line holds a move,
// and every stored entry is a legal move when replayed from the start.
void expectConsistentBook(const char *what) {
    SCOPED_TRACE(what);
    int live[2] = {0, 0};
    for (int k = 0; k < BOOK_LINES; k++) {
        const int side = bookLineSide[k];
        ASSERT_TRUE(side == WHITE || side == BLACK || side == 2) << "slot " << k;
        if (side != 2) {
            live[side]++;
            EXPECT_NE(bookMoves[BOOK_LINE_MOVES * k], 0) << "live line without a move, slot " << k;
        }
        setPosition(START_FEN);
        Colour mover = WHITE;
        for (Move m : lineOf(k)) {
            listMoves(attackersOf(pos.kingSquare[mover], mover), mover, 0);
            bool legal = false;
            for (int i = 0; i < moveCount[0]; i++) legal |= moveList[0][i] == m;
            ASSERT_TRUE(legal) << "slot " << k << " holds a move that is not legal there";
            makeMove(mover, m);
            mover ^= 1;
        }
    }
    EXPECT_EQ(bookLineCount[WHITE], live[WHITE]);
    EXPECT_EQ(bookLineCount[BLACK], live[BLACK]);
    EXPECT_EQ(engine.bookActive, live[WHITE] + live[BLACK] > 0 ? 1 : 0);
    setPosition(START_FEN);
}

TEST_F(BookReader, OneLineGameForBlack) {
    const Output o = loadText(std::string(BLACK_TAGS) + "1.e4 e5 2.Nf3 Nc6 *\n");
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(bookLineSide[0], BLACK);
    EXPECT_EQ(lineOf(0), wordsOf({"e2e4", "e7e5", "g1f3", "b8c6"}));
    EXPECT_EQ(bookMoves[4], 0);
    EXPECT_EQ(bookLineCount[BLACK], 1);
    EXPECT_EQ(bookLineCount[WHITE], 0);
    EXPECT_EQ(bookLineSide[1], 2);
    EXPECT_EQ(engine.bookActive, 1);
    expectNewGame();
}

TEST_F(BookReader, LoadResetsTheGameSettings) {
    engine.depthLimit = 7;
    engine.engineColour = -1;
    setPosition("4k3/8/8/8/8/8/4P3/4K3 b - - 3 20");
    loadText(std::string(WHITE_TAGS) + "1.d4 d5 *\n");
    expectNewGame();
    EXPECT_EQ(bookLineSide[0], WHITE);
    EXPECT_EQ(bookLineCount[WHITE], 1);
    EXPECT_EQ(engine.bookActive, 1);
}

// The value's first 8 characters against "\"Quorvan"; "[Black" in the name's
// first 6 makes the side Black, any other name White; the later tag decides.
TEST_F(BookReader, TagRuleNamesTheEngine) {
    const struct {
        const char *tags;
        int side;
    } cases[] = {
        {"[White \"Quorvane 5.3.1 KX\"]\n", WHITE},
        {"[Black \"Quorvane 5.3.1 KX\"]\n", BLACK},
        {"[Black \"Quorvane\"]\n", BLACK},
        {"[Black \"QuorvanX\"]\n", BLACK},     // only 8 characters compared
        {"[Black \"Quorva\"]\n", 2},           // too short
        {"[Black \"quorvane\"]\n", 2},         // case counts
        {"[Black Quorvane]\n", 2},             // no quote
        {"[Black\"Quorvane\"]\n", 2},          // one word only
        {"[Blackish \"Quorvane\"]\n", BLACK},  // first 6 characters of the name
        {"[Annotator \"Quorvane\"]\n", WHITE}, // any other name counts as White
        {"[White \"Quorvane\"]\n[Black \"Quorvane\"]\n", BLACK},
        {"[Black \"Quorvane\"]\n[White \"Quorvane\"]\n", WHITE},
        {"[Black \"Quorvane\"]\n[White \"Other\"]\n", BLACK}, // other tags change nothing
        {"[White \"Other\"]\n[Black \"Other\"]\n", 2},
        {"", 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tags);
        loadText(std::string(c.tags) + "\n1.e4 e5 *\n");
        EXPECT_EQ(bookLineSide[0], c.side);
        EXPECT_EQ(bookLineCount[WHITE], c.side == WHITE ? 1 : 0);
        EXPECT_EQ(bookLineCount[BLACK], c.side == BLACK ? 1 : 0);
        EXPECT_EQ(engine.bookActive, c.side == 2 ? 0 : 1);
        EXPECT_EQ(lineOf(0), wordsOf({"e2e4", "e7e5"}));
    }
}

// Tags belong to the next moves line only.
TEST_F(BookReader, SidesFollowTheTagsOfEachGame) {
    loadText(std::string(BLACK_TAGS) + "1.e4 e5 *\n" + WHITE_TAGS + "1.d4 d5 *\n" +
             "[Event \"x\"]\n1.c4 c5 *\n" + BLACK_TAGS + "1.Nf3 Nf6 *\n");
    EXPECT_EQ(bookLineSide[0], BLACK);
    EXPECT_EQ(bookLineSide[1], WHITE);
    EXPECT_EQ(bookLineSide[2], 2);
    EXPECT_EQ(bookLineSide[3], BLACK);
    EXPECT_EQ(bookLineCount[BLACK], 2);
    EXPECT_EQ(bookLineCount[WHITE], 1);
    EXPECT_EQ(lineOf(2), wordsOf({"c2c4", "c7c5"})); // read and replayed, never used
    EXPECT_EQ(lineOf(3), wordsOf({"g1f3", "g8f6"}));
    expectConsistentBook("sides");
}

// In the one-line form a bad move text prints the message of a typed one
// and ends the line there: nothing after it is tried.
TEST_F(BookReader, OneLineMessagesEndTheLine) {
    const struct {
        const char *moves;
        const char *out, *err;
        std::vector<std::string> line;
    } cases[] = {
        {"1.e4 e5 2.Nf9 Nc6 *", "UNKNOWN COMMAND: Nf9\n", "", {"e2e4", "e7e5"}},
        {"1.e4 e5 2.Ke3 Kd5 *", "", "Illegal move: Ke3\n", {"e2e4", "e7e5"}},
        {"1.e4 Ke6 2.Nf3 Nc6 *", "", "Illegal move: Ke6\n", {"e2e4"}},
        {"1.e4 xyz 2.Nf3 Nc6 *", "UNKNOWN COMMAND: xyz\n", "", {"e2e4"}},
        {"1.e5 e5 *", "", "Illegal move: e5\n", {}},
        {"1.e4 e5 2.O-O-O *", "", "Illegal move: Kc1\n", {"e2e4", "e7e5"}}, // castling is rewritten
        {"1.e4 e5 2.Nf3 3.Bb5 *", "UNKNOWN COMMAND: 3.Bb5\n", "", {"e2e4", "e7e5", "g1f3"}},
        // White's text is cut at a further full stop.
        {"1.e4.x e5 *", "", "", {"e2e4", "e7e5"}},
        // Move texts of any notation readMove takes.
        {"1.e2e4 e7e5 2.g1f3 Nc6 *", "", "", {"e2e4", "e7e5", "g1f3", "b8c6"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.moves);
        const Output o = loadText(std::string(BLACK_TAGS) + c.moves + "\n");
        EXPECT_EQ(o.out, c.out);
        EXPECT_EQ(o.err, c.err);
        EXPECT_EQ(lineOf(0), wordsOf(c.line));
        EXPECT_EQ(bookLineCount[BLACK], c.line.empty() ? 0 : 1);
        EXPECT_EQ(bookLineSide[0], c.line.empty() ? 2 : BLACK);
        expectConsistentBook(c.moves);
    }
}

// The moves end at "*" or a result in either place, at the end of the
// text, or at a token that is no move number.
TEST_F(BookReader, OneLineEnds) {
    const struct {
        const char *moves;
        int plies;
    } cases[] = {
        {"1.e4 e5 2.Nf3 Nc6 *", 4},         {"1.e4 e5 2.Nf3 *", 3},
        {"1.e4 e5 2.Nf3 Nc6 0-1", 4},       {"1.e4 e5 2.Nf3 Nc6 1-0", 4},
        {"1.e4 e5 2.Nf3 Nc6 1/2-1/2", 4},   {"1.e4 e5 2.Nf3 1-0", 3},
        {"1.e4 e5 2.Nf3 0-1", 3},           {"1.e4 e5 2.Nf3 1/2-1/2 Nc6", 3},
        {"1.e4 e5 2.Nf3 Nc6", 4},           {"1.e4 e5 2.Nf3", 3},
        {"1.e4 e5 2.Nf3 Nc6 end 3.Bb5", 4}, {"1.e4 e5 2.Nf3 Nc6   3.Bb5 a6 *", 6},
        {"1.e4\te5 2.Nf3 Nc6\r", 4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.moves);
        const Output o = loadText(std::string(BLACK_TAGS) + c.moves + "\n");
        EXPECT_EQ(o.out + o.err, "");
        EXPECT_EQ(lineOf(0), lopezWords(c.plies));
    }
}

// At most 32 moves; a full line ends with its own 32 entries and the next
// slot keeps its first move.
TEST_F(BookReader, LineLimitOf32Moves) {
    for (int plies : {30, 31, 32, 33, LOPEZ_PLIES}) {
        SCOPED_TRACE(plies);
        const Output o = loadText(std::string(BLACK_TAGS) + lopezOneLine(plies, "*") + BLACK_TAGS +
                                  "1.d4 d5 *\n");
        EXPECT_EQ(o.out + o.err, "");
        const int stored = plies < 32 ? plies : 32;
        EXPECT_EQ(lineOf(0), lopezWords(stored));
        if (stored < 32) {
            EXPECT_EQ(bookMoves[stored], 0);
        }
        EXPECT_EQ(lineOf(1), wordsOf({"d2d4", "d7d5"}));
        EXPECT_EQ(bookLineCount[BLACK], 2);
    }
    // The last slot: nothing is written past the table (the sanitizer
    // build would catch it).
    std::string book;
    for (int k = 0; k < BOOK_LINES; k++)
        book += std::string(BLACK_TAGS) + lopezOneLine(LOPEZ_PLIES, "*");
    loadText(book);
    EXPECT_EQ(bookLineCount[BLACK], BOOK_LINES);
    EXPECT_EQ(lineOf(BOOK_LINES - 1), lopezWords(32));
    EXPECT_EQ(lineOf(0), lopezWords(32));
}

// A book game that mates within its stored moves prints the result line
// while it is read; so does a stalemate, a draw by repetition.
TEST_F(BookReader, ResultLinesWhileReading) {
    const struct {
        const char *moves;
        const char *out;
        int plies;
    } cases[] = {
        {"1.f3 e5 2.g4 Qh4 0-1", "0-1 {Black mates}\n", 4},
        {"1. f3 e5 2. g4 Qh4# 0-1", "0-1 {Black mates}\n", 4},
        {"1.e4 e5 2.Bc4 Nc6 3.Qh5 Nf6 4.Qxf7 1-0", "1-0 {White mates}\n", 7},
        // The position after 2.Nf3 stands for the third time after 6.Nf3 (the
        // one after 1...e5 differs: its key holds the en-passant target).
        {"1.e4 e5 2.Nf3 Nf6 3.Ng1 Ng8 4.Nf3 Nf6 5.Ng1 Ng8 6.Nf3 *",
         "1/2-1/2 {Draw by Repetition}\n", 11},
        // A mating move beyond the stored moves is never played.
        {"1.f3 e5 2.g4 *", "", 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.moves);
        const Output o = loadText(std::string(WHITE_TAGS) + c.moves + "\n");
        EXPECT_EQ(o.out, c.out);
        EXPECT_EQ(o.err, "");
        EXPECT_EQ(int(lineOf(0).size()), c.plies);
        expectNewGame();
    }
    // The stalemate of a published 10-move game.
    const Output o =
        loadText(std::string(WHITE_TAGS) +
                 "1.e3 a5 2.Qh5 Ra6 3.Qxa5 h5 4.h4 Rah6 5.Qxc7 f6 6.Qxd7 Kf7 7.Qxb7 Qd3 "
                 "8.Qxb8 Qh7 9.Qxc8 Kg6 10.Qe6 1/2-1/2\n");
    EXPECT_EQ(o.out, "1/2-1/2 {Stalemate}\n");
    EXPECT_EQ(lineOf(0).size(), 19u);
}

TEST_F(BookReader, Reads1024GamesOnly) {
    std::string book;
    for (int k = 0; k < BOOK_LINES; k++) book += std::string(BLACK_TAGS) + "1.e4 e5 2.Nf3 *\n";
    // Past the table: a White game that would print its mate and count.
    const std::string rest = std::string(WHITE_TAGS) + "1.f3 e5 2.g4 Qh4 0-1\n" + "1.xyz *\n";
    const Output o = loadText(book + rest + rest);
    EXPECT_EQ(o.out + o.err, "");
    EXPECT_EQ(bookLineCount[BLACK], BOOK_LINES);
    EXPECT_EQ(bookLineCount[WHITE], 0);
    const std::vector<Move> line = wordsOf({"e2e4", "e7e5", "g1f3"});
    for (int k = 0; k < BOOK_LINES; k++) {
        ASSERT_EQ(bookLineSide[k], BLACK) << k;
        ASSERT_EQ(lineOf(k), line) << k;
    }
    expectNewGame();
}

// Lines are read and replayed (the mate prints) but none counts.
TEST_F(BookReader, NoGameOfTheEngineLeavesTheBookOff) {
    const Output o = loadText("[White \"A\"]\n[Black \"B\"]\n\n1.e4 e5 2.Nf3 Nc6 *\n\n"
                              "[White \"C\"]\n[Black \"D\"]\n\n1.f3 e5 2.g4 Qh4 0-1\n");
    EXPECT_EQ(o.out, "0-1 {Black mates}\n");
    EXPECT_EQ(bookLineCount[WHITE] + bookLineCount[BLACK], 0);
    EXPECT_EQ(engine.bookActive, 0);
    EXPECT_EQ(lineOf(0), wordsOf({"e2e4", "e7e5", "g1f3", "b8c6"}));
    for (int k = 0; k < BOOK_LINES; k++) ASSERT_EQ(bookLineSide[k], 2);
    expectNewGame();
}

// An empty or missing file, or one with nothing but tags and text, leaves
// the book off, also after a load that switched it on.
TEST_F(BookReader, EmptyAndMissingFiles) {
    const char *const texts[] = {nullptr, "", "\n\n\n", BLACK_TAGS,
                                 "Just some text\n2.e4 e5\n e4 e5\n"};
    for (const char *text : texts) {
        SCOPED_TRACE(text ? text : "(no file)");
        loadText(std::string(BLACK_TAGS) + "1.e4 e5 *\n");
        ASSERT_EQ(engine.bookActive, 1);
        if (text) {
            writeBook(text);
        } else {
            remove(BOOK_FILE);
        }
        const Output o = load();
        EXPECT_EQ(o.out + o.err, "");
        EXPECT_EQ(engine.bookActive, 0);
        EXPECT_EQ(bookLineCount[WHITE] + bookLineCount[BLACK], 0);
        for (int k = 0; k < BOOK_LINES; k++) ASSERT_EQ(bookLineSide[k], 2);
        EXPECT_EQ(lineOf(0).size(), 0u); // nothing of the earlier load is left
        expectNewGame();
    }
}

// fgets with a count of 255: a longer line is cut after 254 characters and
// its rest is read as a line of its own.
TEST_F(BookReader, LongLinesAreCut) {
    std::string first = "1.e4 e5 *";
    first.resize(254, ' ');
    loadText(std::string(BLACK_TAGS) + first + "1.d4 d5 *\n");
    EXPECT_EQ(lineOf(0), wordsOf({"e2e4", "e7e5"}));
    EXPECT_EQ(lineOf(1), wordsOf({"d2d4", "d7d5"}));
    EXPECT_EQ(bookLineCount[BLACK], 1); // the rest's slot had no tags
    EXPECT_EQ(bookLineSide[1], 2);

    // Cut so that the rest starts with a space: it is no moves line.
    first.resize(253);
    loadText(std::string(BLACK_TAGS) + first + "  1.d4 d5 *\n");
    EXPECT_EQ(lineOf(0), wordsOf({"e2e4", "e7e5"}));
    EXPECT_EQ(lineOf(1).size(), 0u);
}

// ---- The PGN that interfaces save ----

// The Lopez written as an interface would save it, every way at once.
std::string lopezSaved() {
    return "1. e4 {book} e5 2. Nf3 $1 Nc6 3. Bb5! a6?! 4. Ba4 (4. Bxc6 dxc6 5. O-O\n"
           "{exchange (with a ) in it} f6 (5... Bg4 6. h3) 6. d4) 4... Nf6 5. O-O Be7 6. Re1\n"
           "b5 7. Bb3 d6 {a comment that\n"
           "goes over three\n"
           "lines} 8. c3 O-O 9. h3 Nb8 ; the Breyer\n"
           "10. d4 Nbd7 11. Nbd2 Bb7 12. Bc2 Re8 13. Nf1 Bf8 14. Ng3 g6 15. a4 c5 16. d5 c4\n"
           "17. Bg5 h6 18. Be3 Nc5 19. Qd2 h5 20. Bg5 Be7 21. Ra3 Nfd7 1/2-1/2\n";
}

TEST_F(BookReader, SavedGameGivesTheOneLineLine) {
    const Output saved = loadText(std::string(BLACK_TAGS) + lopezSaved());
    EXPECT_EQ(saved.out + saved.err, "");
    const std::vector<Move> savedLine = lineOf(0);
    EXPECT_EQ(bookLineSide[0], BLACK);
    loadText(std::string(BLACK_TAGS) + lopezOneLine(LOPEZ_PLIES, "*"));
    EXPECT_EQ(lineOf(0), savedLine);
    EXPECT_EQ(savedLine, lopezWords(32));
    expectNewGame();
}

// Each shape of saved move text, against the coordinates it stands for.
TEST_F(BookReader, SavedMoveTextShapes) {
    const struct {
        const char *text;
        int plies;
    } cases[] = {
        {"1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 *\n", 6},
        {"1. e4 e5 2. Nf3\nNc6 3. Bb5\na6 1-0\n", 6},
        {"1. e4 e5 2. Nf3 Nc6 3. Bb5 a6\n", 6}, // no result: ends at the file's end
        {"1. e4 e5 2. Nf3 Nc6 3. Bb5 a6", 6},   // nor a line end
        {"1. e4 {a {b} e5 2. Nf3 Nc6 *\n", 4},  // braces do not nest
        {"1. e4 {x}e5{y}2.{z}Nf3 Nc6 *\n", 4},  // glued comments
        {"1. e4 e5 {after e5} 2. Nf3 {after Nf3} 2... Nc6 *\n", 4},
        {"1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 0-1 4. Ba4 Nf6\n", 6}, // nothing after the result
        {"1. e4 e5 2. Nf3 Nc6 1/2-1/2 3. Bb5\n", 4},
        {"1. e4 $10 e5 $2 $146 2. Nf3$1 Nc6 *\n", 4},
        {"1. e4!! e5?? 2. Nf3!? Nc6 ! ? *\n", 4},
        {"1. e4+ e5# 2. Nf3 Nc6 *\n", 4}, // suffixes readMove skips
        {"1. e4 (1. d4 d5 (1... Nf6 2. c4 {)} e6) 2. c4) 1... e5 2. Nf3 Nc6 *\n", 4},
        {"1. e4 (1. d4\n(1. c4\n) d5\n) e5 2. Nf3 Nc6 *\n", 4},
        {"1. e4 e5 ; a rest-of-line comment 2. d4\n2. Nf3 Nc6 *\n", 4},
        {"1.e4 e5 2.Nf3\n", 3},               // one-line form after all
        {"1. e4 e5 2.Nf3 Nc6 3...a6 *\n", 4}, // "3...a6" is Black's, but White is to move
        {"1 . e4 *\n", 0},
        {"1. e2e4 e7e5 2. g1f3 b8c6 *\n", 4},
        {"1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. 0-0 Be7 *\n", 10}, // castling with zeros
        {"1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O+ Be7 *\n", 10},
        {"1... e4 e5 *\n", 2}, // numbers are not checked
        {"1-0\n", 0},
        {"1. *\n", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const Output o = loadText(std::string(BLACK_TAGS) + c.text);
        EXPECT_EQ(o.out + o.err, "");
        EXPECT_EQ(lineOf(0), lopezWords(c.plies));
        EXPECT_EQ(bookLineCount[BLACK], c.plies > 0 ? 1 : 0);
        expectConsistentBook(c.text);
    }
}

// In saved move text a bad move text ends the line without a word, and the
// rest of the game is skipped up to its result.
TEST_F(BookReader, SavedBadMovesEndTheLineSilently) {
    const struct {
        const char *text;
        int plies;
    } cases[] = {
        {"1. e4 e5 2. Nf9 Nc6 3. Bb5 *\n", 2},
        {"1. e4 e5 2. Ke3 Kd5 3. Bb5 *\n", 2},
        {"1. e4 e5 2. Nf3 xyz 3. Bb5 *\n", 3},
        {"1. e4 e5 2. O-O-O *\n", 2},
        {"1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 3x. Ba4 *\n", 6},
        {"1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 -- Nf6 *\n", 6},
        {"1. e4 e5 2. Nf3 Nc6aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa 3. Bb5 *\n", 3},
        {"1. e4 e5 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. 0-0-0 *\n", 8},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const Output o = loadText(std::string(BLACK_TAGS) + c.text + WHITE_TAGS + "1. d4 d5 *\n");
        EXPECT_EQ(o.out + o.err, "");
        EXPECT_EQ(lineOf(0), lopezWords(c.plies));
        EXPECT_EQ(lineOf(1), wordsOf({"d2d4", "d7d5"}));
        EXPECT_EQ(bookLineSide[1], WHITE);
        expectConsistentBook(c.text);
    }
}

// Where a saved game ends when its result is missing, and what starts one.
TEST_F(BookReader, SavedGameBoundaries) {
    // The next tag line ends it, also inside an unclosed comment or variation.
    for (const char *open : {"", " {unclosed", " (1. d4 unclosed"}) {
        SCOPED_TRACE(open);
        loadText(std::string(BLACK_TAGS) + "1. e4 e5 2. Nf3" + open + "\n\n" + WHITE_TAGS +
                 "1. d4 d5 *\n");
        EXPECT_EQ(lineOf(0), lopezWords(3));
        EXPECT_EQ(lineOf(1), wordsOf({"d2d4", "d7d5"}));
        EXPECT_EQ(bookLineSide[0], BLACK);
        EXPECT_EQ(bookLineSide[1], WHITE);
    }
    // So does a one-line game; the one-line game keeps its messages.
    Output o = loadText(std::string(BLACK_TAGS) + "1. e4 e5 2. Nf3 {unclosed\n1.d4 d5 2.xyz *\n");
    EXPECT_EQ(lineOf(0), lopezWords(3));
    EXPECT_EQ(lineOf(1), wordsOf({"d2d4", "d7d5"}));
    EXPECT_EQ(o.out, "UNKNOWN COMMAND: xyz\n");
    // "[%clk" inside a comment is no tag line.
    o = loadText(std::string(BLACK_TAGS) + "1. e4 {\n[%clk 0:01:00]} e5 2. Nf3 Nc6 *\n");
    EXPECT_EQ(lineOf(0), lopezWords(4));
    EXPECT_EQ(lineOf(1).size(), 0u);
    // A comment before the first move after the tags; without tags such a
    // line is ignored.
    o = loadText(std::string(BLACK_TAGS) + "{opening\ncomment} 1. e4 e5 *\n{stray}\n1.d4 d5 *\n");
    EXPECT_EQ(lineOf(0), lopezWords(2));
    EXPECT_EQ(lineOf(1), wordsOf({"d2d4", "d7d5"}));
    // A game from a set-up position is not replayed from the start.
    o = loadText(std::string(BLACK_TAGS) +
                 "[SetUp \"1\"]\n[FEN \"8/8/8/8/8/8/8/K1k5 w - - 0 1\"]\n\n" + "1. e4 e5 *\n" +
                 BLACK_TAGS + "1. d4 d5 *\n");
    EXPECT_EQ(lineOf(0).size(), 0u);
    EXPECT_EQ(bookLineSide[0], 2);
    EXPECT_EQ(lineOf(1), wordsOf({"d2d4", "d7d5"}));
    EXPECT_EQ(bookLineCount[BLACK], 1);
    // A token cut by a long line goes on in the next part.
    std::string text = "1. e4 e5 2. {";
    text += std::string(254 - text.size() - 3, 'x') + "} N";
    text += "f3 Nc6 *\n";
    ASSERT_EQ(text.substr(252, 3), " Nf"); // the cut falls inside "Nf3"
    loadText(std::string(BLACK_TAGS) + text);
    EXPECT_EQ(lineOf(0), lopezWords(4));
    expectConsistentBook("boundaries");
}

TEST_F(BookReader, SavedGameEndingInMatePrintsItsResult) {
    const Output o = loadText(std::string(WHITE_TAGS) +
                              "1. e4 e5 2. Bc4 Nc6 3. Qh5 Nf6?? 4. Qxf7# {White mates} 1-0\n");
    EXPECT_EQ(o.out, "1-0 {White mates}\n");
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(lineOf(0).size(), 7u);
}

// ---- Files written by a real interface ----

std::string readFile(const std::string &path) {
    std::string text;
    FILE *f = fopen(path.c_str(), "rb");
    EXPECT_NE(f, nullptr) << path;
    if (!f) return text;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    fclose(f);
    return text;
}

// The games of a match file as the interface's protocol log had them: per
// line the engine's colour, then every move in coordinates.
struct LoggedGame {
    int side;
    std::vector<std::string> moves;
};

std::vector<LoggedGame> loggedGames(const std::string &path) {
    std::vector<LoggedGame> games;
    const std::string text = readFile(path);
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.empty() || line[0] == '#') continue;
        LoggedGame g;
        size_t p = line.find(' ');
        g.side = line.substr(0, p) == "white" ? WHITE : BLACK;
        while (p != std::string::npos) {
            const size_t q = line.find(' ', p + 1);
            g.moves.push_back(
                line.substr(p + 1, q == std::string::npos ? std::string::npos : q - p - 1));
            p = q;
        }
        games.push_back(g);
    }
    return games;
}

// An xboard match saved by xboard's own PGN writer: every game gives its
// first 32 moves, for the colour the engine had in it.
TEST_F(BookReader, XboardSavedMatch) {
    const std::string data = QUORVANE_TEST_DATA "/book/";
    const std::vector<LoggedGame> games = loggedGames(data + "xboard-saved.moves");
    ASSERT_GE(games.size(), 2u);
    const Output o = loadText(readFile(data + "xboard-saved.pgn"));
    EXPECT_EQ(o.err, "");
    int count[2] = {0, 0};
    for (size_t g = 0; g < games.size(); g++) {
        SCOPED_TRACE(g);
        const size_t n = games[g].moves.size() < 32 ? games[g].moves.size() : 32;
        EXPECT_EQ(lineOf(int(g)), wordsOf(std::vector<std::string>(games[g].moves.begin(),
                                                                   games[g].moves.begin() + n)));
        EXPECT_EQ(bookLineSide[g], games[g].side);
        count[games[g].side]++;
    }
    EXPECT_EQ(bookLineSide[games.size()], 2);
    EXPECT_EQ(bookLineCount[WHITE], count[WHITE]);
    EXPECT_EQ(bookLineCount[BLACK], count[BLACK]);
    EXPECT_EQ(engine.bookActive, 1);
    expectNewGame();
}

// The same kind of match where xboard named the engine after its program
// file ("quorvane"), as it does when it has not taken the engine's name
// from its features: the games are replayed, but none names the engine.
TEST_F(BookReader, XboardSavedMatchWithTheProgramName) {
    const std::string data = QUORVANE_TEST_DATA "/book/";
    const std::vector<LoggedGame> games = loggedGames(data + "xboard-program-name.moves");
    ASSERT_GE(games.size(), 2u);
    loadText(readFile(data + "xboard-program-name.pgn"));
    for (size_t g = 0; g < games.size(); g++) {
        SCOPED_TRACE(g);
        const size_t n = games[g].moves.size() < 32 ? games[g].moves.size() : 32;
        EXPECT_EQ(lineOf(int(g)), wordsOf(std::vector<std::string>(games[g].moves.begin(),
                                                                   games[g].moves.begin() + n)));
        EXPECT_EQ(bookLineSide[g], 2);
    }
    EXPECT_EQ(bookLineCount[WHITE] + bookLineCount[BLACK], 0);
    EXPECT_EQ(engine.bookActive, 0);
}

// ---- Bounded fuzz run ----

// A random legal game in coordinates, castling as "O-O" now and then; its
// moves as the generator gives them go to words.
std::vector<std::string> randomGame(std::mt19937 &rng, int plies, std::vector<Move> &words) {
    setPosition(START_FEN);
    std::vector<std::string> moves;
    words.clear();
    Colour side = WHITE;
    for (int i = 0; i < plies; i++) {
        listMoves(attackersOf(pos.kingSquare[side], side), side, 0);
        if (moveCount[0] == 0) break;
        const Move m = moveList[0][rng() % moveCount[0]];
        std::string t;
        if (movePiece(m) == KING &&
            (moveTo(m) - moveFrom(m) == 2 || moveFrom(m) - moveTo(m) == 2) && rng() % 2)
            t = moveTo(m) > moveFrom(m) ? "O-O" : "O-O-O";
        else {
            t += char('a' + fileOf(moveFrom(m)));
            t += char('1' + rankOf(moveFrom(m)));
            t += char('a' + fileOf(moveTo(m)));
            t += char('1' + rankOf(moveTo(m)));
            if (movePromotion(m)) t += char(PIECE_LETTERS[movePromotion(m)] + 32);
        }
        moves.push_back(t);
        words.push_back(m);
        makeMove(side, m);
        side ^= 1;
    }
    setPosition(START_FEN);
    return moves;
}

// Tags naming the engine as Black, as White, as both (the later tag
// decides) or not at all, and the side they give the line (2: none).
const struct {
    const char *text;
    int side;
} TAG_SETS[] = {
    {BLACK_TAGS, BLACK},
    {WHITE_TAGS, WHITE},
    {"[White \"Quorvane\"]\n[Black \"Quorvane\"]\n", BLACK},
    {"[Event \"?\"]\n", 2},
};

std::string oneLineGame(const std::vector<std::string> &moves) {
    std::string s;
    for (size_t i = 0; i < moves.size(); i++) {
        if (i % 2 == 0) s += std::to_string(i / 2 + 1) + ".";
        s += moves[i] + " ";
    }
    return s + "*\n";
}

std::string savedGame(std::mt19937 &rng, const std::vector<std::string> &moves) {
    std::string s;
    size_t column = 0;
    for (size_t i = 0; i < moves.size(); i++) {
        std::string t;
        if (i % 2 == 0) t = std::to_string(i / 2 + 1) + ". ";
        t += moves[i];
        switch (rng() % 8) {
        case 0: t += " {+0.25/8 1}"; break;
        case 1: t += " $1"; break;
        case 2: t += "!?"; break;
        case 3: t += " (" + std::to_string(i / 2 + 1) + ". a3 {x} (b4) h6)"; break;
        default: break;
        }
        if (column + t.size() > 79) {
            s += "\n";
            column = 0;
        }
        s += t + " ";
        column += t.size() + 1;
    }
    const char *const results[] = {"1-0", "0-1", "1/2-1/2", "*"};
    return s + results[rng() % 4] + "\n\n";
}

std::string randomBytes(std::mt19937 &rng, size_t n) {
    std::string s;
    for (size_t i = 0; i < n; i++) s += char(rng() % 256);
    return s;
}

// Random damage: characters replaced, deleted, doubled, or book syntax
// characters dropped in.
std::string damaged(std::mt19937 &rng, std::string s) {
    const char SYNTAX[] = "{}()[];$.*!?-O0123456789 \n\"";
    const int edits = 1 + int(rng() % 6);
    for (int e = 0; e < edits && !s.empty(); e++) {
        const size_t at = rng() % s.size();
        switch (rng() % 4) {
        case 0: s[at] = char(rng() % 256); break;
        case 1: s.erase(at, 1 + rng() % 8); break;
        case 2: s.insert(at, s.substr(at, 1 + rng() % 40)); break;
        default: s.insert(at, 1, SYNTAX[rng() % (sizeof SYNTAX - 1)]); break;
        }
    }
    return s;
}

// A whole game of at most maxPlies: tags, then a random game in the
// one-line form or as an interface saves it; words and side are the line it
// must give.
struct BookGame {
    std::string text;
    std::vector<Move> words;
    int side;
};

BookGame wholeGame(std::mt19937 &rng, int maxPlies) {
    BookGame g;
    const std::vector<std::string> moves = randomGame(rng, 1 + int(rng() % maxPlies), g.words);
    // Drawn one after the other: the operands of + may be evaluated in
    // either order, and the book must be the same on every compiler.
    const std::string body = rng() % 2 ? oneLineGame(moves) : savedGame(rng, moves);
    const auto &tags = TAG_SETS[rng() % 4];
    g.text = tags.text + std::string("\n") + body;
    g.side = tags.side;
    return g;
}

std::string randomBook(std::mt19937 &rng, int games) {
    std::string book;
    for (int g = 0; g < games; g++) {
        std::string game = wholeGame(rng, 50).text;
        switch (rng() % 8) {
        case 0: game = damaged(rng, game); break;
        case 1: game.resize(rng() % game.size()); break;                   // truncated
        case 2: game += std::string(200 + rng() % 800, 'e') + "\n"; break; // overlong line
        case 3: game += "{unclosed " + randomBytes(rng, rng() % 300); break;
        case 4: game += "1.e4 " + std::string(rng() % 600, 'N') + " e5 *\n"; break;
        default: break;
        }
        book += game;
    }
    return book;
}

// A number from the environment, for longer runs by hand.
unsigned fromEnvironment(const char *name, unsigned fallback) {
    const char *v = getenv(name);
    return v && *v ? unsigned(strtoul(v, nullptr, 10)) : fallback;
}

TEST_F(BookReader, FuzzedBooksKeepTheInvariants) {
    const unsigned rounds = fromEnvironment("QUORVANE_BOOK_FUZZ_ROUNDS", 300);
    std::mt19937 rng(fromEnvironment("QUORVANE_BOOK_FUZZ_SEED", 20261224));
    int liveLines = 0; // so that the run is not vacuous
    for (unsigned round = 0; round < rounds; round++) {
        std::string book;
        switch (round % 4) {
        case 0: book = randomBytes(rng, rng() % 4000); break;
        case 1: book = damaged(rng, randomBook(rng, 1 + int(rng() % 12))); break;
        default: book = randomBook(rng, 1 + int(rng() % 12)); break;
        }
        writeBook(book);
        load();
        const std::string what = "round " + std::to_string(round);
        expectConsistentBook(what.c_str());
        expectNewGame();
        if (HasFatalFailure()) return;
        liveLines += bookLineCount[WHITE] + bookLineCount[BLACK];
    }
    EXPECT_GT(liveLines, 100);
    // One book of 2000 games, damaged ones among them, past the table's end.
    writeBook(randomBook(rng, 2000));
    load();
    expectConsistentBook("2000 games");
    expectNewGame();
    EXPECT_GT(bookLineCount[WHITE] + bookLineCount[BLACK], 300);
    // 2000 whole games: each of the first 1024 fills its own slot with its
    // first 32 moves, in both forms and with every kind of tags, and no game
    // after them is read. (Which slot a damaged game ends in is the reader's
    // own business, and the last slot of a damaged book may well be empty.)
    // At most 36 plies, so that a one-line game fits in one line of the
    // reader's buffer: the rest of a longer line is read as a line of its own.
    std::vector<BookGame> games;
    std::string book;
    for (int g = 0; g < 2000; g++) {
        games.push_back(wholeGame(rng, 36));
        book += games.back().text;
    }
    writeBook(book);
    load();
    int count[2] = {0, 0};
    for (int k = 0; k < BOOK_LINES; k++) {
        const std::vector<Move> &words = games[k].words;
        const size_t stored = words.size() < BOOK_LINE_MOVES ? words.size() : BOOK_LINE_MOVES;
        EXPECT_EQ(lineOf(k), std::vector<Move>(words.begin(), words.begin() + stored))
            << "slot " << k;
        EXPECT_EQ(bookLineSide[k], games[k].side) << "slot " << k;
        if (games[k].side != 2) count[games[k].side]++;
    }
    EXPECT_EQ(bookLineCount[WHITE], count[WHITE]);
    EXPECT_EQ(bookLineCount[BLACK], count[BLACK]);
    expectConsistentBook("2000 whole games");
    expectNewGame();
}

} // namespace
