#include "eval/parameters.h"

#include <algorithm>
#include <cstdlib>

#include "board/material.h"

namespace Velmar {

void ChessEvalParameters::postProcess() {
    for (int t = 0; t < 8; t++) {
        PieceValueMid[t] = material[t].mid;
        PieceValueEnd[t] = material[t].end;
    }
    MaxMinorValueMid = std::max(material[Knight].mid, material[Bishop].mid);
    lazyMargin = std::max({material[Knight].mid, material[Knight].end, material[Bishop].mid,
                           material[Bishop].end});

    // Files e to h mirror files d to a.
    for (int sq = 0; sq < 64; sq++) {
        int f = fileOf(sq);
        if (f < 4) continue;
        int from = makeSquare(7 - f, rankOf(sq));
        for (int t = Pawn; t <= King; t++) psqt[t][sq] = psqt[t][from];
        outpostKnight[sq] = outpostKnight[from];
        outpostBishop[sq] = outpostBishop[from];
    }
    for (int f = 4; f < 8; f++) passedFile[f] = passedFile[7 - f];
}

namespace {

void clampPair(ChessScorePair& pair, int low, int high) {
    pair.mid = std::clamp(pair.mid, low, high);
    pair.end = std::clamp(pair.end, low, high);
}

template <size_t N>
void clampTable(ChessScorePair (&table)[N]) {
    for (auto& pair : table) clampPair(pair, -TermValueLimit, TermValueLimit);
}

template <size_t N, size_t M>
void clampTable(ChessScorePair (&table)[N][M]) {
    for (auto& row : table) clampTable(row);
}

}  // namespace

void ChessEvalParameters::clampToLimits() {
    clampTable(psqt);
    clampTable(outpostKnight);
    clampTable(outpostBishop);
    clampTable(mobilityKnight);
    clampTable(mobilityBishop);
    clampTable(mobilityRook);
    clampTable(mobilityQueen);
    clampTable(passedPawnBase);
    clampTable(passedPawnFree);
    clampTable(passedFile);
    clampTable(passedPawnKingOwn);
    clampTable(passedPawnKingOpp);
    clampTable(pawnShield);
    clampTable(pawnStormOpen);
    clampTable(pawnStormClose);
    for (auto& pair : material) clampPair(pair, 0, MaterialValueLimit);
    for (ChessScorePair* term : {&bishopPair, &doubledPawn, &isolatedPawn, &backwardPawn,
                                 &rookOpenFile, &rookSemiOpenFile, &rook7th, &trappedPawn,
                                 &trappedBishop, &trappedKnight, &trappedRook})
        clampPair(*term, -TermValueLimit, TermValueLimit);
    for (auto& weight : kingAttackWeight) weight = std::clamp(weight, 0, 16);

    ChessPersonality& p = personality;
    for (int32_t* value : {&p.pawnValueMid, &p.knightValueMid, &p.bishopValueMid, &p.rookValueMid,
                           &p.queenValueMid, &p.pawnValueEnd, &p.knightValueEnd, &p.bishopValueEnd,
                           &p.rookValueEnd, &p.queenValueEnd})
        *value = std::clamp(*value, 0, MaterialValueLimit);
    for (int32_t* value : {&p.bishopPairMid, &p.bishopPairEnd, &p.pawnDoubledMid, &p.pawnDoubledEnd,
                           &p.pawnIsolatedMid, &p.pawnIsolatedEnd, &p.pawnBackwardMid,
                           &p.pawnBackwardEnd, &p.rookOpenFileMid, &p.rookOpenFileEnd,
                           &p.rookSemiOpenFileMid, &p.rookSemiOpenFileEnd, &p.rook7thRankMid,
                           &p.rook7thRankEnd})
        *value = std::clamp(*value, -TermValueLimit, TermValueLimit);
    for (int32_t* value : {&p.outpostKnight, &p.outpostBishop, &p.passedPawns, &p.pawnShield,
                           &p.kingSafetyOwn, &p.kingSafetyOpp, &p.mobilityOwn, &p.mobilityOpp})
        *value = std::clamp(*value, 0, PercentageLimit);
    p.randomness = std::clamp(p.randomness, 0, RandomnessLimit);
}

namespace {

// The bound below is worked out term by term from the evaluation: for one
// half (middle or end game) it adds what the side that is ahead can gain from
// its own men and from the other side's men, each man at the best square,
// mobility and condition its tables allow.
struct ChessBoundSide {
    bool middle;
    int sign;  // +1: terms of the side ahead; -1: terms of the other side

