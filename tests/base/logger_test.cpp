/*
 * Tests formatLogStamp and ChessLogger. Each ChessLogMessage statement collects its text on its
 * own stream, and an opened logger writes it as a line starting with a local-time stamp
 * "yyyy/mm/dd hh:mm:ss.mmm", a blank, the level name and the text. TestLog gives each test its own
 * logger and temporary file with the GUI level added. Most tests compare lines without the stamp
 * through unstampedLines. raw() keeps the stamps for the shape, timing and ordering checks.
 */
#include "base/logger.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ctime>
#include <iomanip>
#include <thread>

#include "protocol/temp_files.h"

using namespace Velmar;
using VelmarTest::TempPath;
using VelmarTest::unstampedLines;

namespace {

// tm_isdst = -1 lets mktime choose daylight saving, so the expected strings hold in any local
// zone. The milliseconds are added after from_time_t because time_t holds whole seconds.
std::chrono::system_clock::time_point localTime(int year, int month, int day, int hour, int minute,
                                                int second, int millis) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&t)) +
           std::chrono::milliseconds(millis);
}

// A private logger writing to a temporary file, with the GUI level added as
// the program does at start-up.
struct TestLog {
    TempPath path{"velmar-logger"};
    ChessLogger log;
    TestLog() {
        log.addLevel("GUI", true);
        log.open(path.str());
    }
    std::vector<std::string> lines() { return unstampedLines(path.str()); }
    std::string raw() { return VelmarTest::readWholeFile(path.str()); }
};

// "dddd/dd/dd dd:dd:dd.ddd " followed by an upper-case level name and a blank.
bool isStampedLine(const std::string& line) {
    // A 'd' in shape must be a digit and every other character must match exactly. The size check
    // leaves room for at least one letter and a blank before the loop indexes the line. For
    // example, "2024/02/03 11:14:19.042 INFO x" passes, while a line ending right after "INFO"
    // fails because no blank follows the letters.
    const std::string shape = "dddd/dd/dd dd:dd:dd.ddd ";
    if (line.size() < shape.size() + 2) return false;
    for (size_t i = 0; i < shape.size(); i++) {
        bool ok = shape[i] == 'd' ? std::isdigit(static_cast<unsigned char>(line[i])) != 0
                                  : line[i] == shape[i];
        if (!ok) return false;
    }
    size_t i = shape.size();
    while (i < line.size() && line[i] >= 'A' && line[i] <= 'Z') i++;
    return i > shape.size() && i < line.size() && line[i] == ' ';
}

}  // namespace

// Milliseconds are zero-padded to three digits: 7 gives "007" and 0 gives "000".
TEST(LogStamp, FormatsLocalTimeWithThreeDigitMilliseconds) {
    struct Case {
        int millis;
        const char* expected;
    } cases[] = {{42, "2024/02/03 11:14:19.042"},
                 {7, "2024/02/03 11:14:19.007"},
                 {0, "2024/02/03 11:14:19.000"},
                 {999, "2024/02/03 11:14:19.999"}};
    for (const auto& c : cases)
        EXPECT_EQ(formatLogStamp(localTime(2024, 2, 3, 11, 14, 19, c.millis)), c.expected);
    EXPECT_EQ(formatLogStamp(localTime(1999, 12, 31, 23, 59, 59, 1)), "1999/12/31 23:59:59.001");
}

// 5 ms plus 999 µs still prints ".005": the fraction is cut off, not rounded, so a stamp never
// moves into the next millisecond.
TEST(LogStamp, TruncatesSubMillisecondParts) {
    auto t = localTime(2024, 2, 3, 11, 14, 19, 5) + std::chrono::microseconds(999);
    EXPECT_EQ(formatLogStamp(t), "2024/02/03 11:14:19.005");
}

