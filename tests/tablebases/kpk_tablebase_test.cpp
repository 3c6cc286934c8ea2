// The evaluation's KPK bitbase against the KPvK table, position by position.
#include <gtest/gtest.h>

#include <cstdlib>

#include "eval/kpk.h"
#include "support/syzygy_tables.h"
#include "tablebases/tablebases.h"

namespace Velmar {
namespace {

uint64_t bit(int square) { return uint64_t(1) << square; }

bool kingsTouch(int a, int b) { return std::abs((a & 7) - (b & 7)) <= 1 && std::abs((a >> 3) - (b >> 3)) <= 1; }

// The prober's position: the strong side's king and pawn, the weak king; the
// strong side is White, or Black with everything mirrored top to bottom.
ChessTablebasePosition kpkPosition(bool strongIsWhite, bool strongToMove, int pawn, int strongKing, int weakKing) {
    const int flip = strongIsWhite ? 0 : 56;
    ChessTablebasePosition p;
    const uint64_t strong = bit(pawn ^ flip) | bit(strongKing ^ flip), weak = bit(weakKing ^ flip);
    p.whitePieces = strongIsWhite ? strong : weak;
    p.blackPieces = strongIsWhite ? weak : strong;
    p.kings = bit(strongKing ^ flip) | bit(weakKing ^ flip);
    p.pawns = bit(pawn ^ flip);
    p.whiteToMove = strongToMove == strongIsWhite;
    return p;
}

TEST(KpkBitbase, AgreesWithTheTableOnEveryLegalPosition) {
    VELMAR_REQUIRE_SYZYGY_TABLES(tables);
    int compared = 0, disagreements = 0;
    for (int strongIsWhite = 1; strongIsWhite >= 0; --strongIsWhite)
        for (int strongToMove = 0; strongToMove <= 1; ++strongToMove)
            for (int pawn = 8; pawn < 56; ++pawn)
                for (int strongKing = 0; strongKing < 64; ++strongKing)
                    for (int weakKing = 0; weakKing < 64; ++weakKing) {
                        if (strongKing == pawn || weakKing == pawn || strongKing == weakKing) continue;
                        if (kingsTouch(strongKing, weakKing)) continue;
                        // With the strong side to move the weak king may not stand in check.
                        const int pawnFile = pawn & 7;
                        const bool attacked = (pawnFile > 0 && weakKing == pawn + 7) || (pawnFile < 7 && weakKing == pawn + 9);
                        if (strongToMove && attacked) continue;
                        int32_t success = 1;
                        const int32_t wdl = ChessTablebases::probeWdl(
                            kpkPosition(strongIsWhite, strongToMove, pawn, strongKing, weakKing), &success);
                        ASSERT_NE(success, 0) << pawn << " " << strongKing << " " << weakKing;
                        ASSERT_TRUE(wdl == 0 || wdl == 2 || wdl == -2);
                        const bool tableWin = strongToMove ? wdl == 2 : wdl == -2;
                        // The bitbase keeps the pawn on files a to d.
                        const int mirror = pawnFile >= 4 ? 7 : 0;
                        const bool bitbaseWin = kpkIsWin(strongToMove, pawn ^ mirror, strongKing ^ mirror, weakKing ^ mirror);
                        ++compared;
                        if (tableWin != bitbaseWin && ++disagreements <= 10)
                            ADD_FAILURE() << "pawn " << pawn << " strong king " << strongKing << " weak king " << weakKing
                                          << (strongToMove ? " strong" : " weak") << " to move, strong side "
                                          << (strongIsWhite ? "White" : "Black") << ": table " << wdl;
                    }
    EXPECT_EQ(disagreements, 0);
    EXPECT_GT(compared, 300000);
}

}  // namespace
}  // namespace Velmar
