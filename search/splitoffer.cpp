// The offer of a split point to idle threads: a YBWC thread hands the rest
// of a node's moves to the threads that are free to help it.
#include "search/search.h"
#include "search/searchthread.h"
#include "search/ybwcthread.h"

namespace Velmar {

bool ChessSearch::offerSplit(ChessMovePicker& picker, int alpha, int beta, int depth, int ply, int moveCount,
                             bool isPV, bool inCheck, bool isRoot, bool futilityPruning, int futilityValue,
                             int* bestValue, ChessMove* bestMove) {
    return static_cast<ChessSearchThreadYBWC*>(thread)->split(*this, &picker, alpha, beta, depth, ply, moveCount,
                                                              isPV, inCheck, isRoot, futilityPruning,
                                                              futilityValue, bestValue, bestMove);
}

}  // namespace Velmar
