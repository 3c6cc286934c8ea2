// The pawn hash table: the pawn structure score and the passed pawns of a
// pawn key, so that the costliest part of the evaluation is computed once per
// structure.  Each search thread owns one; nothing in it is shared.
#pragma once

#include <cstdint>
#include <cstring>

#include "board/types.h"

namespace Velmar {

struct ChessPawnHashEntry {
    uint64_t key;              // full pawn key; 0 marks an entry never written
    Bitboard passedPawns[2];   // Black, White
    ChessScorePair score;      // White minus Black
};

inline constexpr int PawnHashEntries = 65536;

struct ChessPawnHashTable {
    ChessPawnHashEntry entries[PawnHashEntries] = {};

    ChessPawnHashEntry& entry(uint64_t pawnKey) { return entries[pawnKey & (PawnHashEntries - 1)]; }
    void clear() { std::memset(static_cast<void*>(entries), 0, sizeof(entries)); }
};

static_assert(sizeof(ChessPawnHashEntry) == 32, "a pawn hash entry is 32 bytes");
static_assert(sizeof(ChessPawnHashTable) == 2048 * 1024, "the pawn hash table is 2048 Kb");

}  // namespace Velmar
