// Square sets and the process-wide attack tables.
//
// The geometric tables (pawn, knight, king attacks, squares between two
// aligned squares) and the sliding-piece tables are filled once before the
// program entry runs and are read-only afterwards.  The sliding tables are
// indexed by magic multiplication in the generic and popcount builds and by
// PEXT in the pext build (which carries no magic numbers at all).
#pragma once

#include <cstdint>

#include "board/types.h"

#if defined(VELMAR_USE_POPCNT) || defined(VELMAR_USE_PEXT)
#include <immintrin.h>
#endif

namespace Velmar {

// ---------------------------------------------------------------- constants

inline constexpr Bitboard FileABits = 0x0101010101010101ULL;
inline constexpr Bitboard FileHBits = FileABits << 7;
inline constexpr Bitboard Rank1Bits = 0xFFULL;
inline constexpr Bitboard Rank8Bits = 0xFFULL << 56;

namespace BitboardDetail {

constexpr int absolute(int v) { return v < 0 ? -v : v; }

struct SquareBitTable {
    Bitboard v[64];
    constexpr SquareBitTable() : v() {
        for (int s = 0; s < 64; ++s) v[s] = Bitboard(1) << s;
    }
};
struct FileTable {
    Bitboard v[8];
    constexpr FileTable() : v() {
        for (int f = 0; f < 8; ++f) v[f] = FileABits << f;
    }
};
struct RankTable {
    Bitboard v[8];
    constexpr RankTable() : v() {
        for (int r = 0; r < 8; ++r) v[r] = Rank1Bits << (8 * r);
    }
};
struct AdjacentTable {
    Bitboard v[8];
    constexpr AdjacentTable() : v() {
        for (int f = 0; f < 8; ++f)
            v[f] = (f > 0 ? FileABits << (f - 1) : 0) | (f < 7 ? FileABits << (f + 1) : 0);
    }
};
struct DiagonalTable {
    Bitboard diag[64];
    Bitboard anti[64];
    constexpr DiagonalTable() : diag(), anti() {
        for (int s = 0; s < 64; ++s)
            for (int t = 0; t < 64; ++t) {
                if (fileOf(t) - rankOf(t) == fileOf(s) - rankOf(s)) diag[s] |= Bitboard(1) << t;
                if (fileOf(t) + rankOf(t) == fileOf(s) + rankOf(s)) anti[s] |= Bitboard(1) << t;
            }
    }
};

// Relevant occupancy of a slider: every square reachable on an empty board,
// leaving out the last square of each ray (a piece there blocks nothing).
struct SliderMaskTable {
    Bitboard rook[64];
    Bitboard bishop[64];
    int rookShift[64];
    int bishopShift[64];
    constexpr SliderMaskTable() : rook(), bishop(), rookShift(), bishopShift() {
        const int rookDir[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        const int bishopDir[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
        for (int s = 0; s < 64; ++s) {
            for (int d = 0; d < 4; ++d) {
                rook[s] |= rayInner(s, rookDir[d][0], rookDir[d][1]);
                bishop[s] |= rayInner(s, bishopDir[d][0], bishopDir[d][1]);
            }
            rookShift[s] = 64 - count(rook[s]);
            bishopShift[s] = 64 - count(bishop[s]);
        }
    }
    static constexpr Bitboard rayInner(int s, int df, int dr) {
        Bitboard b = 0;
        int f = fileOf(s) + df, r = rankOf(s) + dr;
        while (f + df >= 0 && f + df <= 7 && r + dr >= 0 && r + dr <= 7) {
            b |= Bitboard(1) << makeSquare(f, r);
            f += df;
            r += dr;
        }
        return b;
    }
    static constexpr int count(Bitboard b) {
        int n = 0;
        for (; b; b &= b - 1) ++n;
        return n;
    }
};

inline constexpr SquareBitTable SquareBitData{};
inline constexpr FileTable FileData{};
inline constexpr RankTable RankData{};
inline constexpr AdjacentTable AdjacentData{};
inline constexpr DiagonalTable DiagonalData{};
inline constexpr SliderMaskTable SliderMaskData{};

}  // namespace BitboardDetail

inline constexpr const Bitboard (&SquareBit)[64] = BitboardDetail::SquareBitData.v;
inline constexpr const Bitboard (&FileBits)[8] = BitboardDetail::FileData.v;
inline constexpr const Bitboard (&RankBits)[8] = BitboardDetail::RankData.v;
inline constexpr const Bitboard (&AdjacentFiles)[8] = BitboardDetail::AdjacentData.v;
inline constexpr const Bitboard (&DiagonalBits)[64] = BitboardDetail::DiagonalData.diag;
inline constexpr const Bitboard (&AntiDiagonalBits)[64] = BitboardDetail::DiagonalData.anti;
inline constexpr const Bitboard (&RookMasks)[64] = BitboardDetail::SliderMaskData.rook;
inline constexpr const Bitboard (&BishopMasks)[64] = BitboardDetail::SliderMaskData.bishop;
inline constexpr const int (&RookShifts)[64] = BitboardDetail::SliderMaskData.rookShift;
inline constexpr const int (&BishopShifts)[64] = BitboardDetail::SliderMaskData.bishopShift;

inline constexpr int BishopAttackTableSize = 5248;
inline constexpr int RookAttackTableSize = 102400;

#ifndef VELMAR_USE_PEXT
// Multipliers of the magic index (generic and popcount builds only).
extern const Bitboard RookMagics[64];
extern const Bitboard BishopMagics[64];
#endif

// ------------------------------------------------------- tables filled once

extern Bitboard PawnAttacks[2][64];
extern Bitboard KnightAttacks[64];
extern Bitboard KingAttacks[64];
extern Bitboard BetweenSquares[64][64];

extern Bitboard BishopAttackTable[BishopAttackTableSize];
extern Bitboard RookAttackTable[RookAttackTableSize];
extern Bitboard* BishopAttackSlice[64];
extern Bitboard* RookAttackSlice[64];

// Fills PawnAttacks, KnightAttacks, KingAttacks and BetweenSquares.
void initAttackTables();
// Fills the sliding-piece tables and their slice starts.
void initSliderAttacks();

// ------------------------------------------------------------ bit helpers

inline int popCount(Bitboard b) {
#if defined(VELMAR_USE_POPCNT)
    return int(_mm_popcnt_u64(b));
#else
    b = b - ((b >> 1) & 0x5555555555555555ULL);
    b = (b & 0x3333333333333333ULL) + ((b >> 2) & 0x3333333333333333ULL);
    b = (b + (b >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return int((b * 0x0101010101010101ULL) >> 56);
#endif
}

// Lowest square of a non-empty set.
inline int lowestSquare(Bitboard b) { return __builtin_ctzll(b); }

// Takes the lowest square out of a non-empty set and returns it.
inline int popLowestSquare(Bitboard& b) {
    int s = __builtin_ctzll(b);
    b &= b - 1;
    return s;
}

// ------------------------------------------------------- sliding lookups

inline Bitboard bishopAttacks(ChessSquare s, Bitboard occupancy) {
#ifdef VELMAR_USE_PEXT
    return BishopAttackSlice[s][_pext_u64(occupancy, BishopMasks[s])];
#else
    return BishopAttackSlice[s][((occupancy & BishopMasks[s]) * BishopMagics[s]) >> BishopShifts[s]];
#endif
}

inline Bitboard rookAttacks(ChessSquare s, Bitboard occupancy) {
#ifdef VELMAR_USE_PEXT
    return RookAttackSlice[s][_pext_u64(occupancy, RookMasks[s])];
#else
    return RookAttackSlice[s][((occupancy & RookMasks[s]) * RookMagics[s]) >> RookShifts[s]];
#endif
}

inline Bitboard queenAttacks(ChessSquare s, Bitboard occupancy) {
    return bishopAttacks(s, occupancy) | rookAttacks(s, occupancy);
}

// The attack set by walking the rays square by square: what the tables are
// built from, and what the tests hold them against.
Bitboard slowBishopAttacks(ChessSquare s, Bitboard occupancy);
Bitboard slowRookAttacks(ChessSquare s, Bitboard occupancy);

}  // namespace Velmar