TEST(Logger, WritesEachLevelWithItsName) {
    TestLog t;
    // The four built-in levels and GUI come first, so the next level added gets index 5.
    EXPECT_EQ(t.log.addLevel("EXTRA", true), 5);
    ChessLogMessage(t.log, LogInfo) << "End.";
    ChessLogMessage(t.log, LogWarning) << "w " << 12 << ' ' << -3;
    ChessLogMessage(t.log, LogError) << "e";
    ChessLogMessage(t.log, LogDebug) << "d";
    ChessLogMessage(t.log, LogGui) << ">> uciok";
    std::vector<std::string> expected = {"INFO End.", "WARNING w 12 -3", "ERROR e", "DEBUG d",
                                         "GUI >> uciok"};
    EXPECT_EQ(t.lines(), expected);
    std::istringstream raw(t.raw());
    for (std::string line; std::getline(raw, line);)
        EXPECT_TRUE(isStampedLine(line)) << line;
}

TEST(Logger, StampIsTheTimeOfWriting) {
    TestLog t;
    auto before = std::chrono::system_clock::now();
    ChessLogMessage(t.log, LogInfo) << "x";
    auto after = std::chrono::system_clock::now();
    // The first 23 characters are the stamp without its blank. Comparing the text works because
    // the zero-padded, fixed-width format sorts in time order.
    std::string stamp = t.raw().substr(0, 23);
    // The stamp equals the formatted time of one of the instants in between
    // (normally the two give the same text).
    std::string a = formatLogStamp(before), b = formatLogStamp(after);
    EXPECT_TRUE(a <= stamp && stamp <= b) << a << " " << stamp << " " << b;
}

// Only the first line of a message gets the stamp and level name; the following lines are written
// as given. substr(24) skips the stamp and its blank.
TEST(Logger, MultiLineTextCarriesOneStamp) {
    TestLog t;
    ChessLogMessage(t.log, LogInfo) << "first\nsecond\nthird";
    std::string raw = t.raw();
    std::istringstream in(raw);
    std::string line;
    std::getline(in, line);
    EXPECT_TRUE(isStampedLine(line));
    EXPECT_EQ(line.substr(24), "INFO first");
    std::getline(in, line);
    EXPECT_EQ(line, "second");
    std::getline(in, line);
    EXPECT_EQ(line, "third");
}

// Width and fill set on one message apply only to it; the next message starts with default
// formatting, so 7 prints as "7".
TEST(Logger, StreamFormattingIsTheMessagesOwn) {
    TestLog t;
    ChessLogMessage(t.log, LogInfo) << std::setw(4) << std::setfill('0') << 7 << " " << 3.5;
    ChessLogMessage(t.log, LogInfo) << 7;  // a fresh message has default formatting
    EXPECT_EQ(t.lines(), (std::vector<std::string>{"INFO 0007 3.5", "INFO 7"}));
}

// Messages sent before open or after close are dropped, not kept for later.
TEST(Logger, NothingIsWrittenBeforeOpenOrAfterClose) {
    TempPath path("velmar-logger");
    ChessLogger log;
    ChessLogMessage(log, LogInfo) << "before open";
    log.open(path.str());
    ChessLogMessage(log, LogInfo) << "open";
    log.close();
    ChessLogMessage(log, LogInfo) << "after close";
    EXPECT_EQ(unstampedLines(path.str()), std::vector<std::string>{"INFO open"});
}

// Opening an existing file empties it, so the old run's line is gone before anything new is
// written.
TEST(Logger, OpenTruncates) {
    TempPath path("velmar-logger");
    {
        ChessLogger log;
        log.open(path.str());
        ChessLogMessage(log, LogInfo) << "old run";
    }
    ChessLogger log;
    log.open(path.str());
    EXPECT_TRUE(VelmarTest::readWholeFile(path.str()).empty());
}

// When open fails, writes() stays false and later messages are dropped without error.
TEST(Logger, UnopenableFileKeepsLoggingOff) {
    TempPath dir("velmar-logdir");
    std::filesystem::create_directory(dir.str());
    ChessLogger log;
    log.open(dir.str());  // a directory cannot be opened for writing
    EXPECT_FALSE(log.writes(LogInfo));
    ChessLogMessage(log, LogError) << "dropped";
}

