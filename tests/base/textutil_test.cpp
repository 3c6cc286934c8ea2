/*
 * Table tests of the text helpers. trim removes only spaces. isInteger accepts an optional sign
 * followed by one or more digits, with no length limit. stringToInt and parseInt32 accept only
 * such text whose value fits in 32 bits.
 */
#include "base/textutil.h"

#include <gtest/gtest.h>

using namespace Velmar;

// Tabs count as text, not blanks, so "\ta\t" comes back unchanged.
TEST(Trim, RemovesBlanksOnly) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"", ""},       {"   ", ""},          {"a", "a"},       {"  a b  ", "a b"},
                 {"\ta\t", "\ta\t"}, {" x", "x"},      {"x ", "x"},      {"  = ", "="}};
    for (const auto& c : cases) EXPECT_EQ(trim(c.in), c.out) << "'" << c.in << "'";
}

TEST(IsInteger, SignAndDigits) {
    struct Case {
        const char* text;
        bool expected;
    } cases[] = {{"", false},   {"+", false},  {"-", false},  {"7", true},    {"x", false},
                 {"+7", true},  {"-0", true},  {"007", true}, {" 7", false},  {"7 ", false},
                 {"1.5", false}, {"1e3", false}, {"12a", false}, {"--1", false}, {"+-1", false},
                 {"99999999999999999999", true}};
    for (const auto& c : cases) EXPECT_EQ(isInteger(c.text), c.expected) << "'" << c.text << "'";
    EXPECT_FALSE(isInteger(nullptr, 0));
    // The two-argument form looks only at the given number of characters, here "12".
    EXPECT_TRUE(isInteger("12xyz", 2));  // only the given length counts
}

// Bad or out-of-range text gives 0, the same as a real "0", so a caller cannot tell them apart.
// Leading zeros do not count against the range: "+0002147483647" fits.
TEST(StringToInt, ValuesThatFitIn32Bits) {
    struct Case {
        const char* text;
        int expected;
    } cases[] = {{"0", 0},
                 {"+7", 7},
                 {"-7", -7},
                 {"007", 7},
                 {"2147483647", 2147483647},
                 {"-2147483648", -2147483647 - 1},
                 {"+0002147483647", 2147483647},
                 {"2147483648", 0},
                 {"-2147483649", 0},
                 {"4294967296", 0},
                 {"99999999999999999999999999", 0},
                 {"", 0},
                 {"+", 0},
                 {"12a", 0},
                 {" 5", 0}};
    for (const auto& c : cases) EXPECT_EQ(stringToInt(c.text), c.expected) << "'" << c.text << "'";
}

// On failure parseInt32 returns false and leaves the output unchanged, so 99 stays 99.
TEST(ParseInt32, ReportsFailureApartFromZero) {
    int32_t value = 99;
    EXPECT_TRUE(parseInt32("0", value));
    EXPECT_EQ(value, 0);
    value = 99;
    EXPECT_FALSE(parseInt32("3000000000", value));
    EXPECT_EQ(value, 99);
}
