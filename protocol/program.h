// The program's outer frame: start-up, the command line or the input loop,
// and the shutdown that ends every run.
#pragma once

#include <string>
#include <vector>

#include "protocol/lineinput.h"

namespace Velmar {

class ChessModule;

// Exit statuses.
inline constexpr int ExitSuccess = 0;
inline constexpr int ExitFailure = 1;

// The whole run for the arguments (the program path first), reading
// commands from `input`; returns the exit status.
int runProgram(const std::vector<std::string>& arguments, ChessLineInput& input);

// Reads and carries out commands until "quit", the end of the input or the
// loss of the output; false when the first word named no protocol.
bool runInputLoop(ChessModule& module, ChessLineInput& input);

// The three INFO lines that open the log.
std::vector<std::string> bannerLines();

}  // namespace Velmar
