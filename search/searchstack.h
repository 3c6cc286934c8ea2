// The state of one search path: repetition keys, per-ply records and the
// triangular principal-variation table.  Plain data, preallocated per thread.
#pragma once

#include "board/types.h"
#include "search/keyhistory.h"

namespace Velmar {

inline constexpr int MaxPly = 128;
inline constexpr int MaxQuietsTried = 64;

struct ChessPlyRecord {
    ChessMove move;  // made at this ply on the current path; 0 = null move
    ChessMoveList moves;
    ChessMove quietsTried[MaxQuietsTried];
};

struct ChessPVTable {
    int length[MaxPly];
    ChessMove moves[MaxPly][MaxPly];

    void clearRow(int ply) {
        length[ply] = 0;
        moves[ply][0] = NoMove;
    }
    // Row ply := move followed by row ply + 1.
    void update(int ply, ChessMove move) { copyLine(ply, move, *this); }
    // Row ply := move followed by row ply + 1 of `source` (a helper's table
    // at a split point writes the master's).
    void copyLine(int ply, ChessMove move, const ChessPVTable& source) {
        int childLength = source.length[ply + 1];
        int n = childLength + 1 < MaxPly - 1 ? childLength + 1 : MaxPly - 1;
        moves[ply][0] = move;
        for (int i = 1; i < n; ++i) moves[ply][i] = source.moves[ply + 1][i - 1];
        length[ply] = n;
    }
};

struct ChessSearchStack {
    ChessKeyHistory keyHistory;
    ChessPlyRecord plies[MaxPly];
    ChessPVTable pvTable;
};

}  // namespace Velmar
