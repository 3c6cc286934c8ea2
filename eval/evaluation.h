// The static evaluation's own records and the pieces that evaluate() and
// evaluatePersonality() share: both collect the same terms, and only weigh
// them differently.
#pragma once

#include "board/types.h"

namespace Velmar {

struct ChessPosition;
struct ChessPawnHashTable;
struct ChessEvalParameters;

inline constexpr int TempoBonus = 10;
inline constexpr int MaxPhase = 24;
// No static evaluation leaves this range, so it can never be taken for a
// tablebase or mate score (those start at TablebaseWinScore minus the ply).
inline constexpr int EvalScoreLimit = 30000;
static_assert(EvalScoreLimit < TablebaseWinScore - 1024, "evaluation must stay below tablebase scores");

// Scratch record of one evaluation.
struct ChessEvalInfo {
    Bitboard attacks[2][8];          // by colour and type, knights to queens
    Bitboard passedPawns[2];         // from the pawn hash entry
    ChessScorePair kingPenalty[2];   // king-attack penalty of each king
};

// What one evaluation collects before the terms are weighed.  `common` is
// White minus Black; the others are kept by colour because a personality
// scales them per side.
struct ChessEvalTerms {
    ChessScorePair common;
    ChessScorePair mobility[2];
    ChessScorePair shelter[2];
    ChessScorePair passed[2];
    int scale;       // 32nds of the end-game half
    int phase;       // min(phase sum, MaxPhase)
};

// Steps shared by both evaluations.  Returns true when the score is decided
// before any term is collected (the lazy material cut, or a final answer of
// the endgame recogniser): *decided then holds the side-to-move score.
// Otherwise fills info and terms.
bool collectEvalTerms(const ChessEvalParameters& params, const ChessPosition& position,
                      ChessPawnHashTable* pawnTable, int alpha, int beta, ChessEvalInfo& info,
                      ChessEvalTerms& terms, int* decided);

inline int clampEvalScore(int score) {
    return score > EvalScoreLimit ? EvalScoreLimit : score < -EvalScoreLimit ? -EvalScoreLimit : score;
}

// Blends the two halves by the phase (White's view).  The result is held to
// a few times the final range, so that later steps cannot overflow; the final
// clamp comes with the tempo.
inline int taperScore(long long mid, long long end, int phase, int scale) {
    const long long scaledEnd = end * scale / 32;
    const long long score = (mid * phase + scaledEnd * (MaxPhase - phase)) / MaxPhase;
    constexpr long long bound = 4LL * EvalScoreLimit;
    return int(score > bound ? bound : score < -bound ? -bound : score);
}

// White's score to the side to move's, with the tempo, inside the range.
inline int sideToMoveScore(int whiteScore, int sideToMove) {
    return clampEvalScore(sideToMove == White ? whiteScore + TempoBonus : TempoBonus - whiteScore);
}

}  // namespace Velmar