// Bit n of a mask stands for level n (INFO 0, WARNING 1, ERROR 2, DEBUG 3, GUI 4). A clear bit
// switches that level off for good, so the cases behave as the bitwise AND of all masks applied:
// {7, 4} leaves only ERROR.
TEST(Logger, MaskSwitchesLevelsOffNeverOn) {
    struct Case {
        std::vector<int> masks;
        std::vector<std::string> expected;
    } cases[] = {
        {{0}, {}},
        {{16}, {"GUI g"}},
        {{7}, {"INFO i", "WARNING w", "ERROR e"}},
        {{255}, {"INFO i", "WARNING w", "ERROR e", "DEBUG d", "GUI g"}},
        {{1, 255}, {"INFO i"}},  // a later mask cannot switch levels back on
        {{7, 4}, {"ERROR e"}},
        {{0, 255}, {}},  // mask 0 switched every level off for good
    };
    for (const auto& c : cases) {
        TestLog t;
        for (int mask : c.masks) t.log.applyMask(mask);
        ChessLogMessage(t.log, LogInfo) << "i";
        ChessLogMessage(t.log, LogWarning) << "w";
        ChessLogMessage(t.log, LogError) << "e";
        ChessLogMessage(t.log, LogDebug) << "d";
        ChessLogMessage(t.log, LogGui) << "g";
        EXPECT_EQ(t.lines(), c.expected) << "first mask " << c.masks[0];
    }
}

// Level numbers the logger does not know, whether too large or negative, write nothing.
TEST(Logger, UnknownLevelIsDropped) {
    TestLog t;
    ChessLogMessage(t.log, 42) << "no such level";
    ChessLogMessage(t.log, -1) << "nor this";
    EXPECT_TRUE(t.lines().empty());
}

// Eight threads each write 300 messages with a 100-character filler. Each file line is then parsed
// to check it is one whole message. The checks also cover that each thread's lines keep their
// order and that stamps never go backwards in file order.
TEST(Logger, LinesOfManyThreadsNeverInterleave) {
    TestLog t;
    constexpr int Threads = 8, Lines = 300;
    std::vector<std::thread> threads;
    for (int i = 0; i < Threads; i++)
        threads.emplace_back([&t, i] {
            for (int n = 0; n < Lines; n++)
                ChessLogMessage(t.log, LogInfo) << "thread " << i << " line " << n << " "
                                                << std::string(100, char('a' + i));
        });
    for (auto& th : threads) th.join();

    std::istringstream raw(t.raw());
    std::vector<int> next(Threads, 0);
    std::string previousStamp;
    int count = 0;
    for (std::string text; std::getline(raw, text); count++) {
        ASSERT_TRUE(isStampedLine(text)) << text;
        std::istringstream words(text.substr(24));
        std::string level, word, lineWord, filler;
        int i = -1, n = -1;
        words >> level >> word >> i >> lineWord >> n >> filler;
        ASSERT_EQ(level + word + lineWord, "INFOthreadline") << text;
        ASSERT_TRUE(i >= 0 && i < Threads) << text;
        EXPECT_EQ(n, next[i]++);  // each thread's lines in order
        EXPECT_EQ(filler, std::string(100, char('a' + i)));
        std::string stamp = text.substr(0, 23);
        EXPECT_LE(previousStamp, stamp);  // stamps follow the file order
        previousStamp = stamp;
    }
    // The exact total shows that no message was lost or split across lines.
    EXPECT_EQ(count, Threads * Lines);
}

// The global logger was never opened here, so writes() is false and INFO is dropped. LogCapture
// still receives DEBUG, while LogGui does not exist yet on the global logger and is dropped.
TEST(Logger, GlobalLoggerStartsWithFourLevelsAndLoggingOff) {
    // Nothing opened the global log in this test program.
    EXPECT_FALSE(logger.writes(LogInfo));
    ChessLogMessage(LogInfo) << "dropped";
    VelmarTest::LogCapture capture;
    ChessLogMessage(LogDebug) << "d";
    ChessLogMessage(LogGui) << "no GUI level yet";
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"DEBUG d"});
}
