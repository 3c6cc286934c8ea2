#include "search/directsearch.h"

#include <memory>

#include "search/engine.h"
#include "search/search.h"

namespace Velmar {

void runSearchOnCallingThread(ChessEngine& engine) {
    ChessSearchThreadPool& pool = engine.threadPool;
    if (pool.threads.empty())
        pool.threads.push_back(std::make_unique<ChessSearchThread>(0, engine.smpMode, &pool, &engine));
    ChessSearchThread& thread = *pool.threads[0];

    engine.startTime = steadyNanoseconds();
    for (auto& t : pool.threads) t->resetCounters();
    pool.stop.store(false);
    thread.clearTables();

    ChessPosition& position = engine.position;
    const int us = position.sideToMove;
    engine.rootSide = us;
    engine.evalParams.rootSide = us;

    ChessMoveList generated;
    if (position.isInCheck()) position.generateEvasions(generated);
    else position.generateAll(generated);
    ChessMoveList& rootMoves = thread.rootMoves;
    rootMoves.clear();
    for (int i = 0; i < generated.end; ++i) {
        ChessUndoInfo undo;
        const ChessMove m = generated.moves[i].move;
        position.makeMove(m, undo);
        if (!position.isSquareAttacked(position.kingSquare[us], us ^ 1)) rootMoves.add(m);
        position.unmakeMove(m, undo);
    }
    if (rootMoves.end == 0) {
        engine.notifySearchFinished(NoMove, NoMove, 0, 0, 0, 0);
        return;
    }

    ChessBudgetRequest request;
    request.mode = engine.limits.mode;
    request.moveTime = engine.limits.moveTime;
    request.nodes = engine.limits.nodes;
    request.depth = engine.limits.depth;
    request.timeLeft = engine.limits.timeLeft[us];
    request.increment = engine.limits.increment[us];
    request.movesToGo = engine.limits.movesToGo;
    request.searchCount = engine.searchCount;
    const ChessSearchBudget budget = computeSearchBudget(request);
    engine.timeBudget = budget.timeBudget;
    engine.maxDepth = budget.maxDepth;
    engine.checkInterval = budget.checkInterval;
    engine.checkCounter = 0;
    engine.hashTable.newSearch();

    auto stack = std::make_unique<ChessSearchStack>();
    stack->keyHistory = engine.keyHistory;
    ChessSearch search(&engine, &thread, stack.get(),
                       engine.limits.mode == SearchModeNodes || engine.strengthNodeLimit != 0);
    search.searchRoot(rootMoves);

    engine.notifySearchFinished(thread.bestMove, thread.ponderMove, thread.completedDepth, pool.maxSelDepth(),
                                pool.totalNodes(), engine.elapsedMs());
}

}  // namespace Velmar
