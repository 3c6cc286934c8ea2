// Helpers shared by the board tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/movetext.h"
#include "board/position.h"

namespace VelmarTest {

// Reads a FEN that must be valid.
inline Velmar::ChessPosition positionFrom(const std::string& fen) {
    Velmar::ChessPosition p{};
    EXPECT_TRUE(p.setFEN(fen)) << fen;
    return p;
}

// The generated move whose readable text is `text`.
inline Velmar::ChessMove findMove(Velmar::ChessPosition& p, const std::string& text) {
    Velmar::ChessMoveList list;
    p.generateAll(list);
    for (int i = 0; i < list.end; ++i)
        if (Velmar::moveToString(list.moves[i].move) == text) return list.moves[i].move;
    ADD_FAILURE() << "no move " << text;
    return Velmar::NoMove;
}

inline std::vector<Velmar::ChessMove> movesOf(const Velmar::ChessMoveList& list) {
    std::vector<Velmar::ChessMove> moves;
    for (int i = 0; i < list.end; ++i) moves.push_back(list.moves[i].move);
    return moves;
}

inline Velmar::Bitboard squareSet(std::initializer_list<int> list) {
    Velmar::Bitboard b = 0;
    for (int s : list) b |= Velmar::Bitboard(1) << s;
    return b;
}

// Positions with castling on both wings, en passant, promotions, checks and
// Chess960 arrangements, used by the tree walks.
inline const std::vector<std::string>& treePositions() {
    static const std::vector<std::string> fens = {
        "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
        "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
        "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
        "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1",
        "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8",
        "bqnb1rkr/pp3ppp/3ppn2/2p5/5P2/P2P4/NPP1P1PP/BQ1BNRKR w HFhf - 0 9",
        "2r5/8/8/8/8/8/6PP/k2KR3 w K - 0 1",
        "4r3/3k4/8/8/8/8/6PP/qR1K1R2 w KQ - 0 1",
        "1r2k1r1/pppppppp/8/8/8/8/PPPPPPPP/1R2K1R1 w GBgb - 0 1",
        "8/8/8/1k6/3Pp3/8/8/4KQ2 b - d3 0 1",
    };
    return fens;
}

}  // namespace VelmarTest
