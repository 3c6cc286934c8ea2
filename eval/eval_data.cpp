// Eval-data files: "<parameter name>_mid" or "_end" = integer, laid over the
// tables through the name table.
#include <algorithm>
#include <cstdint>

#include "eval/parameters.h"
#include "base/keyvalue.h"
#include "base/logger.h"
#include "base/textutil.h"

namespace Velmar {

namespace {

// The value of an integer text (sign and digits), brought into [low, high];
// any number of digits is safe.
int clampedValue(const std::string& text, int low, int high) {
    size_t i = (text[0] == '+' || text[0] == '-') ? 1 : 0;
    int64_t magnitude = 0;
    for (; i < text.size() && magnitude <= INT64_C(1) << 40; i++)
        magnitude = magnitude * 10 + (text[i] - '0');
    int64_t value = text[0] == '-' ? -magnitude : magnitude;
    return int(std::clamp<int64_t>(value, low, high));
}

}  // namespace

bool ChessEvalParameters::loadEvalData(const std::string& fileName) {
    ChessKeyValueList list;
    if (!readKeyValueFile(list, fileName)) {
        ChessLogMessage(LogInfo) << "file not found : '" << fileName << "'";
        return false;
    }
    if (nameTable.empty()) buildNameTable();

    for (const ChessKeyValue& pair : list) {
        const std::string& key = pair.key;
        if (key.size() <= 4) {
            ChessLogMessage(LogError) << "bad parameter : " << key;
            return false;
        }
        const std::string name = key.substr(0, key.size() - 4);
        const std::string suffix = key.substr(key.size() - 4);
        const ChessEvalParameterEntry* entry = findParameter(name);
        if (entry == nullptr) {
            ChessLogMessage(LogWarning) << "unknown parameter : " << name;
            continue;
        }
        if (!isInteger(pair.value) || (suffix != "_mid" && suffix != "_end")) {
            ChessLogMessage(LogError) << "bad parameter : " << key;
            return false;
        }
        // Outside input: keep every value within the range the evaluation
        // is built for.
        const int low = parameterMinimum(entry->table), high = parameterMaximum(entry->table);
        const int value = clampedValue(pair.value, low, high);
        int32_t exact = 0;
        if (!parseInt32(pair.value, exact) || exact != value)
            ChessLogMessage(LogWarning) << "value out of range in parameter " << key << " : "
                                        << pair.value << ", using " << value;
        ChessScorePair& target = parameter(*entry);
        (suffix == "_mid" ? target.mid : target.end) = value;
    }
    return true;
}

}  // namespace Velmar
