// Search speed of one thread: a fixed-depth search of each middlegame
// position from an empty table, nodes per second overall; and the cost of
// starting and stopping searches on the search thread.
//   search_bench-<flavour> [depth] [hashMB]
//   search_bench-<flavour> --movetime <ms> [hashMB]   (to compare with other engines)
//   search_bench-<flavour> --control [rounds]         (start and stop latencies)
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "search/engine.h"

namespace {

using namespace Velmar;

// Ten positions. controlBench picks Positions[round % 10], which relies on there being at least
// ten entries.
const char* const Positions[] = {
    "r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQ1RK1 w - - 0 8",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1 w - - 0 10",
    "r1bqk2r/pp2bppp/2n2n2/2pp4/3P4/2PB1N2/PP3PPP/RNBQ1RK1 w kq - 0 8",
    "r2q1rk1/pb1nbppp/1p2pn2/2pp4/2PP4/1PN1PN2/PB2BPPP/R2Q1RK1 w - - 0 10",
    "2rq1rk1/pp1bppbp/3p1np1/4n3/3NP3/1BN1BP2/PPPQ2PP/2KR3R w - - 0 13",
    "r1b2rk1/2q1bppp/p2ppn2/1p6/3BPP2/2NB4/PPPQ2PP/2KR3R w - - 0 13",
    "rnbq1rk1/ppp1ppbp/3p1np1/8/2PPP3/2N2N2/PP2BPPP/R1BQK2R b KQ - 3 6",
    "r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 10",
    "3r1rk1/p1q2pbp/1pn1p1p1/2p1P3/2P2P2/2NQ2P1/PP4BP/3R1RK1 w - - 0 18",
};

// Keeps the node count and best move from the latest search-finished event and the score from the
// latest info event. main reads these fields after waitForSearchFinished returns.
struct NodeCounter : ChessEngineListener {
    void onSearchFinished(ChessEngine*, ChessMove m, ChessMove, int, int, uint64_t n, uint64_t) override {
        nodes = n;
        best = m;
    }
    void onSearchInfo(ChessEngine*, int, int, int s, const ChessMove*, int, uint64_t, uint64_t, int, int,
                      uint64_t) override {
        score = s;
    }
    void onHashFull(ChessEngine*, uint64_t) override {}
    void onSearchDepth(ChessEngine*, int) override {}
    void onCurrentMove(ChessEngine*, ChessMove, int) override {}
    void onMessage(ChessEngine*, const std::string&) override {}
    uint64_t nodes = 0;
    ChessMove best = NoMove;
    int score = 0;
};

// Notes when each search-finished event arrives (on the search thread).
struct EventClock : ChessEngineListener {
    // Written on the search thread and read on the main thread, so the time is stored as a raw
    // tick count in an atomic.
    void onSearchFinished(ChessEngine*, ChessMove, ChessMove, int, int, uint64_t, uint64_t) override {
        at.store(std::chrono::steady_clock::now().time_since_epoch().count());
        count.fetch_add(1);
    }
    void onSearchInfo(ChessEngine*, int, int, int, const ChessMove*, int, uint64_t, uint64_t, int, int,
                      uint64_t) override {}
    void onHashFull(ChessEngine*, uint64_t) override {}
    void onSearchDepth(ChessEngine*, int) override {}
    void onCurrentMove(ChessEngine*, ChessMove, int) override {}
    void onMessage(ChessEngine*, const std::string&) override {}
    std::atomic<std::chrono::steady_clock::rep> at{0};
    std::atomic<uint64_t> count{0};
};

// Sorts the samples in place. A quantile q takes index q times the count, capped at the last
// element; with 1000 samples the median is index 500 and p99 is index 990.
void printFigures(const char* what, std::vector<double>& us) {
    std::sort(us.begin(), us.end());
    double sum = 0;
    for (double v : us) sum += v;
    const auto at = [&](double q) { return us[std::min(us.size() - 1, size_t(q * us.size()))]; };
    std::printf("%-32s mean %7.1f us  median %7.1f us  p99 %7.1f us  max %7.1f us\n", what, sum / us.size(), at(0.5),
                at(0.99), us.back());
}

// Start-to-first-node and stop-to-event latencies of infinite searches, and
// the whole round trip of a one-node search.
int controlBench(int rounds) {
    using Clock = std::chrono::steady_clock;
    // Uses 16 as the hash size, the same argument that main passes as hashMB.
    auto engine = std::make_unique<ChessEngine>();
    engine->init(16);
    EventClock events;
    engine->addListener(&events);
    std::vector<double> firstNode, stopToEvent, stopToReturn, oneNode;
    const auto micros = [](Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); };
    for (int round = 0; round < rounds; ++round) {
        engine->setPosition(Positions[round % 10]);
        engine->limits.mode = SearchModeInfinite;
        const auto start = Clock::now();
        engine->startSearch(false);
        while (engine->threadPool.threads[0]->nodes.load() == 0) std::this_thread::yield();
        firstNode.push_back(micros(Clock::now() - start));
        const auto stop = Clock::now();
        engine->stopSearch();
        const auto returned = Clock::now();
        // The stored tick count is turned back into a duration of the same clock, then the stop
        // instant is subtracted to give the event latency.
        stopToEvent.push_back(micros(Clock::duration(events.at.load()) - stop.time_since_epoch()));
        stopToReturn.push_back(micros(returned - stop));

        // The second search of each round is limited to one node, which times a whole
        // start-to-finish cycle.
        engine->limits.mode = SearchModeNodes;
        engine->limits.nodes = 1;
        const auto again = Clock::now();
        engine->startSearch(false);
        engine->threadPool.waitForSearchFinished();
        oneNode.push_back(micros(Clock::now() - again));
    }
    std::printf("%d rounds, %llu search-finished events\n", rounds, (unsigned long long)events.count.load());
    printFigures("start to first node", firstNode);
    printFigures("stop to search-finished event", stopToEvent);
    printFigures("stop to stopSearch returning", stopToReturn);
    printFigures("nodes 1: start to search end", oneNode);
    engine->removeListener(&events);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // `--control` runs 1000 rounds unless a count follows.
    if (argc > 1 && std::string(argv[1]) == "--control") return controlBench(argc > 2 ? std::atoi(argv[2]) : 1000);
    // `--movetime` counts only when a value follows it. In that case every later argument shifts
    // one place to the right.
    const bool byTime = argc > 2 && std::string(argv[1]) == "--movetime";
    const int first = byTime ? 2 : 1;
    // In movetime mode this number is read as milliseconds; the default is 12 either way.
    const int depth = argc > first ? std::atoi(argv[first]) : 12;
    const int hashMB = argc > first + 1 ? std::atoi(argv[first + 1]) : 64;
    auto engine = std::make_unique<ChessEngine>();
    engine->init(hashMB);
    NodeCounter counter;
    engine->addListener(&counter);

