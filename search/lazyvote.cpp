/*
 * Tallies the Lazy SMP threads' results into one total per root move and picks the thread to
 * report, then checks that a ponder move is legal after the best move. totals is indexed by a
 * move's place in the root list and is reset by each run.
 */
#include "search/lazyvote.h"

#include <algorithm>

namespace Velmar {

ChessLazyVote::ChessLazyVote(const ChessMoveList& rootMoves_) : rootMoves(rootMoves_) {
    std::fill(std::begin(totals), std::end(totals), 0);
}

int ChessLazyVote::rootIndex(ChessMove move) const {
    if (move == NoMove) return -1;
    for (int i = 0; i < rootMoves.end; ++i)
        if (rootMoves.moves[i].move == move) return i;
    return -1;
}

int64_t ChessLazyVote::total(ChessMove move) const {
    const int i = rootIndex(move);
    return i < 0 ? 0 : totals[i];
}

int ChessLazyVote::run(const ChessLazyBallot* ballots, int count) {
    std::fill(std::begin(totals), std::end(totals), 0);
    // Shifting every score by the lowest one keeps each weight positive.
    int32_t lowest = 0;
    // lowest starts at 0, so only negative scores shift the weights: scores of -30 and 20 at depth
    // 10 weigh 1 x 10 and 51 x 10.
    for (int t = 0; t < count; ++t) lowest = std::min(lowest, ballots[t].score);

    // Thread 0 leads at first, with the total of its move (0 when it has none).
    int winner = 0;
    int winnerIndex = count > 0 ? rootIndex(ballots[0].move) : -1;
    for (int t = 0; t < count; ++t) {
        const ChessLazyBallot& b = ballots[t];
        const int i = rootIndex(b.move);
        if (i < 0 || b.depth <= 0) continue;
        totals[i] += int32_t((b.score - lowest + 1) * b.depth);
        // Only a strictly larger total takes the lead.
        if (totals[i] > (winnerIndex < 0 ? 0 : totals[winnerIndex])) {
            winner = t;
            winnerIndex = i;
        }
    }
    return winner;
}

ChessMove legalPonderMove(const ChessPosition& root, ChessMove best, ChessMove ponder) {
    if (best == NoMove || ponder == NoMove) return NoMove;
    ChessPosition position = root;
    ChessUndoInfo undo;
    position.makeMove(best, undo);
    // us is the side answering best; after ponder is played on the copy, the king test rejects a
    // reply that leaves that side's king attacked.
    const int us = position.sideToMove;
    ChessMoveList replies;
    if (position.isInCheck()) position.generateEvasions(replies);
    else position.generateAll(replies);
    for (int i = 0; i < replies.end; ++i) {
        if (replies.moves[i].move != ponder) continue;
        ChessUndoInfo replyUndo;
        position.makeMove(ponder, replyUndo);
        return position.isSquareAttacked(position.kingSquare[us], us ^ 1) ? NoMove : ponder;
    }
    return NoMove;
}

}  // namespace Velmar
