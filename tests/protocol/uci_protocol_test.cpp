// ChessProtocolUCI in the process: option handling and the reply lines.
#include <gtest/gtest.h>

#include <sstream>

#include "protocol/captured_output.h"
#include "protocol/temp_files.h"
#include "protocol/uci.h"

using namespace Velmar;
using VelmarTest::CapturedModule;
using VelmarTest::LogCapture;

namespace {

// A started UCI protocol whose lines are caught.
struct UciFixture : public ::testing::Test {
    CapturedModule m;
    ChessModule& module = *m.module;
    ChessEngine& engine = module.engine;
    ChessProtocolUCI* uci = nullptr;

    // The protocol is attached to the module, started, and the module is added as the engine's
    // listener. hashSize 1 keeps the table small, and take() discards the start-up lines so each
    // test sees only its own.
    void SetUp() override {
        module.hashSize = 1;
        uci = new ChessProtocolUCI(&engine, &module);
        module.protocol = uci;
        module.protocolType = ProtocolUCI;
        uci->start();
        module.engine.addListener(&module);
        m.lines.take();
    }
    // Searches are stopped before the listener is detached and the pool threads destroyed, so no
    // test leaves a search running into the next.
    void TearDown() override {
        module.stopAllSearches();
        engine.removeListener(&module);
        engine.threadPool.destroyThreads();
    }
    // Feeds one line to processCommand as a word stream and returns its result; among the commands
    // tried here, only quit returns false.
    bool command(const std::string& line) {
        std::istringstream words(line);
        return uci->processCommand(words);
    }
};

}  // namespace

// Words are split at single blanks and joined with one blank. So "a  b" gives a, an empty word and
// b, which join back as "a  b". In the name, the same empty word makes " Book", which matches no
// option.
TEST_F(UciFixture, OptionNamesAndValuesAreJoinedWords) {
    command("setoption name Book value C:/my books/opening book.bin");
    EXPECT_EQ(module.bookPath, "C:/my books/opening book.bin");
    command("setoption name PersonalityFile value a  b");  // two blanks stay
    EXPECT_EQ(module.personalityPath, "a  b");
    command("setoption name Book value");  // no value: no effect
    EXPECT_EQ(module.bookPath, "C:/my books/opening book.bin");
    command("setoption Book value x");  // no "name": no effect
    EXPECT_EQ(module.bookPath, "C:/my books/opening book.bin");
    command("setoption name  Book value y");  // empty word in the name
    EXPECT_EQ(module.bookPath, "C:/my books/opening book.bin");
}

// NullMovePruning, LateMoveReduction and Ponder ignore any word other than an exact lowercase true
// or false, and keep their value. UCI_Chess960 instead sets 0 on any word but true.
TEST_F(UciFixture, CheckOptionsTakeOnlyTheirExactWords) {
    command("setoption name NullMovePruning value False");
    EXPECT_TRUE(engine.nullMovePruning);
    command("setoption name NullMovePruning value false");
    EXPECT_FALSE(engine.nullMovePruning);
    EXPECT_FALSE(module.useNullMovePruning);
    command("setoption name LateMoveReduction value no");
    EXPECT_TRUE(engine.lateMoveReduction);
    command("setoption name Ponder value True");
    EXPECT_FALSE(module.ponderEnabled);
    command("setoption name Ponder value true");
    EXPECT_TRUE(module.ponderEnabled);
    command("setoption name UCI_Chess960 value true");
    EXPECT_EQ(engine.position.chess960, 1);
    command("setoption name UCI_Chess960 value yes");
    EXPECT_EQ(engine.position.chess960, 0);
}

// setoption clamps MultiPV to 1..32 but passes DrawScore -500 and SyzygyProbeLimit 9 through,
// although the option lines show the ranges -100..100 and 0..7.
TEST_F(UciFixture, NumbersAreClampedWhereTheOptionSaysSo) {
    command("setoption name MultiPV value 100");
    EXPECT_EQ(engine.multiPV, 32);
    command("setoption name MultiPV value 0");
    EXPECT_EQ(engine.multiPV, 1);
    command("setoption name Hash value lots");
    EXPECT_EQ(engine.hashTable.entryCount, HashMinEntries);  // read as 0: the 1 MB minimum
    command("setoption name DrawScore value -500");
    EXPECT_EQ(engine.evalParams.drawScore, -500);
    command("setoption name SyzygyProbeLimit value 9");
    EXPECT_EQ(engine.syzygyProbeLimit, 9);
}

// The log is the witness here. A repeated Threads value, the current SMPMode and the capitalised
// LAZY add no log line, while lazy adds exactly one.
TEST_F(UciFixture, ThreadsAndModeChangeOnlyWhenDifferent) {
    LogCapture log;
    command("setoption name Threads value 2");
    const size_t afterFirst = log.lines().size();
    EXPECT_GT(afterFirst, 0u);
    command("setoption name Threads value 2");
    command("setoption name SMPMode value ybwc");
    command("setoption name SMPMode value LAZY");
    EXPECT_EQ(log.lines().size(), afterFirst);  // nothing happened, nothing logged
    command("setoption name SMPMode value lazy");
    const auto lines = log.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "INFO SMPMode = lazy"), 1);
    EXPECT_EQ(module.maxThreads, 2);
    EXPECT_EQ(module.smpMode, "lazy");
    EXPECT_EQ(engine.smpMode, SMPModeLazy);
}

