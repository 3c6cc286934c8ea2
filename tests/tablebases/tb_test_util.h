// Helpers shared by the tablebase tests: reading a FEN into the prober's
// position and walking its move tree.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "board/position.h"
#include "tablebases/tbposition.h"

namespace VelmarTest {

// The prober's view of an engine position (castling rights are dropped).
inline Velmar::ChessTablebasePosition tablebasePositionOf(const Velmar::ChessPosition& p) {
    using namespace Velmar;
    ChessTablebasePosition t;
    t.whitePieces = p.occupiedBy[White];
    t.blackPieces = p.occupiedBy[Black];
    t.kings = p.pieces[White][King] | p.pieces[Black][King];
    t.queens = p.pieces[White][Queen] | p.pieces[Black][Queen];
    t.rooks = p.pieces[White][Rook] | p.pieces[Black][Rook];
    t.bishops = p.pieces[White][Bishop] | p.pieces[Black][Bishop];
    t.knights = p.pieces[White][Knight] | p.pieces[Black][Knight];
    t.pawns = p.pieces[White][Pawn] | p.pieces[Black][Pawn];
    t.whiteToMove = p.sideToMove == White;
    t.halfmoveClock = p.halfmoveClock;
    t.enPassantSquare = p.epFile == 0 ? 0 : uint8_t((t.whiteToMove ? 40 : 16) + p.epFile - 1);
    return t;
}

inline Velmar::ChessTablebasePosition tablebasePositionFrom(const std::string& fen) {
    Velmar::ChessPosition p{};
    EXPECT_TRUE(p.setFEN(fen)) << fen;
    return tablebasePositionOf(p);
}

inline int legalMoveCount(const Velmar::ChessTablebasePosition& pos) {
    Velmar::ChessTablebaseMove moves[Velmar::TbMaxMoves];
    Velmar::ChessTablebaseMove* end = pos.generateMoves(moves);
    int count = 0;
    for (Velmar::ChessTablebaseMove* m = moves; m != end; ++m) {
        Velmar::ChessTablebasePosition child;
        if (pos.makeMove(*m, child)) ++count;
    }
    return count;
}

inline uint64_t tablebasePerft(const Velmar::ChessTablebasePosition& pos, int depth) {
    Velmar::ChessTablebaseMove moves[Velmar::TbMaxMoves];
    Velmar::ChessTablebaseMove* end = pos.generateMoves(moves);
    uint64_t nodes = 0;
    for (Velmar::ChessTablebaseMove* m = moves; m != end; ++m) {
        Velmar::ChessTablebasePosition child;
        if (pos.makeMove(*m, child)) nodes += depth <= 1 ? 1 : tablebasePerft(child, depth - 1);
    }
    return nodes;
}

}  // namespace VelmarTest
