/*
 * Formats numbers for tool output; formatProgressLine combines formatDuration, formatGroupedNumber
 * and formatToolScore into one aligned line of a search report.
 */
#include "tools/textformat.h"

#include <cstdio>
#include <iomanip>
#include <sstream>

#include "board/movetext.h"

namespace Velmar {

std::string formatDuration(uint64_t ms) {
    char text[64];
    // For example, 3723004 ms splits into 1 h, 2 min, 3 s and 4 ms and prints as 01:02:03.004.
    std::snprintf(text, sizeof text, "%02llu:%02llu:%02llu.%03llu", (unsigned long long)(ms / 3600000),
                  (unsigned long long)((ms % 3600000) / 60000), (unsigned long long)((ms % 60000) / 1000),
                  (unsigned long long)(ms % 1000));
    return text;
}

std::string formatGroupedNumber(uint64_t n) {
    if (n < 1000) return std::to_string(n);
    char group[8];
    // Each recursion emits the last three digits zero-padded, so 1005 becomes "1" followed by "
    // 005".
    std::snprintf(group, sizeof group, " %03u", unsigned(n % 1000));
    return formatGroupedNumber(n / 1000) + group;
}

// Scores beyond this are mates (tablebase wins stay at or below it).
constexpr int LargestPlainScore = 31743;

std::string formatToolScore(int score) {
    if (score < -LargestPlainScore) return "-M" + std::to_string((score + MateScore) / 2);
    // Mate distances are given in moves, derived from ply counts: MateScore - 1 gives +M1,
    // MateScore - 3 gives +M2, and -MateScore + 2 gives -M1.
    if (score > LargestPlainScore) return "+M" + std::to_string((MateScore - score) / 2 + 1);
    char text[32];
    std::snprintf(text, sizeof text, "%s%.2f", score >= 0 ? "+" : "", score * 0.01);
    return text;
}

std::string formatProgressLine(int multiPVIndex, int depth, int score, const ChessMove* pv, int pvLength,
                               uint64_t nodes, uint64_t timeMs, int selDepth, int bound) {
    std::string pvText;
    for (int i = 0; i < pvLength; ++i) pvText += moveToString(pv[i]) + " ";
    const uint64_t nps = nodes * 1000 / (timeMs + 1);

    std::ostringstream line;
    if (multiPVIndex <= 1) {
        // An upper bound is marked '-' and a lower bound '+' after depth/selDepth, as in "12/18+".
        const char mark = bound == BoundUpper ? '-' : (bound == BoundLower ? '+' : ' ');
        line << std::setw(8) << (std::to_string(depth) + "/" + std::to_string(selDepth) + mark) << ' ';
    }
    line << formatDuration(timeMs) << ' ' << std::setw(16) << formatGroupedNumber(nodes) << ' ' << std::setw(14)
         << formatGroupedNumber(nps) << ' ' << std::setw(8) << formatToolScore(score) << "  " << pvText;
    return line.str();
}

}  // namespace Velmar
