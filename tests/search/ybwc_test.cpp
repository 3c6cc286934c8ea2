// YBWC with several threads: split points share the moves of busy nodes, the
// results stay sound (legal lines, proven mates, limits over all threads),
// root moves taken at a split point are reported at once by whichever thread
// takes them, and every thread is idle with no split point open afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "search/engine.h"
#include "search/legal_line.h"
#include "search/recording_listener.h"
#include "search/search.h"
#include "search/test_threads.h"
#include "search/ybwcthread.h"

namespace Velmar {
namespace {

using VelmarTest::playsLegally;

const char* const MiddleGame = "r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQ1RK1 w - - 0 8";

// Keeps the current-move events too (raised by any thread at a root split
// point, one at a time under the split point's lock), and whether the stop
// flag was already set when each search line was reported.
struct SplitListener : RecordingListener {
    struct Current {
        ChessMove move;
        int number;
        std::thread::id thread;
        std::chrono::steady_clock::time_point at;
    };
    void onCurrentMove(ChessEngine*, ChessMove move, int number) override {
        std::lock_guard<std::mutex> lock(mutex);
        current.push_back({move, number, std::this_thread::get_id(), std::chrono::steady_clock::now()});
    }
    void onSearchInfo(ChessEngine* engine, int index, int depth, int score, const ChessMove* pv, int pvLength,
                      uint64_t nodes, uint64_t timeMs, int selDepth, int bound, uint64_t tbHits) override {
        RecordingListener::onSearchInfo(engine, index, depth, score, pv, pvLength, nodes, timeMs, selDepth, bound,
                                        tbHits);
        reportedAfterStop.push_back(engine->threadPool.stop.load());
    }
    void clear() {
        std::lock_guard<std::mutex> lock(mutex);
        current.clear();
        infos.clear();
        finished.clear();
        reportedAfterStop.clear();
    }

    std::mutex mutex;
    std::vector<Current> current;
    std::vector<bool> reportedAfterStop;
};

class YbwcSearch : public ::testing::Test {
protected:
    void SetUp() override {
        engine = std::make_unique<ChessEngine>();
        engine->setSMPMode(SMPModeYBWC);
        engine->init(16);
        engine->threadPool.setThreads(multiThreadTestCount(), *engine);
        engine->addListener(&listener);
    }
    void TearDown() override {
        engine->stopAllSearches();
        engine->removeListener(&listener);
    }

    ChessSearchThreadYBWC& thread(size_t i) {
        return static_cast<ChessSearchThreadYBWC&>(*engine->threadPool.threads[i]);
    }
    RecordingListener::Finished run() {
        listener.clear();
        engine->startSearch(false);
        engine->threadPool.waitForSearchFinished();
        EXPECT_EQ(listener.finished.size(), 1u);
        return listener.finished.empty() ? RecordingListener::Finished{} : listener.finished.back();
    }
    RecordingListener::Finished searchToDepth(const char* fen, int depth) {
        EXPECT_TRUE(engine->setPosition(fen)) << fen;
        engine->limits.mode = SearchModeDepth;
        engine->limits.depth = depth;
        return run();
    }
    uint64_t helperNodes() {
        uint64_t sum = 0;
        for (size_t i = 1; i < engine->threadPool.threads.size(); ++i) sum += thread(i).nodes.load();
        return sum;
    }
    // After a search every split point is closed and every stack released.
    void expectAllIdle() {
        for (size_t i = 0; i < engine->threadPool.threads.size(); ++i) {
            EXPECT_FALSE(thread(i).searching.load()) << "thread " << i;
            EXPECT_EQ(thread(i).splitPointCount.load(), 0) << "thread " << i;
            EXPECT_EQ(thread(i).stackIndex, 0) << "thread " << i;
        }
        EXPECT_EQ(thread(0).activeSplitPoint, nullptr);
    }

