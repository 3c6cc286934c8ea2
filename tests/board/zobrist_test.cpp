/*
 * Checks the key tables: every used piece, castling, en passant and side key is non-zero and
 * unique, and each castling set's key is the XOR of its single rights' keys.
 */
#include <gtest/gtest.h>

#include <set>

#include "board/zobrist.h"

using namespace Velmar;

TEST(ZobristKeys, UsedEntriesAreNonZeroAndPairwiseDistinct) {
    std::set<uint64_t> seen;
    int count = 0;
    auto add = [&](uint64_t k) {
        ++count;
        EXPECT_NE(k, 0u);
        seen.insert(k);
    };
    for (int code = 0; code < 16; ++code)
        for (int s = 0; s < 64; ++s) {
            // Piece codes whose low three bits are 0 or 7 must have all-zero keys and are kept out
            // of the set.
            if ((code & 7) == 0 || (code & 7) == 7)
                EXPECT_EQ(ZobristPiece[code][s], 0u) << code;
            else
                add(ZobristPiece[code][s]);
        }
    for (int r = 1; r < 16; ++r) add(ZobristCastle[r]);
    for (int f = 1; f <= 8; ++f) add(ZobristEnPassant[f]);
    add(ZobristSide);
    // 12 codes × 64 squares + 15 castling sets + 8 files + 1 side key = 792; an equal set size
    // means no two keys collide.
    EXPECT_EQ(count, 792);
    EXPECT_EQ(seen.size(), 792u);
    EXPECT_EQ(ZobristCastle[0], 0u);
    EXPECT_EQ(ZobristEnPassant[0], 0u);
}

TEST(ZobristKeys, CastlingKeyOfASetIsTheXorOfItsRights) {
    for (int r = 0; r < 16; ++r) {
        uint64_t k = 0;
        for (int bit = 0; bit < 4; ++bit)
            if (r & (1 << bit)) k ^= ZobristCastle[1 << bit];
        EXPECT_EQ(ZobristCastle[r], k) << r;
    }
}
