// Small text helpers shared by the file readers, the protocols and the
// command line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Velmar {

// The text without leading and trailing blanks (the character ' ' only).
std::string trim(const std::string& text);

// An optional '+' or '-' followed by decimal digits (a single character must
// be a digit).  Leading zeros are fine; blanks, points and exponents are not.
bool isInteger(const char* text, size_t length);
inline bool isInteger(const std::string& text) { return isInteger(text.data(), text.size()); }

// The value of an integer text that fits in 32 signed bits; false otherwise.
bool parseInt32(const std::string& text, int32_t& value);

// The value of an integer text that fits in 32 signed bits, else 0.
int stringToInt(const std::string& text);

}  // namespace Velmar
