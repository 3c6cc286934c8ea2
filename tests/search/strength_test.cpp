/*
 * Checks how a requested rating becomes playing limits: computeStrength clamps the rating and, by
 * mode, sets either a target node rate or a node limit; strengthLogText turns that setting into
 * the log line. interpolateTable maps a rating through a pair of tables, one of ratings and one of
 * values. throttleDecision decides whether a search running over its node rate must test its
 * limits and whether it may sleep.
 */
#include "search/strength.h"

#include <gtest/gtest.h>

#include <climits>

using namespace Velmar;

namespace {

// One expected conversion: the mode and requested rating, then the rating, node rate, node limit
// and log line it must give. A limit the mode does not use is expected as 0.
struct StrengthCase {
    int mode;
    int requested;
    int elo;
    uint64_t targetNps;
    uint64_t nodeLimit;
    const char* log;
};

// A rating of 3000 or more gives the maximum, with both limits 0, in either mode; ratings below
// 800, down to INT_MIN, are raised to 800. Even 2999 keeps a rate of 3000000 node/s, so only 3000
// itself lifts every limit.
const StrengthCase StrengthCases[] = {
    {StrengthModeSpeed, 3000, 3000, 0, 0, "set engine strength to maximum"},
    {StrengthModeSpeed, 4000, 3000, 0, 0, "set engine strength to maximum"},
    {StrengthModeNodes, INT_MAX, 3000, 0, 0, "set engine strength to maximum"},
    {StrengthModeSpeed, 500, 800, 50, 0, "set engine strength to 800 ELO (50 node/s)"},
    {StrengthModeSpeed, INT_MIN, 800, 50, 0, "set engine strength to 800 ELO (50 node/s)"},
    {StrengthModeSpeed, 800, 800, 50, 0, "set engine strength to 800 ELO (50 node/s)"},
    {StrengthModeSpeed, 1000, 1000, 75, 0, "set engine strength to 1000 ELO (75 node/s)"},
    {StrengthModeSpeed, 2000, 2000, 6596, 0, "set engine strength to 2000 ELO (6596 node/s)"},
    {StrengthModeSpeed, 2500, 2500, 79032, 0, "set engine strength to 2500 ELO (79032 node/s)"},
    {StrengthModeSpeed, 2999, 2999, 3000000, 0, "set engine strength to 2999 ELO (3000000 node/s)"},
    {StrengthModeNodes, 500, 800, 0, 191, "set engine strength to 800 ELO (191 nodes)"},
    {StrengthModeNodes, 800, 800, 0, 191, "set engine strength to 800 ELO (191 nodes)"},
    {StrengthModeNodes, 1000, 1000, 0, 607, "set engine strength to 1000 ELO (607 nodes)"},
    {StrengthModeNodes, 2000, 2000, 0, 27027, "set engine strength to 2000 ELO (27027 nodes)"},
    {StrengthModeNodes, 2500, 2500, 0, 174226, "set engine strength to 2500 ELO (174226 nodes)"},
    {StrengthModeNodes, 2900, 2900, 0, 3000000, "set engine strength to 2900 ELO (3000000 nodes)"},
};

TEST(Strength, ConvertsRatingsToLimits) {
    for (const StrengthCase& c : StrengthCases) {
        const ChessStrengthSetting s = computeStrength(c.requested, c.mode);
        // Names the request and its mode, so that a failure shows which row broke.
        const std::string what = std::to_string(c.requested) + (c.mode == StrengthModeNodes ? " nodes" : " speed");
        EXPECT_EQ(s.elo, c.elo) << what;
        EXPECT_EQ(s.targetNps, c.targetNps) << what;
        EXPECT_EQ(s.strengthNodeLimit, c.nodeLimit) << what;
        EXPECT_EQ(strengthLogText(s), c.log) << what;
    }
}

TEST(Strength, InterpolationHitsTheTablePointsAndStaysInRange) {
    // At a table point the rounding of the published formula may land one below.
    for (int i = 0; i < StrengthTablePoints; ++i) {
        // Interpolating at the i-th rating of the table must return the i-th value or one below
        // it.
        const int v = interpolateTable(StrengthEloForNps[i], StrengthEloForNps, StrengthNpsPoints);
        EXPECT_LE(v, StrengthNpsPoints[i]);
        EXPECT_GE(v, StrengthNpsPoints[i] - 1);
    }
    EXPECT_EQ(interpolateTable(2446, StrengthEloForNps, StrengthNpsPoints), 49999);
    // Nodes table: 752 and 753 are one point apart, the steepest segment.
    EXPECT_EQ(interpolateTable(752, StrengthEloForNodes, StrengthNodePoints), 50);
    EXPECT_EQ(interpolateTable(753, StrengthEloForNodes, StrengthNodePoints), 100);
    // Ratings beyond the table ends are held at the first and last values, even INT_MIN and
    // INT_MAX.
    EXPECT_EQ(interpolateTable(INT_MIN, StrengthEloForNodes, StrengthNodePoints), 50);
    EXPECT_EQ(interpolateTable(INT_MAX, StrengthEloForNodes, StrengthNodePoints), 3000000);

    int previous = 0;
    // Walks every rating from MinStrengthElo up to, but not including, MaxStrengthElo.
    for (int elo = MinStrengthElo; elo < MaxStrengthElo; ++elo) {
        const int v = interpolateTable(elo, StrengthEloForNps, StrengthNpsPoints);
        EXPECT_GE(v, previous) << elo;  // weaker ratings never get faster
        previous = v;
    }
}

TEST(Strength, ThrottleSleepsOnlyWhenTheSleepFitsTheBudget) {
    // 1000 nodes in 99 ms is 10000 node/s.
    EXPECT_FALSE(throttleDecision(99, 1000, 10000, 5000).overRate);
    // One node more than the rate allows is enough to be over it; with 5000 ms of budget the sleep
    // is allowed.
    EXPECT_TRUE(throttleDecision(99, 1001, 10000, 5000).overRate);
    EXPECT_TRUE(throttleDecision(99, 1001, 10000, 5000).sleep);

    // 200 ms of a 250 ms budget used: no sleep, but the limit test is forced.
    const ChessThrottleAction late = throttleDecision(200, 1000000, 50, 250);
    EXPECT_TRUE(late.overRate);
    EXPECT_FALSE(late.sleep);
    // Of a 250 ms budget at 50 node/s, 133 ms used still allows a sleep and 134 ms does not.
    EXPECT_FALSE(throttleDecision(134, 1000000, 50, 250).sleep);
    EXPECT_TRUE(throttleDecision(133, 1000000, 50, 250).sleep);
    // An all-ones budget lets the sleep through even with no time used.
    EXPECT_TRUE(throttleDecision(0, 1000, 50, ~uint64_t(0)).sleep);
}

}  // namespace
