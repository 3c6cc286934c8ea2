// The benchmark's arguments, position list, searches and summary.
#include "tools/benchmark.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "protocol/temp_files.h"
#include "search/engine.h"
#include "tools/benchmark_positions.h"
#include "tools/chesstools.h"

namespace Velmar {
namespace {

// Builds a full argument list with the program name and "-benchmark" first, so the arguments under
// test start at index 2.
std::vector<std::string> args(std::initializer_list<const char*> rest) {
    std::vector<std::string> list{"velmar", "-benchmark"};
    list.insert(list.end(), rest.begin(), rest.end());
    return list;
}

TEST(BenchmarkArguments, AcceptedAndRefused) {
    ChessBenchmarkRequest r;
    // Depth mode with no file name: hasFile stays false.
    ASSERT_TRUE(readBenchmarkArguments(args({"16", "2", "depth", "10"}), r));
    EXPECT_EQ(r.hashSize, 16);
    EXPECT_EQ(r.threads, 2);
    EXPECT_EQ(r.value, 10);
    EXPECT_FALSE(r.timeMode);
    EXPECT_FALSE(r.hasFile);
    // A leading plus is accepted, negative threads and time values are kept as given rather than
    // refused, and a fifth argument becomes the file name.
    ASSERT_TRUE(readBenchmarkArguments(args({"+16", "-1", "time", "-5", "x.epd"}), r));
    EXPECT_EQ(r.hashSize, 16);
    EXPECT_EQ(r.threads, -1);
    EXPECT_EQ(r.value, -5);
    EXPECT_TRUE(r.timeMode);
    EXPECT_TRUE(r.hasFile);
    EXPECT_EQ(r.fileName, "x.epd");

    // Refused cases: a missing value, an argument after the file name, a capitalised mode word,
    // trailing letters, a decimal, an empty value, and numbers too large for a 32-bit int, such as
    // 2147483648.
    for (const auto& bad : {args({"16", "1", "depth"}), args({"16", "1", "depth", "1", "f", "extra"}),
                            args({"16", "1", "Depth", "1"}), args({"16x", "1", "depth", "1"}),
                            args({"16", "1.5", "depth", "1"}), args({"16", "1", "depth", ""}),
                            args({"2147483648", "1", "depth", "1"}), args({"16", "1", "depth", "99999999999"})})
        EXPECT_FALSE(readBenchmarkArguments(bad, r)) << bad[2] << " " << bad[3] << " " << bad[4] << " " << bad[5];
}

TEST(BenchmarkPositionList, FileOrBuiltIn) {
    ChessBenchmarkRequest r;
    // With no file requested, the built-in list is returned in full.
    EXPECT_EQ(benchmarkPositionList(r).size(), size_t(BenchmarkPositionCount));
    VelmarTest::TempPath missing;
    r.hasFile = true;
    r.fileName = missing.str();
    // A file that cannot be opened falls back to the built-in list rather than yielding nothing.
    EXPECT_EQ(benchmarkPositionList(r).front(), BenchmarkPositions[0]);
    VelmarTest::TempFile empty("\n\n");
    r.fileName = empty.str();
    // A file holding only blank lines gives an empty list, with no fallback.
    EXPECT_TRUE(benchmarkPositionList(r).empty());
    VelmarTest::TempFile two("a\r\n\nb\n");
    r.fileName = two.str();
    // The carriage return is stripped from "a\r" and the blank line between the two entries is
    // skipped.
    EXPECT_EQ(benchmarkPositionList(r), (std::vector<std::string>{"a", "b"}));
}

TEST(BenchmarkLimits, ClampedDepthAndTime) {
    ChessEngine engine;
    ChessBenchmarkRequest r;
    // Depth is clamped to the range 1 to 127: 0 and -3 become 1, and 500 becomes 127.
    const std::pair<int, int> depths[] = {{0, 1}, {-3, 1}, {10, 10}, {500, 127}};
    for (auto [value, depth] : depths) {
        r.value = value;
        setBenchmarkLimits(engine, r);
        EXPECT_EQ(engine.limits.mode, SearchModeDepth);
        EXPECT_EQ(engine.limits.depth, depth);
    }
    r.timeMode = true;
    // Time values are seconds turned into milliseconds; a negative value becomes 0, and 2147483647
    // seconds gives 2147483647000 ms without overflowing.
    const std::pair<int, int64_t> times[] = {{2, 2000}, {-5, 0}, {2147483647, 2147483647000LL}};
    for (auto [value, ms] : times) {
        r.value = value;
        setBenchmarkLimits(engine, r);
        EXPECT_EQ(engine.limits.mode, SearchModeMoveTime);
        EXPECT_EQ(engine.limits.moveTime, ms);
    }
}

class BenchmarkSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine = std::make_unique<ChessEngine>();
        // Each search test gets a fresh engine with one thread and a new game, so node counts do
        // not depend on earlier tests.
        engine->init(4);
        engine->threadPool.setThreads(1, *engine);
        engine->newGame();
    }
    std::unique_ptr<ChessEngine> engine;
};

