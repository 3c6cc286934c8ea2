// The debug commands through the real program, in both protocols.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/shared_data.h"
#include "tools/program_run.h"

namespace VelmarTest {
namespace {

// The board is printed with rank 8 at the top and the side to move below it; after 1.e4 the pawn
// stands on e4 and it is Black to play.
const std::vector<std::string> StartBoard = {
    "",
    "|---|---|---|---|---|---|---|---|",
    "| r | n | b | q | k | b | n | r |",
    "|---|---|---|---|---|---|---|---|",
    "| p | p | p | p | p | p | p | p |",
    "|---|---|---|---|---|---|---|---|",
    "|   |   |   |   |   |   |   |   |",
    "|---|---|---|---|---|---|---|---|",
    "|   |   |   |   |   |   |   |   |",
    "|---|---|---|---|---|---|---|---|",
    "|   |   |   |   | P |   |   |   |",
    "|---|---|---|---|---|---|---|---|",
    "|   |   |   |   |   |   |   |   |",
    "|---|---|---|---|---|---|---|---|",
    "| P | P | P | P |   | P | P | P |",
    "|---|---|---|---|---|---|---|---|",
    "| R | N | B | Q | K | B | N | R |",
    "|---|---|---|---|---|---|---|---|",
    "Black to play",
};

// Where `block` starts as consecutive lines of `lines`, or npos.
size_t findBlock(const std::vector<std::string>& lines, const std::vector<std::string>& block) {
    // A block longer than the list cannot match; returning here avoids the size subtraction the
    // loop condition would otherwise need.
    if (lines.size() < block.size()) return std::string::npos;
    for (size_t i = 0; i + block.size() <= lines.size(); ++i)
        if (std::equal(block.begin(), block.end(), lines.begin() + long(i))) return i;
    return std::string::npos;
}

bool hasLine(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Checks the reply to each debug command after 1.e4, wherever it appears among the protocol's own
// lines.
void expectPositionReplies(const std::vector<std::string>& lines) {
    EXPECT_TRUE(hasLine(lines, "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"));
    EXPECT_NE(findBlock(lines, StartBoard), std::string::npos);
    EXPECT_TRUE(hasLine(lines, "book not loaded"));
    EXPECT_TRUE(hasLine(lines, "Nodes = 600"));  // perft 2 after 1.e4
    // Detailed perft 1 after 1.e4 gives Black's 20 moves, and divide 1 gives the same total.
    EXPECT_TRUE(hasLine(lines, "Nodes           = 20"));
    EXPECT_TRUE(hasLine(lines, "total : 20"));
    const auto key = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
        // The hash key is printed as exactly 16 lowercase hex digits.
        return l.size() == 16 && l.find_first_not_of("0123456789abcdef") == std::string::npos;
    });
    EXPECT_NE(key, lines.end()) << "no hash key line";
    const auto eval = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.starts_with("eval = "); });
    ASSERT_NE(eval, lines.end());
    const std::string value = eval->substr(7);
    // The evaluation is printed with exactly two decimals: the text after the dot is three
    // characters counting the dot.
    EXPECT_EQ(value.size() - value.find('.'), 3u) << *eval;
}

// A bare "perft" and an unknown command close the list; the run must still end with status 0.
const std::string Commands =
    "printFEN\nprintHashKey\neval\nprintBoard\nshowBookMoves\nperft 2\nperftd 1\ndivide 1\nperft\nnoSuchCommand\n";

TEST(DebugCommandsProgram, Uci) {
    ProgramFolder folder;
    folder.writeFile("velmar.ini", "LogLevel = 31\n");  // GUI lines logged too
    const ProgramRun run = folder.runWithInput({}, "uci\nposition startpos moves e2e4\n" + Commands + "quit\n");
    EXPECT_EQ(run.status, 0);
    expectPositionReplies(run.lines());
    // The replies sent through the module reach the log; the picture does not.
    const std::string log = readWholeFile(folder.path("logfile.txt"));
    // Lines sent to the GUI appear in the log after a ">> " prefix.
    EXPECT_NE(log.find(">> rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1"), std::string::npos);
    EXPECT_EQ(log.find("| r | n | b |"), std::string::npos);
    // The book reply stays out of the log just as the board does.
    EXPECT_EQ(log.find("book not loaded"), std::string::npos);
}

TEST(DebugCommandsProgram, Cecp) {
    ProgramFolder folder;
    const ProgramRun run = folder.runWithInput(
        {}, "xboard\nprotover 2\nnew\nforce\nsetboard rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1\n" +
                Commands + "quit\n");
    EXPECT_EQ(run.status, 0);
    expectPositionReplies(run.lines());
}

TEST(DebugCommandsProgram, BookMovesOfTheSharedBook) {
    VELMAR_REQUIRE_SHARED_FILE(book, "books/performance.bin");
    ProgramFolder folder;
    folder.writeFile("velmar.ini", "Book = 1\nBookFile = " + book + "\n");
    const ProgramRun run = folder.runWithInput({}, "uci\nposition startpos\nshowBookMoves\nquit\n");
    const auto lines = run.lines();
    const auto first = std::find_if(lines.begin(), lines.end(),
                                    [](const std::string& l) { return l.ends_with(" %)") && l.substr(8, 3) == " = "; });
    ASSERT_NE(first, lines.end()) << run.out;
    // The listing is the same as the command-line printer's.
    const ProgramRun printer =
        folder.run({"-probebook", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1"});
    // The command-line output must appear as one unbroken block in the protocol output.
    EXPECT_NE(run.out.find(printer.out), std::string::npos) << printer.out;
}

TEST(DebugCommandsProgram, RefusedWhileSearching) {
    ProgramFolder folder;
    const ProgramRun uci = folder.runWithInput(
        {}, "uci\nposition startpos\ngo infinite\nperft 4\nprintFEN\nstop\nprintFEN\nquit\n");
    const auto lines = uci.lines();
    EXPECT_TRUE(hasLine(lines, "info string perft refused: engine is searching")) << uci.out;
    EXPECT_TRUE(hasLine(lines, "info string printFEN refused: engine is searching")) << uci.out;
    EXPECT_FALSE(hasLine(lines, "Depth 4"));
    // After stop the position is still the start position, so the refused perft did not change it.
    EXPECT_TRUE(hasLine(lines, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1")) << uci.out;

    const ProgramRun cecp =
        folder.runWithInput({}, "xboard\nprotover 2\nnew\nanalyze\neval\nprintBoard\nexit\nprintFEN\nquit\n");
    const auto cecpLines = cecp.lines();
    EXPECT_TRUE(hasLine(cecpLines, "Error (engine is searching): eval")) << cecp.out;
    EXPECT_TRUE(hasLine(cecpLines, "Error (engine is searching): printBoard")) << cecp.out;
    EXPECT_TRUE(hasLine(cecpLines, "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1")) << cecp.out;
}

}  // namespace
}  // namespace VelmarTest
