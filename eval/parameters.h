// The evaluation parameter block: every number of the evaluation, the
// personality in force and the names under which eval-data files reach the
// tables.  The engine owns one block; search threads read it without locks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/types.h"

namespace Velmar {

struct ChessPosition;
struct ChessPawnHashTable;
struct ChessEvalInfo;

// Ranges that values read from personality and eval-data files are clamped
// to.  Inside them no sum or product of the evaluation can overflow, even on
// a board packed with men, and the lazy material cut (at most 15 pieces a
// side at MaterialValueLimit) stays below the tablebase scores.  Values each
// in range can still add up: `staticEvalBound` works out how far the block as
// a whole can carry a static evaluation of a position with at most 16 men a
// side, and a personality that could reach `StaticEvalLimit` is refused in
// favour of the default tables (whose bound, even with every percentage at
// its limit, is about 29100).  30000 leaves the mate scores (from 31744) and
// the tablebase scores (31743 less the ply) clear.
inline constexpr int MaterialValueLimit = 2000;  // material halves: 0 .. 2000
inline constexpr int TermValueLimit = 1000;      // any other half: -1000 .. 1000
inline constexpr int PercentageLimit = 200;      // personality percentages: 0 .. 200
inline constexpr int RandomnessLimit = 100;      // Randomness: 0 .. 100
inline constexpr int StaticEvalLimit = 30000;

// One value per personality key, in the order the file is read.
struct ChessPersonality {
    int32_t pawnValueMid = 0;
    int32_t knightValueMid = 0;
    int32_t bishopValueMid = 0;
    int32_t rookValueMid = 0;
    int32_t queenValueMid = 0;
    int32_t pawnValueEnd = 0;
    int32_t knightValueEnd = 0;
    int32_t bishopValueEnd = 0;
    int32_t rookValueEnd = 0;
    int32_t queenValueEnd = 0;
    int32_t bishopPairMid = 0;
    int32_t bishopPairEnd = 0;
    int32_t pawnDoubledMid = 0;
    int32_t pawnDoubledEnd = 0;
    int32_t pawnIsolatedMid = 0;
    int32_t pawnIsolatedEnd = 0;
    int32_t pawnBackwardMid = 0;
    int32_t pawnBackwardEnd = 0;
    int32_t rookOpenFileMid = 0;
    int32_t rookOpenFileEnd = 0;
    int32_t rookSemiOpenFileMid = 0;
    int32_t rookSemiOpenFileEnd = 0;
    int32_t rook7thRankMid = 0;
    int32_t rook7thRankEnd = 0;
    int32_t outpostKnight = 0;
    int32_t outpostBishop = 0;
    int32_t passedPawns = 0;
    int32_t pawnShield = 0;
    int32_t kingSafetyOwn = 0;
    int32_t kingSafetyOpp = 0;
    int32_t mobilityOwn = 0;
    int32_t mobilityOpp = 0;
    int32_t randomness = 0;
};

// The table of the block that a named parameter lives in.
enum ChessParameterTable : int {
    ParamPsqt,            // index: type * 64 + piece-square index
    ParamOutpostKnight,   // index: piece-square index
    ParamOutpostBishop,
    ParamMobilityKnight,  // index: number of counted squares
    ParamMobilityBishop,
    ParamMobilityRook,
    ParamMobilityQueen,
    ParamPassedPawnBase,  // index: relative rank
    ParamPassedPawnFree,
    ParamPassedFile,      // index: file
    ParamPassedPawnKingOwn,
    ParamPassedPawnKingOpp,
    ParamPawnShield,      // index: file group * 8 + relative rank
    ParamPawnStormOpen,
    ParamPawnStormClose,
    ParamMaterial,        // index: piece type
    ParamSingleTerm       // index: 0 bishopPair ... 10 trappedRook, field order
};

// A named parameter.  It says where the pair lies, not its address, so a
// copied block reaches its own values through the same table.
struct ChessEvalParameterEntry {
    std::string name;
    ChessParameterTable table;
    int index;
};

inline constexpr int EvalParameterCount = 365;

// The range a value loaded into a table is clamped to.
inline constexpr int parameterMinimum(ChessParameterTable table) {
    return table == ParamMaterial ? 0 : -TermValueLimit;
}
inline constexpr int parameterMaximum(ChessParameterTable table) {
    return table == ParamMaterial ? MaterialValueLimit : TermValueLimit;
}

struct ChessEvalParameters {
    ChessScorePair psqt[8][64] = {};
    ChessScorePair outpostKnight[64] = {};
    ChessScorePair outpostBishop[64] = {};
    ChessScorePair mobilityKnight[9] = {};
    ChessScorePair mobilityBishop[14] = {};
    ChessScorePair mobilityRook[15] = {};
    ChessScorePair mobilityQueen[28] = {};
    ChessScorePair passedPawnBase[8] = {};
    ChessScorePair passedPawnFree[8] = {};
    ChessScorePair passedFile[8] = {};
    ChessScorePair passedPawnKingOwn[8] = {};
    ChessScorePair passedPawnKingOpp[8] = {};
    ChessScorePair pawnShield[4][8] = {};
    ChessScorePair pawnStormOpen[4][8] = {};
    ChessScorePair pawnStormClose[4][8] = {};
    ChessScorePair material[8] = {};
    ChessScorePair bishopPair = {};
    ChessScorePair doubledPawn = {};
    ChessScorePair isolatedPawn = {};
    ChessScorePair backwardPawn = {};
    ChessScorePair rookOpenFile = {};
    ChessScorePair rookSemiOpenFile = {};
    ChessScorePair rook7th = {};
    ChessScorePair trappedPawn = {};
    ChessScorePair trappedBishop = {};
    ChessScorePair trappedKnight = {};
    ChessScorePair trappedRook = {};
    int32_t kingAttackWeight[4] = {};  // knight, bishop, rook, queen
    int32_t rootSide = White;
    int32_t drawScore = 0;
    int32_t lazyMargin = 325;
    bool personalityLoaded = false;
    ChessPersonality personality;
    std::vector<ChessEvalParameterEntry> nameTable;

