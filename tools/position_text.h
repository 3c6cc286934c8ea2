// Texts of the debug commands that show the game position: the board
// picture, the FEN, the hash key and the evaluation.
#pragma once

#include <cstdint>
#include <string>

#include "board/position.h"

namespace Velmar {

// The picture of "printBoard": an empty line, ranks 8 to 1 between border
// lines, then the side to move; every line ends with a newline.
std::string boardPicture(const ChessPosition& position);

// The position as FEN; the move number is always 1 (the record keeps none).
std::string positionToFEN(const ChessPosition& position);

// Sixteen lower-case hexadecimal digits.
std::string hashKeyText(uint64_t key);

// "eval = " and the score in pawns with two decimals.
std::string evalText(int score);

}  // namespace Velmar
