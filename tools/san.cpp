/*
 * Writes a move in SAN: castling by direction, pawns by their origin file and promotion, and other
 * pieces by their letter with file, rank or full-square disambiguation against legal rivals from
 * the supplied move list.
 */
#include "tools/san.h"

#include "board/movetext.h"

namespace Velmar {

namespace {

// The position is taken by value, so the move is made on a copy and never needs unmaking.
bool isLegal(ChessPosition position, ChessMove move) {
    const int us = position.sideToMove;
    ChessUndoInfo undo;
    position.makeMove(move, undo);
    return !position.isSquareAttacked(position.kingSquare[us], us ^ 1);
}

}  // namespace

std::string moveToSan(ChessMove move, const ChessPosition& position, const ChessMoveList& moves) {
    const int from = moveFrom(move), to = moveTo(move), piece = movePiece(move);
    // Castling toward a lower file, such as the king going from e1 to c1, is queen side.
    if (moveIsCastle(move)) return fileOf(from) > fileOf(to) ? "O-O-O" : "O-O";

    const bool capture = moveCaptured(move) != 0;
    std::string san;
    if (piece == Pawn) {
        if (capture) san = std::string(1, char('a' + fileOf(from))) + "x";
        san += squareToString(to);
        if (movePromotion(move)) san += std::string("=") + PieceLetters[8 + movePromotion(move)];
        return san;
    }
    san = PieceLetters[8 + piece];
    if (piece != King) {
        bool rival = false, sameFile = false, sameRank = false;
        for (int i = 0; i < moves.end; ++i) {
            const ChessMove other = moves.moves[i].move;
            if (moveFrom(other) == from || moveTo(other) != to || movePiece(other) != piece) continue;
            if (moveIsCastle(other) || !isLegal(position, other)) continue;
            rival = true;
            sameFile |= fileOf(moveFrom(other)) == fileOf(from);
            sameRank |= rankOf(moveFrom(other)) == rankOf(from);
        }
        if (rival) {
            const std::string square = squareToString(from);
            // The file is tried first, then the rank, then the full square: knights on b1 and f1
            // both reaching d2 give "bd2", and rooks on a1 and a5 both reaching a3 give "1a3".
            if (!sameFile)
                san += square[0];
            else if (!sameRank)
                san += square[1];
            else
                san += square;
        }
    }
    if (capture) san += 'x';
    return san + squareToString(to);
}

}  // namespace Velmar