    // Defaults, derived values and the name table.
    void setDefaults();
    void postProcess();
    void buildNameTable();

    // Files that change the parameters.  loadEvalData leaves postProcess to
    // its caller.
    bool loadEvalData(const std::string& fileName);
    void loadPersonality(const std::string& fileName);

    // The pair a named parameter addresses in this block.
    ChessScorePair& parameter(const ChessEvalParameterEntry& entry);
    const ChessScorePair& parameter(const ChessEvalParameterEntry& entry) const;
    // The first entry of the name table with this name, or nullptr.
    const ChessEvalParameterEntry* findParameter(const std::string& name) const;

    // Brings every table value, material value and personality figure into
    // the ranges above.
    void clampToLimits();
    // An upper bound of |static evaluation| over every position with at most
    // 16 men (8 pawns) a side, with the tables and percentages in force.
    int staticEvalBound() const;

    // Evaluation (defined with the evaluation itself): the score for the side
    // to move; alpha and beta serve only the lazy material cut.
    int evaluate(const ChessPosition& position, ChessPawnHashTable* pawnTable, int alpha,
                 int beta) const;
    int evaluatePersonality(const ChessPosition& position, ChessPawnHashTable* pawnTable,
                            int alpha, int beta) const;
    ChessScorePair kingAttackWhite(const ChessPosition& position, ChessEvalInfo& info) const;
    ChessScorePair kingAttackBlack(const ChessPosition& position, ChessEvalInfo& info) const;
    ChessScorePair kingShelterWhite(const ChessPosition& position) const;
    ChessScorePair kingShelterBlack(const ChessPosition& position) const;

private:
    void setPersonalityBase();
};

}  // namespace Velmar
