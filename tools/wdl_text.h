// The words of the tablebases' win/draw/loss values, from the side to move.
#pragma once

#include <string>

namespace Velmar {

// -2 "loss", -1 "blessed loss", 0 "draw", 1 "cursed win", 2 "win", else "unknown".
std::string wdlToString(int value);

}  // namespace Velmar
