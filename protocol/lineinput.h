// Reading the GUI's commands line by line.
#pragma once

#include <cstddef>
#include <istream>
#include <string>

namespace Velmar {

class ChessLineInput {
public:
    virtual ~ChessLineInput() = default;
    // The next line without its newline; false at the end of the input.
    virtual bool readLine(std::string& line) = 0;
};

// Longer lines are cut here (the rest up to the newline is dropped), so no
// input can make one line fill the memory.
inline constexpr size_t MaxInputLineLength = 1 << 20;

// Lines from a file descriptor (standard input).  The input also counts as
// ended when the output descriptor reports that its reader has gone, so a
// GUI that closes the engine's output does not leave it waiting.
class ChessDescriptorInput : public ChessLineInput {
public:
    explicit ChessDescriptorInput(int inputFd = 0, int outputFd = 1) : inputFd(inputFd), outputFd(outputFd) {}
    bool readLine(std::string& line) override;

private:
    int inputFd;
    int outputFd;
    std::string buffer;
    bool ended = false;
    size_t pendingLength = 0;  // characters of the unfinished last line
    bool cutting = false;      // dropping the rest of an overlong line
};

// Lines from a stream (tests).
class ChessStreamInput : public ChessLineInput {
public:
    explicit ChessStreamInput(std::istream& in) : in(in) {}
    bool readLine(std::string& line) override { return static_cast<bool>(std::getline(in, line)); }

private:
    std::istream& in;
};

}  // namespace Velmar
