/*
 * Checks the UCI text helpers uciScoreText, uciInfoLine and uciBestMoveLine. It also checks
 * readGoCommand, which fills ChessSearchLimits from the words after go and returns whether ponder
 * was given.
 */
#include "protocol/ucitext.h"

#include <gtest/gtest.h>

#include <sstream>

#include "search/engine.h"

using namespace Velmar;

TEST(UciScoreText, CentipawnsAndMateDistances) {
    struct Case {
        int score;
        const char* text;
    } cases[] = {{0, "cp 0"},
                 {-25, "cp -25"},
                 {MateScore - 1, "mate 1"},
                 {MateScore - 3, "mate 2"},
                 {-(MateScore - 2), "mate -1"},
                 {-(MateScore - 4), "mate -2"},
                 {TablebaseWinScore, "cp 31743"},
                 {-TablebaseWinScore, "cp -31743"},
                 {TablebaseWinScore + 1, "mate 129"}};
    // Mate scores count plies from MateScore and print moves, rounding up: 1 ply gives mate 1, 3
    // plies give mate 2, and a loss in 2 or 4 plies gives mate -1 or -2. TablebaseWinScore itself
    // still prints as centipawns, while one point above it already counts as a mate.
    for (const auto& c : cases) EXPECT_EQ(uciScoreText(c.score), c.text) << c.score;
}

TEST(UciInfoLine, FieldsInOrderWithBoundWords) {
    // nps is nodes * 1000 / (time + 1), so 5000 nodes in 99 ms give 5000000 / 100 = 50000, and 10
    // nodes in 0 ms give 10000. The bound word follows the score, an exact bound adds none, and
    // multipv 0 omits the field.
    EXPECT_EQ(uciInfoLine(0, 7, 31, "e2e4 e7e5", 5000, 99, 12, BoundExact, 3),
              "info depth 7 seldepth 12 score cp 31 time 99 nodes 5000 nps 50000 tbhits 3 pv e2e4 e7e5");
    EXPECT_EQ(uciInfoLine(0, 7, 31, "e2e4", 5000, 99, 12, BoundUpper, 0),
              "info depth 7 seldepth 12 score cp 31 upperbound time 99 nodes 5000 nps 50000 tbhits 0 pv e2e4");
    EXPECT_EQ(uciInfoLine(2, 3, MateScore - 1, "d1h5", 10, 0, 3, BoundLower, 0),
              "info multipv 2 depth 3 seldepth 3 score mate 1 lowerbound time 0 nodes 10 nps 10000 tbhits 0 pv d1h5");
    // An empty variation leaves nothing after "pv ".
    EXPECT_EQ(uciInfoLine(0, 1, 0, "", 0, 0, 0, BoundExact, 0),
              "info depth 1 seldepth 0 score cp 0 time 0 nodes 0 nps 0 tbhits 0 pv ");
}

TEST(UciInfoLine, NodeRateDoesNotOverflowOnHugeCounts) {
    // nodes * 1000 wraps in 64 bits only beyond 1.8e16 nodes.
    EXPECT_NE(uciInfoLine(0, 1, 0, "", 1000000000000ULL, 1000, 0, BoundExact, 0).find("nps 999000999000"),
              std::string::npos);
}

TEST(UciBestMoveLine, NoMoveIsWrittenAsFourZeros) {
    // An empty best move prints 0000, while an empty ponder move drops the ponder field.
    EXPECT_EQ(uciBestMoveLine("", ""), "bestmove 0000");
    EXPECT_EQ(uciBestMoveLine("", "e7e5"), "bestmove 0000 ponder e7e5");
    EXPECT_EQ(uciBestMoveLine("e2e4", ""), "bestmove e2e4");
    EXPECT_EQ(uciBestMoveLine("e1h1", "e8h8"), "bestmove e1h1 ponder e8h8");
}

namespace {

struct GoResult {
    bool ponder;
    ChessSearchLimits limits;
};

// Parses into a copy of before, so a test can show which previous limits survive a go.
GoResult readGo(const std::string& words, const ChessSearchLimits& before = ChessSearchLimits()) {
    GoResult result{false, before};
    std::istringstream in(words);
    result.ponder = readGoCommand(in, result.limits);
    return result;
}

}  // namespace

// wtime, btime and movestogo select the clock mode. A keyword without a value, or winc alone,
// leaves the mode as it was, here the default SearchModeMoveTime.
TEST(ReadGoCommand, LastModeKeywordDecides) {
    struct Case {
        const char* words;
        int mode;
    } cases[] = {{"depth 10 wtime 1000 btime 1000", SearchModeClock},
                 {"wtime 1000 btime 1000 depth 10", SearchModeDepth},
                 {"infinite", SearchModeInfinite},
                 {"movetime 300 nodes 5", SearchModeNodes},
                 {"nodes 5 movetime 300", SearchModeMoveTime},
                 {"movestogo 5", SearchModeClock},
                 {"winc 2000", SearchModeMoveTime},  // keeps the previous mode
                 {"", SearchModeMoveTime},
                 {"depth", SearchModeMoveTime},  // no value: nothing happens
                 {"searchmoves e2e4 depth 3", SearchModeDepth}};
    for (const auto& c : cases) EXPECT_EQ(readGo(c.words).limits.mode, c.mode) << c.words;
}

TEST(ReadGoCommand, ValuesAreClampedAndStored) {
    EXPECT_EQ(readGo("depth 0").limits.depth, 1);
    EXPECT_EQ(readGo("depth 500").limits.depth, 127);
    // A non-number gives 1, the same as depth 0 after the clamp to 1..127.
    EXPECT_EQ(readGo("depth x").limits.depth, 1);
    EXPECT_EQ(readGo("movetime -5").limits.moveTime, 0);
    EXPECT_EQ(readGo("nodes -3").limits.nodes, 0u);
    EXPECT_EQ(readGo("nodes 123456").limits.nodes, 123456u);

    GoResult clock = readGo("wtime 60000 btime 50000 winc 1000 binc 500 movestogo 12");
    EXPECT_EQ(clock.limits.timeLeft[White], 60000);
    EXPECT_EQ(clock.limits.timeLeft[Black], 50000);
    EXPECT_EQ(clock.limits.increment[White], 1000);
    EXPECT_EQ(clock.limits.increment[Black], 500);
    EXPECT_EQ(clock.limits.movesToGo, 12);
    EXPECT_FALSE(clock.ponder);
}

TEST(ReadGoCommand, EveryGoResetsMovesToGoAndIncrementsOnly) {
    ChessSearchLimits before;
    before.mode = SearchModeInfinite;
    before.movesToGo = 40;
    before.increment[White] = before.increment[Black] = 2000;
    before.timeLeft[White] = 1234;
    // An empty go still clears movesToGo and both increments, yet keeps the mode and timeLeft.
    GoResult result = readGo("", before);
    EXPECT_EQ(result.limits.mode, SearchModeInfinite);
    EXPECT_EQ(result.limits.movesToGo, 0);
    EXPECT_EQ(result.limits.increment[White], 0);
    EXPECT_EQ(result.limits.increment[Black], 0);
    EXPECT_EQ(result.limits.timeLeft[White], 1234);
}

TEST(ReadGoCommand, PonderAndEmptyWords) {
    EXPECT_TRUE(readGo("ponder wtime 100 btime 100").ponder);
    // Two blanks only add an empty word, which is skipped.
    GoResult spaced = readGo("wtime 100  btime 200");
    EXPECT_EQ(spaced.limits.timeLeft[White], 100);
    EXPECT_EQ(spaced.limits.timeLeft[Black], 200);
}
