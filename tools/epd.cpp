/*
 * Helpers that turn EPD text into what the test suite needs: loadEpdFile filters the lines of a
 * file, getEpdOperand pulls out one opcode's operand, containsWord checks a blank-separated answer
 * list, and epdPositionText pads a four-field line so the FEN reader accepts it.
 */
#include "tools/epd.h"

#include <fstream>
#include <sstream>

namespace Velmar {

bool loadEpdFile(const std::string& fileName, std::vector<std::string>& lines) {
    std::ifstream file(fileName);
    if (!file.is_open()) return false;
    std::string raw;
    while (std::getline(file, raw)) {
        std::string line;
        // Tabs and a trailing carriage return fall outside 0x20..0x7E and are dropped too, so line
        // endings do not affect the stored text.
        for (const char c : raw)
            if (c >= 0x20 && c <= 0x7E) line += c;
        if (!line.empty()) lines.push_back(line);
    }
    return true;
}

std::string getEpdOperand(const std::string& line, const std::string& opcode) {
    const size_t at = line.find(opcode);
    // A match at index 0 has no preceding character to test, so it is treated as no opcode.
    if (at == std::string::npos || at == 0) return "";
    const char before = line[at - 1];
    const size_t after = at + opcode.size();
    // Requiring a blank or ';' before the match and a blank after it rejects matches inside longer
    // words, such as "bm" within "abm".
    if ((before != ' ' && before != ';') || after >= line.size() || line[after] != ' ') return "";
    const size_t end = line.find(';', after);
    if (end == std::string::npos) return line.substr(after);
    return line.substr(after + 1, end - after - 1);
}

bool containsWord(const std::string& list, const std::string& word) {
    size_t start = 0;
    while (true) {
        const size_t blank = list.find(' ', start);
        if (list.compare(start, blank == std::string::npos ? std::string::npos : blank - start, word) == 0)
            return true;
        if (blank == std::string::npos) return false;
        start = blank + 1;
    }
}

std::string epdPositionText(const std::string& line) {
    std::istringstream words(line);
    std::string word;
    int count = 0;
    while (words >> word) ++count;
    if (count != 4) return line;
    const size_t last = line.find_last_not_of(' ');
    return line.substr(0, last + 1) + " 0 1";
}

}  // namespace Velmar
