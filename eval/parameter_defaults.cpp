// Default evaluation parameters and the base values a personality starts
// from.
#include "eval/parameters.h"

#include <cstring>

namespace Velmar {

namespace {

// Files a to d of each piece-square table, index rank 1 first (rank 8 is
// the piece's own back rank); files e to h mirror them.
constexpr ChessScorePair PieceSquareDefaults[6][32] = {
    // pawn
    {
        {0, 0}, {0, 0}, {0, 0}, {0, 0},
        {-4, -11}, {-19, 16}, {22, 34}, {41, 44},
        {-3, 11}, {1, 17}, {22, 18}, {26, 15},
        {-13, 8}, {-5, 4}, {2, 2}, {18, -16},
        {-20, -4}, {-15, -2}, {7, -9}, {8, -16},
        {-14, -17}, {-7, -17}, {-5, -11}, {-3, 1},
        {-22, -11}, {-12, -17}, {-22, -1}, {-12, 6},
        {0, 0}, {0, 0}, {0, 0}, {0, 0},
    },
    // knight
    {
        {-96, -47}, {-1, 3}, {-4, 4}, {4, 0},
        {-7, -5}, {-17, 10}, {28, 7}, {40, 14},
        {-4, 5}, {21, 9}, {45, 22}, {41, 22},
        {29, 14}, {-5, 19}, {22, 26}, {17, 29},
        {1, 14}, {12, 11}, {10, 22}, {6, 25},
        {-28, -9}, {-2, -9}, {-5, -5}, {12, 19},
        {-18, -20}, {-19, 2}, {-12, -11}, {2, -3},
        {-42, -27}, {-19, -26}, {-14, -11}, {-9, 3},
    },
    // bishop
    {
        {-15, 6}, {1, 14}, {-17, 9}, {-5, 6},
        {-25, 6}, {-18, 15}, {1, 6}, {4, 1},
        {-1, 7}, {4, 9}, {38, 10}, {26, 3},
        {-10, 4}, {-3, 6}, {11, 13}, {19, 24},
        {5, -10}, {-8, -2}, {-7, 12}, {11, 14},
        {-6, 4}, {6, 4}, {5, 8}, {3, 13},
        {10, -13}, {12, -14}, {4, -1}, {-2, 0},
        {-3, -5}, {-2, -9}, {-16, -3}, {-14, 1},
    },
    // rook
    {
        {31, 26}, {24, 32}, {22, 28}, {26, 25},
        {4, 17}, {-9, 26}, {16, 18}, {23, 18},
        {4, 29}, {29, 19}, {42, 14}, {37, 16},
        {-17, 31}, {-6, 29}, {9, 20}, {-1, 21},
        {-25, 11}, {-24, 13}, {-29, 20}, {-23, 13},
        {-33, -9}, {-23, -11}, {-25, -2}, {-28, -5},
        {-42, -11}, {-20, -18}, {-11, -17}, {-14, -14},
        {-9, -13}, {-9, -14}, {-5, -6}, {-2, -15},
    },
    // queen
    {
        {-1, 5}, {21, 21}, {19, 30}, {7, 23},
        {3, 17}, {-35, 43}, {-12, 47}, {-14, 56},
        {-35, 16}, {5, 32}, {-7, 40}, {7, 50},
        {-6, 29}, {-4, 59}, {-8, 54}, {-12, 71},
        {6, 10}, {3, 26}, {1, 36}, {1, 45},
        {5, -7}, {14, -14}, {11, 6}, {10, -2},
        {1, -16}, {17, -41}, {29, -58}, {26, -32},
        {4, -13}, {13, -40}, {25, -71}, {22, -48},
    },
    // king
    {
        {0, -8}, {3, 10}, {4, 17}, {4, 17},
        {2, 14}, {10, 49}, {13, 56}, {13, 55},
        {5, 37}, {10, 63}, {10, 55}, {8, 53},
        {-3, 16}, {1, 38}, {3, 35}, {2, 25},
        {-21, -18}, {-5, 1}, {1, -2}, {-6, 0},
        {-35, -36}, {21, -27}, {0, -21}, {-16, -19},
        {-3, -40}, {11, -32}, {-28, -24}, {-27, -30},
        {7, -81}, {12, -53}, {1, -56}, {4, -91},
    },
};
// Only the nine squares b to d on ranks 3 to 5 (entries 9 to 11, 13 to 15 and 17 to 19) hold
// values. buildNameTable names exactly those squares, so an eval-data file cannot set the others,
// and they stay zero.
constexpr ChessScorePair OutpostKnightDefaults[32] = {
    {0, 0}, {0, 0}, {0, 0}, {0, 0},
    {0, 0}, {0, 0}, {0, 0}, {0, 0},
    {0, 0}, {9, 5}, {25, 10}, {18, 18},
    {0, 0}, {13, 5}, {9, 20}, {-4, 26},
    {0, 0}, {-3, 13}, {-3, 19}, {2, 23},
    {0, 0}, {0, 0}, {0, 0}, {0, 0},
    {0, 0}, {0, 0}, {0, 0}, {0, 0},
    {0, 0}, {0, 0}, {0, 0}, {0, 0},
};
// Laid out like the knight table: a to d, rank 1 first. Only the same nine squares have values or
// names.
constexpr ChessScorePair OutpostBishopDefaults[32] = {
    {0, 0}, {0, 0}, {0, 0}, {0, 0},
    {0, 0}, {0, 0}, {0, 0}, {0, 0},
    {0, 0}, {10, 8}, {5, -1}, {19, 8},
    {0, 0}, {12, 12}, {14, -4}, {11, -6},
    {0, 0}, {8, 11}, {3, 10}, {15, 11},
    {0, 0}, {0, 0}, {0, 0}, {0, 0},
    {0, 0}, {0, 0}, {0, 0}, {0, 0},
    {0, 0}, {0, 0}, {0, 0}, {0, 0},
};
// Entry n - 1 is the value that the name mobility_<piece>_n addresses. The four lengths (9, 14,
// 15, 28) are the last numbers of those name families, so each table and its names keep the same
// length.
constexpr ChessScorePair MobilityKnightDefaults[9] = {{-27, -71}, {-13, -32}, {-11, 1}, {-6, 21}, {-1, 32}, {3, 42}, {7, 44}, {12, 42}, {27, 30}};
constexpr ChessScorePair MobilityBishopDefaults[14] = {{-22, -77}, {-17, -43}, {-10, -22}, {-6, -6}, {-2, 10}, {-1, 23}, {1, 28}, {3, 30}, {1, 38}, {4, 38}, {12, 33}, {17, 33}, {15, 27}, {8, 25}};
constexpr ChessScorePair MobilityRookDefaults[15] = {{-22, -33}, {-16, -12}, {-13, -8}, {-12, 1}, {-14, 16}, {-9, 20}, {-6, 24}, {-4, 28}, {-2, 32}, {0, 37}, {1, 41}, {-2, 43}, {1, 41}, {11, 31}, {-2, 33}};
constexpr ChessScorePair MobilityQueenDefaults[28] = {{-1, -2}, {-8, -10}, {-9, -33}, {-5, -52}, {-6, -29}, {-4, -29}, {-2, -17}, {0, 0}, {2, 9}, {4, 15}, {3, 28}, {5, 31}, {5, 39}, {6, 37}, {5, 44}, {7, 45}, {2, 47}, {3, 48}, {9, 39}, {19, 36}, {24, 35}, {20, 31}, {17, 24}, {11, 20}, {6, 9}, {3, 5}, {0, 0}, {1, 2}};
// Indexed by rank, rank 1 first. Names reach entries 2 to 6 of the base table and entries 3 to 6
// of the other three tables. The entries outside those ranges are zero here and stay zero, because
// no name reaches them.
constexpr ChessScorePair PassedPawnBaseDefaults[8] = {{0, 0}, {0, 0}, {-10, 5}, {-41, 25}, {-11, 47}, {55, 73}, {40, 83}, {0, 0}};
constexpr ChessScorePair PassedPawnFreeDefaults[8] = {{0, 0}, {0, 0}, {0, 0}, {5, 22}, {13, 35}, {22, 49}, {55, 86}, {0, 0}};
constexpr ChessScorePair PassedPawnKingOwnDefaults[8] = {{0, 0}, {0, 0}, {0, 0}, {-12, 15}, {-13, 22}, {4, 20}, {0, 17}, {0, 0}};
constexpr ChessScorePair PassedPawnKingOppDefaults[8] = {{0, 0}, {0, 0}, {0, 0}, {0, 12}, {-6, 26}, {3, 32}, {17, 49}, {0, 0}};
// One pair per file group, addressed as passed_file_1 to passed_file_4.
constexpr ChessScorePair PassedFileDefaults[4] = {{6, 23}, {5, 23}, {-8, 4}, {-4, -10}};
// Row g is file group g, addressed by the letter 'a' + g. Entry n - 1 is rank n for n from 1 to 7.
// Entry 7 of each row has no name and stays zero.
constexpr ChessScorePair PawnShieldDefaults[4][8] = {
    {{-15, -4}, {9, -33}, {12, -20}, {-2, -11}, {-6, -9}, {15, 3}, {3, 6}, {0, 0}},
    {{-29, 1}, {33, -22}, {19, -16}, {-6, -5}, {-17, -4}, {12, 17}, {5, 20}, {0, 0}},
    {{-20, -6}, {29, -9}, {-4, 1}, {-11, 2}, {-8, -1}, {12, 8}, {1, 5}, {0, 0}},
    {{-16, 4}, {-1, 4}, {-4, 2}, {2, 9}, {-6, 16}, {-18, 20}, {12, 24}, {0, 0}},
};
// pawnStormOpen by file group, then pawnStormClose.
constexpr ChessScorePair PawnStormDefaults[64] = {
    {0, 0}, {1, 1}, {18, 41}, {-20, 30}, {-2, 19}, {0, 0}, {0, 0}, {0, 0},
    {0, 0}, {3, 5}, {-3, 42}, {-4, 16}, {-6, 18}, {0, 0}, {0, 0}, {0, 0},
    {0, 0}, {1, 4}, {-21, 55}, {-30, 28}, {-5, 9}, {0, 0}, {0, 0}, {0, 0},
    {0, 0}, {-1, 2}, {-24, 53}, {-23, 9}, {0, -3}, {0, 0}, {0, 0}, {0, 0},
    {0, 0}, {28, 30}, {-2, -29}, {24, -4}, {17, -3}, {0, 0}, {0, 0}, {0, 0},
    {0, 0}, {29, 42}, {-22, -24}, {35, -7}, {4, -13}, {0, 0}, {0, 0}, {0, 0},
    {0, 0}, {9, 47}, {-38, -5}, {-21, 5}, {1, -20}, {0, 0}, {0, 0}, {0, 0},
    {0, 0}, {4, 44}, {-34, -8}, {-8, -7}, {7, -22}, {0, 0}, {0, 0}, {0, 0},
};
// Indexed by piece type. buildNameTable names only pawn to queen, so the slots outside that range
// keep their zeros.
constexpr ChessScorePair MaterialDefaults[8] = {{0, 0}, {68, 141}, {314, 434}, {330, 462}, {410, 794}, {1094, 1347}, {0, 0}, {0, 0}};

// The same value in both halves, so a personality base has the same material balance in the middle
// game and the end game.
constexpr ChessScorePair PersonalityBaseValues[8] = {{0, 0},     {100, 100}, {325, 325}, {325, 325},
                                                     {500, 500}, {975, 975}, {0, 0},     {0, 0}};

// Both setDefaults and setPersonalityBase copy these weights, so a personality starts from the
// same king-attack weights as the default evaluation.
constexpr int32_t KingAttackWeightDefaults[4] = {2, 2, 3, 5};

// Copies a half board (files a to d) onto its table; postProcess mirrors it.
void copyHalfBoard(ChessScorePair* table, const ChessScorePair* half) {
    // Writes only files a to d of each rank. For example, rank 2 (0-based), file c takes half[2 *
    // 4 + 2] = half[10]. Files e to h keep whatever they held until postProcess fills them.
    for (int rank = 0; rank < 8; rank++)
        for (int file = 0; file < 4; file++) table[makeSquare(file, rank)] = half[rank * 4 + file];
}

// Tables of plain pairs, of any shape.
template <typename Table>
void zeroTable(Table& table) {
    // Clears the whole object, nested arrays included, because sizeof covers every element. This
    // relies on an all-zero bit pattern being the {0, 0} pair.
    std::memset(&table, 0, sizeof table);
}

// The shared N makes the target and source lengths agree at compile time, so a default table with
// the wrong length does not compile.
template <size_t N>
void copyTable(ChessScorePair (&table)[N], const ChessScorePair (&values)[N]) {
    for (size_t i = 0; i < N; i++) table[i] = values[i];
}

}  // namespace

// Each field is filled first, then postProcess runs, then the name table is rebuilt. postProcess
// must see every half board and term already in place.
void ChessEvalParameters::setDefaults() {
    // The whole table is cleared first, so the slots that copyHalfBoard never writes hold zero
    // rather than an earlier personality's values.
    zeroTable(psqt);
    // PieceSquareDefaults starts at the pawn, hence t - 1. psqt itself is indexed by the piece
    // type.
    for (int t = Pawn; t <= King; t++) copyHalfBoard(psqt[t], PieceSquareDefaults[t - 1]);
    copyHalfBoard(outpostKnight, OutpostKnightDefaults);
    copyHalfBoard(outpostBishop, OutpostBishopDefaults);
    copyTable(mobilityKnight, MobilityKnightDefaults);
    copyTable(mobilityBishop, MobilityBishopDefaults);
    copyTable(mobilityRook, MobilityRookDefaults);
    copyTable(mobilityQueen, MobilityQueenDefaults);
    copyTable(passedPawnBase, PassedPawnBaseDefaults);
    copyTable(passedPawnFree, PassedPawnFreeDefaults);
    copyTable(passedPawnKingOwn, PassedPawnKingOwnDefaults);
    copyTable(passedPawnKingOpp, PassedPawnKingOppDefaults);
    for (int f = 0; f < 4; f++) passedFile[f] = PassedFileDefaults[f];
    // PawnStormDefaults keeps the open rows first and the close rows 32 entries later. For g = 1
    // and k = 2, open takes entry 10 {-3, 42} and close takes entry 42 {-22, -24}.
    for (int g = 0; g < 4; g++)
        for (int k = 0; k < 8; k++) {
            pawnShield[g][k] = PawnShieldDefaults[g][k];
            pawnStormOpen[g][k] = PawnStormDefaults[g * 8 + k];
            pawnStormClose[g][k] = PawnStormDefaults[32 + g * 8 + k];
        }
    copyTable(material, MaterialDefaults);

    // These eleven are the fields that SingleTerms lists. An eval-data file can change each of
    // them by name.
    bishopPair = {15, 76};
    doubledPawn = {-10, -15};
    isolatedPawn = {-15, -20};
    backwardPawn = {-12, -12};
    rookOpenFile = {33, 3};
    rookSemiOpenFile = {15, 17};
    rook7th = {-3, 24};
    trappedPawn = {-18, 0};
    trappedBishop = {-35, -29};
    trappedKnight = {-5, -3};
    trappedRook = {-57, -24};

    for (int i = 0; i < 4; i++) kingAttackWeight[i] = KingAttackWeightDefaults[i];

    // postProcess runs after the last field is written, since it completes the half boards copied
    // above.
    postProcess();
    // Only setDefaults rebuilds the names. setPersonalityBase keeps the table that an earlier call
    // left.
    buildNameTable();
}

// Every table and single term zero, plain material values, a bishop pair
// bonus and the usual king-attack weights: what an eval-data file named by a
// personality is laid over.
void ChessEvalParameters::setPersonalityBase() {
    // Every named table is cleared before the file is laid over it, so a personality file that
    // leaves a parameter out gets zero for it, not the default.
    zeroTable(psqt);
    zeroTable(outpostKnight);
    zeroTable(outpostBishop);
    zeroTable(mobilityKnight);
    zeroTable(mobilityBishop);
    zeroTable(mobilityRook);
    zeroTable(mobilityQueen);
    zeroTable(passedPawnBase);
    zeroTable(passedPawnFree);
    zeroTable(passedFile);
    zeroTable(passedPawnKingOwn);
    zeroTable(passedPawnKingOpp);
    zeroTable(pawnShield);
    zeroTable(pawnStormOpen);
    zeroTable(pawnStormClose);
    // bishopPair is left out of this chain because it receives its own base value below.
    doubledPawn = isolatedPawn = backwardPawn = rookOpenFile = rookSemiOpenFile = rook7th = {0, 0};
    trappedPawn = trappedBishop = trappedKnight = trappedRook = {0, 0};

    // material is never cleared: this copy overwrites every slot, including the unused ones.
    copyTable(material, PersonalityBaseValues);
    bishopPair = {50, 50};
    for (int i = 0; i < 4; i++) kingAttackWeight[i] = KingAttackWeightDefaults[i];
    // postProcess is run, but the name table is not rebuilt.
    postProcess();
}

}  // namespace Velmar
