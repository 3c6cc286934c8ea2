// Helpers shared by the tests of the evaluation parameters and their files.
#pragma once

#include "board/types.h"
#include "eval/parameters.h"

namespace VelmarTest {

// A square from its name, e.g. sq("e4").
constexpr int sq(const char* name) { return Velmar::makeSquare(name[0] - 'a', name[1] - '1'); }

// A parameter block holding the defaults.
inline Velmar::ChessEvalParameters defaultParameters() {
    Velmar::ChessEvalParameters p;
    p.setDefaults();
    return p;
}

}  // namespace VelmarTest
