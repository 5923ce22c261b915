// Attack tables against a direct walk of the board, and the fixed examples.
#include <gtest/gtest.h>

#include <random>

#include "position/position.h"
#include "tests/reference.h"

namespace {

using reference::sq;
using reference::squares;

// Each attack table is compared with a second computation that shares none of its code. For the
// sliders, walk() steps along one direction at a time, and LINES pairs two opposite directions
// with the attack and x-ray lookups under test, so a single loop covers ranks, files and both
// diagonals. Knight, king and diagonal-mask entries are recomputed from file and rank differences.
// Hand-written squares then fix the meaning of each table, and the pawn tables are also checked
// against each other. Squares are numbered 8 * rank + file throughout.
struct Direction {
    int df, dr;
};

// Walks from s by (df, dr) with file and rank arithmetic, independent of the
// table builder's step-and-wrap rules. Returns attacks and the second piece.
void walk(Square s, Direction d, Bitboard occ, Bitboard &attacks, Bitboard &second) {
    // The walk starts one step away from s, so a piece on s itself is never counted as a blocker.
    int f = s % 8 + d.df, r = s / 8 + d.dr, pieces = 0;
    for (; f >= 0 && f < 8 && r >= 0 && r < 8; f += d.df, r += d.dr) {
        Bitboard b = Bitboard(1) << (8 * r + f);
        // The first piece met is still attacked, because pieces only rises below. Both outputs are
        // ORed into, so the caller must zero them once and can then add the opposite direction.
        if (pieces == 0) attacks |= b;
        if (occ & b) {
            if (++pieces == 2) {
                second |= b;
                return;
            }
        }
    }
}

struct LineCase {
    const char *name;
    Direction dirs[2];
    Bitboard (*attacks)(Square, Bitboard);
    Bitboard (*xray)(Square, Bitboard);
};

const LineCase LINES[] = {
    {"rank", {{1, 0}, {-1, 0}}, rankAttacks, rankXray},
    {"file", {{0, 1}, {0, -1}}, fileAttacks, fileXray},
    {"diagonal", {{1, 1}, {-1, -1}}, diagAttacks, diagXray},
    {"anti-diagonal", {{-1, 1}, {1, -1}}, antiDiagAttacks, antiDiagXray},
};

TEST(SliderTable, EveryLineSubsetMatchesAWalk) {
    std::mt19937_64 rng(7);
    for (const LineCase &line : LINES) {
        for (Square s = 0; s < 64; s++) {
            Bitboard full = 0, unused = 0;
            // With an empty board the walk runs to both edges, giving the whole line except s. No
            // second piece can turn up, so unused stays 0.
            for (const Direction &d : line.dirs) walk(s, d, 0, full, unused);
            full |= Bitboard(1) << s;
            std::vector<Square> sqs;
            for (Bitboard b = full; b;) sqs.push_back(popLowestBit(b));
            // At most eight squares lie on a line, so at most 256 subsets. Since s is among them,
            // the lookup is also required to give the same answer whether or not s is occupied.
            for (unsigned k = 0; k < (1u << sqs.size()); k++) {
                Bitboard occ = 0;
                for (size_t t = 0; t < sqs.size(); t++)
                    if (k & (1u << t)) occ |= Bitboard(1) << sqs[t];
                Bitboard attacks = 0, second = 0;
                for (const Direction &d : line.dirs) walk(s, d, occ, attacks, second);
                // Squares off the line must not change the lookup.
                Bitboard noisy = occ | (rng() & ~full);
                ASSERT_EQ(line.attacks(s, noisy), attacks) << line.name << " s=" << s << " k=" << k;
                // The x-ray result may hold empty squares too, so it is masked with occ before it
                // is compared. Readers that want real pieces need the same mask.
                ASSERT_EQ(line.xray(s, noisy) & occ, second) << line.name << " s=" << s << " k=" << k;
                // Any extra x-ray square is an empty end square of the line.
                Bitboard extra = line.xray(s, noisy) & ~occ;
                ASSERT_EQ(extra & ~full, 0u);
                for (Bitboard e = extra; e;) {
                    Square x = popLowestBit(e);
                    ASSERT_TRUE(x % 8 == 0 || x % 8 == 7 || x / 8 == 0 || x / 8 == 7)
                        << line.name << " s=" << s << " extra " << x;
                }
            }
        }
    }
}

TEST(SliderTable, FixedExamples) {
    Square d1 = sq("d1");
    // From d1 the blockers are b1 and f1. Behind f1, g1 is empty and must not appear, while the
    // empty end square h1 does. Occupying a1 and h1 gives the same x-ray set, so the lookup alone
    // cannot tell an empty end square from a piece.
    Bitboard occ = squares({"b1", "f1", "d1"});
    EXPECT_EQ(rankAttacks(d1, occ), squares({"b1", "c1", "e1", "f1"}));
    EXPECT_EQ(rankXray(d1, occ), squares({"a1", "h1"})); // a1 and h1 empty
    EXPECT_EQ(rankXray(d1, occ | squares({"a1", "h1"})), squares({"a1", "h1"}));

    occ = squares({"d3", "d6", "d1"});
    // The second piece, d6, ends the x-ray, so the end square d8 stays out.
    EXPECT_EQ(fileAttacks(d1, occ), squares({"d2", "d3"}));
    EXPECT_EQ(fileXray(d1, occ), squares({"d6"}));

    Square c1 = sq("c1");
    occ = squares({"e3", "c1"});
    EXPECT_EQ(diagAttacks(c1, occ), squares({"d2", "e3"}));
    EXPECT_EQ(diagXray(c1, occ), squares({"h6"}));
    EXPECT_EQ(diagXray(c1, occ | squares({"h6"})), squares({"h6"}));

    Square f1 = sq("f1");
    occ = squares({"d3", "f1"});
    // The 32-bit index leaves file a uncovered, so a6 may appear there.
    Bitboard anti = antiDiagXray(f1, occ);
    if (WIDE_WORDS)
        EXPECT_EQ(anti, 0u);
    else
        EXPECT_EQ(anti & ~squares({"a6"}), 0u);

    Square e4 = sq("e4");
    // The c2 piece hides b1, while the open side runs on to h7.
    EXPECT_EQ(diagAttacks(e4, squares({"c2", "e4"})), squares({"c2", "d3", "f5", "g6", "h7"}));
}

TEST(StepTables, KnightAndKingExamples) {
    EXPECT_EQ(knightAttacks[sq("g1")], squares({"e2", "f3", "h3"}));
    EXPECT_EQ(knightAttacks[sq("a1")], squares({"b3", "c2"}));
    EXPECT_EQ(kingAttacks[sq("a1")], squares({"a2", "b1", "b2"}));
    EXPECT_EQ(bitCount(kingAttacks[sq("h4")]), 5);
    // The mask is file a, bits 0, 8, ... 56. A step east from h4 that wrapped round would land
    // there.
    EXPECT_EQ(kingAttacks[sq("h4")] & 0x0101010101010101ull, 0u);
}

TEST(StepTables, MatchFileRankArithmetic) {
    const int knight[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
    for (Square s = 0; s < 64; s++) {
        Bitboard kn = 0, ki = 0;
        for (auto &d : knight) {
            int f = s % 8 + d[0], r = s / 8 + d[1];
            if (f >= 0 && f < 8 && r >= 0 && r < 8) kn |= Bitboard(1) << (8 * r + f);
        }
        for (int df = -1; df <= 1; df++)
            for (int dr = -1; dr <= 1; dr++) {
                int f = s % 8 + df, r = s / 8 + dr;
                // The (df || dr) test leaves out the king's own square, and the bounds tests drop
                // steps off the board instead of letting them wrap.
                if ((df || dr) && f >= 0 && f < 8 && r >= 0 && r < 8) ki |= Bitboard(1) << (8 * r + f);
            }
        EXPECT_EQ(knightAttacks[s], kn) << s;
        EXPECT_EQ(kingAttacks[s], ki) << s;
    }
}

TEST(DiagonalMasks, HoldTheWholeLineThroughTheSquare) {
    for (Square s = 0; s < 64; s++)
        for (Square t = 0; t < 64; t++) {
            // Equal differences mean the same diagonal, opposite ones the same anti-diagonal. From
            // e4 to h7 both are 3, so only diagMask has the bit. When t == s both are 0, so each
            // mask must include its own square.
            int df = t % 8 - s % 8, dr = t / 8 - s / 8;
            EXPECT_EQ((diagMask[s] >> t) & 1, Bitboard(df == dr)) << s << " " << t;
            EXPECT_EQ((antiDiagMask[s] >> t) & 1, Bitboard(df == -dr)) << s << " " << t;
        }
}

TEST(PawnTables, FixedExamples) {
    // Rows are indexed by 64 * colour + square. Edge files must give one capture, not one wrapped
    // to the far side, and a pawn on its last rank gives none.
    EXPECT_EQ(pawnAttacks[0 * 64 + sq("a2")], squares({"b3"}));
    EXPECT_EQ(pawnAttacks[1 * 64 + sq("h7")], squares({"g6"}));
    EXPECT_EQ(pawnAttacks[0 * 64 + sq("e8")], 0u);
    EXPECT_EQ(pawnPush[BLACK][sq("e1")], 0u);
    EXPECT_EQ(pawnPush[WHITE][sq("e2")], squares({"e3"}));
    // One-direction rows, addressed as the readers do.
    EXPECT_EQ(pawnAttacks[(WHITE * 64 + sq("e4")) | PAWN_DIAG_ROW], squares({"f5"}));
    EXPECT_EQ(pawnAttacks[(WHITE * 64 + sq("e4")) | PAWN_ANTI_ROW], squares({"d5"}));
    EXPECT_EQ(pawnAttacks[(BLACK * 64 + sq("e4")) | PAWN_DIAG_ROW], squares({"d3"}));
    EXPECT_EQ(pawnAttacks[(BLACK * 64 + sq("e4")) | PAWN_ANTI_ROW], squares({"f3"}));
    EXPECT_EQ(pawnAttacks[WHITE * 64 + sq("a4")], squares({"b5"}));

    // The masks follow the colour's direction of travel: passedMask covers three files ahead,
    // frontFile the squares ahead on its own file, and neighbourMask the adjacent files on the
    // same rank and one rank behind. Behind a black pawn is the higher rank, hence b6 for a5.
    EXPECT_EQ(passedMask[WHITE][sq("e4")],
              squares({"d5", "d6", "d7", "d8", "e5", "e6", "e7", "e8", "f5", "f6", "f7", "f8"}));
    EXPECT_EQ(frontFile[BLACK][sq("e4")], squares({"e3", "e2", "e1"}));
    EXPECT_EQ(neighbourMask[WHITE][sq("e4")], squares({"d4", "f4", "d3", "f3"}));
    EXPECT_EQ(neighbourMask[BLACK][sq("a5")], squares({"b5", "b6"}));

    EXPECT_EQ(pawnRankBonus[WHITE][sq("c7")], 64);
    EXPECT_EQ(pawnRankBonus[WHITE][sq("c8")], 128);
    EXPECT_EQ(pawnRankBonus[BLACK][sq("c2")], 64);
    EXPECT_EQ(pawnRankBonus[WHITE][sq("h2")], 0);
    EXPECT_EQ(pawnRankBonus[BLACK][sq("h7")], 0);
    EXPECT_EQ(pawnRankBonus[BLACK][sq("h8")], 0);
}

TEST(PawnTables, CaptureRowsAreTheUnionAndInverse) {
    for (Colour c = WHITE; c <= BLACK; c++)
        for (Square s = 0; s < 64; s++) {
            // Example of the inverse: White's row at e4 holds d5 and f5, and Black's row at d5
            // holds c4 and e4, so each names the other. This lets one lookup from a target square
            // find the pawns attacking it.
            Bitboard both = pawnAttacks[64 * c + s];
            EXPECT_EQ(both, pawnAttacks[(64 * c + s) | PAWN_DIAG_ROW] |
                                pawnAttacks[(64 * c + s) | PAWN_ANTI_ROW]);
            // Row c at s is where a pawn of the other colour attacking s stands.
            for (Square t = 0; t < 64; t++)
                EXPECT_EQ((both >> t) & 1, (pawnAttacks[64 * (c ^ 1) + t] >> s) & 1);
        }
}

} // namespace
