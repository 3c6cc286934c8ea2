// Search start and stop on the pool's thread 0: every limit, pondering, the
// hand-over inside the search-finished event, and every change that must end
// a running search first.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "search/engine.h"
#include "search/event_log.h"
#include "search/lazythread.h"
#include "search/test_threads.h"
#include "search/timeman.h"
#include "search/ybwcthread.h"
#include "support/shared_data.h"

namespace Velmar {
namespace {

using namespace std::chrono_literals;

const char* const MiddleGame = "r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQ1RK1 w - - 0 8";
const char* const BlackToMove = "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 3 3";

template <typename Predicate>
bool waitUntil(Predicate done, std::chrono::milliseconds limit = 20s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(200us);
    }
    return true;
}

// Every case runs with one search thread and again with several YBWC threads.
class EngineControlTest : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        engine = std::make_unique<ChessEngine>();
        engine->init(16);
        // A count of 1 keeps the pool that init built; only larger counts rebuild it with YBWC
        // threads.
        if (GetParam() > 1) engine->threadPool.setThreads(GetParam(), *engine);
        engine->newGame();
        engine->addListener(&events);
    }
    // For the cases about the pool itself, which set their own thread counts.
    bool runsOnce() const { return GetParam() == 1; }
    void TearDown() override {
        if (engine) {
            // The hook is cleared before the stop, so a listener cannot start a new search while
            // the fixture winds down. The listener is removed only after every search has stopped.
            events.setHook(nullptr);
            engine->stopAllSearches();
            engine->removeListener(&events);
        }
    }

    void setPosition(const char* fen) {
        ASSERT_TRUE(engine->setPosition(fen)) << fen;
        // The legal moves are cached for each position, so every reported best move can be checked
        // against them.
        legal = legalMovesOf(engine->position);
    }
    bool isLegal(ChessMove m) const { return std::find(legal.begin(), legal.end(), m) != legal.end(); }
    // Every result must report this thread id as the thread it came from.
    std::thread::id thread0() const { return engine->threadPool.threads[0]->thread.get_id(); }
    // A node count above zero on thread 0 shows that the search has really begun. The stop tests
    // wait for this before stopping.
    bool firstNodeSearched() const { return engine->threadPool.threads[0]->nodes.load() > 0; }

    void searchAndWait(bool ponder = false) {
        engine->startSearch(ponder);
        // Used only where a limit, a ponder hit or a hand-over ends the search on its own; an
        // infinite search would block here.
        engine->threadPool.waitForSearchFinished();
    }

    EventLog events;  // outlives the engine
    // Declared after events, so the engine is destroyed first and never calls a listener that is
    // already gone.
    std::unique_ptr<ChessEngine> engine;
    std::vector<ChessMove> legal;
};

// ------------------------------------------------------------ every limit

struct LimitCase {
    const char* what;
    int mode;
    // In milliseconds, as the "move time 30 ms" case shows.
    int64_t moveTime;
    uint64_t nodes;
    int depth;
    // Zero, and a negative value as in the case named for it, both mean no moves-to-go count.
    int movesToGo;
    int increment[2];  // Black, White
    int timeLeft[2];
    bool stopByHand;   // runs until stopped
};

// The clock cases give Black little time and White a lot, so a budget taken from the wrong side
// would show up as a mismatch below.
const LimitCase LimitCases[] = {
    {"depth 3", SearchModeDepth, 5000, 2000, 3, 30, {0, 0}, {0, 0}, false},
    {"nodes 3000", SearchModeNodes, 5000, 3000, 0, 30, {0, 0}, {0, 0}, false},
    {"nodes 50000", SearchModeNodes, 5000, 50000, 0, 30, {0, 0}, {0, 0}, false},
    {"move time 30 ms", SearchModeMoveTime, 30, 2000, 0, 30, {0, 0}, {0, 0}, false},
    {"clock, no moves to go, no increment", SearchModeClock, 0, 0, 0, 0, {0, 0}, {900, 60000}, false},
    {"clock with moves to go", SearchModeClock, 0, 0, 0, 20, {0, 0}, {1500, 60000}, false},
    {"clock with increment", SearchModeClock, 0, 0, 0, 0, {300, 5000}, {600, 60000}, false},
    {"clock, negative moves to go counts as none", SearchModeClock, 0, 0, 0, -4, {0, 0}, {900, 60000}, false},
    {"infinite", SearchModeInfinite, 0, 0, 0, 30, {0, 0}, {0, 0}, true},
};

