// Lazy SMP: the vote over the threads' results, and whole searches with
// helpers that run their own root searches (threads, limits, pondering,
// preparation answers, changes between searches, the largest pool).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "board/movetext.h"
#include "search/engine.h"
#include "search/event_log.h"
#include "search/lazythread.h"
#include "search/lazyvote.h"
#include "support/shared_data.h"

namespace Velmar {
namespace {

using namespace std::chrono_literals;

const char* const MiddleGame = "r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQ1RK1 w - - 0 8";

// The legal move of `position` written as `text` (coordinate notation).
ChessMove moveOf(const ChessPosition& position, const std::string& text) {
    for (ChessMove m : legalMovesOf(position))
        if (formatMove(m, false) == text) return m;
    ADD_FAILURE() << "no legal move " << text;
    return NoMove;
}

// Fills a root list with every legal move of the position in generation order, so any move outside
// it, such as the stray move below, is one the vote must ignore.
ChessMoveList rootListOf(const ChessPosition& position) {
    ChessMoveList list;
    for (ChessMove m : legalMovesOf(position)) list.add(m);
    return list;
}

// ------------------------------------------------------------ the vote

class LazyVoteTest : public ::testing::Test {
protected:
    // ASSERT inside SetUp ends the test at once when the FEN does not parse, so a, b and c are
    // never looked up in an empty position.
    void SetUp() override {
        ASSERT_TRUE(position.setFEN(MiddleGame));
        root = rootListOf(position);
        a = moveOf(position, "e3e4");
        b = moveOf(position, "d1e2");
        c = moveOf(position, "h2h3");
    }
    ChessPosition position{};
    ChessMoveList root;
    ChessMove a = NoMove, b = NoMove, c = NoMove;
};

TEST_F(LazyVoteTest, WorkedExample) {
    // m = -20: A gains 31 x 10; B gains 71 x 10, reaches 710 and leads; then
    // B gains 1 x 9 more, but thread 1 put it ahead and is reported.
    const ChessLazyBallot ballots[] = {{a, 10, 10}, {b, 50, 10}, {b, -20, 9}};
    ChessLazyVote vote(root);
    // run returns the thread index of the ballot reported; total then gives each move's sum over
    // the counted ballots, 0 for a move nobody voted for.
    EXPECT_EQ(vote.run(ballots, 3), 1);
    EXPECT_EQ(vote.total(a), 310);
    EXPECT_EQ(vote.total(b), 719);
    EXPECT_EQ(vote.total(c), 0);
}

TEST_F(LazyVoteTest, OnlyAStrictlyLargerTotalTakesTheLead) {
    struct Case {
        const char* what;
        std::vector<ChessLazyBallot> ballots;
        int reported;
    };
    // Weights with no negative score: (score + 1) x depth.
    const Case cases[] = {
        {"one thread", {{a, -300, 4}}, 0},
        {"an exact tie keeps thread 0", {{a, 10, 10}, {b, 10, 10}}, 0},
        {"the tied move's next vote puts it ahead: that thread is reported",
         {{a, 10, 10}, {b, 10, 10}, {b, 0, 1}}, 2},
        {"the leader's own move gaining keeps the thread that led",
         {{a, 10, 10}, {b, 21, 10}, {b, 5, 3}}, 1},
        {"a move that catches up exactly does not take over",
         {{a, 10, 10}, {b, 21, 10}, {a, 10, 10}}, 1},
        {"and passes once it is strictly ahead",
         {{a, 10, 10}, {b, 21, 10}, {a, 10, 10}, {a, 0, 1}}, 3},
        {"many shallow votes outweigh one deep vote", {{a, 100, 20}, {b, 100, 7}, {b, 100, 7}, {b, 100, 7}}, 3},
        {"negative scores still weigh at least the depth", {{a, -50, 5}, {b, -10, 5}}, 1},
    };
    // The expected results follow weight (score − m + 1) × depth, m being the lowest counted score
    // or 0 when none is negative: in the shallow case a gets 101 × 20 = 2020 and each b ballot 101
    // × 7 = 707, so b passes only with the third, 2121, and thread 3 is reported; with −50 and
    // −10, m = −50 gives a 1 × 5 = 5 and b 41 × 5 = 205.
    for (const Case& k : cases) {
        ChessLazyVote vote(root);
        EXPECT_EQ(vote.run(k.ballots.data(), int(k.ballots.size())), k.reported) << k.what;
    }
}

TEST_F(LazyVoteTest, ThreadsWithoutAResultOrWithAStrayMoveAddNothing) {
    // A thread stopped before its first iteration: depth 0, with or without a move.
    const ChessLazyBallot noResult[] = {{a, 10, 3}, {NoMove, 0, 0}, {b, 500, 0}};
    ChessLazyVote vote(root);
    // Only a's ballot counts: depth-0 ballots weigh nothing whatever their score, so m stays 0 and
    // a totals (10 + 1) × 3 = 33 while b, despite 500, totals 0.
    EXPECT_EQ(vote.run(noResult, 3), 0);
    EXPECT_EQ(vote.total(a), 33);
    EXPECT_EQ(vote.total(b), 0);

    // Thread 0 without a result: the first helper with one leads.
    const ChessLazyBallot helperOnly[] = {{a, 0, 0}, {NoMove, 0, 0}, {c, -5, 2}};
    ChessLazyVote second(root);
    // Thread 0's depth-0 ballot drops out; c's −5 sets m = −5, so c weighs 1 × 2 = 2 and thread 2
    // is the first and only leader.
    EXPECT_EQ(second.run(helperOnly, 3), 2);

    // A move that is not legal at the root never gains or wins.
    const ChessMove stray = makeMove(0, 63, Queen);
    const ChessLazyBallot strayVote[] = {{a, 10, 3}, {stray, 900, 60}};
    ChessLazyVote third(root);
    // Counted, 900 at depth 60 would dwarf a's 33; since the stray move is not in the root list it
    // adds nothing and thread 0 stays reported.
    EXPECT_EQ(third.run(strayVote, 2), 0);
    EXPECT_EQ(third.total(stray), 0);
}

TEST_F(LazyVoteTest, PonderMoveIsKeptOnlyWhenLegalAfterTheBestMove) {
    ChessPosition after = position;
    ChessUndoInfo undo;
    after.makeMove(a, undo);
    const ChessMove reply = moveOf(after, "d5e4");
    // After a pushes to e4, the reply is Black's d5 pawn taking it, which exists only in the
    // position after a.
    EXPECT_EQ(legalPonderMove(position, a, reply), reply);
    EXPECT_EQ(legalPonderMove(position, a, NoMove), NoMove);
    EXPECT_EQ(legalPonderMove(position, NoMove, reply), NoMove);
    // A move of the side that just moved, and one that is not legal there.
    EXPECT_EQ(legalPonderMove(position, a, b), NoMove);
    // After b the pawn still stands on e3 and e4 is empty, so d5e4 is no capture there and the
    // pair is rejected.
    EXPECT_EQ(legalPonderMove(position, b, reply), NoMove);
    // A reply that leaves its own king in check: the pinned rook may move
    // only along the pin.
    ChessPosition pinned{};
    ASSERT_TRUE(pinned.setFEN("4k3/4r3/8/8/8/8/4R3/4K2R w - - 0 1"));
    // After the quiet h1h2 the white rook on e2 pins the black rook on e7 to its king on e8, so
    // only replies along the e-file stay legal; squares run a1 = 0 to h8 = 63.
    const ChessMove quiet = moveOf(pinned, "h1h2");
    EXPECT_EQ(legalPonderMove(pinned, quiet, makeMove(52, 51, Rook)), NoMove);  // e7d7 exposes the king
    EXPECT_EQ(legalPonderMove(pinned, quiet, makeMove(52, 36, Rook)), makeMove(52, 36, Rook));  // e7e5 stays on the file
}

// ------------------------------------------------------------ whole searches

// Records on which thread each event arrives, and the results.
struct ThreadRecorder : ChessEngineListener {
    // Stores each report as one Finished entry under the mutex, since events may come from a
    // search thread while the test thread reads; searchAndWait expects exactly one per search.
    void onSearchFinished(ChessEngine*, ChessMove best, ChessMove ponder, int depth, int selDepth, uint64_t nodes,
                          uint64_t) override {
        std::lock_guard<std::mutex> lock(mutex);
        EventLog::Finished e;
        e.best = best;
        e.ponder = ponder;
        e.depth = depth;
        e.selDepth = selDepth;
        e.nodes = nodes;
        finished.push_back(e);
        seen(std::this_thread::get_id());
    }
    // Keeps only the latest info line, so after a search lastDepth, lastScore and lastPv are those
    // of the last iteration reported.
    void onSearchInfo(ChessEngine*, int, int depth, int score, const ChessMove* pv, int pvLength, uint64_t, uint64_t,
                      int, int, uint64_t) override {
        std::lock_guard<std::mutex> lock(mutex);
        lastDepth = depth;
        lastScore = score;
        lastPv.assign(pv, pv + pvLength);
        seen(std::this_thread::get_id());
    }
    // These events carry nothing the tests check; they only count which thread sent them.
    void onHashFull(ChessEngine*, uint64_t) override { locked_seen(); }
    void onSearchDepth(ChessEngine*, int) override { locked_seen(); }
    void onCurrentMove(ChessEngine*, ChessMove, int) override { locked_seen(); }
    // Messages are neither stored nor counted per thread.
    void onMessage(ChessEngine*, const std::string&) override {}

