/*
 * Drives ChessDescriptorInput through real pipes. A test fills one pipe, hands the reader that
 * pipe's read end plus another pipe's write end, and gathers lines with readAll. Input ends when
 * its write end is closed, and output ends when its read end is closed.
 */
#include "protocol/lineinput.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

using namespace Velmar;

namespace {

// A pipe whose ends are closed by the destructor unless closed before.
struct Pipe {
    // A value of -1 marks a closed end, so the destructor never closes an end twice.
    int fd[2] = {-1, -1};
    Pipe() { EXPECT_EQ(::pipe(fd), 0); }
    ~Pipe() {
        closeRead();
        closeWrite();
    }
    void closeRead() {
        if (fd[0] >= 0) ::close(fd[0]);
        fd[0] = -1;
    }
    void closeWrite() {
        if (fd[1] >= 0) ::close(fd[1]);
        fd[1] = -1;
    }
    void write(const std::string& text) { ASSERT_EQ(::write(fd[1], text.data(), text.size()), ssize_t(text.size())); }
};

std::vector<std::string> readAll(ChessLineInput& input) {
    std::vector<std::string> lines;
    for (std::string line; input.readLine(line);) lines.push_back(line);
    return lines;
}

}  // namespace

TEST(DescriptorInput, SplitsLinesAndKeepsALastLineWithoutNewline) {
    Pipe in, out;
    in.write("uci\n\nisready\r\ngo depth 3");
    // Without this close, the reader never sees end of input and readAll waits for good.
    in.closeWrite();
    ChessDescriptorInput input(in.fd[0], out.fd[1]);
    // Carriage returns are the input loop's business, not the reader's.
    EXPECT_EQ(readAll(input), (std::vector<std::string>{"uci", "", "isready\r", "go depth 3"}));
}

TEST(DescriptorInput, LinesSplitAcrossWritesArriveWhole) {
    Pipe in, out;
    ChessDescriptorInput input(in.fd[0], out.fd[1]);
    std::thread writer([&] {
        in.write("posi");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        in.write("tion startpos\nquit\n");
        in.closeWrite();
    });
    EXPECT_EQ(readAll(input), (std::vector<std::string>{"position startpos", "quit"}));
    writer.join();
}

TEST(DescriptorInput, OverlongLineIsCutNotStored) {
    Pipe in, out;
    ChessDescriptorInput input(in.fd[0], out.fd[1]);
    // A thread is needed here. The pipe fills long before three times the limit, and writes then
    // block until the reader drains it.
    std::thread writer([&] {
        const std::string chunk(65536, 'x');
        for (size_t written = 0; written < 3 * MaxInputLineLength; written += chunk.size()) in.write(chunk);
        in.write("\nquit\n");
        in.closeWrite();
    });
    std::vector<std::string> lines = readAll(input);
    writer.join();
    ASSERT_EQ(lines.size(), 2u);
    // The first line keeps exactly MaxInputLineLength bytes. The rest, up to the newline, is
    // dropped, so quit still arrives as its own line.
    EXPECT_EQ(lines[0].size(), MaxInputLineLength);
    EXPECT_EQ(lines[1], "quit");
}

TEST(DescriptorInput, EndsWhenTheReaderOfTheOutputHasGone) {
    Pipe in, out;
    out.closeRead();
    // The input stays open and silent: only the closed output ends the read.
    ChessDescriptorInput input(in.fd[0], out.fd[1]);
    std::string line;
    EXPECT_FALSE(input.readLine(line));
}

TEST(DescriptorInput, EndOfInputWithoutAnyLine) {
    Pipe in, out;
    in.closeWrite();
    ChessDescriptorInput input(in.fd[0], out.fd[1]);
    std::string line;
    EXPECT_FALSE(input.readLine(line));
    // A second call after end of input still returns false rather than blocking.
    EXPECT_FALSE(input.readLine(line));
}
