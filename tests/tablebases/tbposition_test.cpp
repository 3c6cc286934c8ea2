// The prober's board: its move generators, copy-make and check tests must
// agree with the engine's board on every position it can meet.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tablebases/tablebases.h"
#include "tablebases/tb_test_util.h"
#include "tools/perft.h"

using namespace Velmar;
using namespace VelmarTest;

namespace {

class TablebaseBoardTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ChessTablebases::init(""); }
};

std::vector<ChessTablebaseMove> movesOf(const ChessTablebasePosition& pos, bool capturesOnly) {
    ChessTablebaseMove moves[TbMaxMoves];
    ChessTablebaseMove* end = capturesOnly ? pos.generateCaptures(moves) : pos.generateMoves(moves);
    return std::vector<ChessTablebaseMove>(moves, end);
}

int sq(const char* name) { return (name[0] - 'a') + 8 * (name[1] - '1'); }

}  // namespace

// Positions without castling rights: en passant (pinned and not), promotions
// with and without captures, checks, pins, many men and few.
TEST_F(TablebaseBoardTest, TreeCountsMatchTheEngine) {
    struct Case {
        const char* fen;
        int depth;
    };
    const Case cases[] = {
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4},
        {"r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w - - 0 1", 3},
        {"n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1", 3},
        {"8/8/8/1k6/3Pp3/8/8/4KQ2 b - d3 0 1", 4},
        {"8/8/8/8/k2Pp2Q/8/8/3K4 b - d3 0 1", 4},
        {"3k4/8/8/K1Pp3r/8/8/8/8 w - d6 0 1", 4},
        {"8/Pk6/8/8/8/8/6Kp/8 w - - 0 1", 4},
        {"8/8/3k4/3p4/8/3P4/3K4/8 w - - 0 1", 5},
        {"8/8/1P2K3/8/2n5/1q6/8/5k2 b - - 0 1", 4},
        {"K7/8/8/3Q4/4q3/8/8/7k w - - 0 1", 4},
        {"8/8/8/8/8/4k3/4p3/2K5 w - - 0 1", 5},
        {"7k/8/8/8/8/8/8/KBN5 w - - 0 1", 4},
        {"8/8/4k3/8/2R5/8/4K3/r7 b - - 0 1", 4},
    };
    for (const Case& c : cases) {
        ChessPosition engine{};
        ASSERT_TRUE(engine.setFEN(c.fen)) << c.fen;
        const ChessTablebasePosition pos = tablebasePositionOf(engine);
        EXPECT_EQ(legalMoveCount(pos), engine.countLegalMoves()) << c.fen;
        EXPECT_EQ(tablebasePerft(pos, c.depth), perftCount(engine, c.depth)) << c.fen << " depth " << c.depth;
    }
}