// UCI_Elo is only stored until UCI_LimitStrength turns useStrength on, whereas LimitStrengthMode
// reaches engine.strengthMode at once.
TEST_F(UciFixture, StrengthSettingsWaitForTheLimitSwitch) {
    command("setoption name UCI_Elo value 1500");
    EXPECT_EQ(module.strengthElo, 1500);
    EXPECT_FALSE(module.useStrength);
    command("setoption name LimitStrengthMode value nodes");
    EXPECT_EQ(engine.strengthMode, StrengthModeNodes);
    EXPECT_EQ(module.uciLimitMode, 1);
    command("setoption name UCI_LimitStrength value true");
    EXPECT_TRUE(module.useStrength);
    command("setoption name LimitStrengthMode value speed");
    EXPECT_EQ(engine.strengthMode, StrengthModeSpeed);
}

// Book only stores the path while OwnBook is off. Turning OwnBook on opens it, reports the failure
// as an info string and turns useBook back off.
TEST_F(UciFixture, BookThatWillNotOpenIsReported) {
    command("setoption name Book value /no/such/book.bin");
    EXPECT_TRUE(m.lines.take().empty());  // not in use: not opened
    command("setoption name OwnBook value true");
    EXPECT_EQ(m.lines.take(), std::vector<std::string>{"info string book file not found"});
    EXPECT_FALSE(module.useBook);
    EXPECT_FALSE(engine.bookLoaded);
}

TEST_F(UciFixture, ReplyLines) {
    const ChessMove e2e4 = makeMove(12, 28, Pawn);
    const ChessMove e7e5 = makeMove(52, 36, Pawn);
    const ChessMove pv[2] = {e2e4, e7e5};
    // A multipv of 0 leaves out the multipv field. nps is nodes * 1000 / (time + 1), here 100 *
    // 1000 / 1 = 100000.
    uci->sendSearchInfo(0, 2, -15, pv, 2, 100, 0, 3, BoundLower, 0);
    uci->sendHashFull(12);
    uci->sendSearchDepth(4);
    uci->sendCurrentMove(e2e4, 3);
    uci->sendMessage("hello");
    EXPECT_EQ(m.lines.take(),
              (std::vector<std::string>{
                  "info depth 2 seldepth 3 score cp -15 lowerbound time 0 nodes 100 nps 100000 tbhits 0 pv e2e4 e7e5",
                  "info hashfull 12", "info depth 4", "info currmove e2e4 currmovenumber 3", "info string hello"}));
}

// Each move played outside infinite mode is appended to gameMoves: e2e4 makes 1, the analysis
// leaves 1, e7e5 makes 2 and NoMove leaves 2. The ponder move is printed only when ponderEnabled
// is set.
TEST_F(UciFixture, BestMoveIsPlayedExceptAfterAnAnalysis) {
    const ChessMove e2e4 = makeMove(12, 28, Pawn);
    const ChessMove e7e5 = makeMove(52, 36, Pawn);
    engine.limits.mode = SearchModeDepth;
    uci->sendBestMove(e2e4, e7e5, 1, 1, 0, 0);
    EXPECT_EQ(m.lines.take(), std::vector<std::string>{"bestmove e2e4"});  // ponder off: no ponder move
    EXPECT_EQ(engine.gameMoves.size(), 1u);
    engine.limits.mode = SearchModeInfinite;
    uci->sendBestMove(e7e5, NoMove, 1, 1, 0, 0);
    EXPECT_EQ(m.lines.take(), std::vector<std::string>{"bestmove e7e5"});
    EXPECT_EQ(engine.gameMoves.size(), 1u);
    module.ponderEnabled = true;
    engine.limits.mode = SearchModeDepth;
    uci->sendBestMove(e7e5, makeMove(6, 21, Knight), 1, 1, 0, 0);
    EXPECT_EQ(m.lines.take(), std::vector<std::string>{"bestmove e7e5 ponder g1f3"});
    uci->sendBestMove(NoMove, NoMove, 0, 0, 0, 0);
    EXPECT_EQ(m.lines.take(), std::vector<std::string>{"bestmove 0000"});
    EXPECT_EQ(engine.gameMoves.size(), 2u);
}

// None of these commands replies in this fixture, not even uci after start, and each returns true;
// only quit returns false.
TEST_F(UciFixture, QuitEndsAndUnknownWordsAreIgnored) {
    EXPECT_TRUE(command("debug on"));
    EXPECT_TRUE(command("register later"));
    EXPECT_TRUE(command("uci"));
    EXPECT_TRUE(command("stop"));
    EXPECT_TRUE(command("ponderhit"));
    EXPECT_TRUE(m.lines.take().empty());
    EXPECT_FALSE(command("quit"));
}
