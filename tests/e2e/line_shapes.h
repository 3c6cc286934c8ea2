// Checking the shape of protocol lines word by word (std::regex is avoided:
// it is slow under the sanitizers and makes the compiler warn there).
//
// A shape is words separated by blanks:  <n> an unsigned number, <i> a
// signed one, <move> a coordinate move, <word> any word, <moves> any number
// of moves up to the end, <rest> anything up to the end, {a|b} one of the
// words, [x+y] the words x y or nothing; any other word stands for itself.
#pragma once

#include <cctype>
#include <string>
#include <vector>

#include "e2e/engine_process.h"

namespace VelmarTest {

inline bool isUnsignedWord(const std::string& w) {
    if (w.empty()) return false;
    for (char c : w)
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

inline bool isSignedWord(const std::string& w) {
    return isUnsignedWord(w) || (w.size() > 1 && w[0] == '-' && isUnsignedWord(w.substr(1)));
}

inline bool isMoveWord(const std::string& w) {
    if (w.size() != 4 && w.size() != 5) return false;
    auto file = [](char c) { return c >= 'a' && c <= 'h'; };
    auto rank = [](char c) { return c >= '1' && c <= '8'; };
    if (!file(w[0]) || !rank(w[1]) || !file(w[2]) || !rank(w[3])) return false;
    return w.size() == 4 || std::string("qrbn").find(w[4]) != std::string::npos;
}

inline std::vector<std::string> splitOn(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

inline bool wordFits(const std::string& w, const std::string& token) {
    if (token == "<n>") return isUnsignedWord(w);
    if (token == "<i>") return isSignedWord(w);
    if (token == "<move>") return isMoveWord(w);
    if (token == "<word>") return !w.empty();
    if (token.size() > 2 && token.front() == '{' && token.back() == '}') {
        for (const auto& choice : splitOn(token.substr(1, token.size() - 2), '|'))
            if (wordFits(w, choice)) return true;
        return false;
    }
    return w == token;
}

inline bool shapeFits(const std::vector<std::string>& words, size_t i, const std::vector<std::string>& tokens,
                      size_t j) {
    if (j == tokens.size()) return i == words.size();
    const std::string& t = tokens[j];
    if (t == "<rest>") return true;
    if (t == "<moves>") {
        for (size_t k = i; k < words.size(); ++k)
            if (!isMoveWord(words[k])) return false;
        return j + 1 == tokens.size();
    }
    if (t.size() > 2 && t.front() == '[' && t.back() == ']') {
        const auto group = splitOn(t.substr(1, t.size() - 2), '+');
        bool fits = i + group.size() <= words.size();
        for (size_t k = 0; fits && k < group.size(); ++k) fits = wordFits(words[i + k], group[k]);
        if (fits && shapeFits(words, i + group.size(), tokens, j + 1)) return true;
        return shapeFits(words, i, tokens, j + 1);
    }
    return i < words.size() && wordFits(words[i], t) && shapeFits(words, i + 1, tokens, j + 1);
}

inline bool fitsShape(const std::string& line, const std::string& shape) {
    return shapeFits(splitWords(line), 0, splitWords(shape), 0);
}

// One UCI search report: every field in its place.
inline const char* const UciInfoShape =
    "info [multipv+<n>] depth <n> seldepth <n> score {cp|mate} <i> [{upperbound|lowerbound}] time <n> nodes <n> "
    "nps <n> tbhits <n> pv <moves>";

// One CECP thinking line: depth, score, centiseconds, nodes, moves.
inline const char* const CecpThinkingShape = "<n> <i> <n> <n> <moves>";

}  // namespace VelmarTest