    SplitListener listener;  // outlives the engine and its threads
    std::unique_ptr<ChessEngine> engine;
};

TEST_F(YbwcSearch, HelpersShareTheWorkAndEveryLineStaysLegal) {
    const char* fens[] = {
        MiddleGame,
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
    };
    for (const char* fen : fens) {
        const auto result = searchToDepth(fen, 9);
        EXPECT_EQ(result.depth, 9) << fen;
        EXPECT_GT(helperNodes(), 0u) << fen;
        EXPECT_EQ(result.nodes, engine->threadPool.totalNodes()) << fen;
        ASSERT_FALSE(listener.infos.empty()) << fen;
        for (const auto& info : listener.infos) {
            EXPECT_FALSE(info.pv.empty()) << fen;
            EXPECT_TRUE(playsLegally(engine->position, info.pv)) << fen << " depth " << info.depth;
        }
        EXPECT_EQ(result.best, listener.infos.back().pv.front()) << fen;
        expectAllIdle();
    }
}

// Split points from the smallest depth on: refutations found by helpers end
// the nodes above them, and the mates are still proven with their lines.
TEST_F(YbwcSearch, MatesAreProvenWhileEveryNodeSplits) {
    engine->minSplitDepth = 0;
    struct Case { const char* fen; int mateIn; };
    const Case cases[] = {
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 1},
        {"8/7k/1R6/8/8/8/8/R3K3 w - - 0 1", 2},
        {"8/8/8/7k/1R6/8/8/R3K3 w - - 0 1", 4},
        {"r5k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1", 1},
    };
    for (const Case& c : cases) {
        const auto result = searchToDepth(c.fen, 2 * c.mateIn + 2);
        ASSERT_FALSE(listener.infos.empty()) << c.fen;
        const auto& info = listener.infos.back();
        EXPECT_EQ(info.score, MateScore - (2 * c.mateIn - 1)) << c.fen;
        EXPECT_EQ(result.best, info.pv.front()) << c.fen;
        ChessPosition end{};
        ASSERT_TRUE(playsLegally(engine->position, info.pv, &end)) << c.fen;
        EXPECT_TRUE(end.isInCheck()) << c.fen;
        EXPECT_EQ(end.countLegalMoves(), 0) << c.fen;
        expectAllIdle();
    }
    // Mated whatever it plays.
    searchToDepth("7k/8/6KQ/8/8/8/8/8 b - - 0 1", 4);
    ASSERT_FALSE(listener.infos.empty());
    EXPECT_EQ(listener.infos.back().score, -(MateScore - 2));
}

// Only nodes deeper than minSplitDepth are shared.
TEST_F(YbwcSearch, NoSplitPointAtOrBelowTheMinimumSplitDepth) {
    engine->minSplitDepth = 2 * 9;  // the root of iteration 9 is not deeper
    searchToDepth(MiddleGame, 9);
    EXPECT_EQ(helperNodes(), 0u);
    engine->minSplitDepth = 2 * 9 - 1;  // only the root of iteration 9 splits
    engine->hashTable.clear();           // so that its moves take long enough to share
    searchToDepth(MiddleGame, 9);
    EXPECT_GT(helperNodes(), 0u);
    expectAllIdle();
}

// Root moves taken at a root split point are reported at once, by the thread
// that takes them, numbered after the moves searched before the split.
TEST_F(YbwcSearch, RootSplitReportsEachMoveAtOnceFromTheThreadThatTakesIt) {
    engine->minSplitDepth = 0;
    ASSERT_TRUE(engine->setPosition(MiddleGame));
    const int rootMoves = engine->position.countLegalMoves();
    const auto began = std::chrono::steady_clock::now();
    searchToDepth(MiddleGame, 6);
    std::lock_guard<std::mutex> lock(listener.mutex);
    ASSERT_FALSE(listener.current.empty());
    const std::thread::id thread0 = engine->threadPool.threads[0]->thread.get_id();
    bool fromHelper = false;
    for (const auto& c : listener.current) {
        // The root search's own reports begin after 3 seconds, with move 1.
        if (c.at - began >= std::chrono::milliseconds(InfoDelayMs)) break;
        EXPECT_GE(c.number, 2);
        EXPECT_LE(c.number, rootMoves);
        fromHelper = fromHelper || c.thread != thread0;
    }
    EXPECT_TRUE(fromHelper);
    // Within the first 3 seconds too, when the root search itself stays silent.
    EXPECT_LT(listener.current.front().at - began, std::chrono::milliseconds(InfoDelayMs));
}

TEST_F(YbwcSearch, NodeLimitCountsTheNodesOfEveryThread) {
    ASSERT_TRUE(engine->setPosition(MiddleGame));
    engine->limits.mode = SearchModeNodes;
    for (uint64_t limit : {20000u, 300000u}) {
        engine->limits.nodes = limit;
        const auto result = run();
        EXPECT_GE(result.nodes, limit);
        // Each thread notices the stop at its next node.
        EXPECT_LT(result.nodes, limit + limit / 4 + 20000) << limit;
        expectAllIdle();
    }
}

// A search stopped while a root split point shares the moves of an iteration
// never stores that unfinished iteration as an exact root result.
TEST_F(YbwcSearch, StoppedRootSplitIsNeverStoredAsExact) {
    engine->minSplitDepth = 0;
    ASSERT_TRUE(engine->setPosition(MiddleGame));
    engine->limits.mode = SearchModeNodes;
    for (uint64_t limit : {5000u, 20000u, 60000u, 150000u}) {
        engine->hashTable.clear();
        engine->limits.nodes = limit;
        run();
        // The deepest iteration whose report came before the stop finished.
        int finished = 0;
        for (size_t i = 0; i < listener.infos.size(); ++i)
            if (!listener.reportedAfterStop[i] && listener.infos[i].bound == BoundExact)
                finished = std::max(finished, listener.infos[i].depth);
        const uint64_t key = engine->position.key;
        const ChessHashEntry* bucket = engine->hashTable.entries + (key & engine->hashTable.indexMask);
        for (int i = 0; i < 4; ++i) {
            if ((bucket[i].check ^ bucket[i].data) != key) continue;
            const int depth = int(bucket[i].data & 0xFF);
            const int bound = int((bucket[i].data >> 56) & 3);
            if (bound == BoundExact) EXPECT_LE(depth, 2 * finished) << "limit " << limit;
        }
        expectAllIdle();
    }
}

// Pondering, stop and changes between searches with the helpers around.
TEST_F(YbwcSearch, PonderStopAndChangesBetweenSearches) {
    for (int round = 0; round < 4; ++round) {
        ASSERT_TRUE(engine->setPosition(MiddleGame));
        engine->limits.mode = SearchModeInfinite;
        listener.clear();
        engine->startSearch(round % 2 == 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        if (round % 2 == 0) engine->ponderHit();
        engine->stopSearch();
        ASSERT_EQ(listener.finished.size(), 1u);
        EXPECT_TRUE(playsLegally(engine->position, {listener.finished.back().best}));
        expectAllIdle();
        switch (round) {
            case 0: engine->resizeHash(8); break;
            case 1: engine->threadPool.setThreads(multiThreadTestCount() - 1, *engine); break;
            case 2: engine->newGame(); break;
            default: break;
        }
    }
    EXPECT_EQ(int(engine->threadPool.threads.size()), multiThreadTestCount() - 1);
}

// Lazy SMP allows more threads than a split point's 64-bit helper mask holds:
// back in YBWC mode a rebuild keeps to 64.
TEST(YbwcThreads, RebuildAfterALargeLazyCountKeepsTo64) {
    ChessEngine engine;
    engine.setSMPMode(SMPModeLazy);
    engine.init(1);
    engine.threadPool.numThreads = 80;  // as setThreads(80) leaves it in Lazy mode
    engine.setSMPMode(SMPModeYBWC);
    engine.threadPool.createThreads(engine);
    EXPECT_EQ(engine.threadPool.numThreads, MaxThreadsYBWC);
    ASSERT_EQ(int(engine.threadPool.threads.size()), MaxThreadsYBWC);
    EXPECT_EQ(engine.threadPool.threads.back()->id, MaxThreadsYBWC - 1);
    EXPECT_EQ(threadBit(MaxThreadsYBWC - 1), uint64_t(1) << 63);
}

}  // namespace
}  // namespace Velmar
