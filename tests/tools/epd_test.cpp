// Reading EPD lines and their operations.
#include "tools/epd.h"

#include <gtest/gtest.h>

#include "board/position.h"
#include "protocol/temp_files.h"

namespace Velmar {
namespace {

TEST(EpdFile, KeepsPrintableCharactersOfNonEmptyLines) {
    // Carriage returns, tabs and the non-ASCII byte are dropped. A line left empty after dropping
    // is skipped, but a line of blanks is kept.
    VelmarTest::TempFile file("a b\r\n\n\t\r\nc\td\xE9;\n   \nlast");
    std::vector<std::string> lines{"kept"};
    // Lines are appended after whatever the vector already holds, so "kept" stays first.
    ASSERT_TRUE(loadEpdFile(file.str(), lines));
    EXPECT_EQ(lines, (std::vector<std::string>{"kept", "a b", "cd;", "   ", "last"}));
}

TEST(EpdFile, MissingFile) {
    VelmarTest::TempPath missing;
    std::vector<std::string> lines;
    // A file that cannot be opened gives false and adds nothing to the vector.
    EXPECT_FALSE(loadEpdFile(missing.str(), lines));
    EXPECT_TRUE(lines.empty());
}

TEST(EpdOperand, Cases) {
    const struct {
        const char* line;
        const char* opcode;
        const char* operand;
    } cases[] = {
        {"8/8/8/8/8/8/8/K6k w - - bm Nf3+; id \"x\";", "bm", "Nf3+"},
        {"8/8/8/8/8/8/8/K6k w - - bm e4 d4; am Qh5;", "bm", "e4 d4"},
        {"8/8/8/8/8/8/8/K6k w - - bm e4 d4; am Qh5;", "am", "Qh5"},
        {"8/8/8/8/8/8/8/K6k w - - bm e4 d4", "bm", " e4 d4"},       // no ";": to the end, blank kept
        {"8/8/8/8/8/8/8/K6k w - - id \"x\";bm e4;", "bm", "e4"},    // after a ";"
        {"8/8/8/8/8/8/8/K6k w - - bm e4;", "am", ""},
        {"bm e4;", "bm", ""},                                         // at the very start
        {"8/8/8/8/8/8/8/K6k w - - bm", "bm", ""},                     // nothing after it
        {"8/8/8/8/8/8/8/K6k w - - bm;", "bm", ""},                    // no blank after it
        {"8/8/8/8/8/8/8/K6k w - - c0 \"ebm x\"; bm e4;", "bm", ""},    // only the first occurrence counts
        {"8/8/8/8/8/8/8/K6k w - - bm ;", "bm", ""},
    };
    // The operand runs from just after the opcode to the next ";" or the end of the line. The
    // opcode must have a blank or ";" before it and a blank after it. Only its first occurrence in
    // the line is tried, even when that occurrence sits inside a quoted string.
    for (const auto& c : cases) EXPECT_EQ(getEpdOperand(c.line, c.opcode), c.operand) << c.line;
}

TEST(EpdOperand, ContainsWord) {
    EXPECT_TRUE(containsWord("e4 d4", "e4"));
    EXPECT_TRUE(containsWord("e4 d4", "d4"));
    EXPECT_FALSE(containsWord("e4 d4", "e"));
    EXPECT_FALSE(containsWord("e4 d4", "e4 d4"));
    EXPECT_TRUE(containsWord(" e4", "e4"));
    // The text is split at each single blank, so two blanks in a row make an empty piece, and that
    // piece matches the empty word. An empty text is itself one empty piece.
    EXPECT_TRUE(containsWord("e4  d4", ""));  // two blanks give an empty piece
    EXPECT_FALSE(containsWord("e4 d4", ""));
    EXPECT_TRUE(containsWord("", ""));
}

TEST(EpdPosition, FourFieldsGetClocks) {
    const struct {
        const char* line;
        const char* text;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - -", "4k3/8/8/8/8/8/8/4K3 w - - 0 1"},
        {"4k3/8/8/8/8/8/8/4K3 w - -  ", "4k3/8/8/8/8/8/8/4K3 w - - 0 1"},
        {"4k3/8/8/8/8/8/8/4K3 w - - bm Kd2;", "4k3/8/8/8/8/8/8/4K3 w - - bm Kd2;"},
        {"4k3/8/8/8/8/8/8/4K3 w - - 3 9", "4k3/8/8/8/8/8/8/4K3 w - - 3 9"},
        {"4k3/8/8/8/8/8/8/4K3 w -", "4k3/8/8/8/8/8/8/4K3 w -"},
    };
    // A line of exactly four fields, trailing blanks ignored, gets " 0 1" appended. Lines with
    // operations, with clocks or with only three fields come back unchanged.
    for (const auto& c : cases) EXPECT_EQ(epdPositionText(c.line), c.text) << c.line;

    ChessPosition p{};
    // setFEN itself refuses four fields, which is why the clocks are added. A three-field line
    // stays unreadable even after passing through epdPositionText.
    EXPECT_FALSE(p.setFEN("4k3/8/8/8/8/8/8/4K3 w - -"));
    EXPECT_TRUE(p.setFEN(epdPositionText("4k3/8/8/8/8/8/8/4K3 w - -")));
    EXPECT_TRUE(p.setFEN(epdPositionText("4k3/8/8/8/8/8/8/4K3 w - - bm Kd2;")));
    EXPECT_FALSE(p.setFEN(epdPositionText("4k3/8/8/8/8/8/8/4K3 w -")));
}

}  // namespace
}  // namespace Velmar
