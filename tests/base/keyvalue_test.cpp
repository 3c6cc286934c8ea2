/*
 * Tests the key=value file reader and the lookups on its result. readKeyValueFile fills or extends
 * a ChessKeyValueList, and getStringParameter and getIntParameter read values back out of that
 * list. Most cases write their text to a TempFile, read it, and compare the list as ordered (key,
 * value) pairs. LogCapture collects the warnings the reader logs and the errors the integer lookup
 * logs.
 */
#include "base/keyvalue.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "protocol/temp_files.h"

using namespace Velmar;
using VelmarTest::LogCapture;
using VelmarTest::TempFile;
using VelmarTest::TempPath;

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Keeps list order, so the tests can check where an updated key ends up as well as its value.
Pairs pairsOf(const ChessKeyValueList& list) {
    Pairs pairs;
    for (const auto& kv : list) pairs.emplace_back(kv.key, kv.value);
    return pairs;
}

// A failed read still returns its pairs, so the table comparison shows what went wrong.
Pairs readText(const std::string& text) {
    TempFile file(text);
    ChessKeyValueList list;
    EXPECT_TRUE(readKeyValueFile(list, file.str()));
    return pairsOf(list);
}

}  // namespace

// Bytes outside 32..126 (tab, CR, NUL, UTF-8) are removed first, so "a\t=" becomes the
// two-character "a=" and is skipped like any line under three characters. A leading ; or # marks a
// comment only at the line start; a later ; stays in the value. The first = splits the line and
// both sides are trimmed. A repeated key keeps its first position but takes the last value.
TEST(KeyValueFile, LineRules) {
    struct Case {
        const char* name;
        std::string text;
        Pairs expected;
    } cases[] = {
        {"three characters", "a=b\n", {{"a", "b"}}},
        {"two characters with =", "a=\n=b\n", {}},
        {"blank key", "  = x\n", {{"", "x"}}},
        {"empty value", "Hash =\n", {{"Hash", ""}}},
        {"blanks only", "     \n", {}},
        {"comments", "; a=1\n   # b=2\n#c=3\n", {}},
        {"no equals sign", "Hash 64\n", {}},
        {"first equals splits", "Path = a=b = c\n", {{"Path", "a=b = c"}}},
        {"remark stays in the value", "Hash = 64 ; megabytes\n", {{"Hash", "64 ; megabytes"}}},
        {"tabs disappear", "Hash\t=\t64\nName = a\tb\n", {{"Hash", "64"}, {"Name", "ab"}}},
        {"bytes outside 32..126 disappear", "Path = /tmp/caf\xc3\xa9/x\x7f\n",
         {{"Path", "/tmp/caf/x"}}},
        {"a tab makes a short line shorter", "a\t=\n", {}},
        {"windows line ends", "A = 1\r\nB = 2\r\n", {{"A", "1"}, {"B", "2"}}},
        {"last line without newline", "A = 1\nB = 2", {{"A", "1"}, {"B", "2"}}},
        {"same key twice", "A = 1\nB = 2\nA = 3\n", {{"A", "3"}, {"B", "2"}}},
        {"keys are case sensitive", "a = 1\nA = 2\n", {{"a", "1"}, {"A", "2"}}},
        {"nul bytes", std::string("A = 1\0" "2\n", 8), {{"A", "12"}}},
        {"empty file", "", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(readText(c.text), c.expected) << c.name;
}

// Keys already in the list are updated in place and new keys are appended after them; entries
// absent from the file are kept.
TEST(KeyValueFile, ExtendsTheListPassedIn) {
    ChessKeyValueList list = {{"A", "old"}, {"Keep", "k"}};
    TempFile file("A = new\nB = b\n");
    EXPECT_TRUE(readKeyValueFile(list, file.str()));
    EXPECT_EQ(pairsOf(list), (Pairs{{"A", "new"}, {"Keep", "k"}, {"B", "b"}}));
}

// Each of these paths (empty, missing, directory, FIFO, device) must return false and leave the
// list as it was. The FIFO has no writer, so a blocking open of it would hang the test.
TEST(KeyValueFile, OnlyRegularFilesOpen) {
    TempPath dir("velmar-dir");
    std::filesystem::create_directory(dir.str());
    TempPath fifo("velmar-fifo");
    ASSERT_EQ(::mkfifo(fifo.str().c_str(), 0600), 0);
    const std::string notFound[] = {"", "/nonexistent/velmar.ini", dir.str(), fifo.str(),
                                    "/dev/null", "/dev/zero"};
    for (const auto& path : notFound) {
        ChessKeyValueList list = {{"A", "1"}};
        EXPECT_FALSE(readKeyValueFile(list, path)) << path;  // a FIFO must not block either
        EXPECT_EQ(pairsOf(list), (Pairs{{"A", "1"}})) << path;
    }
}

TEST(KeyValueFile, OverlongLinesAreSkippedAndLogged) {
    LogCapture log;
    // atLimit is exactly MaxKeyValueLineLength characters and is kept; overLimit is one longer and
    // is skipped. The final huge line also has no trailing newline.
    const std::string atLimit = "A = " + std::string(MaxKeyValueLineLength - 4, 'x');
    const std::string overLimit = "B = " + std::string(MaxKeyValueLineLength - 3, 'y');
    const std::string huge = "C = " + std::string(5 * 65536, 'z');  // spans several reads
    TempFile file(atLimit + "\n" + overLimit + "\n" + huge + "\nD = 4\n" + huge);
    ChessKeyValueList list;
    ASSERT_TRUE(readKeyValueFile(list, file.str()));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].key, "A");
    EXPECT_EQ(list[0].value.size(), MaxKeyValueLineLength - 4);
    EXPECT_EQ(list[1].key, "D");
    EXPECT_EQ(list[1].value, "4");
    auto lines = log.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "WARNING line 2 of " + file.str() + " is longer than " +
                            std::to_string(MaxKeyValueLineLength) + " characters, skipped");
    EXPECT_NE(lines[1].find("line 3 of"), std::string::npos);
    EXPECT_NE(lines[2].find("line 5 of"), std::string::npos);
}

