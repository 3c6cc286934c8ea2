// The text protocols' common interface: the start operation, the command
// handler and the replies to the engine's events.
#pragma once

#include <cstdint>
#include <istream>
#include <string>

#include "board/types.h"

namespace Velmar {

class ChessEngine;
class ChessModule;

enum ChessProtocolType : int { ProtocolNone = 0, ProtocolUCI = 1, ProtocolCECP = 2 };

class ChessProtocol {
public:
    ChessProtocol(ChessEngine* engine, ChessModule* module) : engine(engine), module(module) {}
    virtual ~ChessProtocol() = default;
    ChessProtocol(const ChessProtocol&) = delete;
    ChessProtocol& operator=(const ChessProtocol&) = delete;

    virtual void start() = 0;
    // The words of one input line (split at single blanks); false for "quit".
    virtual bool processCommand(std::istream& words) = 0;
    virtual void sendBestMove(ChessMove bestMove, ChessMove ponderMove, int depth, int selDepth, uint64_t nodes,
                              uint64_t timeMs) = 0;
    virtual void sendSearchInfo(int multiPVIndex, int depth, int score, const ChessMove* pv, int pvLength,
                                uint64_t nodes, uint64_t timeMs, int selDepth, int bound, uint64_t tbHits) = 0;
    virtual void sendHashFull(uint64_t permille) = 0;
    virtual void sendSearchDepth(int depth) = 0;
    virtual void sendCurrentMove(ChessMove move, int moveNumber) = 0;
    virtual void sendMessage(const std::string& text) = 0;

    // Ends any running search before the input loop shuts the engine down.
    virtual void prepareShutdown() {}

protected:
    ChessEngine* engine;
    ChessModule* module;
};

// The next word of a command line: the text up to the next blank.  Two
// blanks in a row give an empty word; false once the line is used up.
bool nextWord(std::istream& words, std::string& word);

// What is left of the line (the rest after the words already read).
std::string restOfLine(std::istream& words);

}  // namespace Velmar
