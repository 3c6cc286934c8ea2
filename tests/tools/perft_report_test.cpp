// The perft family's counts and report texts, from the engine's game position.
#include "tools/perft_report.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "board/movetext.h"
#include "search/engine.h"
#include "tools/chesstools.h"
#include "tools/perft.h"
#include "tools/tool_text_checks.h"

namespace Velmar {
namespace {

const char* const StartFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1";
// Castling, e.p. captures and promotions all occur here, as the detailed counts below show: 15 172
// promotions and 128 013 castles at depth 4.
const char* const Kiwipete = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";

class PerftReportTest : public ::testing::Test {
protected:
    // Each test gets a new engine, so no position or listener carries over from another test.
    void SetUp() override { engine = std::make_unique<ChessEngine>(); }
    void setPosition(const std::string& fen) { ASSERT_TRUE(engine->setPosition(fen)) << fen; }

    std::unique_ptr<ChessEngine> engine;
};

// Only the shape of the last two report lines is checked: a label followed by a duration, and a
// label followed by a digit-grouped speed. Their values change from run to run.
void expectTimingLines(const std::string& time, const std::string& speed, const std::string& timeLabel,
                       const std::string& speedLabel) {
    EXPECT_TRUE(VelmarTest::labelled(time, timeLabel, VelmarTest::isDurationText)) << time;
    EXPECT_TRUE(VelmarTest::labelled(speed, speedLabel, VelmarTest::isGroupedNumberText)) << speed;
}

TEST_F(PerftReportTest, PerftLines) {
    setPosition(StartFen);
    const ChessPosition before = engine->position;
    // ChessTools works on the engine's own position, so the memcmp below proves that perftReport
    // undoes every move it makes.
    ChessTools tools(engine.get(), &engine->position);
    const auto lines = perftReport(tools, 3);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Depth 3");
    EXPECT_EQ(lines[1], "Nodes = 8 902");
    expectTimingLines(lines[2], lines[3], "Time  = ", "Speed = ");
    EXPECT_EQ(std::memcmp(&before, &engine->position, sizeof before), 0);
}

TEST_F(PerftReportTest, DepthBelowOneCountsNothing) {
    setPosition(StartFen);
    // The lowest int is written as -2147483647 - 1 because 2147483648 does not fit an int as a
    // literal. Every depth below one reports zero nodes and a speed of 0.
    for (int depth : {0, -1, -2147483647 - 1}) {
        ChessTools tools(engine.get(), &engine->position);
        const auto lines = perftReport(tools, depth);
        EXPECT_EQ(lines[0], "Depth " + std::to_string(depth));
        EXPECT_EQ(lines[1], "Nodes = 0");
        EXPECT_EQ(lines[3], "Speed = 0");
        ChessTools detailed(engine.get(), &engine->position);
        const auto stats = perftDetailedReport(detailed, depth);
        for (int i = 1; i <= 7; ++i) EXPECT_TRUE(stats[i].ends_with("= 0")) << stats[i];
    }
}

struct DetailedCase {
    const char* fen;
    int depth;
    // The counts are grouped with blanks as the report prints them, in the order of the labels
    // below.
    std::vector<std::string> counts;  // nodes, captures, e.p., checks, mates, promotions, castles
};

TEST_F(PerftReportTest, DetailedMatchesPublishedTables) {
    const DetailedCase cases[] = {
        {StartFen, 3, {"8 902", "34", "0", "12", "0", "0", "0"}},
        {StartFen, 5, {"4 865 609", "82 719", "258", "27 351", "347", "0", "0"}},
        {Kiwipete, 4, {"4 085 603", "757 163", "1 929", "25 523", "43", "15 172", "128 013"}},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 5, {"674 624", "52 051", "1 165", "52 950", "0", "0", "0"}},
    };
    const char* const labels[] = {"Nodes           = ", "Nodes captures  = ", "Nodes e.p       = ",
                                  "Nodes check     = ", "Nodes mate      = ", "Nodes promotion = ",
                                  "Nodes castle    = "};
    for (const DetailedCase& c : cases) {
        setPosition(c.fen);
        ChessTools tools(engine.get(), &engine->position);
        const auto lines = perftDetailedReport(tools, c.depth);
        // One depth line, seven counters, a time line and a speed line make ten lines.
        ASSERT_EQ(lines.size(), 10u);
        EXPECT_EQ(lines[0], "Depth " + std::to_string(c.depth));
        for (int i = 0; i < 7; ++i) EXPECT_EQ(lines[1 + i], labels[i] + c.counts[i]) << c.fen;
        expectTimingLines(lines[8], lines[9], "Time            = ", "Speed           = ");
    }
}

TEST_F(PerftReportTest, DivideLayout) {
    setPosition(StartFen);
    ChessTools tools(engine.get(), &engine->position);
    const auto messages = divideReport(tools, 2);
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(tools.divideCount, 20u);
    const std::string& table = messages[0];
    // Move names are right-aligned in ten columns. Each of the 20 start moves has 20 replies, so
    // depth 2 totals 20 × 20 = 400.
    EXPECT_NE(table.find("     e2-e4 : 20\n"), std::string::npos) << table;
    EXPECT_NE(table.find("    Ng1-f3 : 20\n"), std::string::npos) << table;
    EXPECT_TRUE(table.ends_with(" : 20\n\ntotal : 400")) << table;
    expectTimingLines(messages[1], messages[2], "Time  = ", "Speed = ");
}

TEST_F(PerftReportTest, DivideBelowDepthTwoCountsEachMoveOnce) {
    setPosition(Kiwipete);
    // Depths of 1 and below are all treated as depth 1. Each of the 48 legal moves is listed with
    // a count of one, castling moves included.
    for (int depth : {1, 0, -7}) {
        ChessTools tools(engine.get(), &engine->position);
        const auto messages = divideReport(tools, depth);
        EXPECT_EQ(tools.divideCount, 48u);
        for (uint32_t i = 0; i < tools.divideCount; ++i) EXPECT_EQ(tools.divideResults[i].nodes, 1u);
        EXPECT_TRUE(messages[0].ends_with("\n\ntotal : 48")) << messages[0];
        EXPECT_NE(messages[0].find("       O-O : 1\n"), std::string::npos);
        EXPECT_NE(messages[0].find("     O-O-O : 1\n"), std::string::npos);
    }
}

TEST_F(PerftReportTest, DivideWithoutLegalMoves) {
    setPosition("7k/5Q2/6K1/8/8/8/8/8 b - - 0 1");  // stalemate
    ChessTools tools(engine.get(), &engine->position);
    // With no legal moves the table has no move lines, so only the total is left, after a single
    // newline.
    EXPECT_EQ(divideReport(tools, 3)[0], "\ntotal : 0");
}

// ChessTools adds itself to the engine's listeners when built and must remove itself when
// destroyed.
TEST_F(PerftReportTest, ToolsListenWhileTheyLive) {
    {
        ChessTools tools(engine.get(), &engine->position);
        ASSERT_EQ(engine->listeners.size(), 1u);
        EXPECT_EQ(engine->listeners[0], &tools);
    }
    EXPECT_TRUE(engine->listeners.empty());
}

const char* const StockfishPath = "/usr/games/stockfish";

// The engine counts as present only if its file opens for reading.
bool stockfishPresent() {
    std::FILE* probe = std::fopen(StockfishPath, "r");
    if (probe) std::fclose(probe);
    return probe != nullptr;
}

// Stockfish's "go perft" lines by move.
std::map<std::string, uint64_t> stockfishDivide(const std::string& fen, int depth) {
    std::map<std::string, uint64_t> counts;
    const std::string path = StockfishPath;
    // The position, a perft of the given depth and quit are piped through printf into the engine's
    // standard input. Its error output is discarded.
    const std::string command = "printf 'position fen " + fen + "\\ngo perft " + std::to_string(depth) +
                                "\\nquit\\n' | " + path + " 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return counts;
    // Lines "e2e4: 20"; the summary line "Nodes searched: N" is no move.
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        const std::string text(buffer);
        const size_t colon = text.find(": ");
        // A move word has four characters, or five with a promotion piece, and starts with a file
        // letter. This drops "Nodes searched: N" and every other line.
        if (colon < 4 || colon > 5 || text[0] < 'a' || text[0] > 'h') continue;
        counts[text.substr(0, colon)] = std::stoull(text.substr(colon + 2));
    }
    pclose(pipe);
    return counts;
}

