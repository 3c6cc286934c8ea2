/*
 * Derives a search's time budget, depth limit and limit-test interval from the GUI's limits. Every
 * time is clamped first, so the arithmetic cannot overflow, and negative results end as zero.
 */
#include "search/timeman.h"

#include <algorithm>

#include "board/types.h"

namespace Velmar {

namespace {

// Times beyond this (about 35 years) are clamped so that the sums below
// cannot overflow 64 bits, whatever a GUI sends.
constexpr int64_t MaxTimeMs = int64_t(1) << 40;

int64_t clampTime(int64_t ms) { return std::clamp(ms, -MaxTimeMs, MaxTimeMs); }

uint64_t nonNegative(int64_t ms) { return ms > 0 ? uint64_t(ms) : 0; }

}  // namespace

uint64_t clockTimeBudget(int64_t timeLeft, int64_t increment, int movesToGo, int searchCount) {
    const int64_t t = clampTime(timeLeft);
    const int64_t inc = clampTime(increment);

    // With one move to go the time is still split in two. Example: 60000 ms left, 1000 ms
    // increment, no moves-to-go and the first search give 60000 / 30 + 1000 = 3000, stretched by
    // 1.9 to 5700, which is below 59900.
    const int64_t share = movesToGo > 0 ? t / std::max(movesToGo, 2) : t / DefaultMovesToGo;
    int64_t budget = share + inc;

    const int n = std::max(searchCount, 0);
    if (n <= 9) budget = int64_t(double(budget) * (2.0 - n / 10.0));

    budget = std::min(budget, t - ClockSafetyMarginMs);
    return nonNegative(budget);
}

ChessSearchBudget computeSearchBudget(const ChessBudgetRequest& request) {
    ChessSearchBudget result;
    result.timeBudget = nonNegative(request.moveTime);

    switch (request.mode) {
    case SearchModeDepth:
        result.maxDepth = std::clamp(request.depth, 0, MaxSearchDepth);
        break;
    case SearchModeNodes:
        // A node limit below the default interval becomes the interval, so a small limit is not
        // overshot by a whole default interval.
        if (request.nodes < DefaultCheckInterval) result.checkInterval = request.nodes;
        break;
    case SearchModeClock:
        result.timeBudget = clockTimeBudget(request.timeLeft, request.increment,
                                            request.movesToGo, request.searchCount);
        break;
    case SearchModeInfinite:
        result.timeBudget = NoTimeLimit;
        break;
    default:  // SearchModeMoveTime: the budget is the move time
        break;
    }
    return result;
}

}  // namespace Velmar
