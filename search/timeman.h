// Time budget and iteration limit of a search, computed from the search
// limits as plain values so that the rules can be checked without an engine.
#pragma once

#include <cstdint>

namespace Velmar {

// timeBudget value meaning "no time limit".
inline constexpr uint64_t NoTimeLimit = ~uint64_t(0);

// Time kept back from a clock budget: stopping, unwinding the search and
// getting the move to the GUI all take time, and the clock keeps running.
inline constexpr int64_t ClockSafetyMarginMs = 100;

// Moves assumed to remain when the GUI gives no moves-to-go count.
inline constexpr int DefaultMovesToGo = 30;

// The deepest iteration the search may run (its ply tables hold 128 plies).
inline constexpr int MaxSearchDepth = 127;

// Calls of the limit test between two real tests of the clock or node count.
inline constexpr uint64_t DefaultCheckInterval = 4096;

// What the budget is computed from: the engine's limits for the side to move.
struct ChessBudgetRequest {
    int mode = 0;             // ChessSearchMode
    int64_t moveTime = 0;     // ms, SearchModeMoveTime
    uint64_t nodes = 0;       // SearchModeNodes
    int depth = 0;            // plies, SearchModeDepth
    int64_t timeLeft = 0;     // ms on the clock of the side to move
    int64_t increment = 0;    // ms added per move for the side to move
    int movesToGo = 0;        // moves to the next time control, <= 0: none
    int searchCount = 0;      // searches of this game so far, this one included
};

struct ChessSearchBudget {
    uint64_t timeBudget = 0;  // ms, NoTimeLimit for none
    int maxDepth = MaxSearchDepth;
    uint64_t checkInterval = DefaultCheckInterval;
};

// Budget of a clock search: a share of the remaining time plus the
// increment, stretched for the first searches of a game (which leave the
// book and deserve more thought), and never more than the time left minus
// the safety margin.  Bad values (negative times) give 0, never a huge budget.
uint64_t clockTimeBudget(int64_t timeLeft, int64_t increment, int movesToGo, int searchCount);

// Time budget, iteration limit and limit-test interval for any search mode.
ChessSearchBudget computeSearchBudget(const ChessBudgetRequest& request);

}  // namespace Velmar