TEST_P(EngineControlTest, EveryLimitSearchesOnThreadZeroAndFinishesOnce) {
    setPosition(BlackToMove);  // the clock of the side to move is Black's
    for (const LimitCase& c : LimitCases) {
        SCOPED_TRACE(c.what);
        events.clear();
        engine->limits.mode = c.mode;
        engine->limits.moveTime = c.moveTime;
        engine->limits.nodes = c.nodes;
        engine->limits.depth = c.depth;
        engine->limits.movesToGo = c.movesToGo;
        for (int side : {Black, White}) {
            engine->limits.increment[side] = c.increment[side];
            engine->limits.timeLeft[side] = c.timeLeft[side];
        }
        engine->startSearch(false);
        if (c.stopByHand) {
            ASSERT_TRUE(waitUntil([&] { return firstNodeSearched(); }));
            // A short sleep lets the infinite search run for a while, and it must still be
            // thinking when stopped.
            std::this_thread::sleep_for(20ms);
            EXPECT_TRUE(engine->isThinking());
            engine->stopSearch();
        } else {
            engine->threadPool.waitForSearchFinished();
        }
        EXPECT_FALSE(engine->isThinking());
        // Exactly one finished event per search, whatever ended it.
        ASSERT_EQ(events.count(), 1u);
        const auto result = events.last();
        EXPECT_TRUE(isLegal(result.best));
        EXPECT_EQ(result.thread, thread0());
        EXPECT_GE(result.depth, 1);

        // The budget thread 0 worked with: the rules applied to the side to move.
        ChessBudgetRequest request;
        // Rebuilds the request that thread 0 made, using Black's clock and the engine's current
        // search count. The stored budget, depth cap and check interval must equal what
        // computeSearchBudget gives for it.
        request.mode = c.mode;
        request.moveTime = c.moveTime;
        request.nodes = c.nodes;
        request.depth = c.depth;
        request.timeLeft = c.timeLeft[Black];
        request.increment = c.increment[Black];
        request.movesToGo = c.movesToGo;
        request.searchCount = engine->searchCount;
        const ChessSearchBudget expected = computeSearchBudget(request);
        EXPECT_EQ(engine->timeBudget.load(), expected.timeBudget);
        EXPECT_EQ(engine->maxDepth, expected.maxDepth);
        EXPECT_EQ(engine->checkInterval.load(), expected.checkInterval);
        // A depth-limited search must report exactly that depth.
        if (c.mode == SearchModeDepth) EXPECT_EQ(result.depth, c.depth);
    }
}

// "go wtime 500 winc 2000": the increment is more than the clock holds, but
// the move must come before the clock runs out.
TEST_P(EngineControlTest, ClockBudgetStaysInsideTheTimeLeft) {
    setPosition(MiddleGame);
    engine->limits.mode = SearchModeClock;
    engine->limits.timeLeft[White] = 500;
    engine->limits.increment[White] = 2000;
    engine->limits.movesToGo = 0;
    searchAndWait();
    // The 2000 ms increment does not push the budget past the clock minus the safety margin.
    EXPECT_EQ(engine->timeBudget.load(), uint64_t(500 - ClockSafetyMarginMs));
    ASSERT_EQ(events.count(), 1u);
    EXPECT_TRUE(isLegal(events.last().best));
    // The measured time stays under the 500 ms on the clock.
    EXPECT_LT(events.last().timeMs, 500u);
}

TEST_P(EngineControlTest, NegativeTimesGiveAnEmptyBudgetNotAHugeOne) {
    setPosition(MiddleGame);
    for (int mode : {SearchModeMoveTime, SearchModeClock}) {
        events.clear();
        engine->limits.mode = mode;
        // A negative time read as unsigned would give a huge budget. The engine must clamp it to 0
        // and still return a legal move.
        engine->limits.moveTime = -50;
        engine->limits.timeLeft[White] = -1000;
        engine->limits.increment[White] = -10;
        searchAndWait();
        EXPECT_EQ(engine->timeBudget.load(), 0u);
        ASSERT_EQ(events.count(), 1u);
        EXPECT_TRUE(isLegal(events.last().best));
    }
}

// ------------------------------------------------------------ pondering

