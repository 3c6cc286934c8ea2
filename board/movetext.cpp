/*
 * Turns squares and move words into text, in two forms: a readable long form built from the piece
 * letter, both squares and a capture mark, and the protocol's coordinate form. The coordinate form
 * can rewrite a castling destination from the rook's square to the king's.
 */
#include "board/movetext.h"

namespace Velmar {

std::string squareToString(ChessSquare square) {
    // Masking keeps any input on the board, so 64 prints as "a1".
    square &= 63;
    return std::string{char('a' + fileOf(square)), char('1' + rankOf(square))};
}

std::string moveToString(ChessMove move) {
    if (move == NoMove) return std::string();
    const int from = moveFrom(move), to = moveTo(move);
    // A castling word's destination is its own rook's square, so a rook on a lower file than the
    // king means queen side.
    if (moveIsCastle(move)) return fileOf(to) < fileOf(from) ? "O-O-O" : "O-O";
    std::string text;
    // Index 8 + type is the White code of the piece.
    if (movePiece(move) != Pawn) text += PieceLetters[8 + movePiece(move)];
    text += squareToString(from);
    text += moveCaptured(move) ? 'x' : '-';
    text += squareToString(to);
    if (movePromotion(move)) {
        text += '=';
        text += PieceLetters[8 + movePromotion(move)];
    }
    return text;
}

std::string formatMove(ChessMove move, bool chess960) {
    int to = moveTo(move);
    if (moveIsCastle(move) && !chess960) to = CastleKingTarget[to];
    std::string text = squareToString(moveFrom(move)) + squareToString(to);
    // Index `promotion` alone is the Black code, giving the lower-case letter.
    if (movePromotion(move)) text += PieceLetters[movePromotion(move)];
    return text;
}

std::string formatMoveList(const ChessMove* moves, int count, bool chess960) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        // Blanks go only between moves, so a count of 0 gives "".
        if (i) text += ' ';
        text += formatMove(moves[i], chess960);
    }
    return text;
}

}  // namespace Velmar
