/*
 * Tests the plain text helpers of the CECP protocol: the shape of move words, clock and level
 * times in milliseconds clamped to int, the thinking line, the feature list, and the moves left at
 * the first "go". Bad or negative numbers give 0.
 */
#include "protocol/cecptext.h"

#include <gtest/gtest.h>

#include <climits>

#include "board/types.h"

using namespace Velmar;

TEST(CecpMoveWord, FileRankFileRankWithOptionalFifthCharacter) {
    struct Case {
        const char* word;
        bool move;
    } cases[] = {{"e2e4", true},  {"e7e8q", true}, {"a1h8", true},  {"e2e4x", true},  // the game rejects the x
                 {"i2e4", false}, {"e9e4", false}, {"e2e", false},  {"e2e4qq", false}, {"E2E4", false},
                 {"O-O", false},  {"go", false},   {"", false},     {"h1a0", false}};
    for (const auto& c : cases) EXPECT_EQ(isCecpMoveWord(c.word), c.move) << c.word;
}

TEST(CecpClock, CentisecondsToMillisecondsWithinRange) {
    // Centiseconds times 10: 2147483647 gives a value above INT_MAX, which is clamped.
    EXPECT_EQ(cecpClockMs("30000"), 300000);
    EXPECT_EQ(cecpClockMs("0"), 0);
    EXPECT_EQ(cecpClockMs("-500"), 0);
    EXPECT_EQ(cecpClockMs("abc"), 0);
    // 2147483647 centiseconds do not fit in 32 bits as milliseconds.
    EXPECT_EQ(cecpClockMs("2147483647"), INT_MAX);
}

TEST(CecpLevel, BaseTimeInMinutesOrMinutesAndSeconds) {
    EXPECT_EQ(cecpBaseTimeMs("5"), 300000);
    EXPECT_EQ(cecpBaseTimeMs("0:30"), 30000);
    // "2:05" is 2 * 60000 + 5 * 1000 = 125000 ms.
    EXPECT_EQ(cecpBaseTimeMs("2:05"), 125000);
    EXPECT_EQ(cecpBaseTimeMs(""), 0);
    EXPECT_EQ(cecpBaseTimeMs("x"), 0);
    EXPECT_EQ(cecpBaseTimeMs("-3"), 0);
    EXPECT_EQ(cecpBaseTimeMs("99999999"), INT_MAX);  // 64-bit product, clamped
    EXPECT_EQ(cecpBaseTimeMs("2147483647:2147483647"), INT_MAX);
}

TEST(CecpLevel, IncrementWithFraction) {
    struct Case {
        std::string text;
        int ms;
    } cases[] = {{"0", 0},        {"12", 12000}, {"0.5", 500},   {"+2", 2000},   {"1.2345", 1234},
                 {".5", 500},     {"5.", 5000},  {"1.2.3", 0},   {"abc", 0},     {"", 0},
                 {".", 0},        {"1e3", 0},    {"-1", 0},      {"0.0015", 1},  {"99999999", INT_MAX},
                 {std::string(400, '9'), 0}};
    for (const auto& c : cases) EXPECT_EQ(cecpIncrementMs(c.text), c.ms) << c.text;
}

TEST(CecpThinkingLine, DepthScoreCentisecondsNodesMoves) {
    // Milliseconds become centiseconds by truncation: 1234 gives 123 and 9 gives 0.
    EXPECT_EQ(cecpThinkingLine(5, -20, 1234, 100, "e2e4 e7e5"), "5 -20 123 100 e2e4 e7e5");
    EXPECT_EQ(cecpThinkingLine(1, 31999, 9, 1, ""), "1 31999 0 1 ");
}

TEST(CecpFeatures, TwelveLinesEndingWithDone) {
    const auto lines = cecpFeatureLines();
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines.front(), "feature myname=\"Velmar 3.2.1\"");
    EXPECT_EQ(lines[9], "feature variants=\"normal,fischerandom\"");
    EXPECT_EQ(lines[10], "feature option=\"Clear Hash -button\"");
    EXPECT_EQ(lines.back(), "feature done=1");
}

TEST(CecpMovesToGo, FirstGoCountsTheMovesAlreadyPlayed) {
    struct Case {
        int movesToGo, perSession, words, expected;
    } cases[] = {{30, 30, 10, 25}, {30, 30, 0, 30}, {30, 30, 59, 1},  {30, 30, 60, 30},
                 {30, 30, 62, 29}, {40, 40, 200, 20}, {0, 0, 10, 0},   {40, 40, 81, 40}};
    for (const auto& c : cases)
        EXPECT_EQ(cecpMovesToGoAtFirstGo(c.movesToGo, c.perSession, c.words), c.expected)
            << c.movesToGo << " " << c.perSession << " " << c.words;
}
