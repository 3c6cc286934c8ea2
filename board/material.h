// Process-wide material values by piece type.  The evaluation parameters
// rewrite them whenever they change; positions add them up as pieces come
// and go.
#pragma once

namespace Velmar {

extern int PieceValueMid[8];
extern int PieceValueEnd[8];
extern int MaxMinorValueMid;

}  // namespace Velmar
