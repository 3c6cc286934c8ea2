/*
 * Checks the time manager. clockTimeBudget turns the time left, increment, moves to go and count
 * of searches into a budget in ms. computeSearchBudget turns a request in any search mode into a
 * time budget, a maximum depth and a node check interval. The first tables pin single values; the
 * grid test holds every budget below the time left minus ClockSafetyMarginMs.
 */
#include "search/timeman.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

#include "board/types.h"

using namespace Velmar;

namespace {

// One clock situation and the budget in ms it must give.
struct ClockCase {
    const char* what;
    int64_t timeLeft;
    int64_t increment;
    int movesToGo;
    int searchCount;
    uint64_t expected;
};

// With moves to go 0 or less the clock is split over 30 moves: 300000 gives a base of 10000,
// scaled by 2.0 at search count 0, 1.9 at 1, 1.7 at 3, 1.1 at 9 and 1.0 from 10 on, hence 20000,
// 19000, 11000 and 10000. At 1.0 the increment adds to the base, as in 60000/30 + 1000 = 3000. A
// count of -3 gives 20000, like 0. Budgets are capped at the time left minus the margin, and a
// negative clock or result gives 0.
const ClockCase ClockCases[] = {
    {"first search, no increment", 300000, 0, 0, 1, 19000},
    {"tenth search with increment", 60000, 1000, 0, 10, 3000},
    {"ponder search before any counted one", 300000, 0, 0, 0, 20000},
    {"ninth search", 300000, 0, 0, 9, 11000},
    {"late in the game", 300000, 0, 0, 57, 10000},
    {"factor truncated to whole ms", 3333, 0, 0, 3, 188},  // 111 * 1.7 = 188.7
    {"moves to go 1 halves the clock", 300000, 0, 1, 10, 150000},
    {"moves to go 1, first search", 300000, 0, 1, 1, 285000},
    {"moves to go 40", 300000, 0, 40, 20, 7500},
    {"moves to go 0 is the rest of the game", 300000, 0, 0, 20, 10000},
    {"negative moves to go is the rest of the game", 300000, 0, -5, 20, 10000},
    {"INT_MIN moves to go", 300000, 0, INT_MIN, 20, 10000},
    {"increment larger than the clock stays below it", 500, 2000, 0, 1, 500 - ClockSafetyMarginMs},
    {"increment larger than the clock, late", 500, 2000, 0, 30, 500 - ClockSafetyMarginMs},
    {"clock within the margin", ClockSafetyMarginMs, 0, 0, 1, 0},
    {"empty clock", 0, 0, 0, 1, 0},
    {"negative clock", -1000, 0, 0, 1, 0},
    {"negative clock with increment", -1000, 5000, 0, 1, 0},
    {"negative increment", 10000, -5000, 0, 10, 0},
    {"32-bit clock and increment do not wrap", INT_MAX, INT_MAX, 0, 10,
     uint64_t(INT_MAX) - ClockSafetyMarginMs},
    {"32-bit clock, first search", INT_MAX, 0, 0, 1, 136007297},  // 71582788 * 1.9
    {"64-bit extremes stay finite", INT64_MAX, INT64_MAX, 0, 1, (uint64_t(1) << 40) - ClockSafetyMarginMs},
    {"64-bit negative extremes give 0", INT64_MIN, INT64_MIN, 0, 1, 0},
    {"negative search count counts as the first", 300000, 0, 0, -3, 20000},
};

TEST(ClockTimeBudget, FollowsTheClockRules) {
    // The message names the row, since the loop runs all of them.
    for (const ClockCase& c : ClockCases) {
        EXPECT_EQ(clockTimeBudget(c.timeLeft, c.increment, c.movesToGo, c.searchCount), c.expected)
            << c.what;
    }
}

TEST(ClockTimeBudget, NeverExceedsTheTimeLeftMinusTheMargin) {
    // Small clocks, increments far above them and few moves to go are where a budget could exceed
    // the clock.
    for (int64_t t : {0, 1, 99, 100, 101, 150, 500, 1000, 3000, 60000}) {
        for (int64_t inc : {0, 100, 2000, 100000}) {
            for (int mtg : {0, 1, 2, 5}) {
                for (int n : {0, 1, 5, 10}) {
                    const uint64_t budget = clockTimeBudget(t, inc, mtg, n);
                    // A clock within the margin leaves a room of 0, so its budget must be 0, and
                    // the cast never turns a negative room into a large one.
                    const int64_t room = t - ClockSafetyMarginMs;
                    EXPECT_LE(budget, uint64_t(room > 0 ? room : 0))
                        << "t=" << t << " inc=" << inc << " mtg=" << mtg << " n=" << n;
                }
            }
        }
    }
}

// A request in one mode and the three limits it must yield.
struct ModeCase {
    const char* what;
    ChessBudgetRequest request;
    ChessSearchBudget expected;
};

// A baseline with every field set, so that only the mode decides which fields are read: 5000 ms
// move time, 2000 nodes, depth 8, a 300000 ms clock and the first counted search.
ChessBudgetRequest request(int mode) {
    ChessBudgetRequest r;
    r.mode = mode;
    r.moveTime = 5000;
    r.nodes = 2000;
    r.depth = 8;
    r.timeLeft = 300000;
    r.increment = 0;
    r.movesToGo = 0;
    r.searchCount = 1;
    return r;
}

// Changes one field of a copy, so that a row in the constant table can differ from the baseline.
ChessBudgetRequest with(ChessBudgetRequest r, void (*change)(ChessBudgetRequest&)) {
    change(r);
    return r;
}

// Each expected triple is time budget, maximum depth, check interval. Modes without a depth get
// 127 and modes without a node limit check every 4096 nodes; a node limit below 4096 becomes the
// interval, so 0 tests at once. Depth and node searches keep the 5000 ms move time, and the clock
// row matches the 19000 of the first clock case.
const ModeCase ModeCases[] = {
    {"move time", request(SearchModeMoveTime), {5000, 127, 4096}},
    {"negative move time", with(request(SearchModeMoveTime), [](ChessBudgetRequest& r) { r.moveTime = -20; }),
     {0, 127, 4096}},
    {"depth", request(SearchModeDepth), {5000, 8, 4096}},
    {"depth beyond the ply tables", with(request(SearchModeDepth), [](ChessBudgetRequest& r) { r.depth = 1000; }),
     {5000, 127, 4096}},
    {"negative depth", with(request(SearchModeDepth), [](ChessBudgetRequest& r) { r.depth = -4; }),
     {5000, 0, 4096}},
    {"nodes below the interval", request(SearchModeNodes), {5000, 127, 2000}},
    {"nodes 0 tests at once", with(request(SearchModeNodes), [](ChessBudgetRequest& r) { r.nodes = 0; }),
     {5000, 127, 0}},
    {"nodes 4095", with(request(SearchModeNodes), [](ChessBudgetRequest& r) { r.nodes = 4095; }),
     {5000, 127, 4095}},
    {"nodes 4096", with(request(SearchModeNodes), [](ChessBudgetRequest& r) { r.nodes = 4096; }),
     {5000, 127, 4096}},
    {"clock", request(SearchModeClock), {19000, 127, 4096}},
    {"clock, go wtime 500 winc 2000",
     with(request(SearchModeClock), [](ChessBudgetRequest& r) { r.timeLeft = 500; r.increment = 2000; }),
     {500 - ClockSafetyMarginMs, 127, 4096}},
    {"infinite", request(SearchModeInfinite), {NoTimeLimit, 127, 4096}},
};

TEST(SearchBudget, SetsTheLimitsOfEachMode) {
    for (const ModeCase& c : ModeCases) {
        const ChessSearchBudget b = computeSearchBudget(c.request);
        // Compared field by field, so that a failure shows which limit differs.
        EXPECT_EQ(b.timeBudget, c.expected.timeBudget) << c.what;
        EXPECT_EQ(b.maxDepth, c.expected.maxDepth) << c.what;
        EXPECT_EQ(b.checkInterval, c.expected.checkInterval) << c.what;
    }
}

}  // namespace
