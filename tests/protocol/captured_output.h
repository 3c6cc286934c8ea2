// Test helper: a module whose protocol lines are caught instead of printed.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "protocol/module.h"

namespace VelmarTest {

class CapturedLines : public Velmar::ChessLineOutput {
public:
    bool writeLine(const std::string& line) override {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.push_back(line);
        return !closed_;
    }
    std::vector<std::string> take() {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<std::string> lines;
        lines.swap(lines_);
        return lines;
    }
    // The reader goes away: later writes fail.
    void close() {
        std::lock_guard<std::mutex> lock(mutex_);
        closed_ = true;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
    bool closed_ = false;
};

// A module on the heap (the engine is large) with its lines caught.
struct CapturedModule {
    std::unique_ptr<Velmar::ChessModule> module = std::make_unique<Velmar::ChessModule>();
    CapturedLines lines;
    CapturedModule() {
        module->output = &lines;
        module->loadConfig("");  // the presets
    }
};

}  // namespace VelmarTest
