// Thread 0's preparation, called directly while the search threads idle:
// root moves, answers without a search (no legal move, book), the tablebase
// filter and the limits each mode sets.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "search/book.h"
#include "search/engine.h"
#include "search/event_log.h"
#include "search/timeman.h"

namespace Velmar {
namespace {

// A quiet middlegame with White to move, used wherever a test needs an ordinary position with many
// legal moves.
const char* const MiddleGame = "r1bq1rk1/pp2bppp/2n1pn2/2pp4/3P4/2PBPN2/PP1N1PPP/R1BQ1RK1 w - - 0 8";

// Each test gets a fresh engine with the EventLog attached, so every answer prepareSearch gives
// without searching shows up as one event. The book directory is named from the process id and the
// test name, so separate runs and tests never share a file.
class PrepareSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine = std::make_unique<ChessEngine>();
        engine->init(4);
        engine->newGame();
        engine->addListener(&events);
        dir = std::filesystem::temp_directory_path() /
              ("velmar-prepare-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    // The listener is detached here; the engine, declared after events, is destroyed before the
    // log anyway.
    void TearDown() override {
        engine->removeListener(&events);
        std::filesystem::remove_all(dir);
    }

    // prepareSearch fills thread 0's root move list, which the tests then read back.
    ChessMoveList& rootMoves() { return engine->threadPool.threads[0]->rootMoves; }
    // True when a search should follow; false when prepareSearch has already answered through an
    // event.
    bool prepare() { return engine->prepareSearch(rootMoves()); }

    // A book of one entry: `move` (from-to text) for the engine's current position.
    std::string bookFor(const std::string& move) {
        // The square index is rank times eight plus file, with a1 = 0: e2 gives 1*8+4 = 12 and e4
        // gives 3*8+4 = 28.
        const auto square = [&](size_t i) { return (move[i + 1] - '1') * 8 + (move[i] - 'a'); };
        const int from = square(0), to = square(2);
        // Packs the to-file into bits 0-2, the to-rank into 3-5, the from-file into 6-8 and the
        // from-rank into 9-11; e2e4 gives 4 + 24 + 256 + 512 = 796.
        const uint16_t code = uint16_t((to & 7) | (to >> 3) << 3 | (from & 7) << 6 | (from >> 3) << 9);
        // The entry is keyed on the position at call time, so any moves must be played or the
        // position set before the book is built.
        const uint64_t key = polyglotKey(engine->position);
        std::string bytes;
        // Each 16-byte record stores its key and move most significant byte first.
        for (int i = 7; i >= 0; --i) bytes.push_back(char(key >> (8 * i)));
        bytes.push_back(char(code >> 8));
        bytes.push_back(char(code));
        bytes += std::string("\x00\x01\x00\x00\x00\x00", 6);  // weight 1, learn 0
        const std::string path = (dir / "book.bin").string();
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before openBook reads it.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    EventLog events;
    std::unique_ptr<ChessEngine> engine;
    std::filesystem::path dir;
};

// One checkmate and one stalemate: prepareSearch must answer at once and leave the search count,
// hash age and time budget as it found them.
TEST_F(PrepareSearchTest, NoLegalMoveIsAnsweredAtOnceWithZeros) {
    for (const char* fen : {"R5k1/5ppp/8/8/8/8/8/6K1 b - - 0 1", "k7/8/1Q6/8/8/8/8/7K b - - 0 1"}) {
        SCOPED_TRACE(fen);
        events.clear();
        ASSERT_TRUE(engine->setPosition(fen));
        const int count = engine->searchCount;
        const uint32_t age = engine->hashTable.age;
        // A marker value: if it survives, the no-move answer returned before any time limit was
        // worked out.
        engine->timeBudget = 12345;
        EXPECT_FALSE(prepare());
        ASSERT_EQ(events.count(), 1u);
        const auto e = events.last();
        EXPECT_EQ(e.best, NoMove);
        EXPECT_EQ(e.ponder, NoMove);
        EXPECT_EQ(e.depth, 0);
        EXPECT_EQ(e.selDepth, 0);
        EXPECT_EQ(e.nodes, 0u);
        EXPECT_EQ(e.timeMs, 0u);
        EXPECT_EQ(engine->searchCount, count);
        EXPECT_EQ(engine->hashTable.age, age);
        EXPECT_EQ(engine->timeBudget.load(), 12345u);
    }
}

// Covers castling, pins, en passant and check evasions, where a move list could easily hold a move
// that leaves the king in check or miss one.
TEST_F(PrepareSearchTest, RootMovesAreExactlyTheLegalMoves) {
    const char* const fens[] = {
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",  // castling both ways
        "4k3/8/8/8/1b6/8/3N4/4K3 w - - 0 1",                                     // pinned knight
        "8/8/8/KPp4r/8/8/8/6k1 w - c6 0 2",                                      // en passant exposes the king
        "4k3/8/8/8/8/8/3q4/4K3 w - - 0 1",                                       // in check
        "3k4/8/8/8/8/8/2n5/R3K2R w KQ - 0 1",                                    // check by a knight: no castling
    };
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        ASSERT_TRUE(engine->setPosition(fen));
        const uint64_t key = engine->position.key;
        ASSERT_TRUE(prepare());
        std::vector<ChessMove> root;
        for (int i = 0; i < rootMoves().end; ++i) root.push_back(rootMoves().moves[i].move);
        std::vector<ChessMove> legal = legalMovesOf(engine->position);
        // Both lists are sorted so order does not matter, while a duplicate or missing move still
        // fails the comparison.
        std::sort(root.begin(), root.end());
        std::sort(legal.begin(), legal.end());
        EXPECT_EQ(root, legal);
        EXPECT_EQ(int(root.size()), engine->position.countLegalMoves());
        EXPECT_EQ(engine->position.key, key);  // the game position is left as it was
        // prepareSearch copies the root side both into the engine and into the evaluation
        // parameters.
        EXPECT_EQ(engine->rootSide, engine->position.sideToMove);
        EXPECT_EQ(engine->evalParams.rootSide, engine->position.sideToMove);
    }
}

// The expected outcome of prepareSearch for one search mode: the time budget, the depth cap and
// the node interval between limit tests.
struct ModeCase {
    const char* what;
    int mode;
    bool ponder;
    uint64_t timeBudget;
    int maxDepth;
    uint64_t checkInterval;
};

// The shared limits hold a value for every mode, so each case shows which ones its mode reads.
// Only node mode takes 1000 as its interval, only depth mode keeps depth 9, and the rest fall back
// to 127 and 4096.
TEST_F(PrepareSearchTest, EachModeSetsItsLimits) {
    ASSERT_TRUE(engine->setPosition(MiddleGame));
    engine->limits.moveTime = 700;
    engine->limits.depth = 9;
    engine->limits.nodes = 1000;
    engine->limits.timeLeft[White] = 60000;
    engine->limits.increment[White] = 1000;
    engine->limits.movesToGo = 0;
    engine->searchCount = 9;  // the next counted search is the tenth
    // In the clock cases, 60000 left with no moves to go gives 60000/30 plus the 1000 increment,
    // 3000 in all; infinite analysis gets NoTimeLimit.
    const ModeCase cases[] = {
        {"depth", SearchModeDepth, false, 700, 9, 4096},
        {"nodes", SearchModeNodes, false, 700, 127, 1000},
        {"move time", SearchModeMoveTime, false, 700, 127, 4096},
        {"clock, tenth search", SearchModeClock, false, 60000 / 30 + 1000, 127, 4096},
        {"clock while pondering: not counted", SearchModeClock, true, 60000 / 30 + 1000, 127, 4096},
        {"infinite", SearchModeInfinite, false, NoTimeLimit, 127, 4096},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each earlier case counts a search, so the counter is put back to 9 to make the clock
        // case the tenth again; the pondering case then follows it uncounted.
        if (c.mode == SearchModeClock && !c.ponder) engine->searchCount = 9;
        engine->limits.mode = c.mode;
        engine->pondering = c.ponder;
        // Set nonzero so that the reset to zero is visible.
        engine->checkCounter = 77;
        const int count = engine->searchCount;
        const uint32_t age = engine->hashTable.age;
        ASSERT_TRUE(prepare());
        EXPECT_EQ(engine->timeBudget.load(), c.timeBudget);
        EXPECT_EQ(engine->maxDepth, c.maxDepth);
        EXPECT_EQ(engine->checkInterval.load(), c.checkInterval);
        EXPECT_EQ(engine->checkCounter.load(), 0u);
        EXPECT_EQ(engine->searchCount, count + (c.ponder ? 0 : 1));
        // Each preparation ages the hash table by one, wrapping from 255 back to 0.
        EXPECT_EQ(engine->hashTable.age, (age + 1) & 255);
        // No event is expected, because every mode goes on to a search.
        EXPECT_EQ(events.count(), 0u);
    }
}

// checkLimits tests the node limit only once per interval calls, returning true to go on and false
// once stopped. The interval is the node limit itself when that limit is below 4096.
TEST_F(PrepareSearchTest, SmallNodeLimitsAreTestedAtTheirOwnInterval) {
    ASSERT_TRUE(engine->setPosition(MiddleGame));
    struct Case { uint64_t nodes; uint64_t interval; };
    for (const Case& c : {Case{100, 100}, Case{10000, 4096}, Case{1, 1}}) {
        SCOPED_TRACE(c.nodes);
        engine->limits.mode = SearchModeNodes;
        engine->limits.nodes = c.nodes;
        engine->pondering = false;
        ASSERT_TRUE(prepare());
        // Cleared so that the stop checked below can only come from checkLimits.
        engine->threadPool.stop = false;
        engine->threadPool.threads[0]->nodes = c.nodes;  // the limit is reached
        // With interval 100 the first 99 calls go on and the hundredth stops; with interval 1 this
        // loop is empty.
        for (uint64_t i = 1; i < c.interval; ++i) ASSERT_TRUE(engine->checkLimits()) << i;
        EXPECT_FALSE(engine->checkLimits());
        EXPECT_TRUE(engine->threadPool.stop.load());
        EXPECT_FALSE(engine->checkLimits());  // stays stopped
    }
    // Nodes 0: stops at the first test.
    engine->limits.nodes = 0;
    ASSERT_TRUE(prepare());
    engine->threadPool.stop = false;
    engine->threadPool.threads[0]->nodes = 0;
    EXPECT_FALSE(engine->checkLimits());
}

// The one-entry book gives e2e4, squares 12 to 28. The answer comes as a single event at depth 1
// with no nodes, and no search is counted.
TEST_F(PrepareSearchTest, BookMoveAnswersWithoutSearching) {
    engine->setStartPosition();
    ASSERT_TRUE(engine->openBook(bookFor("e2e4")));
    engine->limits.mode = SearchModeMoveTime;
    const int count = engine->searchCount;
    EXPECT_FALSE(prepare());
    ASSERT_EQ(events.count(), 1u);
    const auto e = events.last();
    EXPECT_EQ(e.best, makeMove(12, 28, Pawn));
    EXPECT_EQ(e.ponder, NoMove);
    EXPECT_EQ(e.depth, 1);
    EXPECT_EQ(e.selDepth, 1);
    EXPECT_EQ(e.nodes, 0u);
    EXPECT_EQ(e.timeMs, 0u);
    EXPECT_EQ(engine->searchCount, count);
}

// Each case spoils one condition for using the book, and prepareSearch must then go on to search
// without any event.
TEST_F(PrepareSearchTest, BookIsLeftAloneWhenItMustNotBeUsed) {
    struct Case {
        const char* what;
        void (*set)(ChessEngine&);
    };
    const Case cases[] = {
        {"pondering", [](ChessEngine& e) { e.pondering = true; }},
        {"analysis", [](ChessEngine& e) { e.limits.mode = SearchModeInfinite; }},
        {"book switched off", [](ChessEngine& e) { e.bookLoaded = false; }},
        {"book closed", [](ChessEngine& e) { e.book.close(); }},
    };
    engine->setStartPosition();
    const std::string path = bookFor("e2e4");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reopened on every pass because the last two cases close or disable the book.
        ASSERT_TRUE(engine->openBook(path));
        // Undoes what the previous case set.
        engine->pondering = false;
        engine->limits.mode = SearchModeMoveTime;
        c.set(*engine);
        EXPECT_TRUE(prepare());
        EXPECT_EQ(events.count(), 0u);
    }
}

// At 19 plies the book is still consulted; at 20 it is skipped and a search follows.
TEST_F(PrepareSearchTest, BookOnlyDuringTheFirstTwentyPlies) {
    for (int plies : {19, 20}) {
        SCOPED_TRACE(plies);
        events.clear();
        engine->setStartPosition();
        const char* const shuffle[4] = {"g1f3", "g8f6", "f3g1", "f6g8"};
        // The knights move out and back, so the position returns to the start every four plies.
        for (int i = 0; i < plies; ++i) ASSERT_TRUE(engine->playMoves(shuffle[i % 4]));
        ASSERT_TRUE(engine->openBook(bookFor(shuffle[plies % 4])));  // the next shuffle move
        engine->limits.mode = SearchModeMoveTime;
        engine->pondering = false;
        EXPECT_EQ(prepare(), plies >= 20);
        EXPECT_EQ(events.count(), plies >= 20 ? 0u : 1u);
    }
}

// e2e5 is not a legal move from the start position, so the book answer is dropped and all 20 legal
// moves stay at the root.
TEST_F(PrepareSearchTest, IllegalBookMoveIsIgnored) {
    engine->setStartPosition();
    ASSERT_TRUE(engine->openBook(bookFor("e2e5")));
    engine->limits.mode = SearchModeMoveTime;
    EXPECT_TRUE(prepare());
    EXPECT_EQ(events.count(), 0u);
    EXPECT_EQ(rootMoves().end, 20);
}

// King and rook against king, with a probe limit of 7 but no tablebases opened. prepareSearch
// turns probing off, keeps every legal root move and records no tablebase hits.
TEST_F(PrepareSearchTest, WithoutTablebasesTheSearchMakesNoProbes) {
    ASSERT_TRUE(engine->setPosition("8/8/4k3/8/8/3RK3/8/8 w - - 0 1"));
    engine->syzygyProbeLimit = 7;
    engine->limits.mode = SearchModeDepth;
    ASSERT_TRUE(prepare());
    EXPECT_EQ(engine->tbProbeLimit, 0);
    EXPECT_EQ(rootMoves().end, engine->position.countLegalMoves());
    EXPECT_EQ(engine->threadPool.threads[0]->tbHits.load(), 0u);
}

}  // namespace
}  // namespace Velmar
