// The Universal Chess Interface: identification, options, commands and the
// lines that report searches.
#pragma once

#include <mutex>
#include <string>

#include "protocol/protocol.h"

namespace Velmar {

class ChessProtocolUCI : public ChessProtocol {
public:
    using ChessProtocol::ChessProtocol;

    void start() override;
    bool processCommand(std::istream& words) override;
    // The words after "setoption".
    void setOption(std::istream& words);

    void sendBestMove(ChessMove bestMove, ChessMove ponderMove, int depth, int selDepth, uint64_t nodes,
                      uint64_t timeMs) override;
    void sendSearchInfo(int multiPVIndex, int depth, int score, const ChessMove* pv, int pvLength, uint64_t nodes,
                        uint64_t timeMs, int selDepth, int bound, uint64_t tbHits) override;
    void sendHashFull(uint64_t permille) override;
    void sendSearchDepth(int depth) override;
    void sendCurrentMove(ChessMove move, int moveNumber) override;
    void sendMessage(const std::string& text) override;

private:
    void go(std::istream& words);
    void position(std::istream& words);
    void ponderHit();
    // Ends a running search and waits for its "bestmove" line.
    void finishSearch();
    // Sends the "bestmove" of a ponder search that ended before the GUI
    // released it ("stop" or "ponderhit").
    void sendHeldBestMove();
    bool openBookOrReport();

    void prepareShutdown() override;

    // Guards what the search-finished event shares with the main thread.
    std::mutex stateMutex;
    // The "bestmove" line of a ponder search that ended on its own (no legal
    // move): UCI allows it only after "stop" or "ponderhit".
    std::string heldBestMove;
};

}  // namespace Velmar
