// What search thread 0 does before the root search: the legal root moves,
// the book move, the tablebase root filter, the budget and the limits.
#include <algorithm>

#include "board/bitboard.h"
#include "board/movetext.h"
#include "base/logger.h"
#include "search/engine.h"
#include "tablebases/probeglue.h"

namespace Velmar {

namespace {

// The game record still in the opening: at most this many moves played.
constexpr size_t BookMoveLimit = 19;

// Highest score first; equal scores keep their order.
void sortByScoreStable(ChessMoveList& list) {
    for (int i = 1; i < list.end; ++i) {
        const ChessScoredMove entry = list.moves[i];
        int j = i;
        // Entries shift only past strictly lower scores, which keeps equal scores in their order.
        for (; j > 0 && list.moves[j - 1].score < entry.score; --j) list.moves[j] = list.moves[j - 1];
        list.moves[j] = entry;
    }
}

bool contains(const ChessMoveList& list, ChessMove move) {
    for (int i = 0; i < list.end; ++i)
        if (list.moves[i].move == move) return true;
    return false;
}

}  // namespace

// Returns false when no search is needed (no legal move, or a book move was played), after
// reporting the result. Returns true once the budget and limits are set.
bool ChessEngine::prepareSearch(ChessMoveList& rootMoves) {
    const int us = position.sideToMove;
    // drawScore reads rootSide to orient contempt.
    rootSide = us;
    evalParams.rootSide = us;

    rootMoves.clear();
    ChessMoveList generated;
    // Generated moves are pseudo-legal, so each one is played and kept only if its own king is not
    // left attacked.
    if (position.isInCheck()) position.generateEvasions(generated);
    else position.generateAll(generated);
    for (int i = 0; i < generated.end; ++i) {
        const ChessMove m = generated.moves[i].move;
        ChessUndoInfo undo;
        position.makeMove(m, undo);
        if (!position.isSquareAttacked(position.kingSquare[us], us ^ 1)) rootMoves.add(m);
        position.unmakeMove(m, undo);
    }
    if (rootMoves.end == 0) {
        notifySearchFinished(NoMove, NoMove, 0, 0, 0, 0);
        return false;
    }

    const int mode = limits.mode.load();
    // The book is consulted only early in the game, when not pondering and not in infinite mode.
    if (bookLoaded && !pondering.load() && gameMoves.size() <= BookMoveLimit && mode != SearchModeInfinite &&
        book.isOpen()) {
        const ChessMove candidate = book.pickMove(position);
        if (candidate != NoMove) {
            // A book move that is not among the legal root moves is logged, and a normal search
            // follows.
            if (contains(rootMoves, candidate)) {
                notifySearchFinished(candidate, NoMove, 1, 1, 0, 0);
                return false;
            }
            ChessLogMessage(LogWarning) << "invalid book move : " << moveToString(candidate);
        }
    }

    // Caps the probe limit at the largest available table, which is the cap nodes below the root
    // rely on.
    tbProbeLimit = std::min(syzygyProbeLimit, ChessTablebases::largest);
    int32_t rootWdl = 0;
    if (tbProbeLimit > 0 && popCount(position.occupied) <= tbProbeLimit && position.castlingRights == 0 &&
        probeTablebaseRoot(position, &rootWdl, rootMoves, false)) {
        sortByScoreStable(rootMoves);
        if (!threadPool.threads.empty()) threadPool.threads[0]->tbHits.fetch_add(uint64_t(rootMoves.end));
        tbProbeLimit = 0;  // the filter has decided: no probes below the root
    }

    if (!pondering.load()) ++searchCount;

    ChessBudgetRequest request;
    request.mode = mode;
    request.moveTime = limits.moveTime;
    request.nodes = limits.nodes;
    request.depth = limits.depth;
    request.timeLeft = limits.timeLeft[us];
    request.increment = limits.increment[us];
    request.movesToGo = limits.movesToGo;
    request.searchCount = searchCount;
    // The budget uses the clock and increment of the side to move.
    const ChessSearchBudget budget = computeSearchBudget(request);
    timeBudget.store(budget.timeBudget);
    maxDepth = budget.maxDepth;
    checkInterval.store(budget.checkInterval);
    checkCounter.store(0);

    hashTable.newSearch();
    return true;
}

}  // namespace Velmar
