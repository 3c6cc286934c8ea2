/*
 * Drives loadPersonality with temporary files and checks what ends up in the parameter block, in
 * the process-wide piece values and in the log. A path that cannot be read switches the
 * personality off and leaves the default tables. A readable file sets personalityLoaded, stores
 * percentages and writes value keys into their terms; its EvalData key names a file whose entries
 * replace the default tables before the personality's own keys apply. Bad integers fall back to
 * the key's default, out-of-range values are clamped with a warning, and tables that are too large
 * together give way to the defaults. LogCapture collects the log so that exact messages can be
 * compared.
 */
#include <gtest/gtest.h>

#include "board/material.h"
#include "eval/parameters.h"
#include "parameters_test_util.h"
#include "protocol/temp_files.h"

using namespace Velmar;
using VelmarTest::sq;
using VelmarTest::LogCapture;
using VelmarTest::TempFile;
using VelmarTest::TempPath;

namespace {

ChessEvalParameters defaults() { return VelmarTest::defaultParameters(); }

// what labels the failure so that a failing check names its square or term.
void expectPair(const ChessScorePair& pair, int mid, int end, const std::string& what) {
    EXPECT_EQ(pair.mid, mid) << what;
    EXPECT_EQ(pair.end, end) << what;
}

// Spot checks of tables and derived values that any load that ends on the default tables must
// show.
void expectDefaultTables(const ChessEvalParameters& p) {
    expectPair(p.psqt[Knight][0], -96, -47, "knight a1");
    expectPair(p.outpostKnight[sq("c3")], 25, 10, "outpost c3");
    expectPair(p.material[Queen], 1094, 1347, "queen");
    expectPair(p.bishopPair, 15, 76, "bishop pair");
    EXPECT_EQ(PieceValueMid[Queen], 1094);
    EXPECT_EQ(p.lazyMargin, 462);
}

// Neutral means every percentage is 100 and randomness is 0.
bool allPercentagesAre100(const ChessPersonality& q) {
    for (int v : {q.outpostKnight, q.outpostBishop, q.passedPawns, q.pawnShield, q.kingSafetyOwn,
                  q.kingSafetyOpp, q.mobilityOwn, q.mobilityOpp})
        if (v != 100) return false;
    return q.randomness == 0;
}

}  // namespace

TEST(PersonalityFile, MissingFileLeavesDefaultsAndNoPersonality) {
    TempPath dir("velmar-personality-dir");
    std::filesystem::create_directory(dir.str());
    // An empty path, a missing file, a directory and /dev/null each count as a failed load.
    for (const std::string& path : {std::string(), std::string("/nonexistent/p.txt"), dir.str(),
                                    std::string("/dev/null")}) {
        ChessEvalParameters p = defaults();
        p.personalityLoaded = true;  // a personality was in force before
        // The altered pair shows that even a failed load puts the default tables back.
        p.bishopPair = {1, 1};
        LogCapture log;
        p.loadPersonality(path);
        EXPECT_FALSE(p.personalityLoaded) << path;
        // A failed load logs exactly one warning and nothing else.
        EXPECT_EQ(log.lines(), std::vector<std::string>{"WARNING error loading personality file"});
        expectDefaultTables(p);
    }
}

TEST(PersonalityFile, FileWithoutKeys) {
    ChessEvalParameters p = defaults();
    TempFile file("; a personality that changes nothing\n");
    LogCapture log;
    p.loadPersonality(file.str());
    EXPECT_TRUE(p.personalityLoaded);
    EXPECT_TRUE(allPercentagesAre100(p.personality));
    expectDefaultTables(p);
    // Personality value fields keep the current terms when their key is absent: 1347 is the
    // queen's default endgame value and 24 is the seventh-rank rook's.
    EXPECT_EQ(p.personality.queenValueEnd, 1347);
    EXPECT_EQ(p.personality.rook7thRankEnd, 24);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"INFO load personality " + file.str(),
                                                     "INFO init personality"}));
}

TEST(PersonalityFile, PawnValueMidOnly) {
    ChessEvalParameters p = defaults();
    TempFile file("PawnValueMid = 120\n");
    p.loadPersonality(file.str());
    // Only the middlegame half changes; the endgame half keeps its default of 141, and the
    // process-wide pawn value follows.
    expectPair(p.material[Pawn], 120, 141, "pawn");
    EXPECT_EQ(PieceValueMid[Pawn], 120);
    EXPECT_EQ(p.personality.pawnValueMid, 120);
    expectPair(p.psqt[Knight][0], -96, -47, "knight a1");
}

