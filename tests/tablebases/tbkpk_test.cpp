// The evaluation's KPK bitbase and the KPvK table must agree on every legal
// position of king and pawn against king.
#include <gtest/gtest.h>

#include "eval/kpk.h"
#include "support/shared_data.h"
#include "tablebases/tablebases.h"

using namespace Velmar;

TEST(TablebaseKpkTest, BitbaseAgreesWithTheTable) {
    VELMAR_REQUIRE_SHARED_FILE(table, "syzygy/KPvK.rtbw");
    ChessTablebases::init(table.substr(0, table.rfind('/')));
    int compared = 0, disagreements = 0;
    // Squares 8 to 55 keep the pawn off ranks 1 and 8.
    for (int pawn = 8; pawn < 56; ++pawn) {
        if ((pawn & 7) > 3) continue;  // the bitbase keeps the pawn on files a to d
        for (int strongKing = 0; strongKing < 64; ++strongKing)
            for (int weakKing = 0; weakKing < 64; ++weakKing) {
                if (strongKing == pawn || weakKing == pawn || strongKing == weakKing) continue;
                for (int strongToMove = 0; strongToMove < 2; ++strongToMove) {
                    ChessTablebasePosition pos;
                    pos.whitePieces = (uint64_t(1) << pawn) | (uint64_t(1) << strongKing);
                    pos.blackPieces = uint64_t(1) << weakKing;
                    pos.kings = (uint64_t(1) << strongKing) | (uint64_t(1) << weakKing);
                    pos.pawns = uint64_t(1) << pawn;
                    pos.whiteToMove = strongToMove == 1;
                    // Drops placements that the prober will not answer, such as adjacent kings or
                    // a side not to move that stands in check.
                    if (!pos.isProbeable(3)) continue;
                    int32_t success = 1;
                    const int wdl = ChessTablebases::probeWdl(pos, &success);
                    ASSERT_NE(success, 0);
                    // White is always the strong side. The WDL is seen from the side to move, so
                    // the strong side wins on WdlWin when it moves and on WdlLoss when Black
                    // moves.
                    const bool tableWin = strongToMove ? wdl == WdlWin : wdl == WdlLoss;
                    const bool bitbaseWin = kpkIsWin(strongToMove == 1, pawn, strongKing, weakKing);
                    disagreements += tableWin != bitbaseWin;
                    ++compared;
                }
            }
    }
    EXPECT_EQ(disagreements, 0) << "of " << compared;
    // Guards against the filters above skipping nearly every position.
    EXPECT_GT(compared, 150000);
    ChessTablebases::init("");
}
