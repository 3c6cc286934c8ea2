/*
 * Implements the process-wide logger: an output file, a table of named levels each on or off, and
 * an atomic master switch. ChessLogMessage gathers text and, when destroyed, asks writes whether
 * the level is on, then calls write, which takes the mutex, stamps the line with formatLogStamp
 * and flushes it. The switch starts false; open sets it from whether the file opened, applyMask
 * from the mask, and close clears it.
 */
#include "base/logger.h"

#include <ctime>
#include <iomanip>

namespace Velmar {

ChessLogger logger;

// These four take the numbers 0-3 of ChessLogLevel; the first addLevel call returns 4, the number
// of LogGui.
ChessLogger::ChessLogger()
    : levels{{"INFO", true}, {"WARNING", true}, {"ERROR", true}, {"DEBUG", true}} {}

ChessLogger::~ChessLogger() {
    enabled.store(false, std::memory_order_relaxed);
    if (file.is_open()) file.close();
}

int ChessLogger::addLevel(const std::string& name, bool on) {
    levels.push_back({name, on});
    return int(levels.size()) - 1;
}

void ChessLogger::open(const std::string& fileName) {
    // Switched off before the lock is taken, so messages arriving while the file changes are
    // dropped by writes.
    enabled.store(false, std::memory_order_relaxed);
    std::lock_guard<std::mutex> lock(mutex);
    if (file.is_open()) file.close();
    // Clears error flags left by an earlier failed open or write, so the new file starts usable.
    file.clear();
    file.open(fileName, std::ios::out | std::ios::trunc);
    enabled.store(file.is_open(), std::memory_order_relaxed);
}

// Example: mask 5 (binary 101) keeps levels 0 and 2 and turns levels 1, 3 and 4 off; a set bit
// never turns a level back on.
void ChessLogger::applyMask(int mask) {
    enabled.store(mask != 0, std::memory_order_relaxed);
    for (int i = 0; i < 5 && i < int(levels.size()); i++)
        if ((mask & (1 << i)) == 0) levels[i].enabled = false;
}

void ChessLogger::close() {
    std::lock_guard<std::mutex> lock(mutex);
    if (file.is_open()) file.close();
    enabled.store(false, std::memory_order_relaxed);
}

bool ChessLogger::writes(int level) const {
    if (!enabled.load(std::memory_order_relaxed)) return false;
    return level >= 0 && level < int(levels.size()) && levels[level].enabled;
}

std::string formatLogStamp(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    auto sinceEpoch = when.time_since_epoch();
    auto seconds = duration_cast<std::chrono::seconds>(sinceEpoch);
    auto nanos = duration_cast<nanoseconds>(sinceEpoch - seconds).count();
    // Example: -0.5 s truncates to 0 s and -500000000 ns; this gives -1 s and 500000000 ns, so the
    // stamp shows .500 of the previous second.
    if (nanos < 0) {  // before 1970: keep the rest within the second
        seconds -= std::chrono::seconds(1);
        nanos += 1000000000;
    }
    std::time_t t = std::time_t(seconds.count());
    std::tm local{};
    localtime_r(&t, &local);
    char buffer[64];
    // strftime returns 0 when the text does not fit, leaving only the dot and milliseconds.
    size_t n = std::strftime(buffer, sizeof buffer, "%Y/%m/%d %H:%M:%S", &local);
    std::ostringstream out;
    out.write(buffer, std::streamsize(n));
    out << '.' << std::setfill('0') << std::setw(3) << int(nanos / 1000000);
    return out.str();
}

void ChessLogger::write(int level, const std::string& text) {
    if (!writes(level)) return;
    std::lock_guard<std::mutex> lock(mutex);
    // The clock is read under the lock so the stamps follow the file order.
    file << formatLogStamp(std::chrono::system_clock::now()) << ' ' << levels[level].name << ' '
         << text << '\n';
    file.flush();
}

ChessLogMessage::~ChessLogMessage() {
    // Checked here so that text.str() is not built for a level that is off; write checks again.
    if (logger->writes(level)) logger->write(level, text.str());
}

}  // namespace Velmar
