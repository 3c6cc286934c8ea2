// Standard algebraic notation of a move, as EPD test files write it.
#pragma once

#include <string>

#include "board/position.h"

namespace Velmar {

// The SAN text of `move` in `position` (no check or mate sign).  `moves` are
// the moves generated for the position; a rival that would leave its own
// king attacked is not legal and does not call for disambiguation.
std::string moveToSan(ChessMove move, const ChessPosition& position, const ChessMoveList& moves);

}  // namespace Velmar
