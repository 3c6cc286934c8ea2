// Ranking of the root moves: each legal move's distance to zeroing, seen
// from the side to move at the root, and its class under the 50-move rule.
#include <algorithm>
#include <cstdlib>
#include <limits>

#include "tablebases/probeglue.h"
#include "tablebases/tablebases.h"

namespace Velmar {

namespace {

// The side to move is in check and has no legal move.
bool isCheckmate(const ChessTablebasePosition& position) {
    if (!position.isCheck()) return false;
    ChessTablebaseMove moves[TbMaxMoves];
    const ChessTablebaseMove* end = position.generateMoves(moves);
    ChessTablebasePosition child;
    for (const ChessTablebaseMove* m = moves; m != end; ++m)
        if (position.makeMove(*m, child)) return false;
    return true;
}

bool isEnPassantCapture(const ChessTablebasePosition& position, ChessTablebaseMove move) {
    return position.enPassantSquare != 0 && tbMoveTo(move) == position.enPassantSquare &&
           (position.pawns & position.sideToMovePieces() & (uint64_t(1) << tbMoveFrom(move))) != 0;
}

}  // namespace

bool ChessTablebases::probeRoot(const ChessTablebasePosition& root, int32_t* rootDtz, ChessTablebaseResult* results) {
    int32_t success = 1;
    const int32_t dtz = probeDtz(root, &success);
    if (success == 0) return false;
    *rootDtz = dtz;

    const int h = root.halfmoveClock;
    ChessTablebaseMove moves[TbMaxMoves];
    const ChessTablebaseMove* end = root.generateMoves(moves);
    int count = 0;
    for (const ChessTablebaseMove* m = moves; m != end; ++m) {
        ChessTablebasePosition child;
        if (!root.makeMove(*m, child)) continue;
        int64_t distance;
        if (dtz > 0 && isCheckmate(child)) {
            distance = 1;
        } else if (child.halfmoveClock != 0) {
            const int32_t c = probeDtz(child, &success);
            if (success == 0) return false;
            // The one value that stands for "no legal move in a won position":
            // tables that say so contradict themselves.
            if (c == std::numeric_limits<int32_t>::max()) return false;
            distance = c < 0 ? 1 - int64_t(c) : c > 0 ? -int64_t(c) - 1 : 0;
        } else {
            const int32_t w = probeWdl(child, &success);
            if (success == 0) return false;
            distance = WdlToDtz[-w + 2];
        }
        results[count++] = makeTablebaseResult(tablebaseClass(distance, h), tbMoveFrom(*m), tbMoveTo(*m),
                                               tbMovePromotion(*m), isEnPassantCapture(root, *m),
                                               uint32_t(std::min<int64_t>(std::llabs(distance), TbResultDistanceLimit)));
    }
    results[count] = TbResultEnd;
    return true;
}

}  // namespace Velmar