// Only the first MaxKeyValueEntries keys are stored, and each of the 10 refused keys logs one
// line. The final K0 line only updates an existing entry, so it is not refused.
TEST(KeyValueFile, NumberOfKeysIsCapped) {
    std::string text;
    for (size_t i = 0; i < MaxKeyValueEntries + 10; i++) text += "K" + std::to_string(i) + " = 1\n";
    text += "K0 = changed\n";  // known keys still take new values
    LogCapture log;
    auto pairs = readText(text);
    ASSERT_EQ(pairs.size(), MaxKeyValueEntries);
    EXPECT_EQ(pairs[0].second, "changed");
    EXPECT_EQ(log.lines().size(), 10u);
}

TEST(KeyValueLookup, StringParameter) {
    ChessKeyValueList list = {{"Book", "book.bin"}, {"Empty", ""}};
    EXPECT_EQ(getStringParameter(list, "Book", "x"), "book.bin");
    EXPECT_EQ(getStringParameter(list, "Empty", "x"), "");
    EXPECT_EQ(getStringParameter(list, "book", "x"), "x");
}

// Accepted values are an optional sign and digits that fit in a 32-bit int, with leading zeros
// allowed. Anything else returns the default 5 and logs one ERROR naming the key and the raw
// value, including values one past either end of the range.
TEST(KeyValueLookup, IntParameter) {
    struct Case {
        const char* value;
        int expected;
        bool logged;
    } cases[] = {{"64", 64, false},          {"+15", 15, false},
                 {"-7", -7, false},          {"007", 7, false},
                 {"2147483647", 2147483647, false},
                 {"-2147483648", -2147483647 - 1, false},
                 {"", 5, true},              {"+", 5, true},
                 {"1.5", 5, true},           {"64 ", 5, true},
                 {"2147483648", 5, true},    {"9999999999", 5, true},
                 {"-2147483649", 5, true},   {"12a", 5, true}};
    for (const auto& c : cases) {
        LogCapture log;
        ChessKeyValueList list = {{"Hash", c.value}};
        EXPECT_EQ(getIntParameter(list, "Hash", 5), c.expected) << c.value;
        auto lines = log.lines();
        if (c.logged)
            EXPECT_EQ(lines, std::vector<std::string>{std::string("ERROR wrong integer value in "
                                                                  "parameter Hash : ") +
                                                      c.value});
        else
            EXPECT_TRUE(lines.empty()) << c.value;
    }
}

// An absent key returns the default silently, unlike a key that is present with a bad value.
TEST(KeyValueLookup, MissingKeyIsSilent) {
    LogCapture log;
    EXPECT_EQ(getIntParameter({}, "Hash", 128), 128);
    EXPECT_TRUE(log.lines().empty());
}