TEST_F(TablebaseBoardTest, MoveOrderOfTheGenerators) {
    // Promotions: the capture on d8 before the step to e8, each queen, knight, rook, bishop.
    ChessTablebasePosition pos = tablebasePositionFrom("3r4/4P3/8/8/8/8/8/k6K w - - 0 1");
    std::vector<ChessTablebaseMove> moves = movesOf(pos, false);
    const int e7 = sq("e7"), d8 = sq("d8"), e8 = sq("e8");
    const std::vector<ChessTablebaseMove> pawnMoves = {
        makeTablebaseMove(e7, d8, TbPromotionQueen), makeTablebaseMove(e7, d8, TbPromotionKnight),
        makeTablebaseMove(e7, d8, TbPromotionRook),  makeTablebaseMove(e7, d8, TbPromotionBishop),
        makeTablebaseMove(e7, e8, TbPromotionQueen), makeTablebaseMove(e7, e8, TbPromotionKnight),
        makeTablebaseMove(e7, e8, TbPromotionRook),  makeTablebaseMove(e7, e8, TbPromotionBishop)};
    ASSERT_GE(moves.size(), pawnMoves.size());
    EXPECT_EQ(std::vector<ChessTablebaseMove>(moves.end() - 8, moves.end()), pawnMoves);
    // The king comes first, its destinations ascending.
    EXPECT_EQ(moves[0], makeTablebaseMove(sq("h1"), sq("g1")));
    EXPECT_EQ(moves[1], makeTablebaseMove(sq("h1"), sq("g2")));
    EXPECT_EQ(moves[2], makeTablebaseMove(sq("h1"), sq("h2")));
    EXPECT_EQ(movesOf(pos, true), std::vector<ChessTablebaseMove>(pawnMoves.begin(), pawnMoves.begin() + 4));

    // En passant comes before the pawn's other moves.
    pos = tablebasePositionFrom("4k3/8/2n5/3pP3/8/8/8/4K3 w - d6 0 1");
    moves = movesOf(pos, false);
    const std::vector<ChessTablebaseMove> tail = {makeTablebaseMove(sq("e5"), sq("d6")),
                                                  makeTablebaseMove(sq("e5"), sq("e6"))};
    EXPECT_EQ(std::vector<ChessTablebaseMove>(moves.end() - 2, moves.end()), tail);
    EXPECT_EQ(movesOf(pos, true), std::vector<ChessTablebaseMove>{makeTablebaseMove(sq("e5"), sq("d6"))});

    // Piece kinds: queens, rooks, bishops, knights, then pawns.
    pos = tablebasePositionFrom("7k/8/8/8/8/8/P7/NBRQ3K w - - 0 1");
    moves = movesOf(pos, false);
    std::vector<int> origins;
    for (ChessTablebaseMove m : moves)
        if (origins.empty() || origins.back() != tbMoveFrom(m)) origins.push_back(tbMoveFrom(m));
    EXPECT_EQ(origins, (std::vector<int>{sq("h1"), sq("d1"), sq("c1"), sq("b1"), sq("a1"), sq("a2")}));
}

TEST_F(TablebaseBoardTest, MakeMoveSetsAndTakesEnPassant) {
    // A double step sets the square only when an enemy pawn stands beside it.
    ChessTablebasePosition pos = tablebasePositionFrom("4k3/8/8/8/3p4/8/4P3/4K3 w - - 0 1");
    ChessTablebasePosition child;
    ASSERT_TRUE(pos.makeMove(makeTablebaseMove(sq("e2"), sq("e4")), child));
    EXPECT_EQ(child.enPassantSquare, sq("e3"));
    EXPECT_EQ(child.halfmoveClock, 0);
    pos = tablebasePositionFrom("4k3/8/8/8/2p5/8/4P3/4K3 w - - 7 1");
    ASSERT_TRUE(pos.makeMove(makeTablebaseMove(sq("e2"), sq("e4")), child));
    EXPECT_EQ(child.enPassantSquare, 0);

    // Taking en passant removes the pawn behind the destination.
    pos = tablebasePositionFrom("4k3/8/8/8/3pP3/8/8/4K3 b - e3 5 1");
    ASSERT_TRUE(pos.makeMove(makeTablebaseMove(sq("d4"), sq("e3")), child));
    EXPECT_EQ(child.pawns, uint64_t(1) << sq("e3"));
    EXPECT_EQ(child.whitePieces, uint64_t(1) << sq("e1"));
    EXPECT_EQ(child.halfmoveClock, 0);

    // A quiet piece move counts up, a capture zeroes.
    pos = tablebasePositionFrom("4k3/8/8/8/7r/8/8/4K2R w - - 7 1");
    ASSERT_TRUE(pos.makeMove(makeTablebaseMove(sq("h1"), sq("h2")), child));
    EXPECT_EQ(child.halfmoveClock, 8);
    ASSERT_TRUE(pos.makeMove(makeTablebaseMove(sq("e1"), sq("e2")), child));
    EXPECT_EQ(child.halfmoveClock, 8);
    ASSERT_TRUE(pos.makeMove(makeTablebaseMove(sq("h1"), sq("h4")), child));
    EXPECT_EQ(child.halfmoveClock, 0);
    EXPECT_EQ(child.rooks, uint64_t(1) << sq("h4"));
    EXPECT_EQ(child.blackPieces, uint64_t(1) << sq("e8"));
}

