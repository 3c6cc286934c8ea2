/*
 * Implements the base search thread: the constructor zeroes the move-ordering tables, and start
 * launches a system thread that records itself in a thread-local pointer before entering run().
 * Thread 0 blocks in waitForStart on its condition variable until a search or an exit is
 * requested, and reportResult hands a finished search's best move, ponder move and depth to the
 * engine along with pool-wide totals.
 */
#include "search/searchthread.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "search/engine.h"

namespace Velmar {

namespace {

// Set by each search thread as its first act, so that the engine can tell
// a request made from inside an event (on thread 0) from one of the main thread.
thread_local ChessSearchThread* runningThread = nullptr;

}  // namespace

ChessSearchThread::ChessSearchThread(int id_, int type_, ChessSearchThreadPool* pool_, ChessEngine* engine_)
    : type(type_), id(id_), pool(pool_), engine(engine_) {
    clearTables();
}

ChessSearchThread::~ChessSearchThread() = default;

// A base thread is free whenever it is not searching; the master argument is ignored here.
bool ChessSearchThread::isAvailableTo(const ChessSearchThread*) const { return !searching.load(); }

void ChessSearchThread::clearTables() {
    std::memset(history, 0, sizeof history);
    std::memset(counterMoves, 0, sizeof counterMoves);
    std::memset(killers, 0, sizeof killers);
}

void ChessSearchThread::resetCounters() {
    nodes.store(0);
    selDepth.store(0);
    tbHits.store(0);
}

bool ChessSearchThread::start() {
    exitRequested.store(false);
    try {
        thread = std::thread([this] {
            // Set before run() so that current() already answers inside it.
            runningThread = this;
            run();
        });
    } catch (const std::system_error&) {
        // std::thread reports a refused system thread by throwing std::system_error, and that is
        // turned into false here.
        return false;
    }
    return true;
}

ChessSearchThread* ChessSearchThread::current() { return runningThread; }

bool ChessSearchThread::waitForStart() {
    std::unique_lock<std::mutex> lock(mutex);
    // The predicate guards against spurious wakeups; the result is true only when the thread was
    // woken for a search and not for an exit.
    wakeUp.wait(lock, [this] { return thinking.load() || exitRequested.load(); });
    return !exitRequested.load();
}

void ChessSearchThread::reportResult(const ChessSearchThread& result) {
    reportResult(result.bestMove, result.ponderMove, result.completedDepth);
}

void ChessSearchThread::reportResult(ChessMove best, ChessMove ponder, int depth) {
    const uint64_t elapsed = (steadyNanoseconds() - engine->startTime.load()) / 1000000;
    // Elapsed is milliseconds since the engine's start time, and the selective depth is clamped to
    // at least 0.
    engine->notifySearchFinished(best, ponder, depth, std::max(0, pool->maxSelDepth()), pool->totalNodes(), elapsed);
}

}  // namespace Velmar
