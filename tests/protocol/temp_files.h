// Test helpers: temporary files and capturing the lines of the global log.
#pragma once

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/logger.h"

namespace VelmarTest {

// A unique path in the temporary folder, removed (file or folder) on exit.
class TempPath {
public:
    explicit TempPath(const std::string& stem = "velmar") {
        static std::atomic<int> counter{0};
        path_ = std::filesystem::temp_directory_path() /
                (stem + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    }
    ~TempPath() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempPath(const TempPath&) = delete;
    TempPath& operator=(const TempPath&) = delete;
    std::string str() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

// A temporary file holding the given bytes.
class TempFile : public TempPath {
public:
    explicit TempFile(const std::string& content, const std::string& stem = "velmar")
        : TempPath(stem) {
        std::ofstream out(str(), std::ios::binary);
        out << content;
    }
};

inline std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The lines of the file with the time stamp (the first 24 characters)
// removed: "LEVEL message".
inline std::vector<std::string> unstampedLines(const std::string& path) {
    std::vector<std::string> lines;
    std::istringstream in(readWholeFile(path));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line.size() >= 24 ? line.substr(24) : line);
    return lines;
}

// Sends the global log to a temporary file for the life of the object.
class LogCapture {
public:
    LogCapture() : file_("velmar-log") { Velmar::logger.open(file_.str()); }
    ~LogCapture() { Velmar::logger.close(); }
    std::vector<std::string> lines() const { return unstampedLines(file_.str()); }
    bool contains(const std::string& line) const {
        for (const auto& l : lines())
            if (l == line) return true;
        return false;
    }

private:
    TempPath file_;
};

}  // namespace VelmarTest
