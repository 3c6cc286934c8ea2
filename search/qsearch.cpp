// Quiescence search: captures (and at its first ply quiet checks) until the
// position is quiet enough for the static evaluation.
#include "search/engine.h"
#include "search/movepicker.h"
#include "search/search.h"

namespace Velmar {

// Non-PV entry point: it never writes the principal-variation table, because every call goes to
// quiesce<false>.
int ChessSearch::qsearch(int alpha, int beta, int qdepth, int ply, bool inCheck) {
    return quiesce<false>(alpha, beta, qdepth, ply, inCheck);
}

int ChessSearch::qsearchPV(int alpha, int beta, int qdepth, int ply, bool inCheck) {
    return quiesce<true>(alpha, beta, qdepth, ply, inCheck);
}

template <bool PV>
int ChessSearch::quiesce(int alpha, int beta, int qdepth, int ply, bool inCheck) {
    // The row is emptied here too, so that the parent never copies a stale one.
    pvTable->clearRow(ply);
    // Stops two plies short of MaxPly, so that a child at ply + 1 still indexes the ply records
    // and PV rows within bounds.
    if (ply > MaxPly - 2) return drawScore();
    // The main thread tests the engine limits, and helpers poll the stop flag; the 0 returned is
    // discarded, because callers test stopped() after each child.
    if (mainThread ? !engine->checkLimits() : stopped()) return 0;
    if (isDrawByRule(inCheck)) return drawScore();

    ChessMovePicker picker;
    picker.history = &thread->history;
    picker.moves = &plies[ply].moves;
    picker.lastStage = 0;
    picker.index = 0;
    picker.badCaptureCount = 0;
    picker.count = 0;
    picker.hashMove = NoMove;
    picker.killer1 = NoMove;
    picker.killer2 = NoMove;
    picker.counterMove = NoMove;

    int best;
    if (!inCheck) {
        const int standPat = staticEval(alpha, beta);
        // Stand pat: a side not in check may decline every capture, so the static evaluation is a
        // lower bound, and a fail high returns it at once (fail soft).
        if (standPat >= beta) return standPat;
        best = standPat > alpha ? standPat : alpha;
        // Quiet checks join captures only while qdepth is 0 or more; children get qdepth - 1, so
        // an entry with qdepth 0 adds checks at that first ply only.
        picker.stage = qdepth >= 0 ? StageQCheckCaptureGen : StageQCaptureGen;
    } else {
        // In check there is no stand pat: every evasion must be tried, and best starts at alpha.
        best = alpha;
        picker.stage = StageQEvasionGen;
    }

    const int us = position.sideToMove;
    const uint64_t key = position.key;
    bool anyLegal = false;
    ChessMove m;
    while ((m = picker.next(position)) != NoMove) {
        ChessUndoInfo undo;
        position.makeMove(m, undo);
        // Moves are pseudo-legal: one that leaves our king attacked is undone and skipped, and it
        // does not count as legal.
        if (position.isSquareAttacked(position.kingSquare[us], us ^ 1)) {
            position.unmakeMove(m, undo);
            continue;
        }
        anyLegal = true;
        thread->countNode();
        const bool givesCheck = position.isInCheck();
        // The key of the position before the move is pushed so that the child's repetition test
        // sees it; it is popped after the unmake.
        keyHistory->push(key);
        const int v = -quiesce<PV>(-beta, -best, qdepth - 1, ply + 1, givesCheck);
        position.unmakeMove(m, undo);
        keyHistory->pop();
        if (stopped()) return 0;
        if (v > best) {
            best = v;
            if (v >= beta) return v;
            if (PV) pvTable->update(ply, m);
        }
    }

    if (!anyLegal && inCheck) {
        pvTable->clearRow(ply);
        // No legal evasion in check is mate, scored by distance from the root: at ply 3 it returns
        // 3 - MateScore. Without check, an empty capture list proves nothing, so best is returned.
        return ply - MateScore;
    }
    return best;
}

// Explicit instantiations emit both versions in this translation unit.
template int ChessSearch::quiesce<true>(int, int, int, int, bool);
template int ChessSearch::quiesce<false>(int, int, int, int, bool);

}  // namespace Velmar