TEST(PersonalityFile, ValueKeysReachTheirTerms) {
    ChessEvalParameters p = defaults();
    TempFile file(
        "KnightValueMid = 300\nQueenValueEnd = 1200\nBishopPairMid = 40\nPawnDoubledEnd = -30\n"
        "PawnIsolatedMid = -11\nPawnBackwardEnd = -9\nRookOpenFileMid = 44\n"
        "RookSemiOpenFileEnd = 21\nRook7thRankMid = 5\n");
    p.loadPersonality(file.str());
    expectPair(p.material[Knight], 300, 434, "knight");
    expectPair(p.material[Queen], 1094, 1200, "queen");
    expectPair(p.bishopPair, 40, 76, "bishop pair");
    // Each key sets one half of a pair, so the doubled pawn's middlegame value keeps its default
    // of -10.
    expectPair(p.doubledPawn, -10, -30, "doubled");
    expectPair(p.isolatedPawn, -11, -20, "isolated");
    expectPair(p.backwardPawn, -12, -9, "backward");
    expectPair(p.rookOpenFile, 44, 3, "open file");
    expectPair(p.rookSemiOpenFile, 15, 21, "semi-open file");
    expectPair(p.rook7th, 5, 24, "seventh");
    // A knight middlegame value of 300 is below the bishop's 330, so the maximum stays 330; the
    // bishop's endgame value is untouched, so the lazy margin stays 462.
    EXPECT_EQ(MaxMinorValueMid, 330);
    EXPECT_EQ(p.lazyMargin, 462);
}

TEST(PersonalityFile, OutpostPercentagesScaleAtLoad) {
    ChessEvalParameters p = defaults();
    TempFile file("OutpostKnight = 50\nOutpostBishop = 0\n");
    p.loadPersonality(file.str());
    // Outpost percentages are applied to the tables at load time with truncation: 25 * 50 / 100 =
    // 12.5 becomes 12. The f3 and g5 checks show that mirror squares are scaled alike.
    expectPair(p.outpostKnight[sq("c3")], 12, 5, "knight c3");
    expectPair(p.outpostKnight[sq("b5")], -1, 6, "knight b5");
    expectPair(p.outpostKnight[sq("f3")], 12, 5, "knight f3");
    expectPair(p.outpostKnight[sq("g5")], -1, 6, "knight g5");
    expectPair(p.outpostBishop[sq("d3")], 0, 0, "bishop d3");
    EXPECT_EQ(p.personality.outpostKnight, 50);
}

TEST(PersonalityFile, PercentagesAreStored) {
    ChessEvalParameters p = defaults();
    TempFile file(
        "PassedPawns = 150\nPawnShield = 50\nKingSafetyOwn = 120\nKingSafetyOpp = 80\n"
        "MobilityOwn = 110\nMobilityOpp = 90\nRandomness = 20\n");
    p.loadPersonality(file.str());
    const ChessPersonality& q = p.personality;
    EXPECT_EQ(q.passedPawns, 150);
    EXPECT_EQ(q.pawnShield, 50);
    EXPECT_EQ(q.kingSafetyOwn, 120);
    EXPECT_EQ(q.kingSafetyOpp, 80);
    EXPECT_EQ(q.mobilityOwn, 110);
    EXPECT_EQ(q.mobilityOpp, 90);
    EXPECT_EQ(q.randomness, 20);
    expectDefaultTables(p);  // the evaluation applies them, the tables stay
}

// EvalData is read first; RookValueEnd then overrides the rook's endgame value, giving 500 and
// 520.
TEST(PersonalityFile, EvalDataLiesOverTheBaseValues) {
    TempFile data("psqt_knight_c3_mid = 40\nmobility_rook_5_end = 12\nmaterial_pawn_end = 90\n");
    TempFile file("EvalData = " + data.str() + "\nRookValueEnd = 520\n");
    ChessEvalParameters p = defaults();
    p.loadPersonality(file.str());
    EXPECT_TRUE(p.personalityLoaded);
    expectPair(p.psqt[Knight][sq("c3")], 40, 0, "knight c3");
    // A change to c3 reaches f3 as well, as postProcess does in the parameter tests.
    expectPair(p.psqt[Knight][sq("f3")], 40, 0, "knight f3");
    // The number in the name is one more than the array index: mobility_rook_5 lands in
    // mobilityRook[4].
    expectPair(p.mobilityRook[4], 0, 12, "rook mobility 4");
    expectPair(p.psqt[Knight][0], 0, 0, "knight a1");
    expectPair(p.psqt[Pawn][sq("e2")], 0, 0, "pawn e2");
    expectPair(p.outpostKnight[sq("c3")], 0, 0, "outpost");
    expectPair(p.passedPawnBase[6], 0, 0, "passed");
    expectPair(p.pawnShield[1][1], 0, 0, "shield");
    expectPair(p.doubledPawn, 0, 0, "doubled");
    expectPair(p.trappedRook, 0, 0, "trapped rook");
    expectPair(p.material[Pawn], 100, 90, "pawn");
    expectPair(p.material[Knight], 325, 325, "knight");
    expectPair(p.material[Bishop], 325, 325, "bishop");
    expectPair(p.material[Rook], 500, 520, "rook");
    expectPair(p.material[Queen], 975, 975, "queen");
    expectPair(p.bishopPair, 50, 50, "bishop pair");
    EXPECT_EQ(p.kingAttackWeight[0], 2);
    EXPECT_EQ(p.kingAttackWeight[3], 5);
    const int mid[8] = {0, 100, 325, 325, 500, 975, 0, 0};
    for (int t = 0; t < 8; t++) EXPECT_EQ(PieceValueMid[t], mid[t]) << t;
    EXPECT_EQ(PieceValueEnd[Rook], 520);
    // Both minors are 325 here, so the maximum of the minor values and the lazy margin are both
    // 325.
    EXPECT_EQ(MaxMinorValueMid, 325);
    EXPECT_EQ(p.lazyMargin, 325);
    EXPECT_EQ(p.personality.pawnValueEnd, 90);  // the current value is the default of the key
}

