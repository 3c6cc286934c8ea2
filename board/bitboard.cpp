/*
 * Builds the process-wide attack tables: the fixed-geometry sets by stepping offsets from each
 * square, and the sliding sets by going through every subset of each square's relevant-occupancy
 * mask and storing the ray-walked attacks at the index the header's lookups compute for that
 * subset. fillSlices packs the 64 per-square slices end to end in one flat array and records where
 * each slice starts. A namespace-scope object runs both builders during static initialisation.
 */
#include "board/bitboard.h"

#include <cstring>

namespace Velmar {

Bitboard PawnAttacks[2][64];
Bitboard KnightAttacks[64];
Bitboard KingAttacks[64];
// Squares strictly between a and b when the two share a rank, file or diagonal; the set is empty
// for the same square, for adjacent squares and for unaligned pairs.
Bitboard BetweenSquares[64][64];

alignas(64) Bitboard BishopAttackTable[BishopAttackTableSize];
alignas(64) Bitboard RookAttackTable[RookAttackTableSize];
Bitboard* BishopAttackSlice[64];
Bitboard* RookAttackSlice[64];

namespace {

int sign(int v) { return (v > 0) - (v < 0); }

// Adds the square (file + df, rank + dr) to the set when it is on the board.
void addTarget(Bitboard& set, int file, int rank, int df, int dr) {
    int f = file + df, r = rank + dr;
    if (f >= 0 && f <= 7 && r >= 0 && r <= 7) set |= SquareBit[makeSquare(f, r)];
}

// Walks one ray for at most `length` squares, stopping after the first
// occupied one.
Bitboard walkRay(ChessSquare s, int step, int length, Bitboard occupancy) {
    // `length` must not exceed the squares left before the edge in that direction, or steps of ±1,
    // ±7 or ±9 would wrap onto another rank. The first blocker is included because it can be
    // captured.
    Bitboard attacks = 0;
    for (int i = 1, t = s + step; i <= length; ++i, t += step) {
        attacks |= SquareBit[t];
        if (occupancy & SquareBit[t]) break;
    }
    return attacks;
}

int minimum(int a, int b) { return a < b ? a : b; }

// Index of a subset within its square's slice, by the build's method.
inline uint64_t sliceIndex(Bitboard subset, Bitboard mask, [[maybe_unused]] Bitboard magic,
                           [[maybe_unused]] int shift) {
#ifdef VELMAR_USE_PEXT
    // Both forms give an index below 2^(64 - shift), and each must match the lookup formula in
    // bishopAttacks and rookAttacks.
    return _pext_u64(subset, mask);
#else
    return ((subset & mask) * magic) >> shift;
#endif
}

void fillSlices(Bitboard* table, int tableSize, Bitboard** slices, const Bitboard* masks,
                const int* shifts, const Bitboard* magics,
                Bitboard (*attacksOf)(ChessSquare, Bitboard)) {
    std::memset(table, 0, sizeof(Bitboard) * size_t(tableSize));
    Bitboard* next = table;
    for (int s = 0; s < 64; ++s) {
        slices[s] = next;
        // Example: a rook on a1 has 12 mask bits (a2-a7 and b1-g1), so its shift is 52 and its
        // slice has 4096 entries.
        next += size_t(1) << (64 - shifts[s]);
        const Bitboard mask = masks[s];
        const Bitboard magic = magics ? magics[s] : 0;
        Bitboard subset = 0;
        do {
            slices[s][sliceIndex(subset, mask, magic, shifts[s])] = attacksOf(s, subset);
            // Visits every subset of mask and wraps to 0 after mask itself, which ends the loop;
            // mask 1010 gives 0000, 0010, 1000, 1010 in turn.
            subset = (subset - mask) & mask;
        } while (subset);
    }
}

// Both table sets are ready before the program entry runs; building them
// again later (the start-up order calls initSliderAttacks once more) only
// rewrites the same values.
struct TableInitialiser {
    TableInitialiser() {
        initAttackTables();
        initSliderAttacks();
    }
};
const TableInitialiser tableInitialiser;

}  // namespace

Bitboard slowBishopAttacks(ChessSquare s, Bitboard occupancy) {
    const int f = fileOf(s), r = rankOf(s);
    // Each ray length is the distance to the nearer edge the ray heads for. A bishop on c1 walks 5
    // squares on +9 (d2-h6), 2 squares on +7 (b2, a3) and none on the two downward rays.
    return walkRay(s, 9, minimum(7 - f, 7 - r), occupancy) | walkRay(s, 7, minimum(f, 7 - r), occupancy) |
           walkRay(s, -7, minimum(7 - f, r), occupancy) | walkRay(s, -9, minimum(f, r), occupancy);
}

Bitboard slowRookAttacks(ChessSquare s, Bitboard occupancy) {
    const int f = fileOf(s), r = rankOf(s);
    return walkRay(s, 1, 7 - f, occupancy) | walkRay(s, -1, f, occupancy) | walkRay(s, 8, 7 - r, occupancy) |
           walkRay(s, -8, r, occupancy);
}

void initAttackTables() {
    std::memset(PawnAttacks, 0, sizeof(PawnAttacks));
    std::memset(KnightAttacks, 0, sizeof(KnightAttacks));
    std::memset(KingAttacks, 0, sizeof(KingAttacks));
    std::memset(BetweenSquares, 0, sizeof(BetweenSquares));

    for (int s = 0; s < 64; ++s) {
        const int f = fileOf(s), r = rankOf(s);
        addTarget(PawnAttacks[White][s], f, r, -1, 1);
        addTarget(PawnAttacks[White][s], f, r, 1, 1);
        addTarget(PawnAttacks[Black][s], f, r, -1, -1);
        addTarget(PawnAttacks[Black][s], f, r, 1, -1);
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr)
                if (df || dr) addTarget(KingAttacks[s], f, r, df, dr);
        const int jumps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
        for (const auto& j : jumps) addTarget(KnightAttacks[s], f, r, j[0], j[1]);
    }

    for (int a = 0; a < 64; ++a)
        for (int b = 0; b < 64; ++b) {
            const int df = fileOf(b) - fileOf(a), dr = rankOf(b) - rankOf(a);
            // Skips equal and unaligned pairs; otherwise it steps one square at a time toward b.
            // For a1 to c3, df 2 and dr 2 give step 9, which yields only b2.
            if ((df == 0 && dr == 0) || (df != 0 && dr != 0 && df != dr && df != -dr)) continue;
            const int step = sign(df) + 8 * sign(dr);
            for (int t = a + step; t != b; t += step) BetweenSquares[a][b] |= SquareBit[t];
        }
}

void initSliderAttacks() {
#ifdef VELMAR_USE_PEXT
    const Bitboard* bishopMagics = nullptr;
    const Bitboard* rookMagics = nullptr;
#else
    const Bitboard* bishopMagics = BishopMagics;
    const Bitboard* rookMagics = RookMagics;
#endif
    fillSlices(BishopAttackTable, BishopAttackTableSize, BishopAttackSlice, BishopMasks, BishopShifts,
               bishopMagics, slowBishopAttacks);
    fillSlices(RookAttackTable, RookAttackTableSize, RookAttackSlice, RookMasks, RookShifts, rookMagics,
               slowRookAttacks);
}

}  // namespace Velmar