    uint64_t totalNodes = 0;
    double totalSeconds = 0;
    for (const char* fen : Positions) {
        if (!engine->setPosition(fen)) {
            std::printf("bad position %s\n", fen);
            return 1;
        }
        // The table is cleared before each position, so every search starts from an empty table
        // and the figures do not depend on position order.
        engine->hashTable.clear();
        engine->limits.mode = byTime ? SearchModeMoveTime : SearchModeDepth;
        engine->limits.depth = depth;
        // Both limits get the same number; the mode set above decides which one applies.
        engine->limits.moveTime = depth;
        const auto start = std::chrono::steady_clock::now();
        engine->startSearch(false);
        engine->threadPool.waitForSearchFinished();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // `counter` holds the figures of the latest finished event, which belongs to the search
        // just waited for.
        totalNodes += counter.nodes;
        totalSeconds += seconds;
        std::printf("%-78s %-6s %6d %10llu nodes %7.3f s %9.0f nps\n", fen, engine->formatMove(counter.best).c_str(),
                    counter.score, (unsigned long long)counter.nodes, seconds, counter.nodes / seconds);
    }
    // The overall rate is total nodes over total search time, so longer searches weigh more than
    // in an average of per-position rates.
    std::printf("%s %d: %llu nodes in %.3f s, %.0f nodes per second\n", byTime ? "movetime" : "depth", depth, (unsigned long long)totalNodes,
                totalSeconds, totalNodes / totalSeconds);
    return 0;
}
