// The prober's attack tables: plain lookups by square, and for sliders by
// square and the 6-bit occupancy pattern of the line's inner squares.
#include "tablebases/tbposition.h"

namespace Velmar {

uint64_t TbKingAttacks[64];
uint64_t TbKnightAttacks[64];
uint64_t TbPawnAttacks[2][64];
uint64_t TbFileAttacks[64][64];
uint64_t TbRankAttacks[64][64];
uint64_t TbDiagonalAttacks[64][64];
uint64_t TbAntiDiagonalAttacks[64][64];
uint64_t TbDiagonalMasks[64];
uint64_t TbAntiDiagonalMasks[64];

namespace {

bool onBoard(int file, int rank) { return file >= 0 && file < 8 && rank >= 0 && rank < 8; }
uint64_t bit(int file, int rank) { return uint64_t(1) << (file + 8 * rank); }
bool inner(int file, int rank) { return file >= 1 && file <= 6 && rank >= 1 && rank <= 6; }

uint64_t leaps(int square, const int (*deltas)[2], int count) {
    uint64_t set = 0;
    for (int i = 0; i < count; ++i) {
        int f = (square & 7) + deltas[i][0], r = (square >> 3) + deltas[i][1];
        if (onBoard(f, r)) set |= bit(f, r);
    }
    return set;
}

// The squares reached along (df, dr) and its opposite, up to and including
// the first occupied square.
uint64_t ray(int square, int df, int dr, uint64_t occupancy) {
    uint64_t set = 0;
    for (int sign = -1; sign <= 1; sign += 2) {
        int f = (square & 7) + sign * df, r = (square >> 3) + sign * dr;
        while (onBoard(f, r)) {
            set |= bit(f, r);
            if (occupancy & bit(f, r)) break;
            f += sign * df;
            r += sign * dr;
        }
    }
    return set;
}

// The occupancy that a pattern stands for on the line through a square:
// pattern bit i is the line's square on rank i + 1 for a file, else on file
// i + 1 (counted from 0); edge squares are never part of a pattern.
uint64_t patternOccupancy(int square, int df, int dr, int pattern) {
    uint64_t occupancy = 0;
    for (int step = -7; step <= 7; ++step) {
        int f = (square & 7) + step * df, r = (square >> 3) + step * dr;
        if (!onBoard(f, r)) continue;
        bool isInner = df == 0 ? (r >= 1 && r <= 6) : dr == 0 ? (f >= 1 && f <= 6) : inner(f, r);
        int index = (df == 0 ? r : f) - 1;
        if (isInner && (pattern & (1 << index))) occupancy |= bit(f, r);
    }
    return occupancy;
}

}  // namespace

void buildTablebaseAttackTables() {
    static constexpr int KingDeltas[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    static constexpr int KnightDeltas[8][2] = {{-1, -2}, {1, -2}, {-2, -1}, {2, -1}, {-2, 1}, {2, 1}, {-1, 2}, {1, 2}};
    static constexpr int BlackPawnDeltas[2][2] = {{-1, -1}, {1, -1}};
    static constexpr int WhitePawnDeltas[2][2] = {{-1, 1}, {1, 1}};
    for (int s = 0; s < 64; ++s) {
        TbKingAttacks[s] = leaps(s, KingDeltas, 8);
        TbKnightAttacks[s] = leaps(s, KnightDeltas, 8);
        TbPawnAttacks[0][s] = leaps(s, BlackPawnDeltas, 2);
        TbPawnAttacks[1][s] = leaps(s, WhitePawnDeltas, 2);
        TbDiagonalMasks[s] = TbAntiDiagonalMasks[s] = 0;
        for (int step = -7; step <= 7; ++step) {
            int f = (s & 7) + step, r = (s >> 3) + step;
            if (onBoard(f, r) && inner(f, r)) TbDiagonalMasks[s] |= bit(f, r);
            r = (s >> 3) - step;
            if (onBoard(f, r) && inner(f, r)) TbAntiDiagonalMasks[s] |= bit(f, r);
        }
        for (int pattern = 0; pattern < 64; ++pattern) {
            TbFileAttacks[s][pattern] = ray(s, 0, 1, patternOccupancy(s, 0, 1, pattern));
            TbRankAttacks[s][pattern] = ray(s, 1, 0, patternOccupancy(s, 1, 0, pattern));
            TbDiagonalAttacks[s][pattern] = ray(s, 1, 1, patternOccupancy(s, 1, 1, pattern));
            TbAntiDiagonalAttacks[s][pattern] = ray(s, 1, -1, patternOccupancy(s, 1, -1, pattern));
        }
    }
}

}  // namespace Velmar
