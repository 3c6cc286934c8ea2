/*
 * Formats the tablebase probe of one position: the size of the largest table, the FEN, the
 * position's verdict, and then every move with its verdict.
 */
#include "tools/tablebase_report.h"

#include <algorithm>
#include <vector>

#include "board/movetext.h"
#include "tools/wdl_text.h"

namespace Velmar {

std::string tablebaseReport(int largest, const std::string& fen, bool probed, int wdl, const ChessMoveList& moves) {
    std::string text = "Tablebases loaded = " + std::to_string(largest) + "\n";
    text += "FEN : " + fen + "\n";
    text += "WDL = " + (probed ? wdlToString(wdl) : std::string("no result")) + "\n";
    std::vector<ChessScoredMove> sorted(moves.moves, moves.moves + moves.end);
    // stable_sort puts higher scores first while keeping moves of equal score in the prober's
    // order.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const ChessScoredMove& a, const ChessScoredMove& b) { return a.score > b.score; });
    for (const ChessScoredMove& entry : sorted) text += moveToString(entry.move) + " = " + wdlToString(entry.score) + "\n";
    return text + "\n";
}

}  // namespace Velmar
