/*
 * Runs one search to completion. If thread 0 is running, the ordinary start and wait are used.
 * Otherwise the search runs on the calling thread: start state is reset, thread 0's root search is
 * run directly and the finished event is raised.
 */
#include "search/directsearch.h"

#include <algorithm>
#include <memory>

#include "search/engine.h"
#include "search/search.h"

namespace Velmar {

void runSearchOnCallingThread(ChessEngine& engine) {
    ChessSearchThreadPool& pool = engine.threadPool;
    // A joinable thread 0 means the pool was started, so the normal hand-off and wait do the work.
    if (!pool.threads.empty() && pool.threads[0]->thread.joinable()) {
        engine.startSearch(false);
        pool.waitForSearchFinished();
        return;
    }
    if (pool.threads.empty())
        pool.threads.push_back(std::make_unique<ChessSearchThread>(0, engine.smpMode, &pool, &engine));
    ChessSearchThread& thread = *pool.threads[0];

    engine.startTime = steadyNanoseconds();
    engine.pondering = false;
    for (auto& t : pool.threads) t->resetCounters();
    pool.stop.store(false);
    thread.clearTables();
    // False means prepareSearch has already reported the result through onSearchFinished.
    if (!engine.prepareSearch(thread.rootMoves)) return;

    auto stack = std::make_unique<ChessSearchStack>();
    // The stack gets the game's keys so that repetitions of earlier positions are seen.
    stack->keyHistory = engine.keyHistory;
    ChessSearch search(&engine, &thread, stack.get(),
                       engine.limits.mode == SearchModeNodes || engine.strengthNodeLimit != 0);
    search.searchRoot(thread.rootMoves);

    // A negative selective depth from the pool is reported as 0.
    engine.notifySearchFinished(thread.bestMove, thread.ponderMove, thread.completedDepth,
                                std::max(0, pool.maxSelDepth()), pool.totalNodes(), engine.elapsedMs());
}

}  // namespace Velmar
