// Chess960 move texts as the two protocols write them, checked against the
// legal moves of a referee's position: UCI with UCI_Chess960 writes castling
// as the king taking its rook (b1a1); xboard's fischerandom variant writes it
// as "O-O" / "O-O-O", and only the standard castling (king e1/e8, rook in
// its corner) may also come as e1g1.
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

// The texts a GUI cannot misread for a move: castling as O-O / O-O-O, the
// standard castling also as the king's two-square step.
inline bool xboardFischerandomReads(Velmar::ChessMove move, const std::string& text) {
    if (!Velmar::moveIsCastle(move)) return text == uciChess960Text(move);
    if (text == xboardFischerandomText(move)) return true;
    const int from = Velmar::moveFrom(move), rook = Velmar::moveTo(move);
    const bool standard = (from == 4 || from == 60) && (rook & 7) % 7 == 0;
    const int kingTo = (from & 56) + (isQueenSideCastling(move) ? 2 : 6);
    return standard && text == squareText(from) + squareText(kingTo);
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