TEST_P(EngineControlTest, PonderSearchIgnoresItsBudgetUntilTheHit) {
    setPosition(MiddleGame);
    engine->limits.mode = SearchModeMoveTime;
    engine->limits.moveTime = 40;
    engine->startSearch(true);
    // Sleeps far past the 40 ms move time.
    std::this_thread::sleep_for(150ms);
    EXPECT_TRUE(engine->isThinking());  // the budget is long gone
    // No event comes while the search is pondering.
    EXPECT_EQ(events.count(), 0u);
    // The hit counts the pondering time: the search ends at once.
    engine->ponderHit();
    engine->threadPool.waitForSearchFinished();
    ASSERT_EQ(events.count(), 1u);
    EXPECT_TRUE(isLegal(events.last().best));
    EXPECT_FALSE(engine->pondering.load());
}

TEST_P(EngineControlTest, PonderSearchAtItsDepthLimitWaitsForTheHit) {
    setPosition(MiddleGame);
    engine->limits.mode = SearchModeDepth;
    engine->limits.depth = 2;
    engine->startSearch(true);
    // Depth 2 is reached long before this sleep ends, yet the ponder search holds back its result.
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(engine->isThinking());
    engine->ponderHit();
    engine->threadPool.waitForSearchFinished();
    ASSERT_EQ(events.count(), 1u);
    // After the hit, the result keeps the depth reached while pondering.
    EXPECT_EQ(events.last().depth, 2);
    EXPECT_TRUE(isLegal(events.last().best));
}

TEST_P(EngineControlTest, PonderSearchEndsOnStop) {
    setPosition(MiddleGame);
    engine->limits.mode = SearchModeMoveTime;
    engine->limits.moveTime = 10;
    engine->startSearch(true);
    std::this_thread::sleep_for(30ms);
    // Stop ends a ponder search and waits for its event, so the checks right after it see the
    // result.
    engine->stopSearch();
    EXPECT_FALSE(engine->isThinking());
    ASSERT_EQ(events.count(), 1u);
    EXPECT_TRUE(isLegal(events.last().best));
}

TEST_P(EngineControlTest, PonderingSearchesAreNotCounted) {
    setPosition(MiddleGame);
    engine->limits.mode = SearchModeDepth;
    engine->limits.depth = 1;
    // searchCount feeds the budget request. A ponder search must leave it alone, while a normal
    // search adds one.
    const int before = engine->searchCount;
    engine->startSearch(true);
    engine->stopSearch();
    EXPECT_EQ(engine->searchCount, before);
    searchAndWait();
    EXPECT_EQ(engine->searchCount, before + 1);
}

// ------------------------------------------------------------ start and stop

TEST_P(EngineControlTest, StopRightAfterStartEndsThatSearch) {
    setPosition(MiddleGame);
    engine->limits.mode = SearchModeInfinite;
    // Stopping straight after starting must end that very search every time: one new event each
    // round, never a hang and never a lost search.
    for (int i = 0; i < 20; ++i) {
        engine->startSearch(false);
        engine->stopSearch();
        EXPECT_FALSE(engine->isThinking());
        ASSERT_EQ(events.count(), size_t(i + 1));
        EXPECT_TRUE(isLegal(events.last().best));
    }
}

TEST_P(EngineControlTest, StopWithoutASearchReturnsAndTheNextStartClearsIt) {
    setPosition(MiddleGame);
    engine->stopSearch();
    // The stop flag stays raised with nothing running. The next start must clear it, or the depth
    // 3 search would end at once.
    EXPECT_TRUE(engine->threadPool.stop.load());
    EXPECT_EQ(events.count(), 0u);
    engine->threadPool.waitForSearchFinished();  // returns at once too
    engine->limits.mode = SearchModeDepth;
    engine->limits.depth = 3;
    searchAndWait();
    ASSERT_EQ(events.count(), 1u);
    EXPECT_EQ(events.last().depth, 3);
}

TEST_P(EngineControlTest, StartOnTheMainThreadStopsTheRunningSearch) {
    setPosition(MiddleGame);
    engine->limits.mode = SearchModeInfinite;
    engine->startSearch(false);
    ASSERT_TRUE(waitUntil([&] { return firstNodeSearched(); }));
    engine->limits.mode = SearchModeDepth;
    engine->limits.depth = 2;
    engine->startSearch(false);  // must not wait for an infinite search
    engine->threadPool.waitForSearchFinished();
    const auto all = events.all();
    // Two events: the stopped infinite search, and then the depth 2 search.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_TRUE(isLegal(all[0].best));
    EXPECT_EQ(all[1].depth, 2);
}

