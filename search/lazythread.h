// The Lazy SMP worker: thread 0 prepares each search and hands its root moves
// to the helpers; every thread runs its own root search on its own copy of
// the position, sharing only the transposition table, and thread 0 reports
// the result chosen by a vote once every helper is idle again.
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
    // The helpers' loop: one root search per wake-up.
    void helperLoop();

    ChessSearchStack stack{};

private:
    // Thread 0: hands the root moves to every helper and wakes it.
    void startHelpers();
    // Thread 0: returns once every helper has left its root search.
    void waitForHelpers();
    // Thread 0: the vote over all threads' results, reported to the listeners.
    void reportVote();
    // This thread's root search on its own copy of the game.
    void searchOwnRoot(bool checkNodeLimit);
};

}  // namespace Velmar