TEST_F(BenchmarkSearchTest, SkipsUnreadablePositionsWithoutCountingThem) {
    VelmarTest::LogCapture log;
    ChessTools tools(engine.get(), &engine->position);
    tools.quiet = true;
    ChessBenchmarkRequest r;
    r.value = 3;
    // With timeMode left false this sets a fixed depth of 3 for every search.
    setBenchmarkLimits(*engine, r);
    const std::vector<std::string> positions = {
        "4k3/8/8/8/8/8/4P3/4K3 w - -",  // four fields only
        "not a position",
        BenchmarkPositions[0],
    };
    testing::internal::CaptureStdout();
    const ChessBenchmarkTotals totals = searchBenchmarkPositions(*engine, tools, positions);
    const std::string out = testing::internal::GetCapturedStdout();
    // Every entry gets a "Position i / n" line, counted out of all three; an unreadable one adds a
    // "bad FEN" line on stdout and a warning in the log. The four-field FEN is accepted.
    EXPECT_EQ(out, "Position 1 / 3\nPosition 2 / 3\nbad FEN : not a position\nPosition 3 / 3\n");
    EXPECT_TRUE(log.contains("WARNING bad FEN : not a position"));
    // Only the two readable positions are counted, so depthSum 6 is 3 + 3.
    EXPECT_EQ(totals.searched, 2);
    EXPECT_EQ(totals.depthSum, 6);
    EXPECT_EQ(totals.smallestDepth, 3);
    EXPECT_EQ(totals.largestDepth, 3);
    EXPECT_GT(totals.nodes, 0u);

    // The average is over the positions searched.
    r.timeMode = true;
    testing::internal::CaptureStdout();
    // The depth line is printed only in time mode, which is why timeMode is switched on first; 6 /
    // 2 searched gives 3, where dividing by all 3 entries would give 2.
    printBenchmarkTotals(r, totals);
    const std::string summary = testing::internal::GetCapturedStdout();
    EXPECT_NE(summary.find("\nAverage depth = 3, min = 3, max = 3\n"), std::string::npos) << summary;
}

TEST(BenchmarkSummary, EmptyListAndSettings) {
    ChessBenchmarkRequest r;
    r.timeMode = true;
    r.hashSize = 64;
    r.threads = 0;
    r.value = 2;
    testing::internal::CaptureStdout();
    // Default totals print min = 128 and max = 1, and the average shows 128 with nothing searched.
    printBenchmarkTotals(r, ChessBenchmarkTotals{});
    printBenchmarkSettings(r);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\nTime : 0.00 s (00:00:00.000)\nNodes : 0\nAverage speed : 0 nodes/s\n"
              "Average depth = 128, min = 128, max = 1\n"
              "Hash table size : 64 Mb\nSearch time : 2 s\nNumber of threads : 0\n");
    r.timeMode = false;
    r.value = 0;
    ChessBenchmarkTotals totals;
    totals.nodes = 1234567;
    totals.timeMs = 1999;
    totals.searched = 1;
    testing::internal::CaptureStdout();
    printBenchmarkTotals(r, totals);
    printBenchmarkSettings(r);
    // 1999 ms shows as 2.00 s while the clock keeps 01.999; the speed 617 283 equals 1234567 / 2,
    // and in depth mode no depth line appears.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\nTime : 2.00 s (00:00:01.999)\nNodes : 1 234 567\nAverage speed : 617 283 nodes/s\n"
              "Hash table size : 64 Mb\nSearch depth : 0\nNumber of threads : 0\n");
}

}  // namespace
}  // namespace Velmar
