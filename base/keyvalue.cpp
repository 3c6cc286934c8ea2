/*
 * Parses lines of "key = value" text into a ChessKeyValueList and looks values up in it.
 * readKeyValueFile opens the file through a descriptor that refuses anything but a regular file,
 * splits the bytes at newlines and passes each line to addKeyValueLine. addKeyValueLine strips the
 * line, skips comments and lines without '=', and trims key and value with trim. It then either
 * overwrites the value of a key already present or appends a new entry while fewer than
 * MaxKeyValueEntries are held. The getters find a key with the same linear scan, so a later line
 * replaces an earlier value but the key keeps its first position.
 */
#include "base/keyvalue.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/logger.h"
#include "base/textutil.h"

namespace Velmar {

// Returns the first entry with this key, or null; lists built only through addKeyValueLine hold
// each key once.
static ChessKeyValue* findEntry(ChessKeyValueList& list, const std::string& key) {
    for (auto& entry : list)
        if (entry.key == key) return &entry;
    return nullptr;
}

static const ChessKeyValue* findEntry(const ChessKeyValueList& list, const std::string& key) {
    for (const auto& entry : list)
        if (entry.key == key) return &entry;
    return nullptr;
}

void addKeyValueLine(ChessKeyValueList& list, std::string line) {
    // Only printable characters of the C locale count, wherever they stand.
    line.erase(std::remove_if(line.begin(), line.end(),
                              [](char c) {
                                  unsigned char u = static_cast<unsigned char>(c);
                                  // Tab (9) and carriage return (13) fall below 32, so a CRLF file
                                  // loses its '\r' here, and a tab between key and '=' vanishes
                                  // instead of becoming a blank.
                                  return u < 32 || u > 126;
                              }),
               line.end());
    // Checked after stripping: "a=b" is the shortest line that can set a key.
    if (line.size() < 3) return;
    size_t first = line.find_first_not_of(' ');
    // Only blanks count as indentation, since tabs are already gone; "  # x" and ";x" are
    // comments, and a line of blanks ends here too.
    if (first == std::string::npos || line[first] == ';' || line[first] == '#') return;
    // The first '=' splits, so "a = b=c" gives key "a" and value "b=c".
    size_t equals = line.find('=');
    if (equals == std::string::npos) return;
    std::string key = trim(line.substr(0, equals));
    std::string value = trim(line.substr(equals + 1));
    // A repeated key changes the value in place and does not count against the entry limit.
    if (ChessKeyValue* entry = findEntry(list, key)) {
        entry->value = std::move(value);
        return;
    }
    // Once the list is full, existing keys can still change.
    if (list.size() >= MaxKeyValueEntries) {
        ChessLogMessage(LogWarning) << "too many settings, ignoring parameter " << key;
        return;
    }
    list.push_back({std::move(key), std::move(value)});
}

namespace {

// A read-only descriptor of a regular file, closed on scope exit.
class ChessFileDescriptor {
public:
    explicit ChessFileDescriptor(const std::string& fileName) {
        // Devices, FIFOs and directories are refused before they are opened
        // (opening some has effects, a FIFO would wait for a writer), and
        // again on the open descriptor in case the path changed in between.
        struct stat info;
        if (::stat(fileName.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return;
        // O_NONBLOCK keeps a path swapped for a FIFO after the stat from blocking the open,
        // O_NOCTTY keeps a terminal from becoming the controlling one, and O_CLOEXEC keeps the
        // descriptor out of child processes.
        fd = ::open(fileName.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
            ::close(fd);
            fd = -1;
        }
    }
    ~ChessFileDescriptor() {
        if (fd >= 0) ::close(fd);
    }
    // Copying is deleted so that each descriptor is closed exactly once, by its single owner.
    ChessFileDescriptor(const ChessFileDescriptor&) = delete;
    ChessFileDescriptor& operator=(const ChessFileDescriptor&) = delete;
    int get() const { return fd; }

private:
    int fd = -1;
};

}  // namespace

bool readKeyValueFile(ChessKeyValueList& list, const std::string& fileName) {
    if (fileName.empty()) return false;
    ChessFileDescriptor file(fileName);
    if (file.get() < 0) return false;

    std::string line;
    bool overlong = false;  // inside a line that is being skipped
    size_t lineNumber = 1;
    // The line under construction lives outside this buffer, so a line may span two reads.
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(file.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // end of file or a read error: keep what was read
        for (ssize_t i = 0; i < n; i++) {
            char c = buffer[i];
            if (c == '\n') {
                // The string is moved from, and the clear below gives it a defined empty state
                // again.
                if (!overlong) addKeyValueLine(list, std::move(line));
                line.clear();
                overlong = false;
                lineNumber++;
            } else if (!overlong) {
                // With the limit at 8192, the 8193rd character drops what was held, logs once, and
                // everything up to the next newline is ignored.
                if (line.size() >= MaxKeyValueLineLength) {
                    ChessLogMessage(LogWarning)
                        << "line " << lineNumber << " of " << fileName << " is longer than "
                        << MaxKeyValueLineLength << " characters, skipped";
                    line.clear();
                    overlong = true;
                } else {
                    line.push_back(c);
                }
            }
        }
    }
    // A last line without a trailing newline still counts.
    if (!overlong && !line.empty()) addKeyValueLine(list, std::move(line));
    return true;
}

std::string getStringParameter(const ChessKeyValueList& list, const std::string& key,
                               const std::string& defaultValue) {
    const ChessKeyValue* entry = findEntry(list, key);
    return entry ? entry->value : defaultValue;
}

int getIntParameter(const ChessKeyValueList& list, const std::string& key, int defaultValue) {
    const ChessKeyValue* entry = findEntry(list, key);
    if (entry == nullptr) return defaultValue;
    int32_t value = 0;
    // parseInt32 takes no blanks or other characters, so "12a" or "3000000000" is logged and gives
    // the default.
    if (parseInt32(entry->value, value)) return value;
    ChessLogMessage(LogError) << "wrong integer value in parameter " << key << " : " << entry->value;
    return defaultValue;
}

}  // namespace Velmar
