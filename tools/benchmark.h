// The benchmark: a list of positions searched one after another, each with
// an empty transposition table, under a fixed depth or time, then the total
// time, nodes and speed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Velmar {

class ChessEngine;
class ChessTools;

// The command line "-benchmark HASH THREADS {depth|time} VALUE [FILE]".
struct ChessBenchmarkRequest {
    int32_t hashSize = 0;
    int32_t threads = 0;
    int32_t value = 0;
    bool timeMode = false;
    bool hasFile = false;
    std::string fileName;
};

// False when the arguments (the program path first) are not a benchmark's.
bool readBenchmarkArguments(const std::vector<std::string>& arguments, ChessBenchmarkRequest& request);

// The EPD file's lines when it opens, else the built-in positions.
std::vector<std::string> benchmarkPositionList(const ChessBenchmarkRequest& request);

// Sets the engine's search limits for the request (depth 1..127, or the
// time in ms, 0 when negative).
void setBenchmarkLimits(ChessEngine& engine, const ChessBenchmarkRequest& request);

struct ChessBenchmarkTotals {
    int32_t depthSum = 0;
    uint64_t nodes = 0;
    uint64_t timeMs = 0;
    int32_t smallestDepth = 128;
    int32_t largestDepth = 1;
    int32_t searched = 0;  // positions whose FEN could be read
};

// Searches every position with the engine's limits, writing "Position i / n"
// before each.  A position the FEN reader refuses is reported and skipped;
// it does not count as searched.
ChessBenchmarkTotals searchBenchmarkPositions(ChessEngine& engine, ChessTools& tools,
                                              const std::vector<std::string>& positions);

// Time, nodes and speed (and in time mode the depths reached).
void printBenchmarkTotals(const ChessBenchmarkRequest& request, const ChessBenchmarkTotals& totals);
// The settings the benchmark ran with, as given on the command line.
void printBenchmarkSettings(const ChessBenchmarkRequest& request);

}  // namespace Velmar
