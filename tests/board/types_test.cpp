/*
 * Checks that makeMove packs squares, pieces and promotion into one word that the accessor
 * functions read back, that these fields stay inside MoveHashMask, and that the en passant flag is
 * ORed on afterwards.
 */
#include <gtest/gtest.h>

#include "board/types.h"

using namespace Velmar;

TEST(MoveEncoding, FieldsRoundTripThroughThePackedWord) {
    ChessMove m = makeMove(12, 28, Pawn, 0, 0);
    EXPECT_EQ(moveFrom(m), 12);
    EXPECT_EQ(moveTo(m), 28);
    EXPECT_EQ(movePiece(m), Pawn);
    EXPECT_TRUE(moveIsQuiet(m));

    ChessMove promo = makeMove(52, 61, Pawn, Bishop, Queen);
    EXPECT_EQ(moveCaptured(promo), Bishop);
    EXPECT_EQ(movePromotion(promo), Queen);
    EXPECT_FALSE(moveIsQuiet(promo));
    EXPECT_EQ(promo & ~MoveHashMask, 0u);

    ChessMove ep = makeMove(36, 43, Pawn, Pawn) | MoveEnPassantFlag;
    EXPECT_TRUE(moveIsEnPassant(ep));
    EXPECT_FALSE(moveIsCastle(ep));
}
