/*
 * Splits a protocol line into words at single blanks, and returns the unread rest for FENs and
 * move lists.
 */
#include "protocol/protocol.h"

#include <iterator>

namespace Velmar {

bool nextWord(std::istream& words, std::string& word) {
    word.clear();
    if (words.peek() == std::char_traits<char>::eof()) return false;
    std::getline(words, word, ' ');
    return true;
}

std::string restOfLine(std::istream& words) {
    return std::string(std::istreambuf_iterator<char>(words), std::istreambuf_iterator<char>());
}

}  // namespace Velmar
