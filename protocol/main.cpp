// Program entry: arguments in, exit status out.
#include <csignal>
#include <string>
#include <vector>

#include "protocol/lineinput.h"
#include "protocol/program.h"

int main(int argc, char* argv[]) {
    // A GUI that closes our output must not kill us with SIGPIPE: the failed
    // write ends the run instead.
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> arguments(argv, argv + (argc > 0 ? argc : 0));
    if (arguments.empty()) arguments.push_back("velmar");
    Velmar::ChessDescriptorInput input(0, 1);
    return Velmar::runProgram(arguments, input);
}
