// The names under which eval-data files address the evaluation parameters.
#include <string>
#include <utility>

#include "eval/parameters.h"

namespace Velmar {

namespace {

// The position in this array is the index that a ParamSingleTerm entry stores. trappedBishop is 8
// and trappedKnight is 9, which differs from the name order further down.
constexpr ChessScorePair ChessEvalParameters::*SingleTerms[11] = {
    &ChessEvalParameters::bishopPair,    &ChessEvalParameters::doubledPawn,
    &ChessEvalParameters::isolatedPawn,  &ChessEvalParameters::backwardPawn,
    &ChessEvalParameters::rookOpenFile,  &ChessEvalParameters::rookSemiOpenFile,
    &ChessEvalParameters::rook7th,       &ChessEvalParameters::trappedPawn,
    &ChessEvalParameters::trappedBishop, &ChessEvalParameters::trappedKnight,
    &ChessEvalParameters::trappedRook};

// Square text of a piece-square index, as the names write it ("b8").
std::string indexName(int file, int rank) {
    // File 0 becomes 'a' and rank 0 becomes '1'. So file 1, rank 7 gives "b8".
    return std::string(1, char('a' + file)) + char('1' + rank);
}

}  // namespace

// The table is cleared first, so calling this again does not add duplicate names. findParameter
// scans the entries in the order they are added here.
void ChessEvalParameters::buildNameTable() {
    nameTable.clear();
    nameTable.reserve(EvalParameterCount);
    auto add = [this](std::string name, ChessParameterTable table, int index) {
        nameTable.push_back({std::move(name), table, index});
    };

    // Only ranks 2 to 7 of the pawn table get names. The index is the type times 64 plus the
    // square. For example, psqt_pawn_c4 is Pawn * 64 + 26, and parameter() splits it again with /
    // 64 and % 64.
    for (int rank = 1; rank <= 6; rank++)
        for (int file = 0; file < 4; file++)
            add("psqt_pawn_" + indexName(file, rank), ParamPsqt, Pawn * 64 + makeSquare(file, rank));
    // The other pieces have names for all 32 half-board squares, from rank 1 to rank 8.
    const char* pieceNames[] = {"knight", "bishop", "rook", "queen", "king"};
    for (int type = Knight; type <= King; type++)
        for (int rank = 0; rank < 8; rank++)
            for (int file = 0; file < 4; file++)
                add(std::string("psqt_") + pieceNames[type - Knight] + "_" + indexName(file, rank),
                    ParamPsqt, type * 64 + makeSquare(file, rank));

    // The outpost index is the square itself, with no type offset. Nine names per table cover
    // files b to d on ranks 3 to 5.
    for (ChessParameterTable table : {ParamOutpostKnight, ParamOutpostBishop})
        for (int rank = 2; rank <= 4; rank++)
            for (int file = 1; file <= 3; file++)
                add(std::string(table == ParamOutpostKnight ? "outpost_knight_" : "outpost_bishop_") +
                        indexName(file, rank),
                    table, makeSquare(file, rank));

    // first and last are the numbers written in the names. The entry addressed is always n - 1.
    struct Family {
        const char* prefix;
        ChessParameterTable table;
        int first, last;  // numbers in the names; entry n - 1
    };
    // For example, passed_pawn_base_3 addresses passedPawnBase[2], and mobility_queen_28 addresses
    // mobilityQueen[27].
    const Family numbered[] = {{"mobility_knight_", ParamMobilityKnight, 1, 9},
                               {"mobility_bishop_", ParamMobilityBishop, 1, 14},
                               {"mobility_rook_", ParamMobilityRook, 1, 15},
                               {"mobility_queen_", ParamMobilityQueen, 1, 28},
                               {"passed_pawn_base_", ParamPassedPawnBase, 3, 7},
                               {"passed_pawn_free_", ParamPassedPawnFree, 4, 7},
                               {"passed_pawn_king_own_", ParamPassedPawnKingOwn, 4, 7},
                               {"passed_pawn_king_opp_", ParamPassedPawnKingOpp, 4, 7},
                               {"passed_file_", ParamPassedFile, 1, 4}};
    for (const Family& family : numbered)
        for (int n = family.first; n <= family.last; n++)
            add(family.prefix + std::to_string(n), family.table, n - 1);

    // The file group is written as a letter. For example, eval_pawn_shield_c_rank_2 becomes 2 * 8
    // + 1 = 17, which parameter() reads as pawnShield[2][1].
    for (int group = 0; group < 4; group++)
        for (int n = 1; n <= 7; n++)
            add(std::string("eval_pawn_shield_") + char('a' + group) + "_rank_" + std::to_string(n),
                ParamPawnShield, group * 8 + n - 1);
    // Here the groups are numbered 1 to 4 instead of lettered. Ranks 2 to 5 address entries 1 to 4
    // of each row.
    for (ChessParameterTable table : {ParamPawnStormOpen, ParamPawnStormClose})
        for (int group = 1; group <= 4; group++)
            for (int n = 2; n <= 5; n++)
                add(std::string(table == ParamPawnStormOpen ? "eval_pawn_storm_open_"
                                                            : "eval_pawn_storm_close_") +
                        std::to_string(group) + "_rank_" + std::to_string(n),
                    table, (group - 1) * 8 + n - 1);

    // For material, the index is the piece type itself, not an offset into a list.
    const char* materialNames[] = {"material_pawn", "material_knight", "material_bishop",
                                   "material_rook", "material_queen"};
    for (int type = Pawn; type <= Queen; type++) add(materialNames[type - Pawn], ParamMaterial, type);

    // Name order; the index is the field order of SingleTerms.
    const std::pair<const char*, int> singles[] = {
        {"bishop_pair", 0},    {"doubled_pawn", 1},   {"isolated_pawn", 2},
        {"backward_pawn", 3},  {"rook_open_file", 4}, {"rook_semiopen_file", 5},
        {"rook_7th", 6},       {"trapped_pawn", 7},   {"trapped_knight", 9},
        {"trapped_bishop", 8}, {"trapped_rook", 10}};
    // Each name in this list is paired with its position in SingleTerms, not with its position
    // here.
    for (const auto& [name, index] : singles) add(name, ParamSingleTerm, index);
}

// Every table except the single terms is read directly, with the index split the way
// buildNameTable built it. No range check is made, so the index must be one that buildNameTable
// produced.
const ChessScorePair& ChessEvalParameters::parameter(const ChessEvalParameterEntry& entry) const {
    const int i = entry.index;
    switch (entry.table) {
    case ParamPsqt: return psqt[i / 64][i % 64];
    case ParamOutpostKnight: return outpostKnight[i];
    case ParamOutpostBishop: return outpostBishop[i];
    case ParamMobilityKnight: return mobilityKnight[i];
    case ParamMobilityBishop: return mobilityBishop[i];
    case ParamMobilityRook: return mobilityRook[i];
    case ParamMobilityQueen: return mobilityQueen[i];
    case ParamPassedPawnBase: return passedPawnBase[i];
    case ParamPassedPawnFree: return passedPawnFree[i];
    case ParamPassedFile: return passedFile[i];
    case ParamPassedPawnKingOwn: return passedPawnKingOwn[i];
    case ParamPassedPawnKingOpp: return passedPawnKingOpp[i];
    case ParamPawnShield: return pawnShield[i / 8][i % 8];
    case ParamPawnStormOpen: return pawnStormOpen[i / 8][i % 8];
    case ParamPawnStormClose: return pawnStormClose[i / 8][i % 8];
    case ParamMaterial: return material[i];
    case ParamSingleTerm: break;
    }
    // ParamSingleTerm breaks out of the switch and lands here: the index picks a member pointer
    // from SingleTerms.
    return this->*SingleTerms[i];
}

// Calls the const overload and casts the result back. This is sound because this overload is only
// reached through a non-const object.
ChessScorePair& ChessEvalParameters::parameter(const ChessEvalParameterEntry& entry) {
    return const_cast<ChessScorePair&>(std::as_const(*this).parameter(entry));
}

// The pointer points into nameTable, so the next buildNameTable invalidates it because it clears
// that table. A name that is not in the table gives nullptr.
const ChessEvalParameterEntry* ChessEvalParameters::findParameter(const std::string& name) const {
    for (const auto& entry : nameTable)
        if (entry.name == name) return &entry;
    return nullptr;
}

}  // namespace Velmar
