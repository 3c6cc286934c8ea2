// Helpers shared by the tablebase tests: reading a FEN into the prober's
// position and walking its move tree.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "board/position.h"
#include "tablebases/probeglue.h"
#include "tablebases/tbposition.h"

namespace VelmarTest {

// The prober's view of an engine position (castling rights are dropped).
inline Velmar::ChessTablebasePosition tablebasePositionOf(const Velmar::ChessPosition& p) {
    return Velmar::toTablebasePosition(p, p.halfmoveClock);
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

#include <random>

namespace VelmarTest {

// A random legal position of a material name such as "KRPvKP" (the first
// side white unless swapped), side to move random; pawns on ranks 2 to 7.
// Every probe entry point accepts it (isProbeable with 7 men).
inline Velmar::ChessTablebasePosition randomTablebasePosition(const std::string& name, std::mt19937_64& rng,
                                                              bool swapColours = false) {
    using namespace Velmar;
    for (;;) {
        ChessTablebasePosition pos;
        pos.whiteToMove = (rng() & 1) != 0;
        bool white = !swapColours;
        bool ok = true;
        for (char c : name) {
            if (c == 'v') {
                white = swapColours;
                continue;
            }
            int square;
            do {
                square = int(rng() % 64);
            } while ((pos.occupied() >> square) & 1);
            const uint64_t bit = uint64_t(1) << square;
            if (c == 'P' && (square < 8 || square >= 56)) ok = false;
            (white ? pos.whitePieces : pos.blackPieces) |= bit;
            switch (c) {
                case 'K': pos.kings |= bit; break;
                case 'Q': pos.queens |= bit; break;
                case 'R': pos.rooks |= bit; break;
                case 'B': pos.bishops |= bit; break;
                case 'N': pos.knights |= bit; break;
                default: pos.pawns |= bit; break;
            }
        }
        if (ok && pos.isProbeable(7)) return pos;
    }
}

}  // namespace VelmarTest
