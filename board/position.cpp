/*
 * Builds a position record piece by piece and recomputes its two Zobrist keys from scratch. It
 * also checks whether a move word fits the current position well enough to be played. The
 * incremental sums that placePiece keeps, and the keys computed here, must match what makeMove
 * later keeps up to date move by move.
 */
#include "board/position.h"

#include <cstring>

namespace Velmar {

void ChessPosition::clear() {
    // memset also zeroes the padding fields, which the byte-by-byte comparison relies on; only
    // chess960 survives.
    const int32_t keep = chess960;
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    chess960 = keep;
}

// Neither key is touched here, so after placing every piece the caller must set key and pawnKey
// from computeHashKey and computePawnKey.
void ChessPosition::placePiece(ChessSquare square, int code) {
    const int colour = codeColour(code), type = codeType(code);
    const Bitboard bit = SquareBit[square];
    occupied |= bit;
    occupiedBy[colour] |= bit;
    pieces[colour][type] |= bit;
    board[square] = uint8_t(type);
    material[colour] += PieceValueMid[type];
    phase[colour] += PhaseWeight[type];
    materialSignature += MaterialSignatureStep[code];
    if (type == King) kingSquare[colour] = square;
}

uint64_t ChessPosition::computeHashKey() const {
    uint64_t k = 0;
    for (Bitboard b = occupied; b;) {
        const int s = popLowestSquare(b);
        // The code is rebuilt as type + 8 for White, the same layout as makeMove's colour << 3.
        const int code = board[s] + ((occupiedBy[White] & SquareBit[s]) ? 8 : 0);
        k ^= ZobristPiece[code][s];
    }
    // epFile 0 stands for no file and is hashed as well, just as makeMove XORs index 0.
    k ^= ZobristEnPassant[epFile] ^ ZobristCastle[castlingRights & 15];
    if (sideToMove == Black) k ^= ZobristSide;
    return k;
}

uint64_t ChessPosition::computePawnKey() const {
    uint64_t k = 0;
    for (int colour = Black; colour <= White; ++colour)
        for (Bitboard b = pieces[colour][Pawn]; b;) k ^= ZobristPiece[pieceCode(colour, Pawn)][popLowestSquare(b)];
    return k;
}

bool ChessPosition::isPseudoLegal(ChessMove move) const {
    if (move == NoMove) return false;
    const int us = sideToMove, them = us ^ 1;
    const int from = moveFrom(move), to = moveTo(move);
    const int piece = movePiece(move), captured = moveCaptured(move);
    const Bitboard toBit = SquareBit[to];

    if (piece < Pawn || piece > King || !(pieces[us][piece] & SquareBit[from])) return false;

    // A capture must take an enemy non-king on the destination, except en passant, whose victim is
    // checked in the pawn case. A non-capture needs an empty destination, except castling, which
    // lands on its own rook.
    if (captured && !moveIsEnPassant(move)) {
        if (captured == King || captured > King || !(pieces[them][captured] & toBit)) return false;
    } else if (!moveIsCastle(move) && (occupied & toBit)) {
        return false;
    }

    if (moveIsCastle(move)) {
        if (piece != King || captured || movePromotion(move) || moveIsEnPassant(move)) return false;
        if (kingSquare[us] != castlingKingSquare[us]) return false;
        const int king = castlingKingSquare[us];
        for (int wing = 0; wing < 2; ++wing) {
            // The wing is the one whose rook square matches the destination.
            if (to != castlingRookSquare[wing][us]) continue;
            if (!(castlingRights & castleRight(wing, us))) return false;
            if (!(pieces[us][Rook] & toBit)) return false;
            if (castlingPath[wing][us] & occupied) return false;
            const int target = CastleKingTo[wing][us];
            // Every square from the king to its target, both included, must be safe. For example,
            // a king on e1 going to g1 tests 4, 5 and 6, which also rules out castling out of
            // check.
            const int low = king < target ? king : target, high = king < target ? target : king;
            for (int s = low; s <= high; ++s)
                if (isSquareAttacked(s, them)) return false;
            // The squares above are tested with the rook still at home; in
            // Chess960 that rook can shield the king's destination along the
            // back rank (enemy rook a1, our rook b1, king d1 going to c1), so the
            // destination is tested again as it stands after castling.
            const Bitboard after =
                (occupied & ~SquareBit[king] & ~toBit) | SquareBit[target] | SquareBit[CastleRookTo[wing][us]];
            const Bitboard* enemy = pieces[them];
            return !(rookAttacks(target, after) & (enemy[Rook] | enemy[Queen])) &&
                   !(bishopAttacks(target, after) & (enemy[Bishop] | enemy[Queen]));
        }
        // No wing's rook square matched the destination.
        return false;
    }

    // Only pawns promote, and an en-passant word is a pawn capture.
    if (piece != Pawn && (movePromotion(move) || moveIsEnPassant(move))) return false;

    switch (piece) {
    case Knight:
        return (KnightAttacks[from] & toBit) != 0;
    case Bishop:
        return (bishopAttacks(from, occupied) & toBit) != 0;
    case Rook:
        return (rookAttacks(from, occupied) & toBit) != 0;
    case Queen:
        return (queenAttacks(from, occupied) & toBit) != 0;
    case King:
        return (KingAttacks[from] & toBit) != 0;
    case Pawn: {
        const int forward = us == White ? 8 : -8;
        const int lastRank = us == White ? 7 : 0;
        const int promotion = movePromotion(move);
        // A promotion piece is required exactly when the pawn reaches the last rank.
        if ((rankOf(to) == lastRank) != (promotion != 0)) return false;
        if (promotion && (promotion < Knight || promotion > Queen)) return false;
        if (moveIsEnPassant(move)) {
            // epFile holds file + 1, and the victim stands one rank behind the destination.
            return captured == Pawn && epFile == fileOf(to) + 1 && rankOf(to) == (us == White ? 5 : 2) &&
                   (PawnAttacks[us][from] & toBit) && (pieces[them][Pawn] & SquareBit[to - forward]);
        }
        if (captured) return (PawnAttacks[us][from] & toBit) != 0;
        // The emptiness of the destination was already checked above.
        if (to == from + forward) return true;
        // A double push also needs the square it passes over to be empty.
        return rankOf(from) == (us == White ? 1 : 6) && to == from + 2 * forward &&
               !(occupied & SquareBit[from + forward]);
    }
    default:
        return false;
    }
}

}  // namespace Velmar