    // seen needs mutex already held by its caller; locked_seen is the form for handlers that do
    // not hold it.
    void seen(std::thread::id id) { ++eventsByThread[id]; }
    void locked_seen() {
        std::lock_guard<std::mutex> lock(mutex);
        seen(std::this_thread::get_id());
    }
    // Returns a default Finished when nothing has reported yet, so a missing report shows up as
    // failed comparisons rather than an out-of-range access.
    EventLog::Finished last() {
        std::lock_guard<std::mutex> lock(mutex);
        return finished.empty() ? EventLog::Finished{} : finished.back();
    }
    // Called before each search so the reports, per-thread counts and last info line belong to
    // that search only.
    void clear() {
        std::lock_guard<std::mutex> lock(mutex);
        finished.clear();
        eventsByThread.clear();
        lastPv.clear();
        lastDepth = lastScore = 0;
    }

    std::mutex mutex;
    std::vector<EventLog::Finished> finished;
    std::map<std::thread::id, int> eventsByThread;
    std::vector<ChessMove> lastPv;
    int lastDepth = 0, lastScore = 0;
};

// Builds an engine with init(16), the given SMP mode and pool size and a new game, then attaches
// the listener last; whoever owns the listener removes it again, as TearDown does.
std::unique_ptr<ChessEngine> makeEngine(int mode, int threads, ChessEngineListener* listener) {
    auto engine = std::make_unique<ChessEngine>();
    engine->init(16);
    engine->setSMPMode(mode);
    engine->threadPool.setThreads(threads, *engine);
    engine->newGame();
    engine->addListener(listener);
    return engine;
}

class LazySmpThreads : public ::testing::Test {
protected:
    // Stops any search still running before detaching recorder, so no search is left running when
    // the engine is destroyed at the end of the test.
    void TearDown() override {
        if (!engine) return;
        engine->stopAllSearches();
        engine->removeListener(&recorder);
    }
    void start(int threads) { engine = makeEngine(SMPModeLazy, threads, &recorder); }
    // legal is refreshed for each position set, so isLegal and ponderFits judge moves against that
    // position and not a previous one.
    void setPosition(const char* fen) {
        ASSERT_TRUE(engine->setPosition(fen)) << fen;
        legal = legalMovesOf(engine->position);
    }
    EventLog::Finished searchToDepth(int depth) {
        engine->limits.mode = SearchModeDepth;
        engine->limits.depth = depth;
        return searchAndWait();
    }
    // waitForSearchFinished blocks until the pool is done; whatever the thread count, exactly one
    // finished report is then required, and the last one is returned.
    EventLog::Finished searchAndWait(bool ponder = false) {
        recorder.clear();
        engine->startSearch(ponder);
        engine->threadPool.waitForSearchFinished();
        EXPECT_EQ(recorder.finished.size(), 1u);
        return recorder.last();
    }
    bool isLegal(ChessMove m) const { return std::find(legal.begin(), legal.end(), m) != legal.end(); }
    // The ponder move is 0 or a legal reply to the best move.
    bool ponderFits(const EventLog::Finished& e) const {
        // legalPonderMove serves as the reference: a nonzero ponder move passes only if that
        // function returns it unchanged for the reported best move.
        return e.ponder == NoMove || legalPonderMove(engine->position, e.best, e.ponder) == e.ponder;
    }
    // Reads one thread's node counter; sumOfNodes adds every thread's, thread 0 included, for
    // comparison with the reported total.
    uint64_t nodesOf(size_t thread) const { return engine->threadPool.threads[thread]->nodes.load(); }
    uint64_t sumOfNodes() const {
        uint64_t sum = 0;
        for (size_t i = 0; i < engine->threadPool.threads.size(); ++i) sum += nodesOf(i);
        return sum;
    }
    bool helpersIdle() const {
        const auto& threads = engine->threadPool.threads;
        // Starts at begin() + 1 to skip thread 0, so it assumes a pool of at least one thread.
        return std::none_of(threads.begin() + 1, threads.end(), [](const auto& t) { return t->searching.load(); });
    }
    // Every event so far came from thread 0.
    void expectEventsOnThreadZeroOnly() {
        // Compares against the std::thread id of thread 0's worker; the recorder's mutex is held
        // so the map cannot change during the loop.
        const std::thread::id zero = engine->threadPool.threads[0]->thread.get_id();
        std::lock_guard<std::mutex> lock(recorder.mutex);
        for (const auto& [id, count] : recorder.eventsByThread) EXPECT_EQ(id, zero) << count << " events";
    }

