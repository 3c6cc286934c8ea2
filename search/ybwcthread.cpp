#include "search/ybwcthread.h"

#include <chrono>

#include "search/engine.h"
#include "search/search.h"

namespace Velmar {

namespace {

// How often thread 0, waiting for the helpers of its split point, tests the
// time and node limits that its own search would test.
constexpr std::chrono::milliseconds LimitPollInterval{1};

}  // namespace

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
    return (splitPoints[count - 1].slavesMask.load() & threadBit(master->id)) != 0;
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

void ChessSearchThreadYBWC::idleLoop(ChessSplitPoint* waitFor) {
    for (;;) {
        // A master never leaves before its helpers: they use its picker,
        // position and principal-variation table.
        if (!waitFor && exitRequested.load()) return;
        while (searching.load()) workAtSplitPoint();

        std::unique_lock<std::mutex> lock(mutex);
        const auto ready = [&] {
            if (searching.load()) return true;
            return waitFor ? waitFor->slavesMask.load() == 0 : exitRequested.load();
        };
        if (waitFor && waitFor->slavesMask.load() == 0) return;
        if (id == 0 && waitFor) {
            if (!wakeUp.wait_for(lock, LimitPollInterval, ready)) {
                lock.unlock();
                pollLimits();
            }
        } else {
            wakeUp.wait(lock, ready);
        }
    }
}

bool ChessSearchThreadYBWC::split(ChessSearch& search, ChessMovePicker* picker, int, int beta, int depth, int ply,
                                  int moveCount, bool isPV, bool inCheck, bool isRoot, bool futilityPruning,
                                  int futilityValue, int* bestValue, ChessMove* bestMove) {
    ChessSplitPoint& sp = splitPoints[splitPointCount.load()];
    sp.master = this;
    sp.picker = picker;
    sp.parent = activeSplitPoint;
    sp.position = &search.position;
    sp.keyHistory = search.keyHistory;
    sp.plies = search.plies;
    sp.pvTable = search.pvTable;
    sp.depth = depth;
    sp.ply = ply;
    sp.futilityValue = futilityValue;
    sp.beta = beta;
    sp.isPV = isPV;
    sp.inCheck = inCheck;
    sp.isRoot = isRoot;
    sp.futilityPruning = futilityPruning;
    sp.cutoff.store(false);
    sp.moveCount.store(moveCount);
    sp.bestMove.store(*bestMove);
    sp.bestValue.store(*bestValue);
    sp.slavesMask.store(threadBit(id));

    ChessSearchThreadYBWC* recruited[MaxThreadsYBWC];
    int recruitedCount = 0;
    {
        std::lock_guard<std::mutex> poolLock(pool->mutex);
        std::lock_guard<std::mutex> splitLock(sp.mutex);
        activeSplitPoint = &sp;
        splitPointCount.fetch_add(1);
        for (auto& thread : pool->threads) {
            if (thread.get() == this || thread->type != SMPModeYBWC || !thread->isAvailableTo(this)) continue;
            auto& helper = static_cast<ChessSearchThreadYBWC&>(*thread);
            sp.slavesMask.fetch_or(threadBit(helper.id));
            helper.activeSplitPoint = &sp;
            helper.searching.store(true);
            recruited[recruitedCount++] = &helper;
        }
    }
    // The helpers are woken after the pool's mutex is released, so that other
    // threads can open and close split points meanwhile.  Each one's
    // `searching` was set before its mutex is taken here: no wake-up is lost.
    for (int i = 0; i < recruitedCount; ++i) {
        std::lock_guard<std::mutex> wake(recruited[i]->mutex);
        recruited[i]->wakeUp.notify_one();
    }

    idleLoop(&sp);  // still searching: works at sp first, then waits for the helpers

    std::lock_guard<std::mutex> poolLock(pool->mutex);
    std::lock_guard<std::mutex> splitLock(sp.mutex);
    searching.store(true);
    splitPointCount.fetch_sub(1);
    activeSplitPoint = sp.parent;
    *bestValue = sp.bestValue.load();
    *bestMove = sp.bestMove.load();
    return true;
}

void ChessSearchThreadYBWC::workAtSplitPoint() {
    // Written by the recruiting master before it set `searching`, which this
    // thread has seen set; nobody changes it until this thread leaves.
    ChessSplitPoint* const sp = activeSplitPoint;
    ChessSearchStack& stack = stacks[stackIndex];
    stack.keyHistory.copyFrom(*sp->keyHistory);
    // Thread 0 tests the node limit in every search it runs, so that the
    // limit holds while the moves are shared out too.
    const bool checkNodeLimit =
        id == 0 && (engine->limits.mode == SearchModeNodes || engine->strengthNodeLimit != 0);
    ChessSearch search(engine, this, &stack, *sp->position, checkNodeLimit);
    ++stackIndex;
    // The move before the node: counter moves and the null-move rule read it.
    if (sp->ply > 0) stack.plies[sp->ply - 1].move = sp->plies[sp->ply - 1].move;

    std::unique_lock<std::mutex> lock(sp->mutex);
    search.searchSplitPoint(*sp, lock);
    // Everything of this visit is undone before the master can see it gone.
    --stackIndex;
    searching.store(false);
    const uint64_t bit = threadBit(id);
    const bool last = (sp->slavesMask.fetch_and(~bit) & ~bit) == 0;
    if (last && sp->master != this) {
        std::lock_guard<std::mutex> wake(sp->master->mutex);
        sp->master->wakeUp.notify_one();
    }
}

void ChessSearchThreadYBWC::pollLimits() {
    engine->checkCounter.store(engine->checkInterval.load(), std::memory_order_relaxed);
    engine->checkLimits();
    const uint64_t nodeLimit = engine->strengthNodeLimit;
    if (nodeLimit && completedDepth > 0 && pool->totalNodes() >= nodeLimit) pool->stop.store(true);
}

}  // namespace Velmar
