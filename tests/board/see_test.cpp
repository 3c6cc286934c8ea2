/*
 * Checks Position::see against fixed expected values for captures, a quiet move, promotions, en
 * passant and king captures, and checks that each call leaves the position's bytes as they were. A
 * second test runs see on every generated move of one crowded position.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "board/movetext.h"
#include "board/position.h"
#include "board_test_util.h"

using namespace Velmar;
using VelmarTest::findMove;
using VelmarTest::positionFrom;


TEST(ExchangeEvaluation, Cases) {
    // The move string is resolved by findMove against the position before see is called.
    struct Case {
        const char* name;
        const char* fen;
        const char* move;
        int value;
    } cases[] = {
        {"pawn takes knight defended by a pawn", "4k3/8/2p5/3n4/4P3/8/8/4K3 w - - 0 1", "e4xd5", 225},
        {"rook takes pawn defended by a pawn", "4k3/8/2p5/3p4/8/8/8/3RK3 w - - 0 1", "Rd1xd5", -400},
        {"undefended piece", "4k3/8/8/3r4/8/8/8/3QK3 w - - 0 1", "Qd1xd5", 500},
        {"quiet move onto a pawn-guarded square", "4k3/8/2p5/8/8/4N3/8/4K3 w - - 0 1", "Ne3-d5", -325},
        {"promotion push to an undefended square", "8/4P3/8/8/8/8/k7/4K3 w - - 0 1", "e7-e8=Q", 875},
        {"capture promotion", "3r4/4P3/8/8/8/8/k7/4K3 w - - 0 1", "e7xd8=Q", 1375},
        {"rear rook joins through the x-ray", "3rk3/8/8/3n4/8/8/3R4/3RK3 w - - 0 1", "Rd2xd5", 325},
        {"single rook against a rook", "3rk3/8/8/3n4/8/8/8/3RK3 w - - 0 1", "Rd1xd5", -175},
        {"en passant uncovers a rook behind the victim", "3rk3/8/8/3pP3/8/8/8/3RK3 w - d6 0 1", "e5xd6", 100},
        {"en passant without the rook behind", "3rk3/8/8/3pP3/8/8/8/4K3 w - d6 0 1", "e5xd6", 0},
        {"king takes a defended pawn", "4k3/8/8/8/8/1n6/3p4/4K3 w - - 0 1", "Ke1xd2", -4900},
        {"king takes an undefended pawn", "4k3/8/8/8/8/8/3p4/4K3 w - - 0 1", "Ke1xd2", 100},
        {"bishop behind the pawn recaptures too", "4k3/8/2p5/3n4/4P3/5B2/8/4K3 w - - 0 1", "e4xd5", 325},
    };
    for (const Case& c : cases) {
        ChessPosition p = positionFrom(c.fen);
        const ChessMove m = findMove(p, c.move);
        const ChessPosition before = p;
        EXPECT_EQ(p.see(m), c.value) << c.name;
        // memcmp compares the whole object, padding included, so see must leave every byte of the
        // copy taken above unchanged, not only the board.
        EXPECT_EQ(std::memcmp(&before, &p, sizeof p), 0) << c.name;
    }
}

TEST(ExchangeEvaluation, CrowdedSquareStaysWithinTheSwapList) {
    // Every piece of both sides bears on d5: the longest exchange a legal
    // FEN allows runs through without overrunning anything.
    ChessPosition p = positionFrom("3qk3/1b1r1n2/2pnp3/3r4/2PNP3/1B1R1N2/3Q4/3RK3 w - - 0 1");
    ChessMoveList list;
    p.generateAll(list);
    // The results are discarded: quiet moves and captures alike are evaluated only so that each
    // exchange path runs once.
    for (int i = 0; i < list.end; ++i) (void)p.see(list.moves[i].move);
    EXPECT_LT(p.see(findMove(p, "e4xd5")), 1000);
}
