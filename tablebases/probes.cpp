// The win/draw/loss and distance-to-zero probes.  Tables store values only
// for positions without a capture that changes the result and without en
// passant, so captures are resolved by a small alpha-beta search over
// captures, and where a distance-to-zero table stores only the other side
// to move, by a one-ply search.  All state lives on the stack.
#include <algorithm>
#include <climits>

#include "tablebases/tablebases.h"

namespace Velmar {

namespace {

// An en passant move needs a set en passant square (0 means none), a move landing on it, and a
// pawn of the side to move on the from-square.
inline bool isEnPassant(const ChessTablebasePosition& pos, ChessTablebaseMove move) {
    return pos.enPassantSquare != 0 && tbMoveTo(move) == pos.enPassantSquare &&
           (pos.pawns & pos.sideToMovePieces() & (uint64_t(1) << tbMoveFrom(move)));
}

// The target square of an en passant capture is empty, so the opponent mask alone would miss it;
// the second test adds it.
inline bool isCapture(const ChessTablebasePosition& pos, ChessTablebaseMove move) {
    return (pos.opponentPieces() & (uint64_t(1) << tbMoveTo(move))) || isEnPassant(pos, move);
}

// Judged by the from-square only, so pawn captures and promotions count as pawn moves too.
inline bool isPawnMove(const ChessTablebasePosition& pos, ChessTablebaseMove move) {
    return (pos.pawns & pos.sideToMovePieces() & (uint64_t(1) << tbMoveFrom(move))) != 0;
}

// Stops at the first generated move that makeMove accepts; rejected moves are skipped, so one
// legal move is enough.
inline bool hasLegalMove(const ChessTablebasePosition& pos) {
    ChessTablebaseMove moves[TbMaxMoves];
    ChessTablebaseMove* end = pos.generateMoves(moves);
    ChessTablebasePosition child;
    for (ChessTablebaseMove* m = moves; m != end; ++m)
        if (pos.makeMove(*m, child)) return true;
    return false;
}

}  // namespace

// Negamax alpha-beta over captures alone. After the captures, the table value of the position
// itself is taken, so the side to move may decline every capture: the result is max(alpha, table
// value). A *success of 0 from any depth ends every level with 0.
int32_t ChessTablebases::probeCaptures(const ChessTablebasePosition& pos, int32_t alpha, int32_t beta,
                                       int32_t* success) {
    ChessTablebaseMove moves[TbMaxCaptures];
    ChessTablebaseMove* end = pos.generateCaptures(moves);
    ChessTablebasePosition child;
    for (ChessTablebaseMove* m = moves; m != end; ++m) {
        if (!pos.makeMove(*m, child)) continue;
        // Window negated and swapped for the child, as negamax needs.
        const int32_t v = -probeCaptures(child, -beta, -alpha, success);
        if (*success == 0) return 0;
        if (v > alpha) {
            // A capture reaching beta cannot be improved on by the caller, so the remaining
            // captures are not searched.
            if (v >= beta) return v;
            alpha = v;
        }
    }
    const int32_t v = probeTable(pos, 0, success, TablebaseWdl);
    return std::max(alpha, v);
}

// Positions that isProbeable rejects for the current largest table size fail with *success 0 and
// are never read.
int32_t ChessTablebases::probeWdl(const ChessTablebasePosition& pos, int32_t* success) {
    if (!pos.isProbeable(largest)) {
        *success = 0;
        return 0;
    }
    return probeWdlUnchecked(pos, success);
}

int32_t ChessTablebases::probeDtz(const ChessTablebasePosition& pos, int32_t* success) {
    if (!pos.isProbeable(largest)) {
        *success = 0;
        return 0;
    }
    return probeDtzUnchecked(pos, success);
}

// On return *success is 1 when the value comes from the table, 2 when a capture (or a forced en
// passant) settles it, and 0 on failure.
int32_t ChessTablebases::probeWdlUnchecked(const ChessTablebasePosition& pos, int32_t* success) {
    *success = 1;
    ChessTablebaseMove moves[TbMaxCaptures];
    ChessTablebaseMove* end = pos.generateCaptures(moves);
    // Without captures the stored value is the answer.
    if (end == moves) {
        const int32_t v = probeTable(pos, 0, success, TablebaseWdl);
        return *success == 0 ? 0 : v;
    }

    // -3 lies below every real value, so the first legal capture always raises it, and its child
    // window (-2, 3) is the full range.
    int32_t bestCapture = -3, bestEnPassant = -3;
    ChessTablebasePosition child;
    for (ChessTablebaseMove* m = moves; m != end; ++m) {
        if (!pos.makeMove(*m, child)) continue;
        // Only values above bestCapture matter, so the child's beta is -bestCapture.
        const int32_t v = -probeCaptures(child, -2, -bestCapture, success);
        if (*success == 0) return 0;
        if (v <= bestCapture) continue;
        // Nothing beats a winning capture, so the search stops here.
        if (v == 2) {
            *success = 2;
            return 2;
        }
        // En passant is kept apart: a capture that ties the table value wins the tie (the test
        // below), while en passant must beat the table outright.
        if (isEnPassant(pos, *m)) bestEnPassant = std::max(bestEnPassant, v);
        else bestCapture = v;
    }

    const int32_t v = probeTable(pos, 0, success, TablebaseWdl);
    if (*success == 0) return 0;
    // An en passant better than every other capture is merged into bestCapture, so the tie test
    // below sees it.
    if (bestEnPassant > bestCapture) {
        bestCapture = bestEnPassant;
        if (bestEnPassant > v) {
            *success = 2;
            return bestEnPassant;
        }
    }
    if (bestCapture >= v) {
        *success = bestCapture > 0 ? 2 : 1;
        return bestCapture;
    }
    // The rest matters only when the table says draw and an en passant capture was found.
    if (bestEnPassant == -3 || v != 0) return v;

    // The table says draw and en passant is possible: unless another legal
    // move exists, it is stalemate but for the capture, which is forced.
    ChessTablebaseMove all[TbMaxMoves];
    ChessTablebaseMove* allEnd = pos.generateMoves(all);
    for (ChessTablebaseMove* m = all; m != allEnd; ++m)
        if (!isEnPassant(pos, *m) && pos.makeMove(*m, child)) return 0;
    // Not in check and en passant the only legal move: the capture is forced, so its value stands,
    // with 2. In check the draw is returned.
    if (!pos.isCheck()) {
        *success = 2;
        return bestEnPassant;
    }
    return 0;
}

// The WDL value comes first: a draw gives 0, and a value settled by a capture (2) gives the fixed
// WdlToDtz distance.
int32_t ChessTablebases::probeDtzUnchecked(const ChessTablebasePosition& pos, int32_t* success) {
    const int32_t wdl = probeWdlUnchecked(pos, success);
    if (wdl == 0 || *success == 0) return 0;
    if (*success == 2) return WdlToDtz[wdl + 2];

    ChessTablebaseMove moves[TbMaxMoves];
    ChessTablebaseMove* end;
    int32_t best;
    ChessTablebasePosition child;
    if (wdl < 0) {
        const int32_t d = probeTable(pos, wdl, success, TablebaseDtz);
        // probeTable sets -1 when the sub-table stores only the other side to move; a read value
        // or a failure (0) is returned here, and callers check *success.
        if (*success >= 0) return WdlToDtz[wdl + 2] - d;
        best = WdlToDtz[wdl + 2];
        // For the losing side the list is pseudo-legal, so the one-ply loop below must test
        // makeMove.
        end = pos.generateMoves(moves);
    } else {
        ChessTablebaseMove all[TbMaxMoves];
        ChessTablebaseMove* allEnd = pos.generateMoves(all);
        end = moves;
        for (ChessTablebaseMove* m = all; m != allEnd; ++m)
            if (pos.makeMove(*m, child)) *end++ = *m;
        // Without a legal move the table is asked; if it stores only the other side, INT_MAX comes
        // back.
        if (end == moves) {
            const int32_t d = probeTable(pos, wdl, success, TablebaseDtz);
            return *success >= 0 ? WdlToDtz[wdl + 2] + d : INT_MAX;
        }
        // A pawn move that keeps the win zeroes the counter at once.
        for (ChessTablebaseMove* m = moves; m != end; ++m) {
            if (!isPawnMove(pos, *m) || isCapture(pos, *m)) continue;
            // Every move in this list already passed makeMove, so the result is not tested again.
            pos.makeMove(*m, child);
            const int32_t v = -probeWdlUnchecked(child, success);
            if (*success == 0) return 0;
            // A quiet pawn move that keeps the same value resets the counter, so the fixed
            // distance is exact.
            if (v == wdl) return WdlToDtz[wdl + 2];
        }
        const int32_t d = probeTable(pos, wdl, success, TablebaseDtz);
        if (*success >= 0) return WdlToDtz[wdl + 2] + d;
        // INT_MAX stays only when no piece move below keeps the win.
        best = INT_MAX;
    }

    // One ply: the quiet piece moves, each child read from the side its
    // table stores.
    for (ChessTablebaseMove* m = moves; m != end; ++m) {
        // Captures and pawn moves reset the counter and are left out; for the winner, quiet pawn
        // moves were tried above.
        if (isCapture(pos, *m) || isPawnMove(pos, *m)) continue;
        if (!pos.makeMove(*m, child)) continue;
        const int32_t t = probeDtzUnchecked(child, success);
        const int32_t v = -t;
        // A child at distance -1 that is checkmate means this move mates, which is distance 1.
        if (t == -1 && child.isCheck() && !hasLegalMove(child)) best = 1;
        else if (wdl > 0) {
            // The winner counts only children lost for the opponent, one ply further: a child at
            // -3 gives v = 3 and a candidate of 4.
            if (v > 0) best = std::min(best, v + 1);
        } else {
            // The loser takes every move: a child at 5 gives v = -5 and -6, and the minimum keeps
            // the longest resistance.
            best = std::min(best, v - 1);
        }
        // Tested after the update; on failure 0 is returned whatever best holds.
        if (*success == 0) return 0;
    }
    return best;
}

}  // namespace Velmar
