// King and pawn against king: a bitbase of every position, built once at
// start-up by iterating the rules of the ending to a fixed point.
#pragma once

#include <cstdint>

namespace Velmar {

// 2^18 bits.  The index is taken in a normalised orientation: the side with
// the pawn (the strong side) plays up the board and its pawn stands on files
// a to d.  Bit 17: strong side to move; bits 12-16: pawn file + 4 * rank;
// bits 6-11: strong king; bits 0-5: weak king.  A set bit is a win for the
// strong side with best play, a clear bit a draw.
inline constexpr int KpkBitbaseWords = 8192;
extern uint32_t KpkBitbase[KpkBitbaseWords];

// Index of a normalised position (pawn on files a to d).
inline constexpr int kpkIndex(bool strongToMove, int pawn, int strongKing, int weakKing) {
    return (int(strongToMove) << 17) | ((((pawn & 3) + 4 * (pawn >> 3)) & 31) << 12) |
           ((strongKing & 63) << 6) | (weakKing & 63);
}

// Does the strong side win this normalised position.
inline bool kpkIsWin(bool strongToMove, int pawn, int strongKing, int weakKing) {
    const int i = kpkIndex(strongToMove, pawn, strongKing, weakKing);
    return (KpkBitbase[i >> 5] >> (i & 31)) & 1u;
}

// Builds KpkBitbase.  It runs during static initialisation; calling it again
// rebuilds the same table.
void initKpkBitbase();

}  // namespace Velmar
