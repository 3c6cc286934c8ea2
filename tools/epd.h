// EPD lines: reading a file of them, their "bm" / "am" operands, and the
// position text a line stands for.
#pragma once

#include <string>
#include <vector>

namespace Velmar {

// Appends the non-empty lines of the file, each with its non-printable
// characters (outside 0x20..0x7E) removed; false when it cannot be opened.
bool loadEpdFile(const std::string& fileName, std::vector<std::string>& lines);

// The operand of the first occurrence of `opcode` in the line (up to the next
// ";", or to the end of the line), or "" when that occurrence is not an
// opcode standing on its own.
std::string getEpdOperand(const std::string& line, const std::string& opcode);

// Whether a piece of `list`, split at every single blank, equals `word`.
bool containsWord(const std::string& list, const std::string& word);

// The text to read the position from: the line itself, or, when the line is
// just the four EPD fields, those fields with the clocks "0 1" added (the FEN
// reader wants something after the en-passant field).
std::string epdPositionText(const std::string& line);

}  // namespace Velmar
