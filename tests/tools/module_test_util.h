// A module whose protocol lines are caught, for the tools' tests.
#pragma once

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "protocol/module.h"

namespace VelmarTest {

class CaughtLines : public Velmar::ChessLineOutput {
public:
    bool writeLine(const std::string& line) override {
        lines.push_back(line);
        return true;
    }
    std::vector<std::string> lines;
};

// A module with its engine set up (one thread, a small table) and its lines
// caught.
struct ToolsModule {
    ToolsModule() {
        module = std::make_unique<Velmar::ChessModule>();
        module->output = &caught;
        module->engine.init(1);
        module->engine.threadPool.setThreads(1, module->engine);
        module->engine.newGame();
    }
    ~ToolsModule() { module->engine.stopAllSearches(); }

    // Runs one debug command line ("perft 3"); returns what it wrote to
    // standard output directly.  `handled` gets the command's answer.
    std::string command(const std::string& line, bool* handled = nullptr) {
        std::istringstream words(line);
        std::string word;
        std::getline(words, word, ' ');
        testing::internal::CaptureStdout();
        const bool known = module->processDebugCommand(word, words);
        if (handled) *handled = known;
        return testing::internal::GetCapturedStdout();
    }

    CaughtLines caught;
    std::unique_ptr<Velmar::ChessModule> module;
};

}  // namespace VelmarTest