TEST(PersonalityFile, BadEvalDataFallsBackToDefaults) {
    // 1.5 is refused because it is not an integer.
    TempFile bad("bishop_pair_mid = 1.5\n");
    struct Case {
        std::string evalData;
        std::vector<std::string> logged;
    } cases[] = {
        {"/nonexistent/eval.txt",
         {"INFO file not found : '/nonexistent/eval.txt'", "ERROR error loading eval data file"}},
        {bad.str(),
         {"ERROR bad parameter : bishop_pair_mid", "ERROR error loading eval data file"}},
    };
    for (const auto& c : cases) {
        TempFile file("EvalData = " + c.evalData + "\nPassedPawns = 150\n");
        ChessEvalParameters p = defaults();
        LogCapture log;
        p.loadPersonality(file.str());
        std::vector<std::string> expected = {"INFO load personality " + file.str()};
        expected.insert(expected.end(), c.logged.begin(), c.logged.end());
        expected.push_back("INFO init personality");
        EXPECT_EQ(log.lines(), expected);
        expectDefaultTables(p);
        // A broken EvalData file costs only the tables; the percentages from the personality file
        // still apply.
        EXPECT_TRUE(p.personalityLoaded);
        EXPECT_EQ(p.personality.passedPawns, 150);
    }
}

TEST(PersonalityFile, MalformedIntegersUseTheKeyDefault) {
    ChessEvalParameters p = defaults();
    // abc is no integer, and 99999999999 is too large for an int; each falls back to the key's
    // default.
    TempFile file("PassedPawns = abc\nQueenValueMid = 99999999999\nRandomness = 5\n");
    LogCapture log;
    p.loadPersonality(file.str());
    EXPECT_EQ(p.personality.passedPawns, 100);
    EXPECT_EQ(p.material[Queen].mid, 1094);
    EXPECT_EQ(p.personality.randomness, 5);
    auto lines = log.lines();
    // The log holds the load line, two errors and the init line.
    ASSERT_EQ(lines.size(), 4u);
    // The errors appear in an order different from the file's, so keys are processed in an order
    // of their own.
    EXPECT_EQ(lines[1], "ERROR wrong integer value in parameter QueenValueMid : 99999999999");
    EXPECT_EQ(lines[2], "ERROR wrong integer value in parameter PassedPawns : abc");
}

TEST(PersonalityFile, ValuesAreClampedIntoTheirRanges) {
    struct Case {
        const char* line;
        // A pointer to member chooses which personality field each case reads back.
        int ChessPersonality::*field;
        int expected;
    } cases[] = {
        {"Randomness = 250", &ChessPersonality::randomness, RandomnessLimit},
        {"Randomness = -3", &ChessPersonality::randomness, 0},
        {"KingSafetyOwn = -50", &ChessPersonality::kingSafetyOwn, 0},
        {"KingSafetyOpp = 100000", &ChessPersonality::kingSafetyOpp, PercentageLimit},
        {"PassedPawns = 1000", &ChessPersonality::passedPawns, PercentageLimit},
        {"PawnShield = -2147483648", &ChessPersonality::pawnShield, 0},
        {"MobilityOpp = 201", &ChessPersonality::mobilityOpp, PercentageLimit},
        {"OutpostBishop = 300", &ChessPersonality::outpostBishop, PercentageLimit},
        {"PawnValueEnd = -100", &ChessPersonality::pawnValueEnd, 0},
        {"Rook7thRankEnd = -5000", &ChessPersonality::rook7thRankEnd, -TermValueLimit},
        {"BishopPairMid = 2147483647", &ChessPersonality::bishopPairMid, TermValueLimit},
    };
    for (const auto& c : cases) {
        ChessEvalParameters p = defaults();
        TempFile file(std::string(c.line) + "\n");
        LogCapture log;
        p.loadPersonality(file.str());
        EXPECT_EQ(p.personality.*c.field, c.expected) << c.line;
        // The key is the text before the first space, and the value is the text after "= ".
        std::string key = std::string(c.line).substr(0, std::string(c.line).find(' '));
        std::string value = std::string(c.line).substr(std::string(c.line).find('=') + 2);
        auto lines = log.lines();
        // The log holds the load line, one warning with the original text and the value used, and
        // the init line.
        ASSERT_EQ(lines.size(), 3u) << c.line;
        EXPECT_EQ(lines[1], "WARNING value out of range in parameter " + key + " : " + value +
                                ", using " + std::to_string(c.expected));
    }
}

