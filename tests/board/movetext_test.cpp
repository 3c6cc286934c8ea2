/*
 * Tests the text forms from movetext.h: square names, readable moves via moveToString, protocol
 * moves via formatMove in standard and Chess960 modes, and whole lines via formatMoveList.
 */
#include <gtest/gtest.h>

#include "board/movetext.h"

using namespace Velmar;

// Squares run a1 = 0 to h8 = 63 rank by rank, so 28 is e4.
TEST(MoveText, Squares) {
    EXPECT_EQ(squareToString(0), "a1");
    EXPECT_EQ(squareToString(63), "h8");
    EXPECT_EQ(squareToString(28), "e4");
}

TEST(MoveText, ReadableAndProtocolForms) {
    struct Case {
        ChessMove move;
        const char* readable;
        const char* standard;
        const char* chess960;
    } cases[] = {
        {makeMove(4, 7, King) | MoveCastleFlag, "O-O", "e1g1", "e1h1"},
        {makeMove(4, 0, King) | MoveCastleFlag, "O-O-O", "e1c1", "e1a1"},
        {makeMove(60, 63, King) | MoveCastleFlag, "O-O", "e8g8", "e8h8"},
        {makeMove(60, 56, King) | MoveCastleFlag, "O-O-O", "e8c8", "e8a8"},
        {makeMove(1, 5, King) | MoveCastleFlag, "O-O", "b1f1", "b1f1"},  // rook not in its corner
        {makeMove(52, 59, Pawn, Queen, Queen), "e7xd8=Q", "e7d8q", "e7d8q"},
        {makeMove(12, 4, Pawn, 0, Knight), "e2-e1=N", "e2e1n", "e2e1n"},
        {makeMove(36, 43, Pawn, Pawn) | MoveEnPassantFlag, "e5xd6", "e5d6", "e5d6"},
        {makeMove(6, 21, Knight), "Ng1-f3", "g1f3", "g1f3"},
        {makeMove(12, 28, Pawn), "e2-e4", "e2e4", "e2e4"},
        {makeMove(3, 59, Queen, Rook), "Qd1xd8", "d1d8", "d1d8"},
        {NoMove, "", "a1a1", "a1a1"},
    };
    for (const Case& c : cases) {
        // NoMove prints nothing in readable form but a1a1 in both protocol forms.
        EXPECT_EQ(moveToString(c.move), c.readable);
        // Standard mode prints an e-file castle as the king's two-square move, Chess960 mode as
        // king to rook square; the castle from b1 prints the rook's square in both.
        EXPECT_EQ(formatMove(c.move, false), c.standard);
        EXPECT_EQ(formatMove(c.move, true), c.chess960);
    }
}

TEST(MoveText, MoveLists) {
    const ChessMove line[3] = {makeMove(12, 28, Pawn), makeMove(52, 36, Pawn), makeMove(4, 7, King) | MoveCastleFlag};
    // Words are joined by single spaces with none trailing, and a count of 0 gives an empty
    // string.
    EXPECT_EQ(formatMoveList(line, 3, false), "e2e4 e7e5 e1g1");
    EXPECT_EQ(formatMoveList(line, 3, true), "e2e4 e7e5 e1h1");
    EXPECT_EQ(formatMoveList(line, 1, false), "e2e4");
    EXPECT_EQ(formatMoveList(line, 0, false), "");
}
