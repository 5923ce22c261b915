// Bit helpers, bit tables, position keys and castling masks.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "position/position.h"
#include "tests/reference.h"

namespace {

using reference::sq;

// The chunked table lookup that the intrinsics replace.
int lowestBitByTable(Bitboard b) {
    // Chunks are tried from the low end, so the first non-zero one holds the answer. For bits 17
    // and 40, chunk 0 is empty and chunk 1 is 2, giving 1 | 16 = 17. The OR acts as an addition
    // because table entries stay below 16.
    for (int k = 0; k < 4; k++) {
        int chunk = int((b >> (16 * k)) & 0xFFFF);
        if (chunk) return lowBitTable[chunk] | (16 * k);
    }
    // The entry for 0 is -1, all bits set, so the OR with 48 leaves it at -1, the value
    // lowestBit(0) must return.
    return lowBitTable[0] | 48;
}

int bitCountByTable(Bitboard b) {
    return bitCountTable[b & 0xFFFF] + bitCountTable[(b >> 16) & 0xFFFF] +
           bitCountTable[(b >> 32) & 0xFFFF] + bitCountTable[b >> 48];
}

TEST(BitHelpers, LowestBitAndCountExamples) {
    EXPECT_EQ(lowestBit(0), -1);
    EXPECT_EQ(lowestBit(Bitboard(1) << 63), 63);
    EXPECT_EQ(lowestBit((Bitboard(1) << 17) | (Bitboard(1) << 40)), 17);
    EXPECT_EQ(bitCount(~Bitboard(0)), 64);
    EXPECT_EQ(bitCount(0), 0);
    Bitboard b = squareBit[3] | squareBit[9] | squareBit[60];
    int order[3], n = 0;
    while (b) order[n++] = popLowestBit(b);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(order[0], 3);
    EXPECT_EQ(order[1], 9);
    EXPECT_EQ(order[2], 60);
    EXPECT_EQ(b, 0u);
}

TEST(BitHelpers, TablesHoldTheirDefinitions) {
    EXPECT_EQ(lowBitTable[0], -1);
    // Zero is checked separately above, since the search for its lowest set bit would never find
    // one.
    for (int i = 1; i < 65536; i++) {
        int low = 0;
        while (!((i >> low) & 1)) low++;
        int count = 0;
        for (int j = i; j; j >>= 1) count += j & 1;
        ASSERT_EQ(lowBitTable[i], low) << i;
        ASSERT_EQ(bitCountTable[i], count) << i;
    }
    for (int s = 0; s < 64; s++) EXPECT_EQ(squareBit[s], Bitboard(1) << s);
}

TEST(BitHelpers, IntrinsicsAgreeWithTableLookups) {
    std::mt19937_64 rng(12345);
    for (int i = 0; i < 200000; i++) {
        // Sparse and dense sets, and sets confined to one 16-bit chunk.
        Bitboard b = rng();
        // ANDing three random words leaves about one bit in eight.
        if (i % 3 == 1) b &= rng() & rng();
        if (i % 5 == 2) b &= Bitboard(0xFFFF) << (16 * (i % 4));
        ASSERT_EQ(lowestBit(b), lowestBitByTable(b)) << std::hex << b;
        ASSERT_EQ(bitCount(b), bitCountByTable(b)) << std::hex << b;
    }
    EXPECT_EQ(lowestBitByTable(0), -1);
}

TEST(Keys, FirstKeysOfTheGenerator) {
    EXPECT_EQ(keyTable[0], 0x6CFFD86DD32DED93ull);
    EXPECT_EQ(keyTable[1], 0x11845F27F978EC1Eull);
    EXPECT_EQ(keyTable[2], 0x0FF198E588CA1580ull);
}

TEST(Keys, AllKeysDistinct) {
    // The keys are sorted in a copy, which brings duplicates together and leaves keyTable in
    // order.
    std::vector<HashKey> keys(keyTable, keyTable + 4096);
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
}

TEST(Keys, SideRightsAndEnPassantChangeThePositionKey) {
    ASSERT_TRUE(readFen(START_FEN, nullptr));
    HashKey white = positionKey(WHITE);
    EXPECT_NE(white, positionKey(BLACK));
    pos.stateFlags &= ~CASTLE_BQ;
    EXPECT_NE(white, positionKey(WHITE));
    // The right is put back first, so the en passant square in the low six bits is the only
    // difference from the starting flags.
    pos.stateFlags |= CASTLE_BQ | sq("e3");
    EXPECT_NE(white, positionKey(WHITE));
}

TEST(CastleMask, EntriesClearOnlyTheirCornerRight) {
    // A mask of 0x3FF keeps everything, so the king's home square clears no right here. Corner
    // entries drop one bit each, such as 0x40 for h1, and all keep the low six bits that hold the
    // en passant square.
    EXPECT_EQ(castleMask[sq("e1")], 0x3FF);
    EXPECT_EQ(castleMask[sq("a8")], 0x1FF);
    EXPECT_EQ(castleMask[sq("h1")], 0x3BF);
    EXPECT_EQ(castleMask[sq("h8")], 0x37F);
    EXPECT_EQ(castleMask[sq("a1")], 0x2FF);
    int corners = 0;
    for (int s = 0; s < 64; s++) corners += castleMask[s] != 0x3FF;
    EXPECT_EQ(corners, 4);
}

TEST(PieceTables, LettersAndValues) {
    EXPECT_STREQ(PIECE_LETTERS, "*PNK.BRQ");
    const int values[8] = {0, 100, 290, 0, 100, 310, 500, 950};
    for (int k = 0; k < 8; k++) EXPECT_EQ(PIECE_VALUE[k], values[k]);
    // Kinds 5 and 6 combine to 7, so a queen's kind carries the bits of both the bishop and the
    // rook.
    EXPECT_EQ(QUEEN, BISHOP | ROOK);
}

} // namespace
