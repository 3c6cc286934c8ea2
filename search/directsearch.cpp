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

    engine.timeBudget = engine.limits.moveTime < 0 ? 0 : uint64_t(engine.limits.moveTime);
    engine.maxDepth = 127;
    engine.checkInterval = 4096;
    engine.checkCounter = 0;
    switch (engine.limits.mode) {
    case SearchModeDepth: engine.maxDepth = engine.limits.depth; break;
    case SearchModeNodes:
        if (engine.limits.nodes <= 4095) engine.checkInterval = engine.limits.nodes;
        break;
    case SearchModeInfinite: engine.timeBudget = NoTimeLimit; break;
    default: break;
    }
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