    // The most one application of a term can add to the advantage.
    double gain(const ChessScorePair& pair) const {
        return std::max(0, sign * (middle ? pair.mid : pair.end));
    }
    template <size_t N>
    double gain(const ChessScorePair (&table)[N]) const {
        double best = 0;
        for (const auto& pair : table) best = std::max(best, gain(pair));
        return best;
    }
    template <size_t N, size_t M>
    double gain(const ChessScorePair (&table)[N][M]) const {
        double best = 0;
        for (const auto& row : table) best = std::max(best, gain(row));
        return best;
    }
    // A term that is subtracted (the own king's distance to a passed pawn).
    template <size_t N>
    double loss(const ChessScorePair (&table)[N]) const {
        double best = 0;
        for (const auto& pair : table)
            best = std::max(best, double(std::max(0, -sign * (middle ? pair.mid : pair.end))));
        return best;
    }
};

}  // namespace

int ChessEvalParameters::staticEvalBound() const {
    const bool scaled = personalityLoaded;
    const double passedScale = scaled ? personality.passedPawns / 100.0 : 1.0;
    const double shieldScale = scaled ? personality.pawnShield / 100.0 : 1.0;
    const double kingScale =
        scaled ? std::max(personality.kingSafetyOwn, personality.kingSafetyOpp) / 100.0 : 1.0;
    // The attack count of a king is at most 8 squares per attacking type.
    double attack = 0;
    for (int weight : kingAttackWeight) attack += 8.0 * std::abs(weight);

    double worst = 100;  // the random component alone reaches 100
    for (bool middle : {true, false}) {
        double total = middle ? attack * attack / 2 * kingScale : attack / 16 * kingScale;
        for (int sign : {1, -1}) {
            ChessBoundSide s{middle, sign};
            auto value = [&](int type) {
                // The side ahead gains its material, the other side loses it.
                return sign * double(middle ? material[type].mid : material[type].end);
            };
            double passed = passedScale * (s.gain(passedPawnBase) + s.gain(passedFile) +
                                           s.gain(passedPawnFree) + 6 * s.gain(passedPawnKingOpp) +
                                           6 * s.loss(passedPawnKingOwn));
            double structure =
                s.gain(doubledPawn) + std::max(s.gain(isolatedPawn), s.gain(backwardPawn));
            double pawn = value(Pawn) + s.gain(psqt[Pawn]) + std::max(structure, passed);
            double knight = value(Knight) + s.gain(psqt[Knight]) + kingScale * s.gain(mobilityKnight) +
                            s.gain(outpostKnight) + s.gain(trappedKnight);
            double bishop = value(Bishop) + s.gain(psqt[Bishop]) + kingScale * s.gain(mobilityBishop) +
                            s.gain(outpostBishop) + s.gain(trappedBishop);
            double rook = value(Rook) + s.gain(psqt[Rook]) + kingScale * s.gain(mobilityRook) +
                          std::max(s.gain(rookOpenFile), s.gain(rookSemiOpenFile)) +
                          std::max(s.gain(rook7th), s.gain(trappedRook));
            double queen = value(Queen) + s.gain(psqt[Queen]) + kingScale * s.gain(mobilityQueen);

            // At most 15 men besides the king, at most 8 of them pawns; men
            // that would only cost the advantage are left off the board.
            pawn = std::max(0.0, pawn);
            double piece = std::max({0.0, knight, bishop, rook, queen});
            total += std::max(15 * piece, 8 * pawn + 7 * piece);

            double storm = std::max(s.gain(pawnStormOpen), s.gain(pawnStormClose));
            total += s.gain(bishopPair) + 2 * s.gain(trappedPawn) + s.gain(psqt[King]) +
                     shieldScale * 3 * (s.gain(pawnShield) + storm);
        }
        worst = std::max(worst, total);
    }
    // Tempo, and one for the rounding of the divisions.
    return int(std::min(worst, 1e9)) + 11;
}

}  // namespace Velmar
