#include "board/material.h"

namespace Velmar {

// Start with the default parameters' values so that positions placed before
// the parameters are first set up already carry sensible material.
int PieceValueMid[8] = {0, 68, 314, 330, 410, 1094, 0, 0};
int PieceValueEnd[8] = {0, 141, 434, 462, 794, 1347, 0, 0};
int MaxMinorValueMid = 330;

}  // namespace Velmar
