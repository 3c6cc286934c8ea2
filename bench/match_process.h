// A chess engine run as a child process and spoken to through pipes: one
// line out, lines in with a deadline.  The destructor kills a child that is
// still running, so a hung engine never hangs the match.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

namespace Velmar {

class MatchProcess {
   public:
    using Clock = std::chrono::steady_clock;

    // Runs argv[0] (looked up in PATH when it has no slash) in `folder`.
    MatchProcess(const std::vector<std::string>& command, const std::string& folder) {
        if (command.empty()) return;
        // Built before the fork: a child of a threaded process may only make
        // plain system calls until it execs.
        std::vector<char*> argv;
        for (const auto& word : command) argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        int toChild[2], fromChild[2];
        if (::pipe2(toChild, O_CLOEXEC) != 0) return;
        if (::pipe2(fromChild, O_CLOEXEC) != 0) {
            ::close(toChild[0]);
            ::close(toChild[1]);
            return;
        }
        pid = ::fork();
        if (pid == 0) {
            ::dup2(toChild[0], 0);
            ::dup2(fromChild[1], 1);
            ::signal(SIGPIPE, SIG_DFL);
            if (!folder.empty() && ::chdir(folder.c_str()) != 0) ::_exit(126);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        if (pid < 0) {
            ::close(toChild[1]);
            ::close(fromChild[0]);
            return;
        }
        input = toChild[1];
        output = fromChild[0];
    }

    ~MatchProcess() {
        if (input >= 0) ::close(input);
        if (output >= 0) ::close(output);
        if (pid > 0 && !exited) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    MatchProcess(const MatchProcess&) = delete;
    MatchProcess& operator=(const MatchProcess&) = delete;

    bool started() const { return output >= 0; }
    bool ended() const { return outputEnded; }

    // Writes one command line; false when the child no longer reads.  The
    // runner ignores SIGPIPE, so a dead child gives an error here instead.
    bool send(const std::string& line) {
        if (input < 0) return false;
        const std::string text = line + "\n";
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(input, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            done += size_t(n);
        }
        return true;
    }

    // The next line into `line`; false when the deadline passes or the
    // output ends first.
    bool readLine(std::string& line, Clock::time_point deadline) {
        for (;;) {
            const size_t newline = buffer.find('\n');
            if (newline != std::string::npos) {
                line.assign(buffer, 0, newline);
                buffer.erase(0, newline + 1);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                return true;
            }
            if (output < 0 || outputEnded) return false;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return false;
            pollfd fd{output, POLLIN, 0};
            const int ready = ::poll(&fd, 1, int(left) + 1);
            if (ready <= 0) continue;
            char chunk[4096];
            const ssize_t n = ::read(output, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                outputEnded = true;
                continue;
            }
            buffer.append(chunk, size_t(n));
        }
    }

    // Reads until a line starts with `prefix` (the line lands in `line`).
    bool waitFor(const std::string& prefix, std::string& line, Clock::time_point deadline) {
        while (readLine(line, deadline))
            if (line.compare(0, prefix.size(), prefix) == 0) return true;
        return false;
    }

    // Asks the child to quit and gives it `graceMs` to do so before it is killed.
    void quit(int graceMs) {
        if (pid <= 0 || exited) return;
        send("quit");
        const auto deadline = Clock::now() + std::chrono::milliseconds(graceMs);
        while (Clock::now() < deadline) {
            if (::waitpid(pid, nullptr, WNOHANG) == pid) {
                exited = true;
                return;
            }
            ::usleep(5000);
        }
    }

   private:
    pid_t pid = -1;
    int input = -1;
    int output = -1;
    bool outputEnded = false;
    bool exited = false;
    std::string buffer;
};

}  // namespace Velmar