TEST_F(PerftReportTest, DivideAgreesWithStockfish) {
    const std::pair<const char*, int> cases[] = {
        {StartFen, 4},
        {Kiwipete, 3},
        {"8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", 4},
        {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", 3},
        {"rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", 3},
    };
    // The test is skipped rather than failed when the engine is missing. An empty map from
    // stockfishDivide later means the engine gave no perft lines.
    if (!stockfishPresent()) GTEST_SKIP() << "stockfish not available";
    for (const auto& [fen, depth] : cases) {
        const auto expected = stockfishDivide(fen, depth);
        ASSERT_FALSE(expected.empty()) << "no perft lines from stockfish for " << fen;
        setPosition(fen);
        ChessTools tools(engine.get(), &engine->position);
        divideReport(tools, depth);
        ChessMoveList legal;
        legalMoves(engine->position, legal);
        // divideResults must follow the order of legalMoves, so index i refers to the same move in
        // both, and the two counts must match.
        ASSERT_EQ(uint32_t(legal.end), tools.divideCount);
        std::map<std::string, uint64_t> ours;
        for (int i = 0; i < legal.end; ++i) {
            EXPECT_EQ(tools.divideResults[i].move, moveToString(legal.moves[i].move));
            // The map is keyed by formatMove's text so that it can be compared with the move words
            // read from the other engine.
            ours[engine->formatMove(legal.moves[i].move)] = tools.divideResults[i].nodes;
        }
        EXPECT_EQ(ours, expected) << fen;
    }
}

}  // namespace
}  // namespace Velmar
