/*
 * Splits the bytes of a file descriptor into lines. readLine hands out complete buffered lines
 * first and only then waits with poll for more input. End of input, a read error, or an error on
 * the output descriptor ends the stream, and overlong lines are cut while reading.
 */
#include "protocol/lineinput.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace Velmar {

bool ChessDescriptorInput::readLine(std::string& line) {
    for (;;) {
        const size_t newline = buffer.find('\n');
        if (newline != std::string::npos) {
            line.assign(buffer, 0, newline);
            buffer.erase(0, newline + 1);
            return true;
        }
        if (ended) {
            // A last line without a newline still counts.
            if (buffer.empty()) return false;
            // Swapping moves the text out; clearing then discards the caller's old line, which the
            // swap left in the buffer.
            line.swap(buffer);
            buffer.clear();
            return true;
        }
        pollfd fds[2] = {{inputFd, POLLIN, 0}, {outputFd, 0, 0}};
        // Waits with no timeout. The output descriptor is polled with no requested events, only so
        // that errors and hang-ups show up.
        const int ready = ::poll(fds, outputFd >= 0 ? 2 : 1, -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            ended = true;
            continue;
        }
        // POLLERR on the output: the reader of our replies has gone.
        if (outputFd >= 0 && (fds[1].revents & (POLLERR | POLLHUP | POLLNVAL))) {
            ended = true;
            // Buffered lines are dropped too, since no reply could reach anyone.
            buffer.clear();
            continue;
        }
        if (fds[0].revents == 0) continue;
        char chunk[4096];
        const ssize_t n = ::read(inputFd, chunk, sizeof chunk);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) {
            ended = true;
            continue;
        }
        for (ssize_t i = 0; i < n; ++i) {
            const char c = chunk[i];
            if (c == '\n') {
                cutting = false;
                pendingLength = 0;
            } else if (cutting) {
                continue;
            } else if (++pendingLength > MaxInputLineLength) {
                cutting = true;
                continue;
            }
            buffer.push_back(c);
        }
    }
}

}  // namespace Velmar