    ThreadRecorder recorder;  // outlives the engine
    std::unique_ptr<ChessEngine> engine;
    std::vector<ChessMove> legal;
};

// Both engines search the same positions in the same order from a new game with the same hash
// size, so equal best, ponder, depths and node counts show a Lazy pool of one does exactly the
// work of thread 0 alone.
TEST_F(LazySmpThreads, OneThreadReportsExactlyWhatThreadZeroFinds) {
    // A YBWC pool of one thread is thread 0 searching alone.
    ThreadRecorder alone;
    auto single = makeEngine(SMPModeYBWC, 1, &alone);
    start(1);
    for (const char* fen : {MiddleGame, "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                            "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1"}) {
        ASSERT_TRUE(single->setPosition(fen));
        alone.clear();
        single->limits.mode = SearchModeDepth;
        single->limits.depth = 8;
        single->startSearch(false);
        single->threadPool.waitForSearchFinished();
        const auto expected = alone.last();
        setPosition(fen);
        const auto lazy = searchToDepth(8);
        EXPECT_EQ(lazy.best, expected.best) << fen;
        EXPECT_EQ(lazy.ponder, expected.ponder) << fen;
        EXPECT_EQ(lazy.depth, expected.depth) << fen;
        EXPECT_EQ(lazy.selDepth, expected.selDepth) << fen;
        EXPECT_EQ(lazy.nodes, expected.nodes) << fen;
    }
    single->removeListener(&alone);
}

TEST_F(LazySmpThreads, EveryHelperSearchesAndOnlyThreadZeroReports) {
    start(8);
    setPosition(MiddleGame);
    engine->limits.mode = SearchModeMoveTime;
    engine->limits.moveTime = 300;
    const auto e = searchAndWait();
    EXPECT_TRUE(isLegal(e.best));
    EXPECT_TRUE(ponderFits(e));
    EXPECT_GE(e.depth, 1);
    EXPECT_TRUE(helpersIdle());
    // Each helper was woken and searched; the report adds every thread up.
    for (size_t i = 1; i < 8; ++i) EXPECT_GT(nodesOf(i), 0u) << "thread " << i;
    // Exact equality means the report sums every thread's counter at the end, with no node missed
    // or counted twice.
    EXPECT_EQ(e.nodes, sumOfNodes());
    expectEventsOnThreadZeroOnly();

    // A depth-limited search ends when thread 0 reaches its depth; a helper
    // that got deeper may win the vote.
    const auto deep = searchToDepth(9);
    EXPECT_TRUE(isLegal(deep.best));
    EXPECT_TRUE(ponderFits(deep));
    EXPECT_GE(deep.depth, 9);
    // The last info line comes from thread 0, which stops at exactly depth 9, while the finished
    // depth is only required to be at least 9, as it may carry a deeper helper's iteration.
    EXPECT_EQ(recorder.lastDepth, 9);
    EXPECT_TRUE(helpersIdle());
    expectEventsOnThreadZeroOnly();
}

TEST_F(LazySmpThreads, ProvenMatesAreFound) {
    start(8);
    struct Case { const char* fen; const char* mate; int mateIn; };
    const Case cases[] = {
        {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", "a1a8", 1},
        {"r5k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1", "a8a1", 1},
        {"8/7k/1R6/8/8/8/8/R3K3 w - - 0 1", "", 2},
    };
    for (const Case& c : cases) {
        setPosition(c.fen);
        // Searches two plies past the mate: depth 4 for a mate in 1, 6 for a mate in 2.
        const auto e = searchToDepth(2 * c.mateIn + 2);
        // An empty mate text skips the move check, leaving that case to the score, legality and
        // ponder checks.
        if (*c.mate) {
            EXPECT_EQ(e.best, moveOf(engine->position, c.mate)) << c.fen;
        }
        // The score counts plies to mate: MateScore − 1 for a mate in 1, MateScore − 3 for a mate
        // in 2.
        EXPECT_EQ(recorder.lastScore, MateScore - (2 * c.mateIn - 1)) << c.fen;
        // The reported move starts a mate as fast: the threads agree on mates.
        ChessPosition after = engine->position;
        ChessUndoInfo undo;
        ASSERT_TRUE(isLegal(e.best)) << c.fen;
        after.makeMove(e.best, undo);
        if (c.mateIn == 1) {
            EXPECT_TRUE(after.isInCheck() && after.countLegalMoves() == 0) << c.fen;
        }
        EXPECT_TRUE(ponderFits(e)) << c.fen;
    }
}

TEST_F(LazySmpThreads, NodeLimitCountsTheNodesOfEveryThread) {
    start(8);
    setPosition(MiddleGame);
    engine->limits.mode = SearchModeNodes;
    engine->limits.nodes = 200000;
    const auto e = searchAndWait();
    EXPECT_TRUE(isLegal(e.best));
    // The test accepts a total above 200000 but never one short of it, since the pool stops only
    // once the limit has been reached.
    EXPECT_GE(e.nodes, 200000u);
    EXPECT_EQ(e.nodes, sumOfNodes());
    // Thread 0 holding fewer nodes than the total shows the helpers' nodes are counted toward the
    // limit too.
    EXPECT_LT(nodesOf(0), e.nodes);
}

TEST_F(LazySmpThreads, PreparationAnswersWakeNoHelper) {
    start(4);
    for (const char* fen : {"R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", "k7/8/1Q6/8/8/8/8/7K b - - 0 1"}) {
        setPosition(fen);  // mated, stalemated
        // With no legal move the answer comes before any search: no move, depth 0, no nodes on
        // thread 0 or any helper.
        const auto e = searchToDepth(6);
        EXPECT_EQ(e.best, NoMove) << fen;
        EXPECT_EQ(e.depth, 0) << fen;
        EXPECT_EQ(e.nodes, 0u) << fen;
        for (size_t i = 1; i < 4; ++i) EXPECT_EQ(nodesOf(i), 0u) << fen;
    }
}

TEST_F(LazySmpThreads, BookMoveWakesNoHelper) {
    VELMAR_REQUIRE_SHARED_FILE(path, "books/performance.bin");
    start(4);
    ASSERT_TRUE(engine->openBook(path));
    engine->setStartPosition();
    legal = legalMovesOf(engine->position);
    engine->limits.mode = SearchModeMoveTime;
    engine->limits.moveTime = 1000;
    const auto e = searchAndWait();
    EXPECT_TRUE(isLegal(e.best));
    // A book answer reports depth 1 with no node searched and no helper woken.
    EXPECT_EQ(e.depth, 1);
    EXPECT_EQ(e.nodes, 0u);
    for (size_t i = 1; i < 4; ++i) EXPECT_EQ(nodesOf(i), 0u);
}

TEST_F(LazySmpThreads, PonderingAndChangesBetweenSearches) {
    start(4);
    setPosition(MiddleGame);
    engine->limits.mode = SearchModeMoveTime;
    engine->limits.moveTime = 50;
    // Ponder, then the hit: the search ends on its budget, counted from its start.
    recorder.clear();
    engine->startSearch(true);
    // Sleeping 100 ms, twice the 50 ms budget, means the budget has already run out at the hit, so
    // the search must end soon after it.
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(engine->isThinking());
    engine->ponderHit();
    engine->threadPool.waitForSearchFinished();
    ASSERT_EQ(recorder.finished.size(), 1u);
    EXPECT_TRUE(isLegal(recorder.last().best));
    EXPECT_TRUE(helpersIdle());
    // Ponder, then stop.
    recorder.clear();
    engine->startSearch(true);
    std::this_thread::sleep_for(20ms);
    // The checks right after stopSearch, with no wait, require that it returns only after the
    // finished report has been delivered and pondering cleared.
    engine->stopSearch();
    ASSERT_EQ(recorder.finished.size(), 1u);
    EXPECT_TRUE(isLegal(recorder.last().best));
    EXPECT_FALSE(engine->pondering.load());

    struct Change {
        const char* what;
        void (*apply)(ChessEngine&);
        size_t threads;
    };
    // Expected pool sizes after each change: the hash resize keeps the 8 threads, the YBWC change
    // sets 3 and the return to Lazy sets 2.
    const Change changes[] = {
        {"more threads", [](ChessEngine& e) { e.threadPool.setThreads(8, e); }, 8},
        {"hash size", [](ChessEngine& e) { e.resizeHash(2); }, 8},
        {"YBWC",
         [](ChessEngine& e) {
             e.setSMPMode(SMPModeYBWC);
             e.threadPool.setThreads(3, e);
         },
         3},
        {"Lazy again",
         [](ChessEngine& e) {
             e.setSMPMode(SMPModeLazy);
             e.threadPool.setThreads(2, e);
         },
         2},
    };
    for (const Change& c : changes) {
        // Each change comes while an analysis runs: it is stopped first.
        engine->limits.mode = SearchModeInfinite;
        // An infinite search never ends by itself, so it is still running when the change is
        // applied.
        engine->startSearch(false);
        std::this_thread::sleep_for(10ms);
        c.apply(*engine);
        EXPECT_FALSE(engine->isThinking()) << c.what;
        ASSERT_EQ(engine->threadPool.threads.size(), c.threads) << c.what;
        const auto e = searchToDepth(6);
        EXPECT_TRUE(isLegal(e.best)) << c.what;
        EXPECT_GE(e.depth, 6) << c.what;
        // The node sum still matches after the pool changed size or mode, so each thread's counter
        // covers only the current search.
        EXPECT_EQ(e.nodes, sumOfNodes()) << c.what;
    }
}

TEST_F(LazySmpThreads, LargestPoolSearchesAndShutsDown) {
    // Asking for 300 threads yields 256, in both the thread list and numThreads.
    start(300);
    ASSERT_EQ(engine->threadPool.threads.size(), 256u);
    EXPECT_EQ(engine->threadPool.numThreads, 256);
    setPosition(MiddleGame);
    const auto e = searchToDepth(5);
    EXPECT_TRUE(isLegal(e.best));
    EXPECT_TRUE(ponderFits(e));
    EXPECT_GE(e.depth, 5);
    EXPECT_TRUE(helpersIdle());
    EXPECT_EQ(e.nodes, sumOfNodes());
    // Stop while every helper is still starting.
    engine->limits.mode = SearchModeInfinite;
    recorder.clear();
    engine->startSearch(false);
    // Stopping right after the start catches helpers before they begin; a legal best move must
    // still be reported exactly once.
    engine->stopSearch();
    ASSERT_EQ(recorder.finished.size(), 1u);
    EXPECT_TRUE(isLegal(recorder.last().best));
    // destroyThreads empties the pool, so TearDown then runs on an engine with no threads.
    engine->threadPool.destroyThreads();
    EXPECT_TRUE(engine->threadPool.threads.empty());
}

}  // namespace
}  // namespace Velmar
