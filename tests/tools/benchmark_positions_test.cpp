/*
 * Checks the built-in benchmark position table and the WDL word mapping: every position must parse
 * as a FEN with Black to move and at least one legal move, values -2 to 2 map to five words and
 * anything else gives "unknown".
 */
#include "tools/benchmark_positions.h"

#include <gtest/gtest.h>

#include <string>

#include "board/position.h"
#include "tools/perft.h"
#include "tools/wdl_text.h"

namespace Velmar {
namespace {

TEST(BenchmarkPositions, AllReadableBlackToMoveWithMoves) {
    for (int i = 0; i < BenchmarkPositionCount; ++i) {
        const std::string fen = BenchmarkPositions[i];
        // Entry 0 must end with two spaces after the final dash and every other entry with one.
        EXPECT_TRUE(fen.ends_with(i == 0 ? "-  " : "- ")) << i;
        ChessPosition p{};
        ASSERT_TRUE(p.setFEN(fen)) << fen;
        EXPECT_EQ(p.sideToMove, Black) << fen;
        ChessMoveList legal;
        EXPECT_GT(legalMoves(p, legal), 0) << fen;
    }
}

TEST(WdlText, Words) {
    const char* const words[] = {"loss", "blessed loss", "draw", "cursed win", "win"};
    for (int v = -2; v <= 2; ++v) EXPECT_EQ(wdlToString(v), words[v + 2]);
    // Written as -2147483647 - 1 so the smallest int is formed without an out-of-range literal.
    for (int v : {3, -3, 1000, -2147483647 - 1}) EXPECT_EQ(wdlToString(v), "unknown");
}

}  // namespace
}  // namespace Velmar
