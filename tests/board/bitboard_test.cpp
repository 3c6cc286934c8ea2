// Attack tables.  This file is built into one test binary per flavour, so the
// sliding lookups are checked for the magic index (generic, popcount) and the
// PEXT index (pext) alike, each against a plain ray walk.
#include <gtest/gtest.h>

#include "board/bitboard.h"

using namespace Velmar;

namespace {

// Square index is file + 8 * rank, the same numbering rayWalk uses.
Bitboard squares(std::initializer_list<int> list) {
    Bitboard b = 0;
    for (int s : list) b |= Bitboard(1) << s;
    return b;
}

// Independent reference: step square by square with file/rank bounds.
Bitboard rayWalk(int square, const int (*dirs)[2], Bitboard occupancy) {
    Bitboard result = 0;
    for (int d = 0; d < 4; ++d) {
        // Each direction starts one step away, so the start square itself is never included. The
        // first occupied square is included as a capture target and ends that ray; for example, a
        // rook on 0 with 24 occupied reaches 8, 16 and 24 upward.
        int f = square % 8 + dirs[d][0], r = square / 8 + dirs[d][1];
        while (f >= 0 && f < 8 && r >= 0 && r < 8) {
            result |= Bitboard(1) << (f + 8 * r);
            if (occupancy & (Bitboard(1) << (f + 8 * r))) break;
            f += dirs[d][0];
            r += dirs[d][1];
        }
    }
    return result;
}

// Steps are (file, rank) pairs: orthogonal for the rook, diagonal for the bishop.
const int RookDirs[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
const int BishopDirs[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};

}  // namespace

// (subset - mask) & mask steps through every subset of the mask in turn and returns to 0 after the
// full mask. The do-while therefore tests the empty subset and all 2^popcount others, which covers
// every index the table can receive.
TEST(SliderAttacks, EveryMaskSubsetMatchesARayWalk) {
    for (int s = 0; s < 64; ++s) {
        for (const bool rook : {true, false}) {
            const Bitboard mask = rook ? RookMasks[s] : BishopMasks[s];
            Bitboard subset = 0;
            do {
                const Bitboard expected = rayWalk(s, rook ? RookDirs : BishopDirs, subset);
                const Bitboard got = rook ? rookAttacks(s, subset) : bishopAttacks(s, subset);
                ASSERT_EQ(got, expected) << (rook ? "rook" : "bishop") << " square " << s << " subset " << subset;
                subset = (subset - mask) & mask;
            } while (subset);
        }
    }
}

// The fixed seed makes any failure repeat. s takes the top six bits, giving 0..63. Random
// occupancy sets squares on edges and the piece's own square, which the masks leave out, and the
// result must still match the walk.
TEST(SliderAttacks, SquaresOutsideTheMaskDoNotChangeTheLookup) {
    // Occupancy beyond the relevant mask (edges, the square itself) is ignored.
    uint64_t state = 12345;
    for (int i = 0; i < 20000; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        const Bitboard occ = state ^ (state >> 17) ^ (state << 23);
        const int s = int(state >> 58);
        ASSERT_EQ(rookAttacks(s, occ), rayWalk(s, RookDirs, occ));
        ASSERT_EQ(bishopAttacks(s, occ), rayWalk(s, BishopDirs, occ));
        ASSERT_EQ(queenAttacks(s, occ), rookAttacks(s, occ) | bishopAttacks(s, occ));
    }
}

// The shift is 64 minus the mask size, so an index has one bit per relevant square, and summing
// 2^(64 - shift) gives each table size. For example, the a1 rook mask has 12 squares, giving shift
// 52, and the h8 bishop mask has 6, giving shift 58.
TEST(SliderAttacks, MasksShiftsAndTableSizes) {
    int bishopTotal = 0, rookTotal = 0;
    for (int s = 0; s < 64; ++s) {
        EXPECT_EQ(RookShifts[s], 64 - popCount(RookMasks[s]));
        EXPECT_EQ(BishopShifts[s], 64 - popCount(BishopMasks[s]));
        bishopTotal += 1 << (64 - BishopShifts[s]);
        rookTotal += 1 << (64 - RookShifts[s]);
    }
    EXPECT_EQ(bishopTotal, BishopAttackTableSize);
    EXPECT_EQ(rookTotal, RookAttackTableSize);
    EXPECT_EQ(RookShifts[0], 52);
    EXPECT_EQ(RookShifts[3], 53);
    EXPECT_EQ(RookShifts[27], 54);
    EXPECT_EQ(BishopShifts[63], 58);
    EXPECT_EQ(BishopShifts[27], 55);
    EXPECT_EQ(BishopShifts[18], 57);
    EXPECT_EQ(BishopShifts[8], 59);
    // The a1 rook mask leaves out h1 (7) and a8 (56), because a blocker on the last square of a
    // ray cannot change the attacks.
    EXPECT_EQ(RookMasks[0], squares({1, 2, 3, 4, 5, 6, 8, 16, 24, 32, 40, 48}));
}

TEST(SliderAttacks, ExamplesOfTheLookup) {
    EXPECT_EQ(popCount(rookAttacks(0, 0)), 14);
    // The blocker on 24 is included and ends the file ray, while the empty rank runs through to 7.
    EXPECT_EQ(rookAttacks(0, squares({24})), squares({1, 2, 3, 4, 5, 6, 7, 8, 16, 24}));
    EXPECT_EQ(popCount(bishopAttacks(27, 0)), 13);
}

// Square 8 attacks only 17, with no wrap to the h-file. Rank-1 White entries are filled, but
// entries on each side's last rank are empty.
TEST(GeometricTables, PawnKnightAndKingTargets) {
    EXPECT_EQ(PawnAttacks[White][8], squares({17}));
    EXPECT_EQ(PawnAttacks[White][12], squares({19, 21}));
    EXPECT_EQ(PawnAttacks[Black][52], squares({43, 45}));
    EXPECT_EQ(PawnAttacks[White][4], squares({11, 13}));  // rank 1 entries exist
    EXPECT_EQ(PawnAttacks[Black][60], squares({51, 53}));
    for (int f = 0; f < 8; ++f) {
        EXPECT_EQ(PawnAttacks[White][56 + f], 0u);
        EXPECT_EQ(PawnAttacks[Black][f], 0u);
    }
    EXPECT_EQ(KnightAttacks[0], squares({10, 17}));
    EXPECT_EQ(popCount(KnightAttacks[27]), 8);
    EXPECT_EQ(KingAttacks[0], squares({1, 8, 9}));
    EXPECT_EQ(popCount(KingAttacks[36]), 8);
}

TEST(GeometricTables, SquaresBetween) {
    // The same square, adjacent squares and unaligned squares all have nothing between them.
    EXPECT_EQ(BetweenSquares[4][4], 0u);
    EXPECT_EQ(BetweenSquares[4][5], 0u);
    EXPECT_EQ(BetweenSquares[4][13], 0u);
    EXPECT_EQ(BetweenSquares[1][18], 0u);  // a knight's move apart
    EXPECT_EQ(BetweenSquares[4][7], squares({5, 6}));
    EXPECT_EQ(BetweenSquares[7][4], squares({5, 6}));
    EXPECT_EQ(BetweenSquares[0][63], squares({9, 18, 27, 36, 45, 54}));
    EXPECT_EQ(BetweenSquares[7][56], squares({14, 21, 28, 35, 42, 49}));
    EXPECT_EQ(BetweenSquares[3][59], squares({11, 19, 27, 35, 43, 51}));
    // Symmetric, and always a subset of the line through both squares.
    for (int a = 0; a < 64; ++a)
        for (int b = 0; b < 64; ++b) {
            ASSERT_EQ(BetweenSquares[a][b], BetweenSquares[b][a]);
            // With only b occupied, a queen on a reaches every square between the two, so the
            // between set must lie inside those attacks.
            ASSERT_EQ(BetweenSquares[a][b] & ~queenAttacks(a, Bitboard(1) << b), 0u);
        }
}

TEST(GeometricTables, FileRankAndDiagonalMasks) {
    EXPECT_EQ(FileBits[0], 0x0101010101010101ULL);
    EXPECT_EQ(RankBits[7], 0xFF00000000000000ULL);
    EXPECT_EQ(AdjacentFiles[0], FileBits[1]);
    EXPECT_EQ(AdjacentFiles[4], FileBits[3] | FileBits[5]);
    EXPECT_EQ(DiagonalBits[0], 0x8040201008040201ULL);
    EXPECT_EQ(AntiDiagonalBits[7], 0x0102040810204080ULL);
    for (int s = 0; s < 64; ++s) EXPECT_EQ(SquareBit[s], Bitboard(1) << s);
}

TEST(BitCount, MatchesTheCompilerBuiltin) {
    uint64_t state = 99;
    for (int i = 0; i < 1000; ++i) {
        state = state * 6364136223846793005ULL + 1;
        // A fixed-seed linear generator gives the sample values, and the extremes 0 and all ones
        // are checked afterwards.
        ASSERT_EQ(popCount(state), __builtin_popcountll(state));
    }
    EXPECT_EQ(popCount(0), 0);
    EXPECT_EQ(popCount(~0ULL), 64);
}
