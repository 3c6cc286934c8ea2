// Castling in CECP (xboard) move words.  In a fischerandom game a GUI writes
// castling as "O-O" / "O-O-O", because the king's destination alone can mean
// a plain king step (king f1 to g1) or nothing at all (a king already on g1).
// The engine reads those words and writes its own castling the same way in
// such a game; in normal chess the standard castling (king on e1/e8, rook in
// its corner) keeps its e1g1 form.
#pragma once

#include <string>

#include "board/position.h"

namespace Velmar {

// "O-O", "O-O-O", and the same written with zeros.
bool isCecpCastlingWord(const std::string& word);

// The legal king move or castling that an opponent's word names here:
// - a castling word: the castling on its wing;
// - a four-character word from the king's square: the plain king move when
//   it is legal, else the castling onto whose rook (king takes rook) or to
//   whose king destination (e1g1) it goes.
// NoMove for any other word and for a word that names no legal move; words
// other than castling words are then left to the game's own reader.
ChessMove cecpKingMove(const ChessPosition& position, const std::string& word);

// Whether the opponent's word is the move the engine ponders on, read in
// `before`, the position that move was expected in: squares and promotion
// letter alike, castling in any form that reads as that castling.
bool cecpPonderHit(const ChessPosition& before, const std::string& word, ChessMove expected);

// The engine's move as it goes to the GUI: castling as "O-O" / "O-O-O" in a
// fischerandom game, and in normal chess unless it is the standard castling;
// everything else in coordinates.
std::string cecpMoveText(ChessMove move, bool chess960, bool fischerandom);

// The texts of `count` moves joined by single blanks (a principal variation).
std::string cecpMoveListText(const ChessMove* moves, int count, bool chess960, bool fischerandom);

}  // namespace Velmar
