// The command line: one tool named by the first argument, run once, and the
// usage text.
#pragma once

#include <string>
#include <vector>

namespace Velmar {

class ChessModule;

// Checks the arguments (the program path first, at least one more), sets the
// engine up and runs the tool they name.  False when they were refused
// (after the message and the usage text); true when the action was carried
// out.  Sets the module's quitRequested either way.
bool runCommandLineTool(ChessModule& module, const std::vector<std::string>& arguments);

void printUsage();

}  // namespace Velmar
