// Match arithmetic: the score of one engine, the Elo difference it implies
// (logistic model) and a 95 % error margin from the per-game variance.
#pragma once

#include <cmath>
#include <limits>

namespace Velmar {

struct MatchScore {
    int wins = 0;
    int draws = 0;
    int losses = 0;

    int games() const { return wins + draws + losses; }
    // Points per game, 0..1.
    double score() const { return games() ? (wins + 0.5 * draws) / games() : 0.5; }
};

// Elo difference of a score fraction; infinite at 0 and 1.
inline double eloFromScore(double score) {
    if (score <= 0) return -std::numeric_limits<double>::infinity();
    if (score >= 1) return std::numeric_limits<double>::infinity();
    return -400.0 * std::log10(1.0 / score - 1.0);
}

struct EloEstimate {
    double elo = 0;
    // Half the width of the 95 % interval, mapped through the Elo curve;
    // infinite when the interval reaches a score of 0 or 1.
    double margin = 0;
};

inline EloEstimate estimateElo(const MatchScore& result) {
    EloEstimate estimate;
    const int n = result.games();
    if (n == 0) {
        estimate.margin = std::numeric_limits<double>::infinity();
        return estimate;
    }
    const double s = result.score();
    const double variance = (result.wins * (1 - s) * (1 - s) + result.draws * (0.5 - s) * (0.5 - s) +
                             result.losses * s * s) / n;
    const double deviation = std::sqrt(variance / n);
    constexpr double Z95 = 1.959963984540054;
    estimate.elo = eloFromScore(s);
    const double low = s - Z95 * deviation, high = s + Z95 * deviation;
    if (low <= 0 || high >= 1)
        estimate.margin = std::numeric_limits<double>::infinity();
    else
        estimate.margin = (eloFromScore(high) - eloFromScore(low)) / 2;
    return estimate;
}

}  // namespace Velmar
