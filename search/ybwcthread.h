// The YBWC worker: thread 0 drives the searches; the other threads wait to
// be recruited at split points opened by busy threads.
#pragma once

#include <atomic>
#include <cstdint>

#include "search/searchstack.h"
#include "search/searchthread.h"
#include "search/splitpoint.h"

namespace Velmar {

class ChessSearch;
struct ChessMovePicker;

inline constexpr int MaxSplitPoints = 8;

class ChessSearchThreadYBWC : public ChessSearchThread {
public:
    ChessSearchThreadYBWC(int id, ChessSearchThreadPool* pool, ChessEngine* engine);

    bool canSplit() const override { return splitPointCount.load() < MaxSplitPoints; }
    bool cutoffOccurred() const override;
    // Helpful master: a thread waiting for the helpers of its own split
    // points only helps threads that work for it.
    bool isAvailableTo(const ChessSearchThread* master) const override;
    void run() override;

    // Thread 0's search cycle.
    void mainLoop();
    // The helpers' waiting place, and a master's while its split point
    // `waitFor` still has helpers (it helps those helpers meanwhile).
    void idleLoop(ChessSplitPoint* waitFor);
    // Opens a split point at the node that `search` (this thread's) is at,
    // recruits every available thread, works there itself and returns once
    // every thread has left, with the node's best value and move.
    bool split(ChessSearch& search, ChessMovePicker* picker, int alpha, int beta, int depth, int ply, int moveCount,
               bool isPV, bool inCheck, bool isRoot, bool futilityPruning, int futilityValue, int* bestValue,
               ChessMove* bestMove);

    ChessSplitPoint* activeSplitPoint = nullptr;
    std::atomic<int32_t> splitPointCount{0};
    int32_t stackIndex = 0;
    ChessSplitPoint splitPoints[MaxSplitPoints];
    ChessSearchStack stacks[MaxSplitPoints + 1]{};

private:
    // Joins activeSplitPoint, runs its move loop on the next search stack and leaves it.
    void workAtSplitPoint();
    // Thread 0 waiting for its helpers still ends the search on its limits.
    void pollLimits();
};

}  // namespace Velmar
