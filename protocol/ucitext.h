// The texts of UCI replies and the reading of "go", as plain functions of
// their inputs.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "board/types.h"

namespace Velmar {

struct ChessSearchLimits;
class ChessModule;

// "cp 25", "mate 3", "mate -1" for a search score.
std::string uciScoreText(int score);

// One "info" line of a search report; pvText is the moves joined by blanks.
std::string uciInfoLine(int multiPVIndex, int depth, int score, const std::string& pvText, uint64_t nodes,
                        uint64_t timeMs, int selDepth, int bound, uint64_t tbHits);

// "bestmove e2e4", "bestmove e2e4 ponder e7e5", "bestmove 0000" for no move.
std::string uciBestMoveLine(const std::string& bestMoveText, const std::string& ponderMoveText);

// The 21 option lines announced after "uci", showing the module's settings.
std::vector<std::string> uciOptionLines(const ChessModule& module);

// Reads the words after "go" into the limits; the result is whether the
// search is a ponder search.  Moves-to-go and the increments start at 0;
// every other limit keeps its value unless a keyword sets it.
bool readGoCommand(std::istream& words, ChessSearchLimits& limits);

}  // namespace Velmar
