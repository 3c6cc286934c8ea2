// The debug commands that both protocols pass their unknown words to.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "protocol/temp_files.h"
#include "support/shared_data.h"
#include "tools/module_test_util.h"
#include "tools/tool_text_checks.h"

namespace Velmar {
namespace {

using VelmarTest::ToolsModule;

// Each perft-family word answers through the caught protocol lines, not standard output. "perft"
// sends four lines, "perftd" ten and "divide" three. Node counts are grouped in threes with
// blanks, so 8902 shows as "8 902".
TEST(DebugCommands, PerftFamilySendsItsReports) {
    ToolsModule t;
    t.command("perft 3");
    ASSERT_EQ(t.caught.lines.size(), 4u);
    EXPECT_EQ(t.caught.lines[0], "Depth 3");
    EXPECT_EQ(t.caught.lines[1], "Nodes = 8 902");
    t.caught.lines.clear();
    t.command("perftd 2");
    ASSERT_EQ(t.caught.lines.size(), 10u);
    EXPECT_EQ(t.caught.lines[1], "Nodes           = 400");
    t.caught.lines.clear();
    t.command("divide 1");
    ASSERT_EQ(t.caught.lines.size(), 3u);
    EXPECT_TRUE(t.caught.lines[0].ends_with("\n\ntotal : 20"));
    // The tools object built for each command must remove itself from the engine's listeners once
    // the command ends.
    EXPECT_TRUE(t.module->engine.listeners.empty());
}

TEST(DebugCommands, DepthWordMissingOrNotANumber) {
    ToolsModule t;
    bool handled = false;
    // A bare "perft" is still handled but sends nothing. A depth word that is not a number is read
    // as depth 0 and gives a full report of zeros.
    EXPECT_EQ(t.command("perft", &handled), "");
    EXPECT_TRUE(handled);
    EXPECT_TRUE(t.caught.lines.empty());
    t.command("perft x");
    ASSERT_EQ(t.caught.lines.size(), 4u);
    EXPECT_EQ(t.caught.lines[0], "Depth 0");
    EXPECT_EQ(t.caught.lines[1], "Nodes = 0");
    t.caught.lines.clear();
    // Depths that are too large get no answer at all. A negative divide depth still runs and
    // counts each of the 20 start moves once.
    t.command("perft 128");
    t.command("divide 2147483647");
    EXPECT_TRUE(t.caught.lines.empty());
    t.command("divide -3");
    EXPECT_TRUE(t.caught.lines[0].ends_with("\n\ntotal : 20"));
}

TEST(DebugCommands, PositionTexts) {
    ToolsModule t;
    ASSERT_TRUE(t.module->engine.playMoves("e2e4 c7c5 g1f3"));
    // This is a byte-for-byte copy taken before the commands run. The last check uses it to prove
    // that none of the printers leaves the position changed.
    const ChessPosition before = t.module->engine.position;
    t.command("printFEN");
    t.command("printHashKey");
    t.command("eval");
    ASSERT_EQ(t.caught.lines.size(), 3u);
    EXPECT_EQ(t.caught.lines[0], "rnbqkbnr/pp1ppppp/8/2p5/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 1 1");
    // The hash key is sent as exactly 16 hex digits, and they must parse back to the position's
    // own key.
    EXPECT_EQ(t.caught.lines[1].size(), 16u);
    EXPECT_EQ(std::stoull(t.caught.lines[1], nullptr, 16), before.key);
    EXPECT_TRUE(t.caught.lines[2].starts_with("eval = ")) << t.caught.lines[2];
    const std::string picture = t.command("printBoard");
    EXPECT_TRUE(picture.starts_with("\n|---|")) << picture;
    EXPECT_TRUE(picture.ends_with("Black to play\n")) << picture;
    // printBoard writes its picture only to standard output, so the caught line count is still the
    // three from before.
    EXPECT_EQ(t.caught.lines.size(), 3u);  // the picture is not sent
    EXPECT_EQ(std::memcmp(&before, &t.module->engine.position, sizeof before), 0);
}

TEST(DebugCommands, EvalMatchesTheEvaluation) {
    ToolsModule t;
    ASSERT_TRUE(t.module->engine.setPosition("4k3/8/8/8/8/8/8/R3K3 w - - 0 1"));
    auto table = std::make_unique<ChessPawnHashTable>();
    // The score is computed on a fresh pawn table with a full window. The command's line must
    // equal this score divided by 100 with two decimals.
    const int score = t.module->engine.evalParams.evaluate(t.module->engine.position, table.get(), -32000, 32000);
    t.command("eval");
    char expected[64];
    std::snprintf(expected, sizeof expected, "eval = %.2f", score / 100.0);
    ASSERT_EQ(t.caught.lines.size(), 1u);
    EXPECT_EQ(t.caught.lines[0], expected);
    // A rook up must be worth more than 300 centipawns, so the match above is not between two zero
    // scores.
    EXPECT_GT(score, 300);
}

TEST(DebugCommands, UnknownWordsAreLeftAlone) {
    ToolsModule t;
    // It starts as true so that the check proves the command wrote false. Words are matched with
    // case, so "printfen" is unknown.
    bool handled = true;
    EXPECT_EQ(t.command("printfen", &handled), "");
    EXPECT_FALSE(handled);
    EXPECT_EQ(t.command("", &handled), "");
    EXPECT_FALSE(handled);
    EXPECT_TRUE(t.caught.lines.empty());
}

TEST(DebugCommands, BookMoves) {
    ToolsModule t;
    t.module->engine.bookLoaded = false;
    EXPECT_EQ(t.command("showBookMoves"), "book not loaded\n");
    // Wanted but never opened (the book switched off in the settings).
    t.module->engine.bookLoaded = true;
    // Setting the flag alone is not enough: without an opened book the same refusal is written.
    EXPECT_EQ(t.command("showBookMoves"), "book not loaded\n");
    EXPECT_TRUE(t.caught.lines.empty());
}

TEST(DebugCommands, BookMovesFromTheSharedBook) {
    // The test is skipped when the shared book file is absent. The listing goes to standard output
    // and nothing goes to protocol lines.
    VELMAR_REQUIRE_SHARED_FILE(book, "books/performance.bin");
    ToolsModule t;
    ASSERT_TRUE(t.module->engine.book.open(book));
    t.module->engine.bookLoaded = true;
    const std::string listing = t.command("showBookMoves");
    EXPECT_NE(listing.find("   e2-e4 = "), std::string::npos) << listing;
    EXPECT_TRUE(listing.ends_with(" %)\n")) << listing;
    EXPECT_TRUE(t.caught.lines.empty());
}

// A search that runs until stopped.
void startEndlessSearch(ChessModule& module) {
    // Infinite mode keeps the search alive until stopSearch, so the loop below always runs against
    // a live search.
    module.engine.limits.mode = SearchModeInfinite;
    module.engine.startSearch(false);
    ASSERT_TRUE(module.searchRunning());
}

TEST(DebugCommands, RefusedWhileASearchRuns) {
    for (int protocol : {int(ProtocolUCI), int(ProtocolCECP)}) {
        ToolsModule t;
        t.module->protocolType = protocol;
        ASSERT_TRUE(t.module->engine.playMoves("e2e4"));
        const ChessPosition before = t.module->engine.position;
        startEndlessSearch(*t.module);
        // Every debug word is refused the same way while a search runs, whether it would print its
        // answer or send it.
        for (const char* line : {"perft 4", "perftd 3", "divide 3", "printBoard", "eval", "printHashKey",
                                 "printFEN", "showBookMoves"}) {
            t.caught.lines.clear();
            bool handled = false;
            EXPECT_EQ(t.command(line, &handled), "") << line;
            EXPECT_TRUE(handled);
            ASSERT_EQ(t.caught.lines.size(), 1u) << line;
            // The word named in the refusal is the text before the first blank, so "perft 4" is
            // reported as "perft".
            const std::string word = std::string(line).substr(0, std::string(line).find(' '));
            EXPECT_EQ(t.caught.lines[0], protocol == ProtocolUCI
                                             ? "info string " + word + " refused: engine is searching"
                                             : "Error (engine is searching): " + word);
            EXPECT_TRUE(t.module->searchRunning()) << "the search goes on";
        }
        EXPECT_TRUE(t.module->engine.listeners.empty());
        t.module->engine.stopSearch();
        // Once the search has stopped, the position must equal the copy taken before it started.
        EXPECT_EQ(std::memcmp(&before, &t.module->engine.position, sizeof before), 0);
        // Idle again: the commands answer.
        t.caught.lines.clear();
        t.command("printFEN");
        ASSERT_EQ(t.caught.lines.size(), 1u);
        EXPECT_EQ(t.caught.lines[0], "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3 0 1");
    }
}

}  // namespace
}  // namespace Velmar
