// ChessProtocolCECP in the process: time controls, clocks and reply lines.
#include <gtest/gtest.h>

#include <sstream>

#include "protocol/captured_output.h"
#include "protocol/cecp.h"

using namespace Velmar;
using VelmarTest::CapturedModule;

namespace {

struct CecpFixture : public ::testing::Test {
    CapturedModule m;
    ChessModule& module = *m.module;
    ChessEngine& engine = module.engine;
    ChessProtocolCECP* cecp = nullptr;

    void SetUp() override {
        module.hashSize = 1;
        cecp = new ChessProtocolCECP(&engine, &module);
        module.protocol = cecp;
        module.protocolType = ProtocolCECP;
        cecp->start();
        engine.addListener(&module);
    }
    void TearDown() override {
        module.stopAllSearches();
        engine.removeListener(&module);
        engine.threadPool.destroyThreads();
    }
    bool command(const std::string& line) {
        std::istringstream words(line);
        return cecp->processCommand(words);
    }
    // Waits for a search started by a command to end by itself.
    void awaitSearch() { engine.threadPool.waitForSearchFinished(); }
};

}  // namespace

TEST_F(CecpFixture, StartSetsThirtyMovesPerControl) {
    EXPECT_EQ(module.movesToGo, 30);
    EXPECT_EQ(module.movesPerSession, 30);
    EXPECT_TRUE(cecp->post);
    EXPECT_TRUE(m.lines.take().empty());  // nothing is sent at start
}

TEST_F(CecpFixture, LevelStAndSd) {
    command("level 40 5 0");
    EXPECT_EQ(module.movesToGo, 40);
    EXPECT_EQ(module.movesPerSession, 40);
    EXPECT_EQ(engine.limits.timeLeft[White], 300000);
    EXPECT_EQ(engine.limits.mode, SearchModeClock);
    EXPECT_EQ(engine.limits.movesToGo, 40);
    EXPECT_EQ(engine.limits.increment[White], 0);
    command("level 0 2 12");
    EXPECT_EQ(module.movesPerSession, 0);
    EXPECT_EQ(engine.limits.timeLeft[White], 120000);
    EXPECT_EQ(engine.limits.increment[White], 12000);
    EXPECT_EQ(engine.limits.increment[Black], 12000);
    command("level 40 0:30 0.5");
    EXPECT_EQ(engine.limits.timeLeft[White], 30000);
    EXPECT_EQ(engine.limits.increment[Black], 500);
    command("level 40 5 1.2.3");
    EXPECT_EQ(engine.limits.increment[White], 0);
    command("level");  // no MPS: no effect
    EXPECT_EQ(module.movesPerSession, 40);
    command("st 10");
    EXPECT_EQ(engine.limits.mode, SearchModeMoveTime);
    EXPECT_EQ(engine.limits.moveTime, 10000);
    command("st 2147483647");
    EXPECT_EQ(engine.limits.moveTime, int64_t(2147483647) * 1000);
    command("st -4");
    EXPECT_EQ(engine.limits.moveTime, 0);
    command("sd 0");
    EXPECT_EQ(engine.limits.mode, SearchModeDepth);
    EXPECT_EQ(engine.limits.depth, 1);
    command("sd 200");
    EXPECT_EQ(engine.limits.depth, 127);
}

TEST_F(CecpFixture, ClocksApplyToTheSideToMoveWhenTheSearchStarts) {
    command("new");
    command("force");
    command("e2e4");
    command("sd 1");
    command("time 30000");
    command("otim 29000");
    EXPECT_EQ(engine.limits.timeLeft[Black], 300000);  // not yet applied
    command("go");                                       // the engine plays Black
    awaitSearch();
    EXPECT_EQ(engine.limits.timeLeft[Black], 300000);
    EXPECT_EQ(engine.limits.timeLeft[White], 290000);
}

TEST_F(CecpFixture, FirstGoCountsTheMovesPlayedBefore) {
    command("new");
    command("force");
    for (const char* move : {"g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6"})
        command(move);
    command("sd 1");
    command("go");
    awaitSearch();
    EXPECT_EQ(engine.limits.movesToGo, 25);
    EXPECT_EQ(module.movesToGo, 24);  // the engine's move counts down
}

TEST_F(CecpFixture, ThinkingLinesFollowPost) {
    const ChessMove pv[2] = {makeMove(12, 28, Pawn), makeMove(52, 36, Pawn)};
    cecp->sendSearchInfo(0, 7, -31, pv, 2, 5000, 1234, 9, BoundUpper, 0);
    cecp->sendSearchInfo(2, 7, 12, pv, 0, 5000, 9, 9, BoundExact, 0);
    command("nopost");
    cecp->sendSearchInfo(0, 8, 0, pv, 2, 6000, 2000, 9, BoundExact, 0);
    cecp->sendHashFull(100);
    cecp->sendSearchDepth(3);
    cecp->sendCurrentMove(pv[0], 1);
    cecp->sendMessage("Illegal move: e2e5");
    EXPECT_EQ(m.lines.take(), (std::vector<std::string>{"7 -31 123 5000 e2e4 e7e5", "7 12 0 5000 ", "Illegal move: e2e5"}));
}

TEST_F(CecpFixture, ProtoverPingAndQuit) {
    command("protover 2");
    auto lines = m.lines.take();
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines.back(), "feature done=1");
    command("protover x");
    command("ping 7");
    command("ping abc");
    EXPECT_EQ(m.lines.take(), (std::vector<std::string>{"pong 7", "pong abc"}));
    EXPECT_TRUE(command("accepted setboard"));  // unknown words are ignored
    EXPECT_FALSE(command("quit"));
}

TEST_F(CecpFixture, NoMoveLineWithoutALegalMove) {
    command("setboard 7k/6Q1/6K1/8/8/8/8/8 b - - 0 1");
    command("sd 3");
    command("go");
    awaitSearch();
    EXPECT_TRUE(m.lines.take().empty());
}
