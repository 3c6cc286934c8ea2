// The search threads and their pool: per-thread counters, results and
// ordering tables, the system threads and the start/stop bookkeeping.
// Thread 0 drives every search; the kind-specific loops are in ybwcthread.h
// and lazythread.h.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "board/types.h"
#include "eval/pawnhash.h"
#include "search/search.h"

namespace Velmar {

class ChessEngine;
class ChessSearchThreadPool;

enum ChessSMPMode : int { SMPModeYBWC = 0, SMPModeLazy = 1 };

inline constexpr int MaxThreadsYBWC = 64;   // one bit each in a split point's helper mask
inline constexpr int MaxThreadsLazy = 256;

class ChessSearchThread {
public:
    ChessSearchThread(int id, int type, ChessSearchThreadPool* pool, ChessEngine* engine);
    virtual ~ChessSearchThread();
    ChessSearchThread(const ChessSearchThread&) = delete;
    ChessSearchThread& operator=(const ChessSearchThread&) = delete;

    virtual bool canSplit() const { return false; }
    virtual bool cutoffOccurred() const { return false; }
    virtual bool isAvailableTo(const ChessSearchThread* master) const;
    virtual void run() {}

    void clearTables();
    // Only the thread itself raises its counters, so a plain load and store
    // does the add without a locked instruction.
    void countNode() { nodes.store(nodes.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed); }
    void resetCounters();

    // Starts the system thread on run(); false when the system refuses one.
    bool start();
    // The search thread the caller is running on; null on any other thread.
    static ChessSearchThread* current();

    std::thread thread;
    std::condition_variable wakeUp;
    std::mutex mutex;
    std::atomic<bool> exitRequested{false};
    int type;
    int id;
    ChessSearchThreadPool* pool;
    ChessEngine* engine;
    // The counters this thread raises at every node, the flags that other
    // threads poll for the split test, and the rest each start a cache line
    // of their own, so that polling never stalls the counting.
    alignas(64) std::atomic<uint64_t> nodes{0};
    std::atomic<int32_t> selDepth{0};
    std::atomic<uint64_t> tbHits{0};
    alignas(64) std::atomic<bool> searching{false};
    std::atomic<bool> thinking{false};
    alignas(64) ChessMove bestMove = NoMove;
    ChessMove ponderMove = NoMove;
    int32_t completedDepth = 0;
    int32_t bestScore = 0;
    ChessMoveList rootMoves;
    uint16_t history[2][8][64];
    ChessMove counterMoves[2][64][64];
    ChessMove killers[128][2];
    ChessPawnHashTable pawnHashTable;
    // The result lines of this thread's root search (multi-PV on thread 0).
    ChessPVLine rootLines[MaxMultiPV];

protected:
    // Thread 0: sleeps until a search is requested; false when asked to exit.
    bool waitForStart();
    // Thread 0: onSearchFinished with the result of `result` and the totals
    // of every thread.
    void reportResult(const ChessSearchThread& result);
    void reportResult(ChessMove bestMove, ChessMove ponderMove, int depth);
};

class ChessSearchThreadPool {
public:
    ChessSearchThreadPool() = default;
    ~ChessSearchThreadPool();
    ChessSearchThreadPool(const ChessSearchThreadPool&) = delete;
    ChessSearchThreadPool& operator=(const ChessSearchThreadPool&) = delete;

    // Clamps n to the limit of the engine's SMP mode (at least 1) and
    // rebuilds every thread.
    void setThreads(int n, ChessEngine& engine);
    // Replaces all threads with numThreads new ones of the engine's SMP mode.
    void createThreads(ChessEngine& engine);
    // One worker of that kind, or null for an unknown kind.
    ChessSearchThread* createThread(int type, int id, ChessEngine& engine);
    // Stops and awaits a running search, then stops, joins and deletes every
    // thread.  Refused on a search thread, which cannot join itself.
    void destroyThreads();

    // Returns once thread 0 is idle and the listeners have the result.
    void waitForSearchFinished();

    // Totals over every thread, for the limit tests and the reports.
    uint64_t totalNodes() const;
    // Another thread than master could help it at a split point.
    bool isAnyThreadAvailable(const ChessSearchThread* master) const;
    uint64_t totalTbHits() const;
    int maxSelDepth() const;

    // Thread 0 has a search requested or running.
    bool isThinking() const { return !threads.empty() && threads[0]->thinking.load(); }
    // The caller is one of this pool's threads (thread 0 for the second).
    bool onSearchThread() const;
    bool onMainSearchThread() const;

    // Thread 0's side of the start and stop bookkeeping: the search has
    // ended and its result is about to be raised; and, after the event,
    // whether a search requested inside it follows (thinking stays set) or
    // thread 0 goes idle.
    void markSearchDone();
    bool endSearch();

    std::vector<std::unique_ptr<ChessSearchThread>> threads;
    std::condition_variable searchFinished;
    std::mutex mutex;
    std::atomic<bool> stop{false};
    int32_t numThreads = 1;

    // Start and stop bookkeeping, under `mutex`.  Searches are numbered in
    // the order they were requested; a stop waits for the number it ended.
    uint64_t searchesStarted = 0;
    uint64_t searchesFinished = 0;
    bool searchDone = false;           // the current search has ended; its result is being raised
    bool handOverPending = false;      // a listener asked for the next search inside the event
    bool stopAfterSearchDone = false;  // a stop came after the search had ended: it ends the next one
    uint64_t stopCarriedTo = 0;        // the handed-over search that such a stop ends
};

}  // namespace Velmar
