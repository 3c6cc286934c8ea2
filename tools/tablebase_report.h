// The text of the tablebase printer: the verdict of a position and of each
// of its legal moves.
#pragma once

#include <string>

#include "board/types.h"

namespace Velmar {

// `largest`: men of the largest table found; `probed`: whether the position
// itself had a verdict (`wdl`); `moves`: each legal move with its value as
// score, in the order the prober gave them (listed best first, ties kept in
// that order).  Ends with an empty line.
std::string tablebaseReport(int largest, const std::string& fen, bool probed, int wdl, const ChessMoveList& moves);

}  // namespace Velmar
