/*
 * Runs the benchmark as a sequence of steps that the caller takes in order. The command line
 * becomes a request, the request picks the positions and sets the engine's depth or time limit,
 * and then one search runs per position before the totals and settings are printed. The per-search
 * figures are read from the ChessTools result fields that its onSearchFinished fills, so the tools
 * object must listen to the same engine.
 */
#include "tools/benchmark.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "base/logger.h"
#include "base/textutil.h"
#include "search/engine.h"
#include "tools/benchmark_positions.h"
#include "tools/chesstools.h"
#include "tools/epd.h"
#include "tools/textformat.h"

namespace Velmar {

// The values sit at fixed places: HASH at 2, THREADS at 3, the mode word at 4, VALUE at 5 and the
// optional file at 6. Any number that fails to parse fails the whole request, which may be left
// partly written.
bool readBenchmarkArguments(const std::vector<std::string>& arguments, ChessBenchmarkRequest& request) {
    if (arguments.size() != 6 && arguments.size() != 7) return false;
    if (!parseInt32(arguments[2], request.hashSize) || !parseInt32(arguments[3], request.threads) ||
        !parseInt32(arguments[5], request.value))
        return false;
    if (arguments[4] != "depth" && arguments[4] != "time") return false;
    request.timeMode = arguments[4] == "time";
    request.hasFile = arguments.size() == 7;
    request.fileName = request.hasFile ? arguments[6] : std::string();
    return true;
}

std::vector<std::string> benchmarkPositionList(const ChessBenchmarkRequest& request) {
    std::vector<std::string> positions;
    // A given file that fails to load falls back to the built-in positions, just as having no file
    // does.
    if (request.hasFile && loadEpdFile(request.fileName, positions)) return positions;
    return std::vector<std::string>(BenchmarkPositions, BenchmarkPositions + BenchmarkPositionCount);
}

void setBenchmarkLimits(ChessEngine& engine, const ChessBenchmarkRequest& request) {
    if (request.timeMode) {
        engine.limits.mode = SearchModeMoveTime;
        // In 64 bits: a time beyond 2147483 s still gives its full count of ms.
        engine.limits.moveTime = std::max<int64_t>(int64_t(request.value) * 1000, 0);
    } else {
        engine.limits.mode = SearchModeDepth;
        // A requested depth of 0 becomes 1, and 500 becomes 127.
        engine.limits.depth = std::clamp(request.value, 1, 127);
    }
}

ChessBenchmarkTotals searchBenchmarkPositions(ChessEngine& engine, ChessTools& tools,
                                              const std::vector<std::string>& positions) {
    ChessBenchmarkTotals totals;
    const size_t count = positions.size();
    for (size_t i = 0; i < count; ++i) {
        std::cout << "Position " << i + 1 << " / " << count << std::endl;
        const std::string& entry = positions[i];
        if (!engine.setPosition(epdPositionText(entry))) {
            ChessLogMessage(LogWarning) << "bad FEN : " << entry;
            std::cout << "bad FEN : " << entry << std::endl;
            continue;
        }
        // Clearing the table keeps each search from using what earlier positions stored, so
        // results do not depend on the order of the list.
        engine.hashTable.clear();
        engine.startSearch(false);
        // The result fields are read only after the search is over, so they hold this position's
        // figures.
        engine.threadPool.waitForSearchFinished();
        totals.depthSum += tools.resultDepth;
        totals.nodes += tools.resultNodes;
        totals.timeMs += tools.resultTimeMs;
        // smallestDepth starts at 128, above any clamped depth, so the first search always sets
        // it.
        totals.smallestDepth = std::min(totals.smallestDepth, tools.resultDepth);
        totals.largestDepth = std::max(totals.largestDepth, tools.resultDepth);
        ++totals.searched;
    }
    return totals;
}

void printBenchmarkTotals(const ChessBenchmarkRequest& request, const ChessBenchmarkTotals& totals) {
    // Integer average: depths 5, 6 and 6 give 17 / 3 = 5. With nothing searched it shows the
    // starting 128.
    const int average = totals.searched ? totals.depthSum / totals.searched : totals.smallestDepth;
    // The added millisecond keeps a 0 ms run from dividing by zero: 5000 nodes in 999 ms give
    // 5000000 / 1000 = 5000 nodes/s.
    const uint64_t speed = totals.nodes * 1000 / (totals.timeMs + 1);
    char seconds[64];
    std::snprintf(seconds, sizeof seconds, "%.2f", totals.timeMs / 1000.0);
    std::cout << "\nTime : " << seconds << " s (" << formatDuration(totals.timeMs) << ")\n"
              << "Nodes : " << formatGroupedNumber(totals.nodes) << "\n"
              << "Average speed : " << formatGroupedNumber(speed) << " nodes/s";
    if (request.timeMode)
        std::cout << "\nAverage depth = " << average << ", min = " << totals.smallestDepth
                  << ", max = " << totals.largestDepth;
    std::cout << std::endl;
}

void printBenchmarkSettings(const ChessBenchmarkRequest& request) {
    std::cout << "Hash table size : " << request.hashSize << " Mb" << std::endl;
    if (request.timeMode)
        std::cout << "Search time : " << request.value << " s" << std::endl;
    else
        std::cout << "Search depth : " << request.value << std::endl;
    std::cout << "Number of threads : " << request.threads << std::endl;
}

}  // namespace Velmar
