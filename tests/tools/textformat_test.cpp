/*
 * Checks the tools' text formatters against fixed texts: durations in hours, minutes, seconds and
 * milliseconds with uncapped hours, counts grouped by three digits, scores as signed pawns or mate
 * distances, and the aligned progress line of a search report.
 */
#include "tools/textformat.h"

#include <gtest/gtest.h>

#include "board/types.h"

namespace Velmar {
namespace {

// 3723004 ms splits as 3600000 + 120000 + 3000 + 4, hence 01:02:03.004, and the largest 64-bit
// count shows the hours widening well past two digits.
TEST(ToolText, Duration) {
    const struct {
        uint64_t ms;
        const char* text;
    } cases[] = {
        {0, "00:00:00.000"},
        {3723004, "01:02:03.004"},
        {100ull * 3600000, "100:00:00.000"},
        {59999, "00:00:59.999"},
        {3599999, "00:59:59.999"},
        {~0ull, "5124095576030:25:51.615"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatDuration(c.ms), c.text) << c.ms;
}

TEST(ToolText, GroupedNumber) {
    const struct {
        uint64_t n;
        const char* text;
    } cases[] = {
        {0, "0"},           {999, "999"},           {1000, "1 000"},
        {1234567, "1 234 567"}, {1000001, "1 000 001"}, {~0ull, "18 446 744 073 709 551 615"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatGroupedNumber(c.n), c.text) << c.n;
}

// 31743 still prints as pawns while 31744 is already a mate, and the two signs count it
// differently: +M129 against -M128.
TEST(ToolText, Score) {
    const struct {
        int score;
        const char* text;
    } cases[] = {
        {25, "+0.25"},      {0, "+0.00"},        {-150, "-1.50"},      {-5, "-0.05"},
        {31999, "+M1"},     {31997, "+M2"},      {-31998, "-M1"},      {-31996, "-M2"},
        {31743, "+317.43"}, {-31743, "-317.43"}, {31744, "+M129"},     {-31744, "-M128"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatToolScore(c.score), c.text) << c.score;
}

TEST(ToolText, ProgressLine) {
    const ChessMove pv[2] = {makeMove(12, 28, Pawn), makeMove(52, 36, Pawn)};
    // The speed column is nodes * 1000 / (ms + 1): 2345678000 / 1501 gives 1 562 743, and 10 nodes
    // in 0 ms give 10 000.
    EXPECT_EQ(formatProgressLine(1, 12, 37, pv, 2, 2345678, 1500, 20, BoundExact),
              "  12/20  00:00:01.500        2 345 678      1 562 743    +0.37  e2-e4 e7-e5 ");
    // Bound marks; later multi-PV lines start with the duration.
    EXPECT_EQ(formatProgressLine(0, 3, -20, pv, 1, 10, 0, 5, BoundUpper),
              "    3/5- 00:00:00.000               10         10 000    -0.20  e2-e4 ");
    // From the third multi-PV line (index 2) the depth column is left out, and a PV length of zero
    // prints no moves.
    EXPECT_EQ(formatProgressLine(2, 3, 20, pv, 0, 10, 0, 5, BoundLower),
              "00:00:00.000               10         10 000    +0.20  ");
    // Nothing is cut: a long depth text widens its column.
    EXPECT_EQ(formatProgressLine(1, 127, 0, pv, 0, 0, 0, 127, BoundLower).substr(0, 9), "127/127+ ");
}

}  // namespace
}  // namespace Velmar
