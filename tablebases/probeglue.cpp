#include "tablebases/probeglue.h"

#include <algorithm>

namespace Velmar {

ChessTablebasePosition toTablebasePosition(const ChessPosition& position, int halfmoveClock) {
    ChessTablebasePosition tb;
    tb.whitePieces = position.occupiedBy[White];
    tb.blackPieces = position.occupiedBy[Black];
    const auto both = [&](int type) { return position.pieces[White][type] | position.pieces[Black][type]; };
    tb.kings = both(King);
    tb.queens = both(Queen);
    tb.rooks = both(Rook);
    tb.bishops = both(Bishop);
    tb.knights = both(Knight);
    tb.pawns = both(Pawn);
    tb.whiteToMove = position.sideToMove == White;
    // The square behind the pawn that has just stepped twice.
    tb.enPassantSquare = position.epFile == 0 ? 0 : uint8_t((tb.whiteToMove ? 40 : 16) + position.epFile - 1);
    tb.halfmoveClock = uint8_t(halfmoveClock);
    return tb;
}

int32_t probeTablebaseWdl(const ChessPosition& position, int32_t* wdl) {
    if (ChessTablebases::largest == 0) return -1;
    *wdl = 0;
    if (position.castlingRights != 0 || position.halfmoveClock != 0) return 0;
    int32_t success = 1;
    const int32_t value = ChessTablebases::probeWdl(toTablebasePosition(position, 0), &success);
    if (success == 0) return 0;
    *wdl = WdlToOutcome[value + 2];
    return 1;
}

namespace {

// A table that stores its distances in moves rather than plies reads up to a
// ply short, so a win that uses the last ply of the 50 moves may come one ply
// too late.  A winning root therefore keeps the moves with a ply to spare and
// the fastest ones, which always leave the most room.
bool keepsWinInTime(ChessTablebaseResult result, int h, uint32_t fastestWin) {
    const uint32_t distance = tbResultDistance(result);
    return h + int(distance) <= 99 || distance == fastestWin;
}

}  // namespace

bool probeTablebaseRoot(const ChessPosition& position, int32_t* wdl, ChessMoveList& moves, bool allMoves) {
    *wdl = 0;
    if (position.castlingRights != 0) return false;
    const int h = position.halfmoveClock;
    const ChessTablebasePosition root = toTablebasePosition(position, h);
    if (!root.isProbeable(ChessTablebases::largest)) return false;

    int32_t rootDtz = 0;
    ChessTablebaseResult results[TbMaxMoves + 1];
    if (!ChessTablebases::probeRoot(root, &rootDtz, results)) return false;

    const int rootClass = tablebaseClass(rootDtz, h);
    // A root needs a move that keeps its class; tables that deny it one are
    // inconsistent, and the search is better off without them.
    int legal = 0, kept = 0;
    uint32_t fastestWin = TbResultDistanceLimit;
    for (const ChessTablebaseResult* r = results; *r != TbResultEnd; ++r, ++legal) {
        if (tbResultClass(*r) >= rootClass) ++kept;
        if (tbResultClass(*r) == 4) fastestWin = std::min(fastestWin, tbResultDistance(*r));
    }
    if (legal > 0 && kept == 0) return false;

    *wdl = WdlToOutcome[rootClass];
    moves.clear();
    for (const ChessTablebaseResult* r = results; *r != TbResultEnd; ++r) {
        const int cls = tbResultClass(*r);
        if (!allMoves && (cls < rootClass || (cls == 4 && !keepsWinInTime(*r, h, fastestWin)))) continue;
        const int from = tbResultFrom(*r), to = tbResultTo(*r);
        ChessMove move = tbResultEnPassant(*r)
                             ? makeMove(from, to, Pawn, Pawn) | MoveEnPassantFlag
                             : makeMove(from, to, position.board[from], position.board[to],
                                        TbPromotionToType[tbResultPromotion(*r)]);
        moves.add(move);
        moves.moves[moves.end - 1].score = WdlToOutcome[cls];
    }
    return true;
}

}  // namespace Velmar
