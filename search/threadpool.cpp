#include <algorithm>
#include <new>

#include "base/logger.h"
#include "search/engine.h"
#include "search/lazythread.h"
#include "search/searchthread.h"
#include "search/ybwcthread.h"

namespace Velmar {

namespace {

int threadLimit(int smpMode) { return smpMode == SMPModeYBWC ? MaxThreadsYBWC : MaxThreadsLazy; }

}  // namespace

ChessSearchThreadPool::~ChessSearchThreadPool() { destroyThreads(); }

void ChessSearchThreadPool::setThreads(int n, ChessEngine& engine) {
    if (onSearchThread()) {
        ChessLogMessage(LogError) << "the search threads cannot be changed by a search thread";
        return;
    }
    // numThreads is read by a running search: end it before changing anything.
    engine.stopAllSearches();
    n = std::min(n, threadLimit(engine.smpMode));
    if (n <= 0) n = 1;
    numThreads = n;
    ChessLogMessage(LogInfo) << "Using " << n << " threads";
    createThreads(engine);
}

void ChessSearchThreadPool::createThreads(ChessEngine& engine) {
    if (onSearchThread()) {
        ChessLogMessage(LogError) << "the search threads cannot be changed by a search thread";
        return;
    }
    destroyThreads();
    // A count set in Lazy mode may exceed what YBWC's 64-bit helper masks hold.
    numThreads = std::clamp(numThreads, 1, threadLimit(engine.smpMode));
    threads.reserve(size_t(numThreads));
    const bool knownKind = engine.smpMode == SMPModeYBWC || engine.smpMode == SMPModeLazy;
    for (int id = 0; id < numThreads; ++id) {
        ChessSearchThread* thread = createThread(engine.smpMode, id, engine);
        if (!thread) {
            if (knownKind) break;  // out of memory: the pool runs with the threads it has
            continue;
        }
        if (!thread->start()) {
            ChessLogMessage(LogError) << "search thread " << id << " : cannot be started";
            delete thread;
            break;
        }
        threads.emplace_back(thread);
    }
    if (knownKind && int(threads.size()) < numThreads) {
        ChessLogMessage(LogError) << "only " << threads.size() << " of " << numThreads << " search threads created";
        // The split test and the reports count on the threads that exist.
        numThreads = std::max(1, int(threads.size()));
    }
}

ChessSearchThread* ChessSearchThreadPool::createThread(int type, int id, ChessEngine& engine) {
    // Each worker is one large block (tables and search stacks), made once
    // here: a failure is reported, never thrown into the caller.
    ChessSearchThread* thread = nullptr;
    if (type == SMPModeYBWC) thread = new (std::nothrow) ChessSearchThreadYBWC(id, this, &engine);
    else if (type == SMPModeLazy) thread = new (std::nothrow) ChessSearchThreadLazy(id, this, &engine);
    else {
        ChessLogMessage(LogError) << "unknown thread type : " << type;
        return nullptr;
    }
    if (!thread) ChessLogMessage(LogError) << "search thread " << id << " : out of memory";
    return thread;
}

void ChessSearchThreadPool::destroyThreads() {
    if (threads.empty()) return;
    if (onSearchThread()) {
        ChessLogMessage(LogError) << "the search threads cannot be changed by a search thread";
        return;
    }
    // A thread leaves its loop only when idle: end every search first, so
    // that no helper is left working on a thread about to be freed.
    threads[0]->engine->stopAllSearches();
    for (auto& thread : threads) {
        {
            std::lock_guard<std::mutex> lock(thread->mutex);
            thread->exitRequested.store(true);
        }
        thread->wakeUp.notify_one();
        if (thread->thread.joinable()) thread->thread.join();
    }
    threads.clear();
}

void ChessSearchThreadPool::waitForSearchFinished() {
    if (threads.empty() || onSearchThread()) return;
    std::unique_lock<std::mutex> lock(mutex);
    searchFinished.wait(lock, [this] { return !threads[0]->thinking.load(); });
}

bool ChessSearchThreadPool::onSearchThread() const {
    const ChessSearchThread* t = ChessSearchThread::current();
    return t && t->pool == this;
}

bool ChessSearchThreadPool::onMainSearchThread() const {
    const ChessSearchThread* t = ChessSearchThread::current();
    return t && t->pool == this && t->id == 0;
}

void ChessSearchThreadPool::markSearchDone() {
    std::lock_guard<std::mutex> lock(mutex);
    searchDone = true;
}

bool ChessSearchThreadPool::endSearch() {
    std::lock_guard<std::mutex> lock(mutex);
    ++searchesFinished;
    stopAfterSearchDone = false;
    searchDone = false;
    // Every waiter is woken: the main thread may wait in stopSearch while a
    // tool waits for the end of the search.
    if (handOverPending) {
        handOverPending = false;
        searchFinished.notify_all();
        return true;
    }
    threads[0]->thinking.store(false);
    searchFinished.notify_all();
    return false;
}

uint64_t ChessSearchThreadPool::totalNodes() const {
    uint64_t sum = 0;
    for (const auto& t : threads) sum += t->nodes.load(std::memory_order_relaxed);
    return sum;
}

uint64_t ChessSearchThreadPool::totalTbHits() const {
    uint64_t sum = 0;
    for (const auto& t : threads) sum += t->tbHits.load(std::memory_order_relaxed);
    return sum;
}

int ChessSearchThreadPool::maxSelDepth() const {
    int deepest = 0;
    for (const auto& t : threads) deepest = std::max(deepest, int(t->selDepth.load(std::memory_order_relaxed)));
    return deepest;
}

bool ChessSearchThreadPool::isAnyThreadAvailable(const ChessSearchThread* master) const {
    for (const auto& t : threads)
        if (t->id != master->id && t->isAvailableTo(master)) return true;
    return false;
}

}  // namespace Velmar
