// Shape checks for the tools' texts whose values vary from run to run.
#pragma once

#include <cctype>
#include <string>

namespace VelmarTest {

// "hh:mm:ss.mmm", the hours with two or more digits.
inline bool isDurationText(const std::string& text) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos || colon < 2 || text.size() != colon + 10) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const size_t fromEnd = text.size() - i;
        const char expected = fromEnd == 7 || fromEnd == 10 ? ':' : (fromEnd == 4 ? '.' : '#');
        if (expected == '#' ? !std::isdigit(static_cast<unsigned char>(text[i])) : text[i] != expected) return false;
    }
    return true;
}

// Digits in groups of three separated by single blanks, the first group 1-3 digits.
inline bool isGroupedNumberText(const std::string& text) {
    if (text.empty()) return false;
    const size_t firstBlank = text.find(' ');
    const size_t first = firstBlank == std::string::npos ? text.size() : firstBlank;
    if (first == 0 || first > 3) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool blankHere = i >= first && (i - first) % 4 == 0;
        if (blankHere ? text[i] != ' ' : !std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    }
    return (text.size() - first) % 4 == 0;
}

// A text made of `label` and a value the check accepts.
template <typename Check>
bool labelled(const std::string& text, const std::string& label, Check check) {
    return text.compare(0, label.size(), label) == 0 && check(text.substr(label.size()));
}

}  // namespace VelmarTest
