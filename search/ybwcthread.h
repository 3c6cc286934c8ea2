// The YBWC worker: thread 0 drives the searches; the other threads wait to
// be recruited at split points opened by busy threads.
#pragma once

#include <atomic>
#include <cstdint>

#include "search/searchstack.h"
#include "search/searchthread.h"
#include "search/splitpoint.h"

namespace Velmar {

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
    // The helpers' waiting place (and, once splitting is built, a master's
    // while its split point `waitFor` still has helpers).
    void idleLoop(ChessSplitPoint* waitFor);

    ChessSplitPoint* activeSplitPoint = nullptr;
    std::atomic<int32_t> splitPointCount{0};
    int32_t stackIndex = 0;
    ChessSplitPoint splitPoints[MaxSplitPoints];
    ChessSearchStack stacks[MaxSplitPoints + 1]{};
};

}  // namespace Velmar
