/*
 * Text helpers: trimming blanks, and checking and converting decimal integers. parseInt32
 * validates with isInteger before it accumulates digits, and stringToInt wraps it with 0 as the
 * fallback.
 */
#include "base/textutil.h"

namespace Velmar {

static bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string trim(const std::string& text) {
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    size_t last = text.find_last_not_of(' ');
    // Example: " ab " gives first 1 and last 2, so substr(1, 2) is "ab".
    return text.substr(first, last - first + 1);
}

bool isInteger(const char* text, size_t length) {
    if (text == nullptr || length == 0) return false;
    // A lone '+' or '-' is therefore not an integer.
    if (length == 1) return isDigit(text[0]);
    if (!isDigit(text[0]) && text[0] != '+' && text[0] != '-') return false;
    for (size_t i = 1; i < length; i++)
        if (!isDigit(text[i])) return false;
    return true;
}

bool parseInt32(const std::string& text, int32_t& value) {
    if (!isInteger(text)) return false;
    size_t i = 0;
    bool negative = false;
    if (text[0] == '+' || text[0] == '-') {
        negative = text[0] == '-';
        i = 1;
    }
    // Accumulate in 64 bits and stop as soon as the 32-bit range is left, so
    // any number of digits is safe.
    const int64_t limit = negative ? 2147483648LL : 2147483647LL;
    int64_t magnitude = 0;
    for (; i < text.size(); i++) {
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > limit) return false;
    }
    // The negation happens in 64 bits, so -2147483648 converts to INT32_MIN without overflow.
    value = int32_t(negative ? -magnitude : magnitude);
    return true;
}

int stringToInt(const std::string& text) {
    int32_t value = 0;
    // Gives 0 both for "0" and for malformed or out-of-range text.
    return parseInt32(text, value) ? value : 0;
}

}  // namespace Velmar
