// Move-path counting (perft) by make, king test and unmake, and the reader of
// perft suite files.  The command-line tools and the debug commands count
// with these.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/position.h"

namespace Velmar {

// The number of legal move sequences of exactly `depth` moves (0 for a depth
// below 1).  The position is the same afterwards.
uint64_t perftCount(ChessPosition& position, int depth);

// Counts of the last moves of every sequence, for the detailed perft.
struct ChessPerftStats {
    uint64_t nodeCount = 0;
    uint64_t captureCount = 0;
    uint64_t enPassantCount = 0;
    uint64_t promotionCount = 0;
    uint64_t castleCount = 0;
    uint64_t checkCount = 0;
    uint64_t mateCount = 0;
};

// Adds the sequences of `depth` moves and the statistics of their last moves
// to `stats` (nothing for a depth below 1).
void perftStats(ChessPosition& position, int depth, ChessPerftStats& stats);

// The legal moves of the position in generation order (generateEvasions in
// check, else generateAll; each one made, king-tested and unmade).
int legalMoves(ChessPosition& position, ChessMoveList& legal);

// One position of a perft suite file: its name, its FEN (the file gives it
// without clocks) and the expected counts by depth.
struct ChessPerftCase {
    std::string name;
    std::string fen;
    std::vector<std::pair<int, uint64_t>> counts;
};

// Reads a perft suite: blocks of "id NAME", "epd FEN" and "perft DEPTH NODES"
// lines; "#" starts a comment line.  False when the file cannot be read or
// holds a malformed line (the cases read so far are kept).
bool loadPerftSuite(const std::string& path, std::vector<ChessPerftCase>& cases);

}  // namespace Velmar
