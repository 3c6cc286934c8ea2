#include "search/lazythread.h"

#include <algorithm>

#include "search/engine.h"
#include "search/lazyvote.h"
#include "search/search.h"

namespace Velmar {

ChessSearchThreadLazy::ChessSearchThreadLazy(int id_, ChessSearchThreadPool* pool_, ChessEngine* engine_)
    : ChessSearchThread(id_, SMPModeLazy, pool_, engine_) {}

void ChessSearchThreadLazy::run() {
    if (id == 0) mainLoop();
    else helperLoop();
}

void ChessSearchThreadLazy::mainLoop() {
    while (waitForStart()) {
        do {
            searching.store(true);
            // A search answered by the preparation (no legal move, book move)
            // wakes no helper.
            if (engine->prepareSearch(rootMoves)) {
                startHelpers();
                searchOwnRoot(engine->limits.mode == SearchModeNodes || engine->strengthNodeLimit != 0);
                // The root search set the stop flag when it ended, so the
                // helpers are already leaving theirs.
                waitForHelpers();
                pool->markSearchDone();
                reportVote();
            }
            searching.store(false);
        } while (pool->endSearch());
    }
}

void ChessSearchThreadLazy::helperLoop() {
    for (;;) {
        {
            std::unique_lock<std::mutex> lock(mutex);
            wakeUp.wait(lock, [this] { return searching.load() || exitRequested.load(); });
            if (exitRequested.load()) {
                // Never leave thread 0 waiting for a helper that is gone.
                searching.store(false);
                wakeUp.notify_one();
                return;
            }
        }
        searchOwnRoot(false);
        // The results written by the search are published by this mutex:
        // thread 0 reads them only after it has seen `searching` cleared
        // under it.
        std::lock_guard<std::mutex> lock(mutex);
        searching.store(false);
        wakeUp.notify_one();
    }
}

void ChessSearchThreadLazy::searchOwnRoot(bool checkNodeLimit) {
    // The tablebase hits of thread 0's root filter are not counted here.
    resetCounters();
    clearTables();
    // The game and its keys are copied now: the main thread changes them only
    // after stopping and awaiting the whole search, helpers included.
    stack.keyHistory = engine->keyHistory;
    ChessSearch search(engine, this, &stack, checkNodeLimit);
    search.searchRoot(rootMoves);
}

void ChessSearchThreadLazy::startHelpers() {
    for (auto& helper : pool->threads) {
        if (helper.get() == this) continue;
        std::lock_guard<std::mutex> lock(helper->mutex);
        // No result from an earlier search may survive into this vote.
        helper->bestMove = helper->ponderMove = NoMove;
        helper->completedDepth = helper->bestScore = 0;
        helper->rootMoves.end = rootMoves.end;
        std::copy(rootMoves.moves, rootMoves.moves + rootMoves.end, helper->rootMoves.moves);
        helper->searching.store(true);
        helper->wakeUp.notify_one();
    }
}

void ChessSearchThreadLazy::waitForHelpers() {
    for (auto& helper : pool->threads) {
        if (helper.get() == this) continue;
        std::unique_lock<std::mutex> lock(helper->mutex);
        helper->wakeUp.wait(lock, [&] { return !helper->searching.load(); });
    }
}

void ChessSearchThreadLazy::reportVote() {
    ChessLazyBallot ballots[MaxThreadsLazy];
    int count = 0;
    for (auto& t : pool->threads) {
        if (count == MaxThreadsLazy) break;
        ballots[count++] = {t->bestMove, t->bestScore, t->completedDepth};
    }
    ChessLazyVote vote(rootMoves);
    const ChessSearchThread& winner = *pool->threads[size_t(vote.run(ballots, count))];
    ChessMove best = winner.bestMove;
    ChessMove ponder = winner.ponderMove;
    bool isRootMove = false;
    for (int i = 0; i < rootMoves.end && !isRootMove; ++i) isRootMove = rootMoves.moves[i].move == best;
    if (!isRootMove) {
        // Thread 0's root list starts with its best move so far.
        best = rootMoves.end > 0 ? rootMoves.moves[0].move : NoMove;
        ponder = NoMove;
    }
    reportResult(best, legalPonderMove(engine->position, best, ponder), winner.completedDepth);
}

}  // namespace Velmar
