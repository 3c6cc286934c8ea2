// The perft family's reports: each runs its count with a ChessTools on the
// tools' position and returns the messages to send, in order.
#pragma once

#include <string>
#include <vector>

namespace Velmar {

class ChessTools;

// The counts recurse once per ply with a move list on the stack each time;
// deeper requests (which could never finish anyway) are refused before they
// can exhaust the stack.
inline constexpr int MaxPerftDepth = 127;

std::vector<std::string> perftReport(ChessTools& tools, int depth);
std::vector<std::string> perftDetailedReport(ChessTools& tools, int depth);
// The first message holds one line per root move and the total.
std::vector<std::string> divideReport(ChessTools& tools, int depth);

}  // namespace Velmar