TEST_P(EngineControlTest, AfterStopReturnsTheListenersHaveTheResult) {
    setPosition(MiddleGame);
    engine->limits.mode = SearchModeInfinite;
    engine->startSearch(false);
    ASSERT_TRUE(waitUntil([&] { return firstNodeSearched(); }));
    engine->stopSearch();
    // stopSearch returns only after the listeners have received the event.
    EXPECT_EQ(events.count(), 1u);
}

// ------------------------------------------------------------ hand-over

TEST_P(EngineControlTest, SearchStartedInsideTheEventFollowsWithoutDeadlock) {
    setPosition(MiddleGame);
    engine->limits.mode = SearchModeDepth;
    engine->limits.depth = 1;
    std::atomic<bool> stillThinking{false};
    // n is the number of events so far, so only the first event starts another search.
    events.setHook([&](size_t n) {
        if (n != 1) return;
        // Read inside the event: thinking must still be set while the listener runs.
        stillThinking = engine->isThinking();
        engine->limits.depth = 3;
        engine->startSearch(false);  // on thread 0: must not wait for itself
    });
    searchAndWait();  // thinking stays set across the hand-over
    const auto all = events.all();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_TRUE(stillThinking.load());
    EXPECT_EQ(all[0].depth, 1);
    EXPECT_EQ(all[1].depth, 3);
    EXPECT_EQ(all[1].thread, thread0());
    EXPECT_FALSE(engine->isThinking());
}

TEST_P(EngineControlTest, StopWaitsOnlyForTheSearchItStopped) {
    setPosition(MiddleGame);
    engine->limits.mode = SearchModeInfinite;
    events.setHook([&](size_t n) {
        if (n == 1) engine->startSearch(true);  // ponder after "our move"
    });
    engine->startSearch(false);
    ASSERT_TRUE(waitUntil([&] { return firstNodeSearched(); }));
    // This stop ends only the infinite search. The ponder search started inside its event keeps
    // running until the second stop.
    engine->stopSearch();
    EXPECT_EQ(events.count(), 1u);
    EXPECT_TRUE(engine->isThinking());  // the ponder search runs
    EXPECT_TRUE(engine->pondering.load());
    engine->stopSearch();
    EXPECT_EQ(events.count(), 2u);
    EXPECT_FALSE(engine->isThinking());
}

// A stop that arrives while the finished search is raising its event came
// too late to end that search; the search a listener starts inside the event
// must not wipe it out.
TEST_P(EngineControlTest, StopDuringTheEventEndsTheHandedOverSearch) {
    setPosition(MiddleGame);
    engine->limits.mode = SearchModeDepth;
    engine->limits.depth = 1;
    std::atomic<bool> inEvent{false}, sawStop{false};
    ChessSearchThreadPool& pool = engine->threadPool;
    events.setHook([&](size_t n) {
        if (n != 1) return;
        inEvent = true;
        // Blocks inside the event until the pool records, under its mutex, that a stop arrived
        // while the event was running.
        sawStop = waitUntil([&] {
            std::lock_guard<std::mutex> lock(pool.mutex);
            return pool.stopAfterSearchDone;
        });
        engine->limits.mode = SearchModeInfinite;
        // Started after that flag was set. The flag must end this search, and the outer stopSearch
        // must wait for it.
        engine->startSearch(false);
    });
    engine->startSearch(false);
    ASSERT_TRUE(waitUntil([&] { return inEvent.load(); }));
    engine->stopSearch();
    EXPECT_TRUE(sawStop.load());
    // The infinite search started in the event ended on that stop, and the
    // stop waited for it.
    EXPECT_FALSE(engine->isThinking());
    const auto all = events.all();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_TRUE(isLegal(all[1].best));
}

