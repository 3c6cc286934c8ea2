// Strength limiting: a rating between 800 and 3000 Elo becomes either a
// node-rate ceiling (strength by speed) or a node budget per search
// (strength by nodes).  Plain functions; the engine stores the results and
// its search thread 0 asks throttleDecision at its nodes.
#pragma once

#include <cstdint>
#include <string>

namespace Velmar {

enum ChessStrengthMode : int { StrengthModeSpeed = 0, StrengthModeNodes = 1 };

inline constexpr int MinStrengthElo = 800;
inline constexpr int MaxStrengthElo = 3000;  // full strength, no limit
inline constexpr int StrengthTablePoints = 13;

// Ratings measured at fixed node rates and at fixed node budgets.
extern const int StrengthEloForNps[StrengthTablePoints];
extern const int StrengthNpsPoints[StrengthTablePoints];
extern const int StrengthEloForNodes[StrengthTablePoints];
extern const int StrengthNodePoints[StrengthTablePoints];

// Piecewise-linear value of x over the 13 points (xs ascending), clamped to
// the first and last y.
int interpolateTable(int x, const int xs[StrengthTablePoints], const int ys[StrengthTablePoints]);

struct ChessStrengthSetting {
    int elo = MaxStrengthElo;        // clamped to 800 .. 3000
    uint64_t targetNps = 0;          // 0 = no rate limit
    uint64_t strengthNodeLimit = 0;  // 0 = no node limit
};

// The limits for a rating; at most one of them is non-zero.
ChessStrengthSetting computeStrength(int elo, int strengthMode);

// The INFO log line announcing a setting.
std::string strengthLogText(const ChessStrengthSetting& setting);

// What the speed throttle does at a node of thread 0.
struct ChessThrottleAction {
    bool overRate = false;  // the node rate exceeds the target: force a limit test
    bool sleep = false;     // and sleep ThrottleSleepMs first
};

inline constexpr uint64_t ThrottleSleepMs = 100;

// Sleeps only while the sleep leaves room before the end of the budget.
ChessThrottleAction throttleDecision(uint64_t elapsedMs, uint64_t totalNodes, uint64_t targetNps,
                                     uint64_t timeBudget);

}  // namespace Velmar
