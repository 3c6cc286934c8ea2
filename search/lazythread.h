// The Lazy SMP worker: thread 0 drives the searches; the helpers are to run
// their own root searches on the same position, the result chosen by a vote.
#pragma once

#include "search/searchstack.h"
#include "search/searchthread.h"

namespace Velmar {

class ChessSearchThreadLazy : public ChessSearchThread {
public:
    ChessSearchThreadLazy(int id, ChessSearchThreadPool* pool, ChessEngine* engine);

    bool canSplit() const override { return false; }
    bool cutoffOccurred() const override { return false; }
    bool isAvailableTo(const ChessSearchThread*) const override { return true; }
    void run() override;

    // Thread 0's search cycle.
    void mainLoop();
    // The helpers' loop.
    void helperLoop();

    ChessSearchStack stack{};
};

}  // namespace Velmar
