// What the node search asks of the endgame tablebases.  No prober is linked
// in yet: no table is loaded, so the search never probes.
#pragma once

#include "board/position.h"

namespace Velmar {

// The largest number of men among the loaded tables (0: none).
inline int tablebaseLargest() { return 0; }

// Win/draw/loss of the position (-2 .. 2) in *wdl; false when no table answers.
inline bool tablebaseWdl(const ChessPosition&, int* wdl) {
    *wdl = 0;
    return false;
}

// Narrows the root moves to those that keep the tablebase result, each with
// its tablebase score; false (moves unchanged) when no table answers.
inline bool probeTablebaseRoot(const ChessPosition&, ChessMoveList&, bool /*allMoves*/) { return false; }

}  // namespace Velmar
