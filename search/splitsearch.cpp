// The move loop that every thread working at a YBWC split point runs: it
// takes the node's remaining moves one at a time from the master's picker and
// publishes each improvement at once, so that all threads search against the
// best bound found so far.  Root, PV and null-window nodes differ in the
// legality test, pruning, reductions and what they copy into the master's
// principal variation.
#include <algorithm>

#include "search/engine.h"
#include "search/movepicker.h"
#include "search/search.h"
#include "search/searchthread.h"
#include "search/splitpoint.h"

namespace Velmar {

namespace {

inline bool isPawnToSeventh(ChessMove m, int us) {
    return movePiece(m) == Pawn && rankOf(moveTo(m)) == (us == White ? 6 : 1);
}

inline bool isAdvancedPawnMove(ChessMove m, int us) {
    if (movePiece(m) != Pawn) return false;
    const int rank = rankOf(moveFrom(m));
    return (us == White ? rank : 7 - rank) >= 4;
}

inline int atLeast(int value, const std::atomic<int32_t>& shared) { return std::max(value, int(shared.load())); }

}  // namespace

void ChessSearch::searchSplitPoint(ChessSplitPoint& sp, std::unique_lock<std::mutex>& lock) {
    const bool root = sp.isRoot;
    const bool pv = sp.isPV && !root;
    const int depth = sp.depth;
    const int ply = sp.ply;
    const int beta = sp.beta;
    const int us = position.sideToMove;
    const uint64_t key = position.key;
    const int d2 = depth / 2;
    const bool reductionsAllowed = depth > 5 && !sp.inCheck && engine->lateMoveReduction;
    const int8_t* lmrRow = LmrReductions[std::min(d2, 63)];
    ChessPVTable& masterPV = *sp.pvTable;

    int alpha = sp.bestValue.load();
    int count = sp.moveCount.load();
    pvTable->clearRow(ply);

    for (;;) {  // sp.mutex is held at the top of every turn
        const ChessMove m = sp.picker->next(position);
        if (m == NoMove) return;
        const int stage = sp.picker->lastStage;

        if (root) keyHistory->push(key);
        ChessUndoInfo undo;
        position.makeMove(m, undo);
        if (!root && position.isSquareAttacked(position.kingSquare[us], us ^ 1)) {
            position.unmakeMove(m, undo);
            continue;
        }
        plies[ply].move = m;
        thread->countNode();
        const int moveNumber = sp.moveCount.fetch_add(1) + 1;
        alpha = atLeast(alpha, sp.bestValue);
        if (root) engine->notifyCurrentMove(m, ++count);
        lock.unlock();

        const bool givesCheck = position.isInCheck();
        const bool extended = givesCheck || isPawnToSeventh(m, us);
        const int newDepth = extended ? depth : depth - 2;

        if (!root) {
            const bool advancedPawn = isAdvancedPawnMove(m, us);
            const bool futile = sp.futilityPruning && count > 0 && !givesCheck && !extended && !advancedPawn &&
                                moveIsQuiet(m) && sp.futilityValue <= alpha;
            const bool late = !pv && stage == StageQuiets && !sp.inCheck && !givesCheck && !extended &&
                              !moveIsCastle(m) && !advancedPawn && depth <= 31 && count > LmpMoveCounts[d2];
            if (futile || late) {
                position.unmakeMove(m, undo);
                lock.lock();
                count = moveNumber;
                continue;
            }
            keyHistory->push(key);
        }
        alpha = atLeast(alpha, sp.bestValue);
        if (newDepth > 1) hashTable->prefetch(position.key);

        int v = alpha + 1;
        if (!root && count > 1 && reductionsAllowed && !givesCheck && stage == StageQuiets && !moveIsCastle(m) &&
            !extended) {
            // The column is the move's number: one further than the node's own loop reads.
            int r = lmrRow[std::min(moveNumber, 63)];
            if (!pv) ++r;
            if (r > 0) v = -search(-alpha - 1, -alpha, newDepth - 2 * r, ply + 1, false);
        }
        if (v > alpha) v = -search(-alpha - 1, -alpha, newDepth, ply + 1, givesCheck);
        if ((root || pv) && alpha < v && v < beta) {
            const int shared = sp.bestValue.load();
            if (shared > alpha && (root || shared < beta)) alpha = shared;
            v = -searchPV(-beta, -alpha, newDepth, ply + 1, givesCheck);
        }
        position.unmakeMove(m, undo);
        keyHistory->pop();

        lock.lock();
        // A stop or a refutation above drops this move's value.
        if (stopped() || thread->cutoffOccurred()) return;
        alpha = atLeast(alpha, sp.bestValue);
        count = sp.moveCount.load();
        if (v > alpha) {
            sp.bestMove.store(m);
            if (root) masterPV.copyLine(0, m, *pvTable);
            if (v >= beta) {
                sp.bestValue.store(v);
                sp.cutoff.store(true);
                return;
            }
            if (pv) masterPV.copyLine(ply, m, *pvTable);
            sp.bestValue.store(v);
            alpha = v;
        }
    }
}

}  // namespace Velmar
