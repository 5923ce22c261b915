// Symmetry properties of the evaluation: swapping the colours (ranks flipped,
// case swapped) must give the same score for the other side, and so must a
// mirror across the d/e file line. Every term is built from tables and line
// attacks that map onto each other under both reflections: a rank flip or a
// file mirror swaps the diagonal and anti-diagonal, which the pin and
// mobility rules treat alike, and the square tables and pawn masks are
// symmetric in both directions.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "eval/eval.h"
#include "movegen/movegen.h"
#include "position/position.h"

namespace {

class EvalSymmetry : public testing::Test {
protected:
    static void SetUpTestSuite() { initEvalTables(); }
};

std::vector<std::string> splitFields(const std::string &fen) {
    std::vector<std::string> fields;
    size_t i = 0;
    while (i < fen.size()) {
        size_t j = fen.find(' ', i);
        if (j == std::string::npos) j = fen.size();
        if (j > i) fields.push_back(fen.substr(i, j - i));
        i = j + 1;
    }
    while (fields.size() < 6) fields.push_back(fields.size() == 4 ? "0" : fields.size() == 5 ? "1" : "-");
    return fields;
}

std::vector<std::string> splitRanks(const std::string &board) {
    std::vector<std::string> ranks;
    size_t i = 0;
    for (;;) {
        size_t j = board.find('/', i);
        ranks.push_back(board.substr(i, j == std::string::npos ? std::string::npos : j - i));
        if (j == std::string::npos) break;
        i = j + 1;
    }
    return ranks;
}

std::string join(const std::vector<std::string> &parts, char sep) {
    std::string out;
    for (size_t i = 0; i < parts.size(); i++) {
        if (i) out += sep;
        out += parts[i];
    }
    return out;
}

std::string swapCase(std::string s) {
    for (char &ch : s) {
        if (std::isupper(static_cast<unsigned char>(ch)))
            ch = char(std::tolower(static_cast<unsigned char>(ch)));
        else if (std::islower(static_cast<unsigned char>(ch)))
            ch = char(std::toupper(static_cast<unsigned char>(ch)));
    }
    return s;
}

// Ranks reversed, colours swapped, side to move, castling and en-passant
// square carried over to the other colour.
std::string colourFlip(const std::string &fen) {
    std::vector<std::string> f = splitFields(fen);
    std::vector<std::string> ranks = splitRanks(f[0]);
    std::vector<std::string> flipped(ranks.rbegin(), ranks.rend());
    for (std::string &r : flipped) r = swapCase(r);
    std::string castling = f[2] == "-" ? "-" : swapCase(f[2]);
    std::string ep = f[3];
    if (ep != "-") ep[1] = char('1' + ('8' - ep[1]));
    return join(flipped, '/') + " " + (f[1] == "w" ? "b" : "w") + " " + castling + " " + ep +
           " " + f[4] + " " + f[5];
}

// Files a-h reversed. Castling rights do not survive the mirror.
std::string fileMirror(const std::string &fen) {
    std::vector<std::string> f = splitFields(fen);
    std::vector<std::string> ranks = splitRanks(f[0]);
    for (std::string &r : ranks) r = std::string(r.rbegin(), r.rend());
    std::string ep = f[3];
    if (ep != "-") ep[0] = char('a' + ('h' - ep[0]));
    return join(ranks, '/') + " " + f[1] + " - " + ep + " " + f[4] + " " + f[5];
}

const char *const POSITIONS[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r1bqkbnr/pppp1ppp/2n5/4p3/2B1P3/5N2/PPPP1PPP/RNBQK2R b KQkq - 3 3",
    "r2q1rk1/ppp2ppp/2n1bn2/3pp3/1bPP4/2N1PN2/PP2BPPP/R1BQ1RK1 w - - 0 8",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    // pins on a file, a rank, a diagonal and an anti-diagonal
    "4r1k1/8/8/8/8/8/4N3/4K3 w - - 0 1",
    "8/8/8/k7/8/8/K1P4r/8 w - - 0 1",
    "7k/8/8/4b3/8/2R5/8/K7 w - - 0 1",
    "k7/8/8/8/8/5q2/P5B1/7K w - - 0 1",
    "2k5/8/8/4b3/8/2Q5/8/K7 b - - 0 1",
    "k7/8/8/8/8/4P1b1/5P2/4K3 w - - 0 1",
    "k3r3/8/8/8/8/5P2/4P3/4K3 w - - 0 1",
    "k7/8/8/8/8/8/7P/KB5r w - - 0 1",
    "4r3/8/8/8/2k5/8/P3N3/4K3 w - - 0 1",
    // passed, blocked and isolated pawns
    "8/1P3k2/8/3p4/8/6P1/5K2/8 w - - 0 1",
    "8/2P5/8/8/3k4/8/8/7K w - - 0 1",
    "k7/8/4p3/4P3/8/8/8/7K w - - 0 1",
    "1nk5/2P5/8/4N3/8/8/8/7K w - - 0 1",
    "6k1/5p1p/6P1/8/8/8/8/6K1 w - - 0 1",
    "1nk5/P1P5/8/4N3/8/8/8/7K w - - 0 1",
    "8/1k6/p7/8/7P/8/8/N6K w - - 0 1",
    "7k/6p1/P6p/8/8/8/3PPP2/4K3 w - - 0 1",
    // bare kings and lone minors
    "8/8/8/3k4/8/8/8/K7 w - - 0 1",
    "4k3/8/8/4N3/8/8/8/4K3 w - - 0 1",
    "4k3/8/8/1B6/8/8/8/7K b - - 0 1",
    // queens near kings, see-through occupancies, open files
    "r5k1/5pp1/6qp/8/8/1Q4P1/5P1P/R5K1 w - - 0 1",
    "8/8/8/k7/8/8/8/Q6K b - - 0 1",
    "2k5/8/8/1q6/8/8/8/RR5K w - - 0 1",
    "7k/8/8/8/8/4r3/P7/2B4K w - - 0 1",
    "2r2rk1/pp3ppp/8/8/8/8/PP3PPP/2R2RK1 w - - 0 1",
    "k7/8/2N5/2N5/8/8/8/N5KQ w - - 0 1",
};

TEST_F(EvalSymmetry, FlipHelpers) {
    EXPECT_EQ(colourFlip("rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3"),
              "rnbqkbnr/pppp1ppp/8/8/3PpP2/8/PPP1P1PP/RNBQKBNR b kqKQ f3 0 3");
    EXPECT_EQ(fileMirror("k7/8/8/8/8/5q2/P5B1/7K w - - 0 1"),
              "7k/8/8/8/8/2q5/1B5P/K7 w - - 0 1");
}

TEST_F(EvalSymmetry, ColourFlipGivesTheSameScoreToTheOtherSide) {
    for (const char *fen : POSITIONS) {
        ASSERT_EQ(setPosition(fen), 1) << fen;
        int white = evaluate(WHITE), black = evaluate(BLACK);
        int fw = 0, fb = 0;
        int sideWhite = evaluateSide(WHITE, fw), sideBlack = evaluateSide(BLACK, fb);
        std::string flipped = colourFlip(fen);
        ASSERT_EQ(setPosition(flipped.c_str()), 1) << flipped;
        EXPECT_EQ(evaluate(BLACK), white) << fen;
        EXPECT_EQ(evaluate(WHITE), black) << fen;
        int gw = 0, gb = 0;
        EXPECT_EQ(evaluateSide(BLACK, gb), sideWhite) << fen;
        EXPECT_EQ(evaluateSide(WHITE, gw), sideBlack) << fen;
        EXPECT_EQ(gb, fw) << fen;
        EXPECT_EQ(gw, fb) << fen;
    }
}

TEST_F(EvalSymmetry, FileMirrorGivesTheSameScore) {
    for (const char *fen : POSITIONS) {
        ASSERT_EQ(setPosition(fen), 1) << fen;
        int white = evaluate(WHITE);
        int fw = 0, fb = 0;
        int sideWhite = evaluateSide(WHITE, fw), sideBlack = evaluateSide(BLACK, fb);
        std::string mirrored = fileMirror(fen);
        ASSERT_EQ(setPosition(mirrored.c_str()), 1) << mirrored;
        EXPECT_EQ(evaluate(WHITE), white) << fen;
        int gw = 0, gb = 0;
        EXPECT_EQ(evaluateSide(WHITE, gw), sideWhite) << fen;
        EXPECT_EQ(evaluateSide(BLACK, gb), sideBlack) << fen;
    }
}

} // namespace