TEST_P(EngineControlTest, StopAfterTheHandOverEndsTheNewSearch) {
    setPosition(MiddleGame);
    engine->limits.mode = SearchModeDepth;
    engine->limits.depth = 1;
    std::atomic<bool> handedOver{false}, release{false};
    events.setHook([&](size_t n) {
        if (n != 1) return;
        engine->limits.mode = SearchModeInfinite;
        engine->startSearch(false);
        handedOver = true;
        // Holds the event open until released, so stopSearch arrives while the hand-over is still
        // under way.
        waitUntil([&] { return release.load(); });
    });
    engine->startSearch(false);
    ASSERT_TRUE(waitUntil([&] { return handedOver.load(); }));
    // Releases the hook from another thread after 20 ms, because the main thread is about to block
    // in stopSearch.
    std::thread releaser([&] {
        std::this_thread::sleep_for(20ms);
        release = true;
    });
    engine->stopSearch();
    releaser.join();
    EXPECT_FALSE(engine->isThinking());
    EXPECT_EQ(events.count(), 2u);
}

TEST_P(EngineControlTest, NoLegalMoveAndBookAnswersCanHandOverToo) {
    setPosition("R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1");  // Black is mated
    events.setHook([&](size_t n) {
        // Restarts from inside events 1 and 2, which gives three events.
        if (n < 3) engine->startSearch(false);
    });
    searchAndWait();
    const auto all = events.all();
    ASSERT_EQ(all.size(), 3u);
    for (const auto& e : all) {
        // With no legal move nothing is searched: no move, depth 0 and no nodes.
        EXPECT_EQ(e.best, NoMove);
        EXPECT_EQ(e.depth, 0);
        EXPECT_EQ(e.nodes, 0u);
    }
}

// ------------------------------------------------------------ changes during a search

