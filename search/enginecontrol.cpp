// Engine set-up, search start and stop, the limit test and the ponder hit.
#include <algorithm>

#include "base/logger.h"
#include "search/engine.h"

namespace Velmar {

void ChessEngine::init(int hashSizeMB) {
    stopAllSearches();
    if (gameMoves.capacity() < 256) gameMoves.reserve(256);
    if (gameUndo.capacity() < 256) gameUndo.reserve(256);
    evalParams.setDefaults();
    keyHistory.count = 0;
    hashTable.resize(hashSizeMB);
    ChessLogMessage(LogInfo) << "Pawns hash table size : " << sizeof(ChessPawnHashTable) / 1024 << " Kb by thread";
    threadPool.createThreads(*this);
    setStartPosition();
}

void ChessEngine::setSMPMode(int mode) {
    stopAllSearches();
    // Only the two kinds exist; anything else counts as YBWC.
    smpMode = mode == SMPModeLazy ? SMPModeLazy : SMPModeYBWC;
    ChessLogMessage(LogInfo) << (smpMode == SMPModeLazy ? "using Lazy SMP" : "using YBWC");
}

bool ChessEngine::isThinking() const { return threadPool.isThinking(); }

// The part of a start that both the main thread and a hand-over do.
void ChessEngine::beginSearch(bool ponder) {
    startTime.store(steadyNanoseconds());
    pondering.store(ponder);
    for (auto& thread : threadPool.threads) thread->resetCounters();
}

void ChessEngine::startSearch(bool ponder) {
    ChessSearchThreadPool& pool = threadPool;
    if (pool.onSearchThread()) {
        handOverSearch(ponder);
        return;
    }
    // Without a running thread 0 nobody would ever clear `thinking`.
    if (pool.threads.empty() || !pool.threads[0]->thread.joinable()) {
        ChessLogMessage(LogError) << "no search thread: call init before searching";
        return;
    }

    std::unique_lock<std::mutex> lock(pool.mutex);
    // A search still running (an infinite or ponder one would never end by
    // itself) is stopped rather than waited for, so the input loop is never
    // held for good.
    while (pool.threads[0]->thinking.load()) stopLocked(lock);
    beginSearch(ponder);
    // The only place that clears the stop flag for a search started here, so
    // a stop that follows at once is never lost.
    pool.stop.store(false);
    pool.searchDone = false;
    ++pool.searchesStarted;
    ChessSearchThread& main = *pool.threads[0];
    main.thinking.store(true);
    lock.unlock();

    std::lock_guard<std::mutex> wake(main.mutex);
    main.wakeUp.notify_one();
}

// A start requested on a search thread: from a listener inside
// onSearchFinished on thread 0.  Waiting would deadlock, so the request is
// recorded and thread 0 serves it once the event returns, thinking all along.
void ChessEngine::handOverSearch(bool ponder) {
    ChessSearchThreadPool& pool = threadPool;
    std::lock_guard<std::mutex> lock(pool.mutex);
    if (!pool.onMainSearchThread() || !pool.searchDone) {
        ChessLogMessage(LogError) << "search start refused: requested while searching";
        return;
    }
    beginSearch(ponder);
    if (pool.handOverPending) return;  // a second request in the same event only updates the first
    pool.handOverPending = true;
    ++pool.searchesStarted;
    if (pool.stopAfterSearchDone) {
        // A stop that arrived after the finished search had ended: it was
        // meant for whatever runs next, so the new search keeps the stop flag.
        pool.stopAfterSearchDone = false;
        pool.stopCarriedTo = pool.searchesStarted;
    } else {
        pool.stop.store(false);
    }
}

void ChessEngine::stopLocked(std::unique_lock<std::mutex>& lock) {
    ChessSearchThreadPool& pool = threadPool;
    pool.stop.store(true);
    checkCounter.store(checkInterval.load(), std::memory_order_relaxed);
    if (!pool.threads[0]->thinking.load()) return;
    if (pool.searchDone && !pool.handOverPending) pool.stopAfterSearchDone = true;
    // Wait for the search this stop ends: the current one, or the one a
    // listener hands over when the stop came too late for the current one.
    // The counter is read under the mutex that thread 0 holds to count a
    // finished search, so the wake-up cannot be missed.
    const uint64_t target = pool.searchesStarted;
    pool.searchFinished.wait(lock, [&] {
        if (pool.searchesFinished < target) return false;
        return pool.stopCarriedTo != target + 1 || pool.searchesFinished > target;
    });
}

void ChessEngine::stopSearch() {
    ChessSearchThreadPool& pool = threadPool;
    if (pool.threads.empty() || pool.onSearchThread()) {
        // Nothing to wait for, or waiting would be for the caller itself.
        pool.stop.store(true);
        checkCounter.store(checkInterval.load(), std::memory_order_relaxed);
        return;
    }
    std::unique_lock<std::mutex> lock(pool.mutex);
    stopLocked(lock);
}

void ChessEngine::stopAllSearches() {
    ChessSearchThreadPool& pool = threadPool;
    if (pool.threads.empty() || pool.onSearchThread()) return;
    std::unique_lock<std::mutex> lock(pool.mutex);
    while (pool.threads[0]->thinking.load()) stopLocked(lock);
}

void ChessEngine::ponderHit() {
    pondering.store(false);
    checkCounter.store(checkInterval.load(), std::memory_order_relaxed);
    checkLimits();
}

bool ChessEngine::checkLimits() {
    if (threadPool.stop.load()) return false;
    // Relaxed: a count lost to the main thread's reset only delays a test.
    const uint64_t count = checkCounter.load(std::memory_order_relaxed) + 1;
    checkCounter.store(count, std::memory_order_relaxed);
    if (count < checkInterval.load(std::memory_order_relaxed)) return true;
    checkCounter.store(0, std::memory_order_relaxed);
    const int mode = limits.mode.load(std::memory_order_relaxed);
    if (pondering.load() || mode == SearchModeDepth) return true;
    if (mode == SearchModeNodes) {
        if (limits.nodes.load(std::memory_order_relaxed) > threadPool.totalNodes()) return true;
    } else if (timeBudget.load(std::memory_order_relaxed) > elapsedMs()) {
        return true;
    }
    threadPool.stop.store(true);
    return false;
}

void ChessEngine::resizeHash(int64_t sizeMB) {
    stopAllSearches();
    hashTable.resize(sizeMB);
}

void ChessEngine::clearHash() {
    stopAllSearches();
    hashTable.clear();
}

bool ChessEngine::openBook(const std::string& fileName) {
    stopAllSearches();
    bookLoaded = book.open(fileName);
    return bookLoaded;
}

void ChessEngine::closeBook() {
    stopAllSearches();
    book.close();
    bookLoaded = false;
}

}  // namespace Velmar