TEST_F(TablebaseBoardTest, LegalityAndCheck) {
    // Moving next to the enemy king is illegal; kings side by side are no check.
    ChessTablebasePosition pos = tablebasePositionFrom("8/8/8/3k4/8/3K4/8/8 w - - 0 1");
    ChessTablebasePosition child;
    EXPECT_FALSE(pos.makeMove(makeTablebaseMove(sq("d3"), sq("d4")), child));
    EXPECT_FALSE(child.isCheck());
    EXPECT_TRUE(pos.makeMove(makeTablebaseMove(sq("d3"), sq("d2")), child));

    pos = tablebasePositionFrom("4k3/8/8/8/8/8/8/R3K3 b - - 0 1");
    EXPECT_FALSE(pos.isCheck());
    pos = tablebasePositionFrom("4k3/8/8/8/8/8/8/4K2R w - - 0 1");
    ASSERT_TRUE(pos.makeMove(makeTablebaseMove(sq("h1"), sq("h8")), child));
    EXPECT_TRUE(child.isCheck());

    // A side that has just moved without a king is never legal.
    ChessTablebasePosition noKing = tablebasePositionFrom("4k3/8/8/8/8/8/8/4K2R b - - 0 1");
    noKing.kings &= ~noKing.whitePieces;
    noKing.whitePieces &= ~(uint64_t(1) << sq("e1"));
    EXPECT_FALSE(noKing.isLegal());
}

TEST_F(TablebaseBoardTest, ProbeablePositions) {
    const ChessTablebasePosition pos = tablebasePositionFrom("8/8/8/8/8/8/8/K1k1R3 b - - 0 1");
    EXPECT_TRUE(pos.isProbeable(4));
    EXPECT_FALSE(pos.isProbeable(2));  // more men than the largest table
    EXPECT_TRUE(tablebasePositionFrom("4k3/8/8/3pP3/8/8/8/4K3 w - d6 0 1").isProbeable(4));

    auto bit = [](const char* name) { return uint64_t(1) << sq(name); };
    ChessTablebasePosition bad = pos;
    bad.whiteToMove = true;  // the side not to move (Black) is in check
    EXPECT_FALSE(bad.isProbeable(7));
    bad = pos;
    bad.kings ^= bit("c1") | bit("b1");  // kings side by side
    bad.blackPieces ^= bit("c1") | bit("b1");
    EXPECT_FALSE(bad.isProbeable(7));
    bad = pos;
    bad.kings |= bit("h8");  // a third king, in no colour set
    EXPECT_FALSE(bad.isProbeable(7));
    bad = pos;
    bad.kings |= bit("h8");  // two black kings
    bad.blackPieces |= bit("h8");
    EXPECT_FALSE(bad.isProbeable(7));
    bad = pos;
    bad.whitePieces |= bit("h8");  // a man of no type
    EXPECT_FALSE(bad.isProbeable(7));
    bad = pos;
    bad.pawns |= bit("e1");  // a rook that is also a pawn, on rank 1
    EXPECT_FALSE(bad.isProbeable(7));
    bad = pos;
    bad.rooks ^= bit("e1") | bit("e8");  // the rook as a pawn on rank 8
    bad.pawns |= bit("e8");
    bad.rooks &= ~bit("e8");
    bad.whitePieces ^= bit("e1") | bit("e8");
    EXPECT_FALSE(bad.isProbeable(7));
    bad = pos;
    bad.blackPieces |= bit("a1");  // a square of both colours
    EXPECT_FALSE(bad.isProbeable(7));
    bad = tablebasePositionFrom("4k3/8/8/4P3/8/8/8/4K3 w - - 0 1");
    bad.enPassantSquare = uint8_t(sq("d6"));  // no pawn stepped over d6
    EXPECT_FALSE(bad.isProbeable(7));
    bad.enPassantSquare = uint8_t(sq("d3"));  // the wrong rank for White to move
    EXPECT_FALSE(bad.isProbeable(7));
}
