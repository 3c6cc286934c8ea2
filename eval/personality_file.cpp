// Personality files: material and pawn/rook terms, an optional eval-data
// file, and the percentages the personality evaluation applies.
#include <algorithm>

#include "eval/parameters.h"
#include "base/keyvalue.h"
#include "base/logger.h"

namespace Velmar {

namespace {

// An integer key with its default, brought into [low, high].
int readClamped(const ChessKeyValueList& list, const char* key, int defaultValue, int low,
                int high) {
    int value = getIntParameter(list, key, defaultValue);
    int clamped = std::clamp(value, low, high);
    if (clamped != value)
        ChessLogMessage(LogWarning) << "value out of range in parameter " << key << " : " << value
                                    << ", using " << clamped;
    return clamped;
}

}  // namespace

// personalityLoaded is cleared first and set again only after every key has been read, so a file
// that cannot be read returns with it false, and the block holds the default tables.
void ChessEvalParameters::loadPersonality(const std::string& fileName) {
    personalityLoaded = false;
    ChessKeyValueList list;
    // The key list is read before anything else is changed. A missing or unreadable file leaves no
    // half-applied personality: it only logs a warning and restores the defaults.
    if (!readKeyValueFile(list, fileName)) {
        ChessLogMessage(LogWarning) << "error loading personality file";
        setDefaults();
        return;
    }
    ChessLogMessage(LogInfo) << "load personality " << fileName;

    setPersonalityBase();
    // Without an EvalData key, or when that file fails to load, the default tables stand in.
    // Either way the keys below take their defaults from whichever tables are in force at this
    // point. loadEvalData leaves postProcess to its caller, and it runs at the end of this method.
    const std::string evalData = getStringParameter(list, "EvalData", "");
    if (evalData.empty()) {
        setDefaults();
    } else if (!loadEvalData(evalData)) {
        ChessLogMessage(LogError) << "error loading eval data file";
        setDefaults();
    }

    ChessPersonality& p = personality;
    // A material or term key missing from the file keeps the current table value, clamped to the
    // same range as a value from the file: material to 0 .. MaterialValueLimit, any other term to
    // -TermValueLimit .. TermValueLimit.
    auto materialKey = [&](const char* key, int current) {
        return readClamped(list, key, current, 0, MaterialValueLimit);
    };
    auto termKey = [&](const char* key, int current) {
        return readClamped(list, key, current, -TermValueLimit, TermValueLimit);
    };
    // Percentages default to 100, which leaves a term unchanged. Randomness defaults to 0, which
    // adds no noise.
    auto percentKey = [&](const char* key, int defaultValue, int limit) {
        return readClamped(list, key, defaultValue, 0, limit);
    };
    p.pawnValueMid = materialKey("PawnValueMid", material[Pawn].mid);
    p.knightValueMid = materialKey("KnightValueMid", material[Knight].mid);
    p.bishopValueMid = materialKey("BishopValueMid", material[Bishop].mid);
    p.rookValueMid = materialKey("RookValueMid", material[Rook].mid);
    p.queenValueMid = materialKey("QueenValueMid", material[Queen].mid);
    p.pawnValueEnd = materialKey("PawnValueEnd", material[Pawn].end);
    p.knightValueEnd = materialKey("KnightValueEnd", material[Knight].end);
    p.bishopValueEnd = materialKey("BishopValueEnd", material[Bishop].end);
    p.rookValueEnd = materialKey("RookValueEnd", material[Rook].end);
    p.queenValueEnd = materialKey("QueenValueEnd", material[Queen].end);
    p.bishopPairMid = termKey("BishopPairMid", bishopPair.mid);
    p.bishopPairEnd = termKey("BishopPairEnd", bishopPair.end);
    p.pawnDoubledMid = termKey("PawnDoubledMid", doubledPawn.mid);
    p.pawnDoubledEnd = termKey("PawnDoubledEnd", doubledPawn.end);
    p.pawnIsolatedMid = termKey("PawnIsolatedMid", isolatedPawn.mid);
    p.pawnIsolatedEnd = termKey("PawnIsolatedEnd", isolatedPawn.end);
    p.pawnBackwardMid = termKey("PawnBackwardMid", backwardPawn.mid);
    p.pawnBackwardEnd = termKey("PawnBackwardEnd", backwardPawn.end);
    p.rookOpenFileMid = termKey("RookOpenFileMid", rookOpenFile.mid);
    p.rookOpenFileEnd = termKey("RookOpenFileEnd", rookOpenFile.end);
    p.rookSemiOpenFileMid = termKey("RookSemiOpenFileMid", rookSemiOpenFile.mid);
    p.rookSemiOpenFileEnd = termKey("RookSemiOpenFileEnd", rookSemiOpenFile.end);
    p.rook7thRankMid = termKey("Rook7thRankMid", rook7th.mid);
    p.rook7thRankEnd = termKey("Rook7thRankEnd", rook7th.end);
    p.outpostKnight = percentKey("OutpostKnight", 100, PercentageLimit);
    p.outpostBishop = percentKey("OutpostBishop", 100, PercentageLimit);
    p.passedPawns = percentKey("PassedPawns", 100, PercentageLimit);
    p.pawnShield = percentKey("PawnShield", 100, PercentageLimit);
    p.kingSafetyOwn = percentKey("KingSafetyOwn", 100, PercentageLimit);
    p.kingSafetyOpp = percentKey("KingSafetyOpp", 100, PercentageLimit);
    p.mobilityOwn = percentKey("MobilityOwn", 100, PercentageLimit);
    p.mobilityOpp = percentKey("MobilityOpp", 100, PercentageLimit);
    p.randomness = percentKey("Randomness", 0, RandomnessLimit);

    // This is set before staticEvalBound runs, so the bound scales passed pawns, shelter and king
    // safety by these percentages instead of by 100%.
    personalityLoaded = true;
    ChessLogMessage(LogInfo) << "init personality";

    // The personality values replace the material and single terms in the tables, so evaluate()
    // and evaluatePersonality() see the same numbers.
    material[Pawn] = {p.pawnValueMid, p.pawnValueEnd};
    material[Knight] = {p.knightValueMid, p.knightValueEnd};
    material[Bishop] = {p.bishopValueMid, p.bishopValueEnd};
    material[Rook] = {p.rookValueMid, p.rookValueEnd};
    material[Queen] = {p.queenValueMid, p.queenValueEnd};
    bishopPair = {p.bishopPairMid, p.bishopPairEnd};
    doubledPawn = {p.pawnDoubledMid, p.pawnDoubledEnd};
    isolatedPawn = {p.pawnIsolatedMid, p.pawnIsolatedEnd};
    backwardPawn = {p.pawnBackwardMid, p.pawnBackwardEnd};
    rookOpenFile = {p.rookOpenFileMid, p.rookOpenFileEnd};
    rookSemiOpenFile = {p.rookSemiOpenFileMid, p.rookSemiOpenFileEnd};
    rook7th = {p.rook7thRankMid, p.rook7thRankEnd};

    // The outpost tables are scaled in place, with integer division truncating toward zero. For
    // example, mid 30 at 150% gives 45, and mid -7 at 50% gives -3.
    for (auto& pair : outpostKnight)
        pair = {pair.mid * p.outpostKnight / 100, pair.end * p.outpostKnight / 100};
    for (auto& pair : outpostBishop)
        pair = {pair.mid * p.outpostBishop / 100, pair.end * p.outpostBishop / 100};
    clampToLimits();  // the scaled outposts may have grown past their range
    // postProcess has to follow the clamp. It mirrors files e to h from the clamped a to d halves
    // and derives the piece values and lazyMargin from the new material.
    postProcess();

    // Each value is in range by now; the tables as a whole must also keep
    // the evaluation clear of the mate and tablebase scores.
    if (staticEvalBound() >= StaticEvalLimit) {
        ChessLogMessage(LogError) << "personality values too large for the evaluation, "
                                     "using the default tables";
        setDefaults();
    }
}

}  // namespace Velmar
