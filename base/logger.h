// The log file: one process-wide writer, `logger`, and the temporary
// ChessLogMessage through which every part of the program logs a line.
#pragma once

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace Velmar {

enum ChessLogLevel : int { LogInfo = 0, LogWarning = 1, LogError = 2, LogDebug = 3, LogGui = 4 };

struct ChessLogLevelEntry {
    std::string name;
    bool enabled;
};

class ChessLogger {
public:
    ChessLogger();
    ~ChessLogger();
    ChessLogger(const ChessLogger&) = delete;
    ChessLogger& operator=(const ChessLogger&) = delete;

    // Appends a level and returns its number.
    int addLevel(const std::string& name, bool enabled);
    // Opens (truncating) the log file; logging is on when it opened.
    void open(const std::string& fileName);
    // Logging on when mask is not 0; levels 0-4 whose bit is clear go off.
    void applyMask(int mask);
    void close();

    // Whether a line of this level would be written now.
    bool writes(int level) const;
    // Writes one stamped line (when both switches allow).
    void write(int level, const std::string& text);

private:
    std::ofstream file;
    std::mutex mutex;
    std::vector<ChessLogLevelEntry> levels;
    // Static storage is zeroed before any constructor runs, so a message
    // logged during static initialisation finds this false and is dropped.
    std::atomic<bool> enabled{false};
};

extern ChessLogger logger;

// The stamp of a log line: "%Y/%m/%d %H:%M:%S" in local time, a dot and the
// milliseconds as three digits.
std::string formatLogStamp(std::chrono::system_clock::time_point when);

// One log line: text streamed in is written, stamped, when the object dies.
class ChessLogMessage {
public:
    ChessLogMessage(ChessLogger& logger, int level) : logger(&logger), level(level) {}
    explicit ChessLogMessage(int level) : ChessLogMessage(Velmar::logger, level) {}
    ~ChessLogMessage();
    ChessLogMessage(const ChessLogMessage&) = delete;
    ChessLogMessage& operator=(const ChessLogMessage&) = delete;

    template <typename T>
    ChessLogMessage& operator<<(const T& value) {
        text << value;
        return *this;
    }
    ChessLogMessage& operator<<(std::ostream& (*manipulator)(std::ostream&)) {
        text << manipulator;
        return *this;
    }

    std::ostringstream text;

private:
    ChessLogger* logger;
    int level;
};

}  // namespace Velmar
