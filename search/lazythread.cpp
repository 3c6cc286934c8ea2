#include "search/lazythread.h"

#include "search/engine.h"
#include "search/search.h"

namespace Velmar {

ChessSearchThreadLazy::ChessSearchThreadLazy(int id_, ChessSearchThreadPool* pool_, ChessEngine* engine_)
    : ChessSearchThread(id_, SMPModeLazy, pool_, engine_) {}

void ChessSearchThreadLazy::run() {
    if (id == 0) mainLoop();
    else helperLoop();
}

// The helpers' own root searches and the vote come later: thread 0 searches
// alone and reports its own result, as the vote does among one thread.
void ChessSearchThreadLazy::mainLoop() {
    while (waitForStart()) {
        do {
            searching.store(true);
            if (engine->prepareSearch(rootMoves)) {
                // After the preparation: the tablebase hits of its root
                // filter are not counted in Lazy mode.
                resetCounters();
                clearTables();
                stack.keyHistory = engine->keyHistory;
                ChessSearch search(engine, this, &stack,
                                   engine->limits.mode == SearchModeNodes || engine->strengthNodeLimit != 0);
                search.searchRoot(rootMoves);
                pool->markSearchDone();
                reportResult(*this);
            }
            searching.store(false);
        } while (pool->endSearch());
    }
}

void ChessSearchThreadLazy::helperLoop() {
    for (;;) {
        std::unique_lock<std::mutex> lock(mutex);
        wakeUp.wait(lock, [this] { return searching.load() || exitRequested.load(); });
        if (exitRequested.load()) return;
        // Nothing wakes a helper yet; one woken anyway reports idle at once.
        searching.store(false);
        wakeUp.notify_one();
    }
}

}  // namespace Velmar
