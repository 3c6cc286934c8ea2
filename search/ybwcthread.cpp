#include "search/ybwcthread.h"

#include "search/engine.h"
#include "search/search.h"

namespace Velmar {

ChessSearchThreadYBWC::ChessSearchThreadYBWC(int id_, ChessSearchThreadPool* pool_, ChessEngine* engine_)
    : ChessSearchThread(id_, SMPModeYBWC, pool_, engine_) {}

bool ChessSearchThreadYBWC::cutoffOccurred() const {
    for (const ChessSplitPoint* sp = activeSplitPoint; sp; sp = sp->parent)
        if (sp->cutoff.load()) return true;
    return false;
}

bool ChessSearchThreadYBWC::isAvailableTo(const ChessSearchThread* master) const {
    if (searching.load()) return false;
    const int count = splitPointCount.load();
    if (count == 0) return true;
    return (splitPoints[count - 1].slavesMask.load() >> master->id) & 1;
}

void ChessSearchThreadYBWC::run() {
    if (id == 0) mainLoop();
    else idleLoop(nullptr);
}

void ChessSearchThreadYBWC::mainLoop() {
    while (waitForStart()) {
        do {
            searching.store(true);
            // The helpers are idle here, so their tables can be cleared from this thread.
            for (auto& t : pool->threads) {
                t->resetCounters();
                t->clearTables();
            }
            if (engine->prepareSearch(rootMoves)) {
                ChessSearchStack& stack = stacks[stackIndex];
                stack.keyHistory = engine->keyHistory;
                ChessSearch search(engine, this, &stack,
                                   engine->limits.mode == SearchModeNodes || engine->strengthNodeLimit != 0);
                ++stackIndex;
                search.searchRoot(rootMoves);
                --stackIndex;
                pool->markSearchDone();
                reportResult(*this);
            }
            searching.store(false);
        } while (pool->endSearch());
    }
}

// Nothing recruits a helper until split points are offered (offerSplit
// declines every split for now), so helpers only wait here for their exit;
// several YBWC threads therefore search as thread 0 alone.
void ChessSearchThreadYBWC::idleLoop(ChessSplitPoint* waitFor) {
    for (;;) {
        if (exitRequested.load()) return;
        std::unique_lock<std::mutex> lock(mutex);
        if (waitFor && waitFor->slavesMask.load() == 0) return;
        wakeUp.wait(lock, [&] {
            return searching.load() || exitRequested.load() || (waitFor && waitFor->slavesMask.load() == 0);
        });
        // A recruitment without a split point to join is dropped.
        if (searching.load() && !waitFor) searching.store(false);
    }
}

}  // namespace Velmar
