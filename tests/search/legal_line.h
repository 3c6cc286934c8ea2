// Whether a line of moves (a principal variation, a best and ponder move)
// can be played from a position.
#pragma once

#include <vector>

#include "board/position.h"

namespace VelmarTest {

// Plays the moves on a copy of `pos`; false at the first illegal one.  The
// position after the last move goes to *end when asked for.
inline bool playsLegally(Velmar::ChessPosition pos, const std::vector<Velmar::ChessMove>& moves,
                         Velmar::ChessPosition* end = nullptr) {
    for (Velmar::ChessMove m : moves) {
        if (!pos.isPseudoLegal(m)) return false;
        const int us = pos.sideToMove;
        Velmar::ChessUndoInfo undo;
        pos.makeMove(m, undo);
        if (pos.isSquareAttacked(pos.kingSquare[us], us ^ 1)) return false;
    }
    if (end) *end = pos;
    return true;
}

}  // namespace VelmarTest
