// Static exchange evaluation: the material outcome of a move followed by the
// best sequence of recaptures on its destination, without making any move.
#include "board/position.h"

namespace Velmar {

namespace {

// One entry per capture: at most every piece on the board (32 for any
// position the FEN reader accepts) plus the first move.  The loop below is
// bounded by the array as well, so no position can run past it.
constexpr int SwapListSize = 64;

}  // namespace

int ChessPosition::see(ChessMove move) const {
    const int t = moveTo(move), from = moveFrom(move);
    const int us = sideToMove;
    Bitboard occ = occupied;
    const Bitboard diagonal = pieces[Black][Bishop] | pieces[White][Bishop] | pieces[Black][Queen] | pieces[White][Queen];
    const Bitboard straight = pieces[Black][Rook] | pieces[White][Rook] | pieces[Black][Queen] | pieces[White][Queen];

    Bitboard attackers = (PawnAttacks[White][t] & pieces[Black][Pawn]) | (PawnAttacks[Black][t] & pieces[White][Pawn]) |
                         (KnightAttacks[t] & (pieces[Black][Knight] | pieces[White][Knight])) |
                         (KingAttacks[t] & (pieces[Black][King] | pieces[White][King])) |
                         (bishopAttacks(t, occ) & diagonal) | (rookAttacks(t, occ) & straight);

    int gain[SwapListSize];
    gain[0] = SeePieceValue[moveCaptured(move)];
    int onTarget = movePiece(move);
    if (const int promotion = movePromotion(move)) {
        gain[0] += SeePieceValue[promotion] - SeePieceValue[Pawn];
        onTarget = promotion;
    }

    occ &= ~SquareBit[from];
    if (moveIsEnPassant(move)) occ &= ~SquareBit[t + EpVictimOffset[us]];
    if (SeeXrayClass[onTarget] & 1) attackers |= bishopAttacks(t, occ) & diagonal;
    if (onTarget == Pawn || (SeeXrayClass[onTarget] & 2)) attackers |= rookAttacks(t, occ) & straight;
    attackers &= occ;
    if (!attackers) return gain[0];

    int side = us ^ 1;
    int count = 1;  // entries of gain in use
    while (count < SwapListSize) {
        const Bitboard own = attackers & occupiedBy[side];
        if (!own) break;
        int type = Pawn;
        while (!(own & pieces[side][type])) ++type;
        const int square = lowestSquare(own & pieces[side][type]);

        occ &= ~SquareBit[square];
        if (type == Pawn || type == Bishop || type == Queen) attackers |= bishopAttacks(t, occ) & diagonal;
        if (type == Rook || type == Queen) attackers |= rookAttacks(t, occ) & straight;
        attackers &= occ;

        gain[count] = SeePieceValue[onTarget] - gain[count - 1];
        ++count;
        if (onTarget == King) break;
        side ^= 1;
        if (!attackers) break;
        onTarget = type;
    }

    for (int k = count - 1; k > 0; --k) gain[k - 1] = -(-gain[k - 1] > gain[k] ? -gain[k - 1] : gain[k]);
    return gain[0];
}

}  // namespace Velmar
