// The tablebase printer's text.
#include "tools/tablebase_report.h"

#include <gtest/gtest.h>

namespace Velmar {
namespace {

// Each move's WDL is stored in its list score. The report sorts moves by that score, highest
// first, and keeps probe order among ties. So the 7, outside the win-draw-loss range, tops the
// list but prints as unknown.
TEST(TablebaseReport, MovesBestFirstTiesInProbeOrder) {
    ChessMoveList moves;
    const struct {
        ChessMove move;
        int wdl;
    } entries[] = {
        {makeMove(4, 12, King), 0},          // Ke1-e2 draw
        {makeMove(4, 3, King), 2},           // Ke1-d1 win
        {makeMove(4, 5, King), 0},           // Ke1-f1 draw
        {makeMove(4, 11, King, Rook), -2},   // Ke1xd2 loss
        {makeMove(4, 13, King), 2},          // Ke1-f2 win
        {makeMove(12, 20, Pawn), 7},         // out of range
    };
    for (const auto& e : entries) {
        moves.add(e.move);
        moves.moves[moves.end - 1].score = e.wdl;
    }
    // The FEN is echoed exactly as given, double blank included, and a root WDL of -1 reads as a
    // blessed loss.
    EXPECT_EQ(tablebaseReport(5, "4k3/8/8/8/8/8/3r4/4K3  w - - 0 1", true, -1, moves),
              "Tablebases loaded = 5\n"
              "FEN : 4k3/8/8/8/8/8/3r4/4K3  w - - 0 1\n"
              "WDL = blessed loss\n"
              "e2-e3 = unknown\n"
              "Ke1-d1 = win\n"
              "Ke1-f2 = win\n"
              "Ke1-e2 = draw\n"
              "Ke1-f1 = draw\n"
              "Ke1xd2 = loss\n"
              "\n");
}

// With the found flag false the verdict is "no result" whatever the WDL, and an empty move list
// leaves only the closing blank line.
TEST(TablebaseReport, NoVerdictNoMoves) {
    EXPECT_EQ(tablebaseReport(3, "x", false, 2, ChessMoveList{}),
              "Tablebases loaded = 3\nFEN : x\nWDL = no result\n\n");
}

}  // namespace
}  // namespace Velmar
