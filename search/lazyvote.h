// How Lazy SMP picks its result among the threads' own root searches: each
// thread's best move gains (score - lowest score + 1) x completed depth, and
// the move with the largest total wins.  Only moves of the root list can
// gain, so a stray move in a thread's result can never be reported.
#pragma once

#include <cstdint>

#include "board/position.h"
#include "board/types.h"

namespace Velmar {

// One thread's result as the vote sees it.
struct ChessLazyBallot {
    ChessMove move;
    int32_t score;
    int32_t depth;  // completed iterations; 0 = no result, which adds nothing
};

class ChessLazyVote {
public:
    explicit ChessLazyVote(const ChessMoveList& rootMoves);

    // Counts the ballots in pool order (thread 0 first) and returns the index
    // of the thread to report.  On equal totals the move that led first keeps
    // the lead; the thread reported for the winning move is thread 0 if that
    // move never fell behind, else the thread whose vote first put it ahead.
    int run(const ChessLazyBallot* ballots, int count);
    // The total of a root move after run(); 0 for any other move.
    int64_t total(ChessMove move) const;

private:
    int rootIndex(ChessMove move) const;

    const ChessMoveList& rootMoves;
    int64_t totals[MaxMoves];
};

// `ponder` when it is a legal reply to `best` (a legal move of `root`)
// played in `root`, else NoMove.
ChessMove legalPonderMove(const ChessPosition& root, ChessMove best, ChessMove ponder);

}  // namespace Velmar
