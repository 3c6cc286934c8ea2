/*
 * Minimal definitions of the parameter methods. No table is filled, and loading eval data or a
 * personality does nothing. findParameter finds nothing, every parameter() call returns
 * bishopPair, and setDefaults runs only postProcess and an empty name table.
 */
#include "eval/parameters.h"

namespace Velmar {

void ChessEvalParameters::setDefaults() { postProcess(); buildNameTable(); }
void ChessEvalParameters::buildNameTable() { nameTable.clear(); }
bool ChessEvalParameters::loadEvalData(const std::string&) { return false; }
void ChessEvalParameters::loadPersonality(const std::string&) { personalityLoaded = false; setDefaults(); }
void ChessEvalParameters::setPersonalityBase() {}
ChessScorePair& ChessEvalParameters::parameter(const ChessEvalParameterEntry&) { return bishopPair; }
const ChessScorePair& ChessEvalParameters::parameter(const ChessEvalParameterEntry&) const { return bishopPair; }
const ChessEvalParameterEntry* ChessEvalParameters::findParameter(const std::string&) const { return nullptr; }
void ChessEvalParameters::clampToLimits() {}
int ChessEvalParameters::staticEvalBound() const { return 0; }

}  // namespace Velmar
