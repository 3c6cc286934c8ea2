/*
 * Turns a rating into either a node-rate ceiling or a node budget per search, by piecewise-linear
 * interpolation over the measured tables. It also words the result for the log, and at thread 0's
 * nodes decides whether the node rate is over the ceiling and whether a sleep still fits.
 */
#include "search/strength.h"

#include <algorithm>
#include <cmath>

namespace Velmar {

const int StrengthEloForNps[StrengthTablePoints] = {
    974, 1026, 1397, 1616, 1947, 2113, 2446, 2539, 2697, 2771, 2823, 2937, 2986};
const int StrengthNpsPoints[StrengthTablePoints] = {
    50, 100, 500, 1000, 5000, 10000, 50000, 100000, 250000, 500000, 1000000, 2000000, 3000000};
const int StrengthEloForNodes[StrengthTablePoints] = {
    752, 753, 959, 1149, 1623, 1831, 2228, 2404, 2598, 2744, 2850, 2853, 2868};
const int StrengthNodePoints[StrengthTablePoints] = {
    50, 100, 500, 1000, 5000, 10000, 50000, 100000, 250000, 500000, 1000000, 2000000, 3000000};

int interpolateTable(int x, const int xs[StrengthTablePoints], const int ys[StrengthTablePoints]) {
    constexpr int last = StrengthTablePoints - 1;
    if (x <= xs[0]) return ys[0];
    if (x >= xs[last]) return ys[last];

    // A linear scan for the first point at or above x, which the range tests above guarantee by i
    // = last. Example: 1500 Elo in StrengthEloForNps stops at i = 3 (1397 .. 1616) and gives 500 +
    // 103 * 500 / 219 = 735.16, floored to 735 node/s.
    int i = 1;
    while (i < last && x > xs[i]) ++i;

    // Kept in this order of operations: the published figures depend on the rounding.
    const double slope = double(ys[i] - ys[i - 1]) / double(xs[i] - xs[i - 1]);
    double value = (double(ys[i - 1]) - double(xs[i - 1]) * slope) + slope * double(x);

    if (value < ys[0])
        value = ys[0];
    else
        value = std::min(double(ys[last]), value);
    return int(std::floor(value));
}

ChessStrengthSetting computeStrength(int elo, int strengthMode) {
    ChessStrengthSetting s;
    s.elo = std::clamp(elo, MinStrengthElo, MaxStrengthElo);
    // Full strength sets neither limit, so nothing is throttled; any mode other than
    // StrengthModeNodes limits by speed.
    if (s.elo == MaxStrengthElo) return s;

    if (strengthMode == StrengthModeNodes)
        s.strengthNodeLimit = uint64_t(interpolateTable(s.elo, StrengthEloForNodes, StrengthNodePoints));
    else
        s.targetNps = uint64_t(interpolateTable(s.elo, StrengthEloForNps, StrengthNpsPoints));
    return s;
}

std::string strengthLogText(const ChessStrengthSetting& setting) {
    if (setting.strengthNodeLimit != 0)
        return "set engine strength to " + std::to_string(setting.elo) + " ELO (" +
               std::to_string(setting.strengthNodeLimit) + " nodes)";
    if (setting.targetNps != 0)
        return "set engine strength to " + std::to_string(setting.elo) + " ELO (" +
               std::to_string(setting.targetNps) + " node/s)";
    return "set engine strength to maximum";
}

ChessThrottleAction throttleDecision(uint64_t elapsedMs, uint64_t totalNodes, uint64_t targetNps,
                                     uint64_t timeBudget) {
    ChessThrottleAction action;
    // The added millisecond avoids a division by zero at the start of a search: 50000 nodes after
    // 999 ms give 50000 node/s.
    const uint64_t rate = totalNodes * 1000 / (elapsedMs + 1);
    if (rate <= targetNps) return action;
    action.overRate = true;
    // 116 ms: the sleep plus some slack must still fit into the budget.
    action.sleep = elapsedMs + ThrottleSleepMs + 16 < timeBudget;
    return action;
}

}  // namespace Velmar