TEST_P(EngineControlTest, ChangesOfWhatTheSearchReadsStopItFirst) {
    struct Change {
        const char* what;
        void (*apply)(ChessEngine&);
    };
    // Each change touches something a running search reads: the threads, the hash table, the SMP
    // mode, the book, the strength, or the whole engine state.
    const Change changes[] = {
        {"threads", [](ChessEngine& e) { e.threadPool.setThreads(2, e); }},
        {"thread rebuild", [](ChessEngine& e) { e.threadPool.createThreads(e); }},
        {"hash size", [](ChessEngine& e) { e.resizeHash(4); }},
        {"clear hash", [](ChessEngine& e) { e.clearHash(); }},
        {"SMP mode", [](ChessEngine& e) { e.setSMPMode(SMPModeLazy); }},
        {"book", [](ChessEngine& e) { e.openBook("/nonexistent/book.bin"); }},
        {"no book", [](ChessEngine& e) { e.closeBook(); }},
        {"strength", [](ChessEngine& e) { e.setStrength(2000); }},
        {"init", [](ChessEngine& e) { e.init(8); }},
        {"new game", [](ChessEngine& e) { e.newGame(); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        setPosition(MiddleGame);
        events.clear();
        engine->limits.mode = SearchModeInfinite;
        engine->startSearch(false);
        ASSERT_TRUE(waitUntil([&] { return firstNodeSearched(); }));
        // Applied while the infinite search runs, the change must first end that search and
        // deliver its event.
        change.apply(*engine);
        EXPECT_FALSE(engine->isThinking());
        EXPECT_EQ(events.count(), 1u);
        // The engine still searches afterwards.
        setPosition(MiddleGame);
        engine->limits.mode = SearchModeDepth;
        engine->limits.depth = 2;
        searchAndWait();
        ASSERT_EQ(events.count(), 2u);
        EXPECT_TRUE(isLegal(events.last().best));
        // Restores full strength, which clears the node limit and speed target, so the next round
        // is not throttled by the "strength" change.
        engine->setStrength(3000);
    }
}

TEST_P(EngineControlTest, DestroyingThreadsDuringASearchReturns) {
    setPosition(MiddleGame);
    engine->limits.mode = SearchModeInfinite;
    engine->startSearch(true);  // pondering too: nothing ends it by itself
    ASSERT_TRUE(waitUntil([&] { return firstNodeSearched(); }));
    // Must stop the ponder search and deliver its event before the threads are destroyed.
    engine->threadPool.destroyThreads();
    EXPECT_TRUE(engine->threadPool.threads.empty());
    EXPECT_EQ(events.count(), 1u);
    // Without threads a start is refused rather than hanging.
    engine->startSearch(false);
    engine->stopSearch();
    engine->threadPool.waitForSearchFinished();
    // The refused start produced no event.
    EXPECT_EQ(events.count(), 1u);
    // Once the threads are rebuilt, searches work again.
    engine->threadPool.createThreads(*engine);
    engine->limits.mode = SearchModeDepth;
    engine->limits.depth = 2;
    searchAndWait();
    EXPECT_EQ(events.count(), 2u);
}

TEST_P(EngineControlTest, EngineDestroyedWhileSearchingStopsFirst) {
    setPosition(MiddleGame);
    engine->limits.mode = SearchModeInfinite;
    engine->startSearch(false);
    ASSERT_TRUE(waitUntil([&] { return firstNodeSearched(); }));
    // The destructor must stop the search and deliver its event to the listener, which outlives
    // the engine.
    engine.reset();
    EXPECT_EQ(events.count(), 1u);
}

// A listener cannot rebuild the threads it runs on: refused, no deadlock.
TEST_P(EngineControlTest, ThreadChangeFromInsideTheEventIsRefused) {
    setPosition(MiddleGame);
    engine->limits.mode = SearchModeDepth;
    engine->limits.depth = 1;
    // Called on thread 0 inside the event, so it must be refused, and the thread count stays as
    // the parameter set it.
    events.setHook([&](size_t) { engine->threadPool.setThreads(3, *engine); });
    searchAndWait();
    EXPECT_EQ(engine->threadPool.threads.size(), size_t(GetParam()));
    EXPECT_EQ(events.count(), 1u);
}

// ------------------------------------------------------------ the pool

TEST_P(EngineControlTest, SetThreadsClampsToTheLimitOfTheMode) {
    if (!runsOnce()) GTEST_SKIP() << "sets its own thread count";
    struct Case { int mode; int requested; int expected; };
    // YBWC is clamped to 1 to 64 threads and Lazy to at most 256. A request of 3 in YBWC is kept
    // as it is.
    const Case cases[] = {
        {SMPModeYBWC, 0, 1}, {SMPModeYBWC, -5, 1}, {SMPModeYBWC, 100, 64},
        {SMPModeLazy, 100, 100}, {SMPModeLazy, 300, 256}, {SMPModeYBWC, 3, 3},
    };
    for (const Case& c : cases) {
        engine->setSMPMode(c.mode);
        engine->threadPool.setThreads(c.requested, *engine);
        auto& threads = engine->threadPool.threads;
        EXPECT_EQ(engine->threadPool.numThreads, c.expected) << c.requested;
        ASSERT_EQ(int(threads.size()), c.expected) << c.requested;
        for (int i = 0; i < c.expected; ++i) {
            // Ids run from 0 in order, each thread is of the mode's kind, and each has a running
            // thread.
            EXPECT_EQ(threads[size_t(i)]->id, i);
            EXPECT_EQ(threads[size_t(i)]->type, c.mode);
            EXPECT_TRUE(threads[size_t(i)]->thread.joinable());
        }
    }
}

TEST_P(EngineControlTest, SMPModeChangesTheKindAtTheNextRebuild) {
    if (!runsOnce()) GTEST_SKIP() << "sets its own thread count";
    engine->setSMPMode(SMPModeLazy);
    // setSMPMode alone rebuilds nothing, so thread 0 is still the old kind.
    EXPECT_EQ(engine->threadPool.threads[0]->type, SMPModeYBWC);
    engine->threadPool.setThreads(2, *engine);
    // The Lazy thread at index 1 shows that the rebuild used the new mode.
    EXPECT_NE(dynamic_cast<ChessSearchThreadLazy*>(engine->threadPool.threads[1].get()), nullptr);
    engine->setSMPMode(SMPModeYBWC);
    engine->init(16);  // init rebuilds with the current count
    ASSERT_EQ(engine->threadPool.threads.size(), 2u);
    EXPECT_NE(dynamic_cast<ChessSearchThreadYBWC*>(engine->threadPool.threads[0].get()), nullptr);
    engine->setSMPMode(7);  // no such kind
    EXPECT_EQ(engine->smpMode, SMPModeYBWC);
}

TEST_P(EngineControlTest, UnknownThreadKindMakesNoThread) {
    if (!runsOnce()) GTEST_SKIP() << "sets its own thread count";
    // An unknown kind value. The unique_ptr would free a thread if one were made.
    std::unique_ptr<ChessSearchThread> none(engine->threadPool.createThread(5, 0, *engine));
    EXPECT_EQ(none, nullptr);
}

TEST_P(EngineControlTest, RebuildingTheThreadsEmptiesTheirTables) {
    if (!runsOnce()) GTEST_SKIP() << "sets its own thread count";
    setPosition(MiddleGame);
    engine->limits.mode = SearchModeDepth;
    engine->limits.depth = 6;
    searchAndWait();
    const ChessPawnHashTable& table = engine->threadPool.threads[0]->pawnHashTable;
    // A depth 6 search stores pawn entries, so at least one key is non-zero.
    const bool used = std::any_of(std::begin(table.entries), std::end(table.entries),
                                  [](const ChessPawnHashEntry& e) { return e.key != 0; });
    EXPECT_TRUE(used);
    engine->threadPool.setThreads(1, *engine);  // the same count still rebuilds
    const ChessPawnHashTable& fresh = engine->threadPool.threads[0]->pawnHashTable;
    // The rebuilt thread starts with every entry's key at 0.
    EXPECT_TRUE(std::all_of(std::begin(fresh.entries), std::end(fresh.entries),
                            [](const ChessPawnHashEntry& e) { return e.key == 0; }));
}

TEST_P(EngineControlTest, SeveralThreadsFinishOnThreadZeroWithTheHelpersIdleAfterwards) {
    if (!runsOnce()) GTEST_SKIP() << "sets its own thread count";
    for (int mode : {SMPModeYBWC, SMPModeLazy}) {
        SCOPED_TRACE(mode);
        engine->setSMPMode(mode);
        engine->threadPool.setThreads(4, *engine);
        setPosition(MiddleGame);
        events.clear();
        engine->limits.mode = SearchModeDepth;
        engine->limits.depth = 9;
        searchAndWait();
        ASSERT_EQ(events.count(), 1u);
        EXPECT_TRUE(isLegal(events.last().best));
        EXPECT_GE(events.last().depth, 9);  // a Lazy helper that got deeper may win the vote
        EXPECT_EQ(events.last().thread, thread0());
        // Every helper must be idle once the result is out.
        for (size_t i = 1; i < 4; ++i) EXPECT_FALSE(engine->threadPool.threads[i]->searching.load());
        // Stop and start churn with the helpers around.
        engine->limits.mode = SearchModeInfinite;
        for (int i = 0; i < 10; ++i) {
            engine->startSearch(i % 2 == 0);
            engine->stopSearch();
        }
        // One event from the depth 9 search, plus one for each of the ten stopped searches,
        // pondering or not.
        EXPECT_EQ(events.count(), 11u);
    }
}

TEST(ThreadAvailability, HelpfulMasterHelpsOnlyItsOwnHelpers) {
    ChessSearchThreadPool pool;
    // Workers are large (tables and search stacks): on the heap.
    auto masterThread = std::make_unique<ChessSearchThreadYBWC>(1, &pool, nullptr);
    auto waitingThread = std::make_unique<ChessSearchThreadYBWC>(2, &pool, nullptr);
    auto otherThread = std::make_unique<ChessSearchThreadYBWC>(3, &pool, nullptr);
    auto& master = *masterThread;
    auto& waiting = *waitingThread;
    auto& other = *otherThread;
    // An idle thread with no split points is available to any master.
    EXPECT_TRUE(waiting.isAvailableTo(&master));
    waiting.searching = true;
    EXPECT_FALSE(waiting.isAvailableTo(&master));
    waiting.searching = false;
    waiting.splitPointCount = 1;  // waits for helpers of its own split point
    // Bits 1 and 2 are set. Bit 1 matches the master's id 1, while bit 3, for the other thread's
    // id, is not set.
    waiting.splitPoints[0].slavesMask = (uint64_t(1) << 2) | (uint64_t(1) << 1);
    EXPECT_TRUE(waiting.isAvailableTo(&master));
    EXPECT_FALSE(waiting.isAvailableTo(&other));
    EXPECT_TRUE(waiting.canSplit());
    // A thread that holds MaxSplitPoints split points cannot open another.
    waiting.splitPointCount = MaxSplitPoints;
    EXPECT_FALSE(waiting.canSplit());

    // A cutoff anywhere up the chain of split points abandons the work below it.
    ChessSplitPoint top, below;
    // below hangs under top, so a cutoff flagged only at top must be seen from below.
    below.parent = &top;
    waiting.activeSplitPoint = &below;
    EXPECT_FALSE(waiting.cutoffOccurred());
    top.cutoff = true;
    EXPECT_TRUE(waiting.cutoffOccurred());

    auto lazy = std::make_unique<ChessSearchThreadLazy>(1, &pool, nullptr);
    // A Lazy thread never splits, yet it is still available to a master.
    EXPECT_FALSE(lazy->canSplit());
    EXPECT_TRUE(lazy->isAvailableTo(&master));
}

// ------------------------------------------------------------ book and strength through the pool

TEST_P(EngineControlTest, BookMoveIsPlayedWithoutSearching) {
    VELMAR_REQUIRE_SHARED_FILE(path, "books/performance.bin");
    ASSERT_TRUE(engine->openBook(path));
    EXPECT_TRUE(engine->bookLoaded);
    engine->setStartPosition();
    legal = legalMovesOf(engine->position);
    engine->limits.mode = SearchModeMoveTime;
    engine->limits.moveTime = 1000;
    searchAndWait();
    ASSERT_EQ(events.count(), 1u);
    const auto e = events.last();
    const std::vector<ChessMove> bookMoves = {makeMove(12, 28, Pawn), makeMove(11, 27, Pawn), makeMove(10, 26, Pawn)};
    // The best move must be one of the three moves the book holds for the start position.
    EXPECT_NE(std::find(bookMoves.begin(), bookMoves.end(), e.best), bookMoves.end());
    // A book move is reported with no ponder move, depth and selective depth 1, and zero nodes.
    EXPECT_EQ(e.ponder, NoMove);
    EXPECT_EQ(e.depth, 1);
    EXPECT_EQ(e.selDepth, 1);
    EXPECT_EQ(e.nodes, 0u);

    // An analysis does not use the book.
    events.clear();
    engine->limits.mode = SearchModeInfinite;
    engine->startSearch(false);
    ASSERT_TRUE(waitUntil([&] { return firstNodeSearched(); }));
    engine->stopSearch();
    ASSERT_EQ(events.count(), 1u);
    // A non-zero node count shows that a real search ran instead of a book lookup.
    EXPECT_GT(events.last().nodes, 0u);
}

TEST_P(EngineControlTest, StrengthBySpeedSlowsTheSearch) {
    setPosition(MiddleGame);
    engine->strengthMode = StrengthModeSpeed;
    engine->setStrength(800);
    // 800 Elo in speed mode gives a target of 50 nodes per second.
    EXPECT_EQ(engine->targetNps, 50u);
    // Without a time limit the throttle always sleeps when ahead of the rate
    // (near the end of a budget it only forces the limit tests).
    engine->limits.mode = SearchModeInfinite;
    engine->startSearch(false);
    std::this_thread::sleep_for(300ms);
    engine->stopSearch();  // served during the throttle's pause
    ASSERT_EQ(events.count(), 1u);
    EXPECT_TRUE(isLegal(events.last().best));
    // About 50 nodes a second: a handful, where a full-speed search makes
    // tens of thousands.
    EXPECT_LT(events.last().nodes, 200u);
}

TEST_P(EngineControlTest, StrengthByNodesLimitsEachSearch) {
    setPosition(MiddleGame);
    engine->strengthMode = StrengthModeNodes;
    engine->setStrength(1000);
    // 1000 Elo in node mode gives a limit of 607 nodes and no speed target.
    EXPECT_EQ(engine->strengthNodeLimit, 607u);
    EXPECT_EQ(engine->targetNps, 0u);
    engine->limits.mode = SearchModeDepth;
    engine->limits.depth = 30;
    searchAndWait();
    ASSERT_EQ(events.count(), 1u);
    EXPECT_TRUE(isLegal(events.last().best));
    // The node limit ends the search well short of depth 30.
    EXPECT_LT(events.last().depth, 30);
    // The search may overshoot the limit by up to 200 nodes.
    EXPECT_LT(events.last().nodes, 607u + 200u);

    engine->setStrength(3000);
    EXPECT_EQ(engine->elo, 3000);
    // 3000 Elo lifts both the node limit and the speed target.
    EXPECT_EQ(engine->strengthNodeLimit, 0u);
    EXPECT_EQ(engine->targetNps, 0u);
}

// Runs every case once with 1 thread and once with multiThreadTestCount() threads, named OneThread
// and YbwcThreads.
INSTANTIATE_TEST_SUITE_P(Threads, EngineControlTest, ::testing::Values(1, multiThreadTestCount()),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == 1 ? std::string("OneThread") : std::string("YbwcThreads");
                         });

}  // namespace
}  // namespace Velmar
