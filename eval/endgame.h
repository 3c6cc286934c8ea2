// Known endgames: material combinations that the general evaluation
// misjudges.  Some get their final score here (dead draws, king and pawn
// against king through the KPK bitbase, king and rook or queen against a bare
// king); drawish minor-piece endings only get a smaller end-game weight.
#pragma once

namespace Velmar {

struct ChessPosition;

// The end-game half of the evaluation is weighted by scale / 32.
inline constexpr int NormalScaleFactor = 32;

// By the Chebyshev distance between the kings: the attacker is rewarded for
// bringing its king close.
inline constexpr int KingDistanceBonus[8] = {0, 0, 25, 20, 15, 10, 5, 0};

// By the square of the lone king: it belongs in a corner.
inline constexpr int EdgeBonus[64] = {
    80, 70, 60, 50, 50, 60, 70, 80,  // rank 1
    70, 60, 40, 30, 30, 40, 60, 70,  //
    60, 40, 20, 10, 10, 20, 40, 60,  //
    50, 30, 10, 0,  0,  10, 30, 50,  //
    50, 30, 10, 0,  0,  10, 30, 50,  //
    60, 40, 20, 10, 10, 20, 40, 60,  //
    70, 60, 40, 30, 30, 40, 60, 70,  //
    80, 70, 60, 50, 50, 60, 70, 80,  // rank 8
};

// Always sets *scale (32nds of the end-game half).  Returns true when *score
// is the final evaluation, in centipawns for the side to move, without tempo;
// false when the normal evaluation must run with *scale.
bool evaluateKnownEndgame(const ChessPosition& position, int* score, int* scale);

}  // namespace Velmar
