// Chess960 move texts as the two protocols write them, checked against the
// legal moves of a referee's position: UCI with UCI_Chess960 writes castling
// as the king taking its rook (b1a1); xboard's fischerandom variant writes it
// as "O-O" / "O-O-O" only (XBoard refuses e1g1 there, even from e1 with the
// rook in its corner).
#pragma once

#include <string>

#include "e2e/game_referee.h"

namespace VelmarTest {

inline std::string squareText(int square) {
    return std::string{char('a' + (square & 7)), char('1' + (square >> 3))};
}

inline bool isQueenSideCastling(Velmar::ChessMove move) {
    return (Velmar::moveTo(move) & 7) < (Velmar::moveFrom(move) & 7);
}

inline std::string promotionText(Velmar::ChessMove move) {
    const int promotion = Velmar::movePromotion(move);
    return promotion ? std::string(1, " pnbrqk"[promotion]) : std::string();
}

inline std::string uciChess960Text(Velmar::ChessMove move) {
    return squareText(Velmar::moveFrom(move)) + squareText(Velmar::moveTo(move)) + promotionText(move);
}

// What XBoard sends: every castling as O-O / O-O-O.
inline std::string xboardFischerandomText(Velmar::ChessMove move) {
    if (Velmar::moveIsCastle(move)) return isQueenSideCastling(move) ? "O-O-O" : "O-O";
    return uciChess960Text(move);
}

// Whether XBoard reads the text as this move in a fischerandom game.
inline bool xboardFischerandomReads(Velmar::ChessMove move, const std::string& text) {
    return text == xboardFischerandomText(move);
}

// The legal move a text names, or 0.
inline Velmar::ChessMove readUciChess960(GameReferee& referee, const std::string& text) {
    for (Velmar::ChessMove move : referee.legalMoves())
        if (uciChess960Text(move) == text) return move;
    return Velmar::NoMove;
}
inline Velmar::ChessMove readXboardFischerandom(GameReferee& referee, const std::string& text) {
    for (Velmar::ChessMove move : referee.legalMoves())
        if (xboardFischerandomReads(move, text)) return move;
    return Velmar::NoMove;
}

}  // namespace VelmarTest
