// The EPD test suite run on the engine's search threads.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "protocol/temp_files.h"
#include "search/engine.h"
#include "tools/chesstools.h"
#include "tools/tool_text_checks.h"

namespace Velmar {
namespace {

class TestSuiteTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine = std::make_unique<ChessEngine>();
        engine->init(4);
        engine->threadPool.setThreads(1, *engine);
        engine->newGame();
        engine->toolMode = true;
        engine->limits.mode = SearchModeDepth;
        engine->limits.depth = 4;
    }

    // Runs the suite on a file with these lines; returns the output lines.
    std::vector<std::string> run(const std::string& content) {
        VelmarTest::TempFile file(content, "velmar-suite");
        fileName = file.str();
        ChessTools tools(engine.get(), &engine->position);
        testing::internal::CaptureStdout();
        tools.runTestSuite(fileName);
        std::istringstream out(testing::internal::GetCapturedStdout());
        std::vector<std::string> lines;
        for (std::string line; std::getline(out, line);) lines.push_back(line);
        EXPECT_FALSE(engine->toolMode);
        return lines;
    }

    bool has(const std::vector<std::string>& lines, const std::string& line) {
        for (const auto& l : lines)
            if (l == line) return true;
        return false;
    }

    // The summary lines from "Time : " on.
    std::vector<std::string> summary(const std::vector<std::string>& lines) {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].starts_with("Time : ")) return {lines.begin() + long(i), lines.end()};
        ADD_FAILURE() << "no summary";
        return {};
    }

    std::unique_ptr<ChessEngine> engine;
    std::string fileName;
};

// Mate in one: only Qh5xf7 mates (1.e4 e5 2.Bc4 Nc6 3.Qh5 Nf6??).
const std::string MateInOne = "r1bqkb1r/pppp1ppp/2n2n2/4p2Q/2B1P3/8/PPPP1PPP/RNB1K1NR w KQkq -";

TEST_F(TestSuiteTest, JudgesBestAndAvoidMoves) {
    VelmarTest::LogCapture log;
    const auto lines = run(MateInOne + " bm Qxf7#; id \"mate\";\n" +  // ok, SAN with the mark removed
                           MateInOne + " bm Qh5xf7;\n" +              // ok, readable text
                           MateInOne + " am Qxf7; bm Qxf7;\n" +       // am decides: bad
                           MateInOne + " bm Nf3 Nc3;\n" +             // bad
                           "\n\t\n");
    EXPECT_EQ(lines[0], "Velmar version 3.2.1");
    EXPECT_EQ(lines[1], "Test suite : " + fileName);
    EXPECT_EQ(lines[2], MateInOne + " bm Qxf7#; id \"mate\";");
    EXPECT_EQ(lines[3], "");
    EXPECT_TRUE(has(lines, "result => 'Qxf7' : ok"));
    EXPECT_TRUE(has(lines, "result => 'Qxf7, Qh5xf7' : bad"));
    const auto tail = summary(lines);
    ASSERT_EQ(tail.size(), 10u);
    EXPECT_TRUE(VelmarTest::labelled(tail[0], "Time : ", VelmarTest::isDurationText)) << tail[0];
    EXPECT_TRUE(tail[1].starts_with("Total nodes : ")) << tail[1];
    EXPECT_TRUE(tail[2].starts_with("Speed : ") && tail[2].ends_with(" nodes/s")) << tail[2];
    EXPECT_TRUE(tail[3].starts_with("Depth : min = ")) << tail[3];
    EXPECT_EQ(tail[4], "Score : 2 / 4");
    EXPECT_EQ(tail[5], "");
    EXPECT_EQ(tail[6], "Bad results : ");
    EXPECT_EQ(tail[7], "");
    EXPECT_EQ(tail[8], MateInOne + " am Qxf7; bm Qxf7;");
    EXPECT_EQ(tail[9], MateInOne + " bm Nf3 Nc3;");
}

TEST_F(TestSuiteTest, SkipsLinesItCannotUse) {
    VelmarTest::LogCapture log;
    const std::string noOperation = MateInOne + " id \"none\";";
    const std::string badFen = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNX w KQkq - bm e4;";
    const std::string mated = "rnb1kbnr/pppp1ppp/8/4p3/6Pq/5P2/PPPPP2P/RNBQKBNR w KQkq - bm e4;";
    const std::string fourFields = "4k3/8/8/8/8/8/4P3/4K3 w - - bm e4 Kd2 Kf2;";
    const auto lines = run(noOperation + "\n" + badFen + "\n" + mated + "\n" + fourFields + "\n");
    EXPECT_TRUE(log.contains("WARNING no bm or am in fen : " + noOperation));
    EXPECT_TRUE(log.contains("WARNING bad FEN : " + badFen));
    EXPECT_TRUE(log.contains("WARNING no possible moves : " + mated));
    EXPECT_TRUE(has(lines, "bad FEN : " + badFen));
    const auto tail = summary(lines);
    ASSERT_GE(tail.size(), 5u);
    EXPECT_EQ(tail[4], "Score : 1 / 1");
}

TEST_F(TestSuiteTest, EmptyFile) {
    const auto lines = run("\n\r\n");
    const auto tail = summary(lines);
    ASSERT_EQ(tail.size(), 8u);
    EXPECT_EQ(tail[0], "Time : 00:00:00.000");
    EXPECT_EQ(tail[1], "Total nodes : 0");
    EXPECT_EQ(tail[2], "Speed : 0 nodes/s");
    EXPECT_EQ(tail[3], "Depth : min = 1024, max = 0, average = 1024");
    EXPECT_EQ(tail[4], "Score : 0 / 0");
}

TEST_F(TestSuiteTest, MissingFileIsLoggedOnly) {
    VelmarTest::LogCapture log;
    VelmarTest::TempPath missing;
    ChessTools tools(engine.get(), &engine->position);
    engine->toolMode = false;
    testing::internal::CaptureStdout();
    tools.runTestSuite(missing.str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Velmar version 3.2.1\nTest suite : " + missing.str() + "\n");
    EXPECT_TRUE(log.contains("ERROR file not found : " + missing.str()));
    EXPECT_FALSE(engine->toolMode);
}

}  // namespace
}  // namespace Velmar
