// The search threads and their pool: per-thread counters, results and
// ordering tables.  This file holds what the search itself reads and writes;
// starting and waking the system threads is done by the pool.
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

namespace Velmar {

class ChessEngine;
class ChessSearchThreadPool;

enum ChessSMPMode : int { SMPModeYBWC = 0, SMPModeLazy = 1 };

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

    std::thread thread;
    std::condition_variable wakeUp;
    std::mutex mutex;
    std::atomic<bool> exitRequested{false};
    int type;
    int id;
    ChessSearchThreadPool* pool;
    ChessEngine* engine;
    std::atomic<uint64_t> nodes{0};
    std::atomic<int32_t> selDepth{0};
    std::atomic<uint64_t> tbHits{0};
    std::atomic<bool> searching{false};
    std::atomic<bool> thinking{false};
    ChessMove bestMove = NoMove;
    ChessMove ponderMove = NoMove;
    int32_t completedDepth = 0;
    int32_t bestScore = 0;
    ChessMoveList rootMoves;
    uint16_t history[2][8][64];
    ChessMove counterMoves[2][64][64];
    ChessMove killers[128][2];
    ChessPawnHashTable pawnHashTable;
};

class ChessSearchThreadPool {
public:
    ChessSearchThreadPool() = default;
    ChessSearchThreadPool(const ChessSearchThreadPool&) = delete;
    ChessSearchThreadPool& operator=(const ChessSearchThreadPool&) = delete;

    // Totals over every thread, for the limit tests and the reports.
    uint64_t totalNodes() const;
    // Another thread than master could help it at a split point.
    bool isAnyThreadAvailable(const ChessSearchThread* master) const;
    uint64_t totalTbHits() const;
    int maxSelDepth() const;

    std::vector<std::unique_ptr<ChessSearchThread>> threads;
    std::condition_variable searchFinished;
    std::mutex mutex;
    std::atomic<bool> stop{false};
    int32_t numThreads = 1;
};

}  // namespace Velmar
