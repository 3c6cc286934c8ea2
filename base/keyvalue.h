// Key/value text files (configuration, personality, eval data): lines of
// "key = value", read into a list in file order with unique keys.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace Velmar {

struct ChessKeyValue {
    std::string key;
    std::string value;
};

using ChessKeyValueList = std::vector<ChessKeyValue>;

// Longer lines are skipped (and logged): no file can make one line fill the
// memory.  The list stops taking new keys at MaxKeyValueEntries.
inline constexpr size_t MaxKeyValueLineLength = 8192;
inline constexpr size_t MaxKeyValueEntries = 4096;

// Extends the list with the settings of the file.  False, list untouched,
// when the file cannot be opened or is not a regular file.
bool readKeyValueFile(ChessKeyValueList& list, const std::string& fileName);

// Applies one line of the file to the list (the reader's per-line rule).
void addKeyValueLine(ChessKeyValueList& list, std::string line);

// The value of the key, or the default.
std::string getStringParameter(const ChessKeyValueList& list, const std::string& key,
                               const std::string& defaultValue);

// The key's value as a signed 32-bit integer; a missing key gives the
// default silently, a malformed or out-of-range value logs an error and gives
// the default.
int getIntParameter(const ChessKeyValueList& list, const std::string& key, int defaultValue);

}  // namespace Velmar