TEST(PersonalityFile, ScaledOutpostsStayInRange) {
    TempFile data("outpost_knight_c3_mid = 900\noutpost_knight_c3_end = -700\n");
    // The outpost percentage is applied after EvalData, and the scaled values are clamped into
    // range; mirror square f3 ends the same as c3.
    TempFile file("EvalData = " + data.str() + "\nOutpostKnight = 200\n");
    ChessEvalParameters p = defaults();
    p.loadPersonality(file.str());
    expectPair(p.outpostKnight[sq("c3")], TermValueLimit, -TermValueLimit, "c3");
    expectPair(p.outpostKnight[sq("f3")], TermValueLimit, -TermValueLimit, "f3");
}

// Values each within range but together able to carry a static evaluation
// towards the tablebase scores: the default tables are used instead.
TEST(PersonalityFile, OversizedTablesFallBackToDefaults) {
    std::string heavyTables;
    // Queen middlegame values of 1000 on all 32 squares of files a to d are each within range, but
    // together they are too large.
    for (const char* file : {"a", "b", "c", "d"})
        for (int rank = 1; rank <= 8; rank++)
            heavyTables += std::string("psqt_queen_") + file + std::to_string(rank) +
                           "_mid = 1000\n";
    TempFile data(heavyTables);
    struct Case {
        const char* name;
        std::string text;
        int kingSafetyOwn;
    } cases[] = {
        {"queen value", "QueenValueMid = 2000\nQueenValueEnd = 2000\nKingSafetyOwn = 150\n", 150},
        {"eval data", "EvalData = " + data.str() + "\nKingSafetyOwn = 150\n", 150},
        {"king safety with a heavy queen", "QueenValueMid = 1500\nKingSafetyOwn = 200\n", 200},
    };
    for (const auto& c : cases) {
        ChessEvalParameters p = defaults();
        TempFile file(c.text);
        LogCapture log;
        p.loadPersonality(file.str());
        auto lines = log.lines();
        ASSERT_FALSE(lines.empty()) << c.name;
        // Only the tables are replaced; the percentages stay in force, and the resulting bound is
        // checked to be under the limit.
        EXPECT_EQ(lines.back(),
                  "ERROR personality values too large for the evaluation, using the default tables")
            << c.name;
        expectDefaultTables(p);
        EXPECT_TRUE(p.personalityLoaded) << c.name;
        EXPECT_EQ(p.personality.kingSafetyOwn, c.kingSafetyOwn) << c.name;  // percentages kept
        EXPECT_LT(p.staticEvalBound(), StaticEvalLimit) << c.name;
    }
}

// Strong values that together stay under the bound are kept without any error.
TEST(PersonalityFile, PlausibleStrongPersonalityIsKept) {
    ChessEvalParameters p = defaults();
    TempFile file(
        "QueenValueMid = 1250\nQueenValueEnd = 1450\nRookValueEnd = 850\nKingSafetyOwn = 150\n"
        "KingSafetyOpp = 150\nPassedPawns = 150\nPawnShield = 150\n");
    LogCapture log;
    p.loadPersonality(file.str());
    EXPECT_EQ(log.lines().back(), "INFO init personality");
    expectPair(p.material[Queen], 1250, 1450, "queen");
    EXPECT_LT(p.staticEvalBound(), StaticEvalLimit);
}

TEST(PersonalityFile, ALaterMissingFileSwitchesThePersonalityOff) {
    ChessEvalParameters p = defaults();
    TempFile file("PawnValueMid = 120\nRandomness = 10\n");
    p.loadPersonality(file.str());
    EXPECT_TRUE(p.personalityLoaded);
    // setDefaults resets the tables but leaves the loaded personality, its percentages and
    // randomness, in force.
    p.setDefaults();  // keeps the personality in force
    EXPECT_TRUE(p.personalityLoaded);
    EXPECT_EQ(p.personality.randomness, 10);
    p.loadPersonality("");
    EXPECT_FALSE(p.personalityLoaded);
    // The empty path switches the personality off and restores the default pawn value, 68 instead
    // of 120.
    EXPECT_EQ(PieceValueMid[Pawn], 68);
}
