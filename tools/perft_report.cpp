/*
 * Builds the text of the perft, detailed perft and divide reports: each function times one
 * ChessTools count with steadyNanoseconds and formats the counters that the tools object holds
 * afterwards. Because the counts are read from tools after the call, the count must finish before
 * any line is built.
 */
#include "tools/perft_report.h"

#include <iomanip>
#include <sstream>

#include "search/engine.h"
#include "tools/chesstools.h"
#include "tools/textformat.h"

namespace Velmar {

namespace {

uint64_t elapsedMs(uint64_t startNs) { return (steadyNanoseconds() - startNs) / 1000000; }

// Adding 1 to the milliseconds avoids a division by zero; 2 000 000 nodes in 499 ms give 2 000 000
// * 1000 / 500 = 4 000 000 nodes per second.
uint64_t speed(uint64_t count, uint64_t ms) { return count * 1000 / (ms + 1); }

}  // namespace

std::vector<std::string> perftReport(ChessTools& tools, int depth) {
    const uint64_t start = steadyNanoseconds();
    tools.perftNodes(depth);
    const uint64_t ms = elapsedMs(start);
    return {"Depth " + std::to_string(depth), "Nodes = " + formatGroupedNumber(tools.nodeCount),
            "Time  = " + formatDuration(ms), "Speed = " + formatGroupedNumber(speed(tools.nodeCount, ms))};
}

std::vector<std::string> perftDetailedReport(ChessTools& tools, int depth) {
    const uint64_t start = steadyNanoseconds();
    tools.perftStats(depth);
    const uint64_t ms = elapsedMs(start);
    return {"Depth " + std::to_string(depth),
            "Nodes           = " + formatGroupedNumber(tools.nodeCount),
            "Nodes captures  = " + formatGroupedNumber(tools.captureCount),
            "Nodes e.p       = " + formatGroupedNumber(tools.enPassantCount),
            "Nodes check     = " + formatGroupedNumber(tools.checkCount),
            "Nodes mate      = " + formatGroupedNumber(tools.mateCount),
            "Nodes promotion = " + formatGroupedNumber(tools.promotionCount),
            "Nodes castle    = " + formatGroupedNumber(tools.castleCount),
            "Time            = " + formatDuration(ms),
            "Speed           = " + formatGroupedNumber(speed(tools.nodeCount, ms))};
}

std::vector<std::string> divideReport(ChessTools& tools, int depth) {
    const uint64_t start = steadyNanoseconds();
    // The total comes from divideRoot's return value, and the per-move rows are read from
    // divideResults afterwards.
    const uint64_t sum = tools.divideRoot(depth);
    const uint64_t ms = elapsedMs(start);
    std::ostringstream table;
    for (uint32_t i = 0; i < tools.divideCount; ++i)
        table << std::setw(10) << tools.divideResults[i].move << " : "
              << formatGroupedNumber(tools.divideResults[i].nodes) << '\n';
    // The table ends without a newline after the total line; the time and the speed go out as
    // separate messages.
    table << "\ntotal : " << formatGroupedNumber(sum);
    return {table.str(), "Time  = " + formatDuration(ms), "Speed = " + formatGroupedNumber(speed(sum, ms))};
}

}  // namespace Velmar
