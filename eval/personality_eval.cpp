// The evaluation under a personality: the same terms as evaluate(), with the
// personality's percentages on passed pawns, pawn shelter, king safety and
// mobility, and an optional random component fixed by the position key.

#include "board/position.h"
#include "eval/evaluation.h"
#include "eval/parameters.h"

namespace Velmar {

namespace {

// percent% of a pair, each half truncated toward zero.
struct ScaledPair {
    long long mid, end;
};

inline ScaledPair percentOf(const ChessScorePair& v, int percent) {
    return {(long long)v.mid * percent / 100, (long long)v.end * percent / 100};
}

// (white * whitePercent - black * blackPercent) / 100, per half: one division
// on the difference.
inline ScaledPair weighedDifference(const ChessScorePair& white, int whitePercent, const ChessScorePair& black,
                                    int blackPercent) {
    return {((long long)white.mid * whitePercent - (long long)black.mid * blackPercent) / 100,
            ((long long)white.end * whitePercent - (long long)black.end * blackPercent) / 100};
}

}  // namespace

int ChessEvalParameters::evaluatePersonality(const ChessPosition& position, ChessPawnHashTable* pawnTable,
                                             int alpha, int beta) const {
    ChessEvalInfo info;
    ChessEvalTerms terms;
    int decided = 0;
    if (collectEvalTerms(*this, position, pawnTable, alpha, beta, info, terms, &decided)) return decided;

    const ChessPersonality& pers = personality;
    // The side to move at the root is always weighed by kingSafetyOwn.
    const int whitePercent = rootSide == White ? pers.kingSafetyOwn : pers.kingSafetyOpp;
    const int blackPercent = rootSide == White ? pers.kingSafetyOpp : pers.kingSafetyOwn;

    long long mid = terms.common.mid, end = terms.common.end;
    const ScaledPair shelterWhite = percentOf(terms.shelter[White], pers.pawnShield);
    const ScaledPair shelterBlack = percentOf(terms.shelter[Black], pers.pawnShield);
    const ScaledPair passedWhite = percentOf(terms.passed[White], pers.passedPawns);
    const ScaledPair passedBlack = percentOf(terms.passed[Black], pers.passedPawns);
    const ScaledPair king = weighedDifference(info.kingPenalty[White], whitePercent, info.kingPenalty[Black],
                                              blackPercent);
    const ScaledPair mobility = weighedDifference(terms.mobility[White], whitePercent, terms.mobility[Black],
                                                  blackPercent);
    mid += shelterWhite.mid - shelterBlack.mid + passedWhite.mid - passedBlack.mid + king.mid + mobility.mid;
    end += shelterWhite.end - shelterBlack.end + passedWhite.end - passedBlack.end + king.end + mobility.end;

    long long score = taperScore(mid, end, terms.phase, terms.scale);
    if (const int r = pers.randomness) {
        const int noise = int(position.key % 200) - 100;
        score = ((100 - (long long)r) * score + (long long)r * noise) / 100;
    }
    const long long limit = 4LL * EvalScoreLimit;
    score = score > limit ? limit : score < -limit ? -limit : score;
    return sideToMoveScore(int(score), position.sideToMove);
}

}  // namespace Velmar
