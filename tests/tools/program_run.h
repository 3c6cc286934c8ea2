// Runs the real program once with command-line arguments, in a folder of its
// own (it reads velmar.ini and writes logfile.txt there), and collects its
// standard output and exit status.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "protocol/temp_files.h"

namespace VelmarTest {

struct ProgramRun {
    std::string out;
    int status = -1;  // exit status; -1 when it did not exit normally
    std::vector<std::string> lines() const {
        std::vector<std::string> result;
        std::istringstream in(out);
        for (std::string line; std::getline(in, line);) result.push_back(line);
        return result;
    }
};

inline std::string shellQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

class ProgramFolder {
public:
    ProgramFolder() : folder_("velmar-run") { std::filesystem::create_directories(folder_.str()); }

    void writeFile(const std::string& name, const std::string& content) {
        std::ofstream(folder_.str() + "/" + name, std::ios::binary) << content;
    }
    std::string path(const std::string& name) const { return folder_.str() + "/" + name; }

    // The program with these arguments (after the program path); a run that
    // takes longer than the limit is killed.
    ProgramRun run(const std::vector<std::string>& arguments, int limitSeconds = 300) const {
        return runWithInput(arguments, "", limitSeconds);
    }

    // The same with these lines on standard input.
    ProgramRun runWithInput(const std::vector<std::string>& arguments, const std::string& input,
                            int limitSeconds = 300) const {
        std::ofstream(folder_.str() + "/.input", std::ios::binary) << input;
        std::string command = "cd " + shellQuoted(folder_.str()) + " && timeout -s KILL " +
                              std::to_string(limitSeconds) + " " + shellQuoted(VELMAR_ENGINE_PATH);
        for (const std::string& a : arguments) command += " " + shellQuoted(a);
        command += " <.input 2>/dev/null";
        ProgramRun result;
        std::FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return result;
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, n);
        const int status = pclose(pipe);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return result;
    }

private:
    TempPath folder_;
};

}  // namespace VelmarTest
