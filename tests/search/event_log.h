// A listener for the threading tests: keeps the search-finished events under
// a lock, with the thread and the time each arrived, and can run a hook
// inside the event (to start a search from there, as CECP does).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "search/engine.h"

namespace Velmar {

struct EventLog : ChessEngineListener {
    struct Finished {
        ChessMove best = NoMove, ponder = NoMove;
        int depth = -1, selDepth = 0;
        uint64_t nodes = 0, timeMs = 0;
        std::thread::id thread;
        std::chrono::steady_clock::time_point at;
    };

    void onSearchFinished(ChessEngine*, ChessMove best, ChessMove ponder, int depth, int selDepth, uint64_t nodes,
                          uint64_t timeMs) override {
        const Finished event{best, ponder, depth, selDepth, nodes, timeMs, std::this_thread::get_id(),
                             std::chrono::steady_clock::now()};
        std::function<void(size_t)> hook;
        size_t index;
        {
            std::lock_guard<std::mutex> lock(mutex);
            finished.push_back(event);
            index = finished.size();
            hook = onFinished;
        }
        changed.notify_all();
        if (hook) hook(index);
    }
    void onSearchInfo(ChessEngine*, int, int, int, const ChessMove*, int, uint64_t, uint64_t, int, int,
                      uint64_t) override {}
    void onHashFull(ChessEngine*, uint64_t) override {}
    void onSearchDepth(ChessEngine*, int) override {}
    void onCurrentMove(ChessEngine*, ChessMove, int) override {}
    void onMessage(ChessEngine*, const std::string&) override {}

    size_t count() {
        std::lock_guard<std::mutex> lock(mutex);
        return finished.size();
    }
    Finished last() {
        std::lock_guard<std::mutex> lock(mutex);
        return finished.empty() ? Finished{} : finished.back();
    }
    std::vector<Finished> all() {
        std::lock_guard<std::mutex> lock(mutex);
        return finished;
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex);
        finished.clear();
    }
    // Runs inside every search-finished event with the event's number (from 1).
    void setHook(std::function<void(size_t)> hook) {
        std::lock_guard<std::mutex> lock(mutex);
        onFinished = std::move(hook);
    }
    // Waits (bounded) until at least n events have arrived.
    bool waitFor(size_t n, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, limit, [&] { return finished.size() >= n; });
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Finished> finished;
    std::function<void(size_t)> onFinished;
};

// The legal moves of a position.
inline std::vector<ChessMove> legalMovesOf(ChessPosition position) {
    ChessMoveList list;
    if (position.isInCheck()) position.generateEvasions(list);
    else position.generateAll(list);
    std::vector<ChessMove> legal;
    const int us = position.sideToMove;
    for (int i = 0; i < list.end; ++i) {
        const ChessMove m = list.moves[i].move;
        ChessUndoInfo undo;
        position.makeMove(m, undo);
        if (!position.isSquareAttacked(position.kingSquare[us], us ^ 1)) legal.push_back(m);
        position.unmakeMove(m, undo);
    }
    return legal;
}

}  // namespace Velmar
