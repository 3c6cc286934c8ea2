// End-to-end test harness: runs a program (the engine, or an outside peer)
// as a child process in its own working folder and talks to it through
// pipes.  Every wait has a deadline, and the destructor kills a child that is
// still running, so a faulty engine fails a test instead of hanging it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace VelmarTest {

using Clock = std::chrono::steady_clock;

// Generous: the tests run the sanitizer build, several at once.
inline constexpr int DefaultTimeoutMs = 60000;

// A fresh working folder (for velmar.ini and logfile.txt), removed at the end.
class WorkFolder {
public:
    WorkFolder() {
        static int counter = 0;
        path_ = std::filesystem::temp_directory_path() /
                ("velmar-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(path_);
    }
    ~WorkFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    std::string str() const { return path_.string(); }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    void write(const std::string& name, const std::string& content) const {
        std::ofstream out(file(name), std::ios::binary);
        out << content;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(file(name), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The log without its time stamps: "LEVEL message" per line.
    std::vector<std::string> logLines() const {
        std::vector<std::string> lines;
        std::istringstream in(read("logfile.txt"));
        for (std::string line; std::getline(in, line);) lines.push_back(line.size() >= 24 ? line.substr(24) : line);
        return lines;
    }

private:
    std::filesystem::path path_;
};

class ChildProcess {
public:
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder) {
        // Everything the child needs is made before the fork: between fork and
        // exec a child of a threaded process may only make plain system calls.
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        int toChild[2], fromChild[2];
        if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(toChild[0], 0);
            ::dup2(fromChild[1], 1);
            ::signal(SIGPIPE, SIG_DFL);
            if (!folder.empty() && ::chdir(folder.c_str()) != 0) ::_exit(126);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        input_ = toChild[1];
        output_ = fromChild[0];
    }
    ~ChildProcess() {
        closeInput();
        closeOutput();
        if (running()) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return pid_ > 0; }

    // Writes one command line; false when the child no longer reads.
    bool send(const std::string& line) {
        if (input_ < 0) return false;
        const std::string text = line + "\n";
        struct sigaction ignore {}, previous{};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGPIPE, &ignore, &previous);
        bool ok = ::write(input_, text.data(), text.size()) == ssize_t(text.size());
        ::sigaction(SIGPIPE, &previous, nullptr);
        if (ok) sent_.push_back(line);
        return ok;
    }
    void sendRaw(const std::string& bytes) {
        if (input_ >= 0) (void)!::write(input_, bytes.data(), bytes.size());
    }

    // The next output line, or nothing when the deadline passes or the
    // output ends first.
    std::optional<std::string> readLine(int timeoutMs = DefaultTimeoutMs) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const size_t newline = buffer_.find('\n');
            if (newline != std::string::npos) {
                std::string line = buffer_.substr(0, newline);
                buffer_.erase(0, newline + 1);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                received_.push_back(line);
                return line;
            }
            if (output_ < 0 || outputEnded_) return std::nullopt;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return std::nullopt;
            pollfd fd{output_, POLLIN, 0};
            const int ready = ::poll(&fd, 1, int(left));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) continue;
            char chunk[4096];
            const ssize_t n = ::read(output_, chunk, sizeof chunk);
            if (n <= 0) {
                outputEnded_ = true;
                continue;
            }
            buffer_.append(chunk, size_t(n));
        }
    }

    // Reads until a line satisfies `match`; the lines before it go to
    // `before` when given.  Nothing when the deadline passes first.
    std::optional<std::string> waitFor(const std::function<bool(const std::string&)>& match,
                                       std::vector<std::string>* before = nullptr,
                                       int timeoutMs = DefaultTimeoutMs) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return std::nullopt;
            auto line = readLine(int(left));
            if (!line) return std::nullopt;
            if (match(*line)) return line;
            if (before) before->push_back(*line);
        }
    }
    std::optional<std::string> waitForPrefix(const std::string& prefix, std::vector<std::string>* before = nullptr,
                                             int timeoutMs = DefaultTimeoutMs) {
        return waitFor([&](const std::string& l) { return l.rfind(prefix, 0) == 0; }, before, timeoutMs);
    }
    std::optional<std::string> waitForLine(const std::string& exact, std::vector<std::string>* before = nullptr,
                                           int timeoutMs = DefaultTimeoutMs) {
        return waitFor([&](const std::string& l) { return l == exact; }, before, timeoutMs);
    }

    // Every line that arrives within the time, for checking that nothing does.
    std::vector<std::string> drain(int timeMs) {
        std::vector<std::string> lines;
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeMs);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return lines;
            auto line = readLine(int(left));
            if (!line) {
                if (outputEnded_) return lines;
                continue;
            }
            lines.push_back(*line);
        }
    }

    void closeInput() {
        if (input_ >= 0) ::close(input_);
        input_ = -1;
    }
    void closeOutput() {
        if (output_ >= 0) ::close(output_);
        output_ = -1;
    }

    // The raw wait status once the child has ended, nothing when it is still
    // running at the deadline (it is killed then).
    std::optional<int> waitExit(int timeoutMs = DefaultTimeoutMs) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            if (status_) return status_;
            int status = 0;
            const pid_t done = ::waitpid(pid_, &status, WNOHANG);
            if (done == pid_) {
                status_ = status;
                return status_;
            }
            if (Clock::now() >= deadline) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                status_ = status;
                return std::nullopt;
            }
            // Keep the output flowing so the child never blocks on a full pipe.
            if (output_ >= 0 && !outputEnded_) readLine(10);
            else ::usleep(10000);
        }
    }

    bool running() {
        if (pid_ <= 0 || status_) return false;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            status_ = status;
            return false;
        }
        return true;
    }

    // Everything exchanged so far, for failure messages.
    std::string transcript() const {
        std::string text = "sent:\n";
        for (const auto& l : sent_) text += "  " + l + "\n";
        text += "received:\n";
        for (const auto& l : received_) text += "  " + l + "\n";
        return text;
    }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    bool outputEnded_ = false;
    std::string buffer_;
    std::optional<int> status_;
    std::vector<std::string> sent_;
    std::vector<std::string> received_;
};

inline bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

inline std::vector<std::string> splitWords(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// The value after `key` in a line of words, or "" when absent.
inline std::string valueAfter(const std::string& line, const std::string& key) {
    const auto words = splitWords(line);
    for (size_t i = 0; i + 1 < words.size(); ++i)
        if (words[i] == key) return words[i + 1];
    return std::string();
}

inline std::string findProgram(const std::vector<std::string>& candidates) {
    for (const auto& c : candidates)
        if (::access(c.c_str(), X_OK) == 0) return c;
    return std::string();
}

}  // namespace VelmarTest
