// The tables that turn a placement of men into a table's position number.
// The constant ones are computed at compile time from their rules; the
// binomial and pawn tables are built by the first ChessTablebases::init.
#pragma once

#include <cstdint>

namespace Velmar {

namespace TablebaseIndexingDetail {

constexpr int fileOf(int s) { return s & 7; }
constexpr int rankOf(int s) { return s >> 3; }

struct SquareTables {
    uint8_t triangle[64] = {};
    int8_t offDiagonalSign[64] = {};
    uint8_t diagonalFlip[64] = {};
    uint8_t lowerTriangle[64] = {};
    uint8_t diagonal[64] = {};
    uint8_t leadPawn[64] = {};
    uint8_t pawnSquareOrder[64] = {};
    int16_t kingPair[10][64] = {};

    constexpr SquareTables() {
        // Triangle a1-d1-d4: b1 c1 d1 c2 d2 d3 a1 b2 c3 d4 numbered 0 to 9.
        constexpr int TriangleSquares[10] = {1, 2, 3, 10, 11, 19, 0, 9, 18, 27};
        for (int s = 0; s < 64; ++s) {
            int f = fileOf(s), r = rankOf(s);
            if (f > 3) f = 7 - f;
            if (r > 3) r = 7 - r;
            if (r > f) {
                int t = f;
                f = r;
                r = t;
            }
            for (int i = 0; i < 10; ++i)
                if (TriangleSquares[i] == f + 8 * r) triangle[s] = uint8_t(i);
            offDiagonalSign[s] = int8_t(rankOf(s) > fileOf(s) ? 1 : fileOf(s) > rankOf(s) ? -1 : 0);
            diagonalFlip[s] = uint8_t(rankOf(s) + 8 * fileOf(s));
            diagonal[s] = uint8_t(fileOf(s) == rankOf(s) ? fileOf(s) : fileOf(s) + rankOf(s) == 7 ? 8 + rankOf(s) : 0);
            if (rankOf(s) >= 1 && rankOf(s) <= 6) {
                int f0 = fileOf(s), r0 = rankOf(s);
                int fold = f0 < 7 - f0 ? f0 : 7 - f0;
                leadPawn[s] = uint8_t(6 * fold + (r0 - 1));
                int centre = f0 <= 3 ? 3 - f0 : f0 - 4;
                pawnSquareOrder[s] = uint8_t(12 * centre + 2 * (7 - (r0 + 1)) + (f0 <= 3 ? 1 : 0));
            }
        }
        int below = 0;
        for (int s = 0; s < 64; ++s)
            if (fileOf(s) > rankOf(s)) lowerTriangle[s] = uint8_t(below++);
        for (int s = 0; s < 64; ++s) {
            if (fileOf(s) == rankOf(s)) lowerTriangle[s] = uint8_t(28 + fileOf(s));
            else if (rankOf(s) > fileOf(s)) lowerTriangle[s] = lowerTriangle[rankOf(s) + 8 * fileOf(s)];
        }
        // King pairs: first king off the diagonal, then on it with the second
        // below the diagonal, then both on it.
        for (int t = 0; t < 10; ++t)
            for (int s = 0; s < 64; ++s) kingPair[t][s] = -1;
        int16_t next = 0;
        for (int pass = 0; pass < 3; ++pass)
            for (int t = pass == 0 ? 0 : 6; t < (pass == 0 ? 6 : 10); ++t)
                for (int s = 0; s < 64; ++s) {
                    const int k = TriangleSquares[t];
                    const int df = fileOf(k) - fileOf(s), dr = rankOf(k) - rankOf(s);
                    if (s == k || (df >= -1 && df <= 1 && dr >= -1 && dr <= 1)) continue;
                    if (pass == 1 && offDiagonalSign[s] != -1) continue;
                    if (pass == 2 && offDiagonalSign[s] != 0) continue;
                    kingPair[t][s] = next++;
                }
    }
};

inline constexpr SquareTables Squares{};

}  // namespace TablebaseIndexingDetail

inline constexpr const uint8_t (&TbTriangleIndex)[64] = TablebaseIndexingDetail::Squares.triangle;
inline constexpr const int8_t (&TbOffDiagonalSign)[64] = TablebaseIndexingDetail::Squares.offDiagonalSign;
inline constexpr const uint8_t (&TbDiagonalFlip)[64] = TablebaseIndexingDetail::Squares.diagonalFlip;
inline constexpr const uint8_t (&TbLowerTriangleIndex)[64] = TablebaseIndexingDetail::Squares.lowerTriangle;
inline constexpr const uint8_t (&TbDiagonalIndex)[64] = TablebaseIndexingDetail::Squares.diagonal;
inline constexpr const uint8_t (&TbLeadPawnIndex)[64] = TablebaseIndexingDetail::Squares.leadPawn;
inline constexpr const uint8_t (&TbPawnSquareOrder)[64] = TablebaseIndexingDetail::Squares.pawnSquareOrder;
inline constexpr const int16_t (&TbKingPairIndex)[10][64] = TablebaseIndexingDetail::Squares.kingPair;
inline constexpr uint8_t TbFileFold[8] = {0, 1, 2, 3, 3, 2, 1, 0};

// Placements of a leading king pair, and of three unique leading men.
inline constexpr uint64_t TbKingPairPlacements = 462;
inline constexpr uint64_t TbLeadingTriplePlacements = 31332;

// C(n, k) by [k][n]; the leading-pawn numbers by [pawns - 1][6 x file +
// rank - 2] and their totals by [pawns - 1][file a-d].
extern uint64_t TbBinomial[7][64];
extern uint64_t TbPawnIndex[6][24];
extern uint64_t TbPawnFactor[6][4];

void buildTablebaseIndexingTables();

}  // namespace Velmar
