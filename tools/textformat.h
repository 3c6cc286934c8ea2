// Texts the tools share: durations, numbers in groups of three digits, and
// the progress line printed for every search report.
#pragma once

#include <cstdint>
#include <string>

#include "board/types.h"

namespace Velmar {

// "hh:mm:ss.mmm"; the hours take as many digits as they need (at least 2).
std::string formatDuration(uint64_t ms);

// Decimal digits in groups of three separated by blanks: 1234567 -> "1 234 567".
std::string formatGroupedNumber(uint64_t n);

// The score as the tools show it: "+0.25", "-1.50", "+M2", "-M1".
std::string formatToolScore(int score);

// One progress line of a search report (without the newline).  The depth
// column is shown for the first line of a multi-PV report only.
std::string formatProgressLine(int multiPVIndex, int depth, int score, const ChessMove* pv, int pvLength,
                               uint64_t nodes, uint64_t timeMs, int selDepth, int bound);

}  // namespace Velmar
