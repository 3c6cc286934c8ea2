// Many short searches in a row: start then stop at once, one node, one
// millisecond, ponder then hit or stop, and hand-overs raced by stops.  Every
// round must end with exactly one search-finished event carrying a legal
// move.  Bounded in rounds and in time; the latencies are printed, not tested.
// Each runs with thread 0 alone, with several YBWC threads that split at every
// node deep enough for a move loop (so that even these short searches open
// split points), and with eight Lazy SMP threads, whose helpers are woken and
// awaited in every round that searches.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "search/engine.h"
#include "search/event_log.h"
#include "search/test_threads.h"

namespace Velmar {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto TimeCap = 45s;  // per test and pool, so that a slow sanitizer build still ends

struct StressPool {
    const char* name;
    int mode;
    int threads;  // 0: as many as the machine's threading tests use
    int rounds;   // fewer with many threads: each round wakes and awaits them all
    int minSplitDepth;
};

void PrintTo(const StressPool& pool, std::ostream* out) { *out << pool.name; }

const StressPool StressPools[] = {
    {"ThreadZeroAlone", SMPModeYBWC, 1, 1000, 8},
    {"YbwcThreads", SMPModeYBWC, 0, 1000, 0},
    {"EightLazyThreads", SMPModeLazy, 8, 300, 8},
};

const char* const Positions[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQ1RK1 w - - 0 8",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "4k3/8/8/8/8/8/4q3/4K3 w - - 0 1",  // in check, one legal move
};

double microseconds(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

struct Figures {
    std::vector<double> values;
    void add(Clock::duration d) { values.push_back(microseconds(d)); }
    void print(const char* what) {
        if (values.empty()) return;
        std::sort(values.begin(), values.end());
        double sum = 0;
        for (double v : values) sum += v;
        const auto at = [&](double q) { return values[std::min(values.size() - 1, size_t(q * values.size()))]; };
        std::printf("%-34s n=%zu mean %.0f us, median %.0f us, p99 %.0f us, max %.0f us\n", what, values.size(),
                    sum / values.size(), at(0.5), at(0.99), values.back());
    }
};

class SearchStress : public ::testing::TestWithParam<StressPool> {
protected:
    void SetUp() override {
        engine = std::make_unique<ChessEngine>();
        engine->init(4);
        engine->setSMPMode(GetParam().mode);
        const int threads = GetParam().threads > 0 ? GetParam().threads : multiThreadTestCount();
        engine->threadPool.setThreads(threads, *engine);
        engine->minSplitDepth = GetParam().minSplitDepth;
        engine->newGame();
        rounds = GetParam().rounds;
        engine->addListener(&events);
    }
    void TearDown() override {
        events.setHook(nullptr);
        engine->stopAllSearches();
        engine->removeListener(&events);
    }

    // Sets the position of round r; its legal moves into `legal`.
    void positionFor(int round) {
        const char* fen = Positions[round % 4];
        ASSERT_TRUE(engine->setPosition(fen));
        legal = legalMovesOf(engine->position);
    }
    // The round's single event carries a legal move; false stops the loop.
    bool checkRound(int round, size_t before) {
        const auto all = events.all();
        EXPECT_EQ(all.size(), before + 1) << "round " << round;
        if (all.size() != before + 1) return false;
        const ChessMove best = all.back().best;
        const bool ok = std::find(legal.begin(), legal.end(), best) != legal.end();
        EXPECT_TRUE(ok) << "round " << round << " move " << best;
        EXPECT_FALSE(engine->isThinking()) << "round " << round;
        return ok && !engine->isThinking();
    }
    bool firstNodeSearched() const { return engine->threadPool.threads[0]->nodes.load() > 0; }
    bool overTime(Clock::time_point began, int round) const {
        if (Clock::now() - began < TimeCap) return false;
        std::printf("time cap reached after %d rounds\n", round);
        return true;
    }
    // Rounds of searches under the current limits, each left to end by itself.
    void runSearchesToTheirEnd(const char* label) {
        Figures startToEvent;
        const auto began = Clock::now();
        for (int round = 0; round < rounds && !overTime(began, round); ++round) {
            positionFor(round);
            const size_t before = events.count();
            const auto startAt = Clock::now();
            engine->startSearch(false);
            engine->threadPool.waitForSearchFinished();
            if (!checkRound(round, before)) break;
            startToEvent.add(events.last().at - startAt);
        }
        startToEvent.print(label);
    }

    EventLog events;
    std::unique_ptr<ChessEngine> engine;
    std::vector<ChessMove> legal;
    int rounds = 0;
};

TEST_P(SearchStress, StartThenStopAtOnce) {
    engine->limits.mode = SearchModeInfinite;
    Figures stopToEvent, stopReturn;
    const auto began = Clock::now();
    for (int round = 0; round < rounds && !overTime(began, round); ++round) {
        positionFor(round);
        const size_t before = events.count();
        engine->startSearch(false);
        const auto stopAt = Clock::now();
        engine->stopSearch();
        stopReturn.add(Clock::now() - stopAt);
        if (!checkRound(round, before)) break;
        stopToEvent.add(events.last().at - stopAt);
    }
    stopToEvent.print("start+stop: stop to event");
    stopReturn.print("start+stop: stop to return");
}

TEST_P(SearchStress, OneNode) {
    engine->limits.mode = SearchModeNodes;
    engine->limits.nodes = 1;
    runSearchesToTheirEnd("nodes 1: start to event");
}

TEST_P(SearchStress, OneMillisecond) {
    engine->limits.mode = SearchModeMoveTime;
    engine->limits.moveTime = 1;
    runSearchesToTheirEnd("move time 1 ms: start to event");
}

TEST_P(SearchStress, PonderThenHitOrStop) {
    engine->limits.mode = SearchModeMoveTime;
    engine->limits.moveTime = 1;
    Figures firstNode, hitToEvent, stopToEvent;
    const auto began = Clock::now();
    for (int round = 0; round < rounds && !overTime(began, round); ++round) {
        positionFor(round);
        const size_t before = events.count();
        const auto startAt = Clock::now();
        engine->startSearch(true);
        // Every other round acts before the search has begun.
        if (round % 4 >= 2) {
            while (!firstNodeSearched() && engine->isThinking()) std::this_thread::yield();
            firstNode.add(Clock::now() - startAt);
        }
        const auto actAt = Clock::now();
        if (round % 2 == 0) {
            engine->ponderHit();
            engine->threadPool.waitForSearchFinished();
        } else {
            engine->stopSearch();
        }
        if (!checkRound(round, before)) break;
        (round % 2 == 0 ? hitToEvent : stopToEvent).add(events.last().at - actAt);
    }
    firstNode.print("ponder: start to first node");
    hitToEvent.print("ponder: hit to event");
    stopToEvent.print("ponder: stop to event");
}

// Listeners start searches from inside the event while the main thread
// stops at random moments and starts anew: every started search ends with
// exactly one event, and nothing deadlocks.
TEST_P(SearchStress, HandOversRacedByStops) {
    std::atomic<uint64_t> handOvers{0};
    std::atomic<int> handOverBudget{0};
    events.setHook([&](size_t) {
        if (handOverBudget.fetch_sub(1) > 0) {
            engine->limits.mode = SearchModeInfinite;
            handOvers.fetch_add(1);
            engine->startSearch(handOvers.load() % 2 == 0);
        }
    });
    std::mt19937 random(12345);
    uint64_t started = 0;
    const auto began = Clock::now();
    for (int round = 0; round < rounds && !overTime(began, round); ++round) {
        positionFor(round);
        handOverBudget = int(random() % 3);
        engine->limits.mode = round % 3 == 0 ? SearchModeNodes : SearchModeInfinite;
        engine->limits.nodes = 1 + random() % 2000;
        ++started;
        engine->startSearch(false);
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 300));
        if (round % 2) engine->stopSearch();
        engine->stopAllSearches();
        const auto all = events.all();
        ASSERT_EQ(all.size(), started + handOvers.load()) << "round " << round;
        ASSERT_FALSE(engine->isThinking());
        EXPECT_NE(std::find(legal.begin(), legal.end(), all.back().best), legal.end()) << "round " << round;
    }
    std::printf("hand-overs: %llu searches started in events\n", (unsigned long long)handOvers.load());
}

INSTANTIATE_TEST_SUITE_P(Pools, SearchStress, ::testing::ValuesIn(StressPools),
                         [](const ::testing::TestParamInfo<StressPool>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace Velmar
