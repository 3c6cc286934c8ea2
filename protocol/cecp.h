// The Chess Engine Communication Protocol (xboard, version 2): opponent
// moves, clocks, game control, pondering and analysis, and the lines that
// answer searches.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "board/position.h"
#include "protocol/protocol.h"

namespace Velmar {

class ChessProtocolCECP : public ChessProtocol {
public:
    using ChessProtocol::ChessProtocol;

    void start() override;
    bool processCommand(std::istream& words) override;

    void sendBestMove(ChessMove bestMove, ChessMove ponderMove, int depth, int selDepth, uint64_t nodes,
                      uint64_t timeMs) override;
    void sendSearchInfo(int multiPVIndex, int depth, int score, const ChessMove* pv, int pvLength, uint64_t nodes,
                        uint64_t timeMs, int selDepth, int bound, uint64_t tbHits) override;
    void sendHashFull(uint64_t) override {}
    void sendSearchDepth(int) override {}
    void sendCurrentMove(ChessMove, int) override {}
    void sendMessage(const std::string& text) override;

    int userMoveCount = 0;
    bool forceMode = false;
    bool firstGoDone = false;
    std::atomic<bool> post{true};
    // "variant fischerandom" since the last "new": castling goes out as
    // O-O / O-O-O, the way the GUI reads it in that variant.
    std::atomic<bool> fischerandom{false};
    std::string pendingMove;

private:
    void opponentMove(const std::string& word);
    // Plays one opponent move word on the game: castling words and king
    // words read as the GUI means them, the rest by the game's reader; an
    // illegal word is reported to the GUI.
    bool playOpponentMove(const std::string& word);
    void go();
    void level(std::istream& words);
    // Ends every running search before the game or the settings change.
    // With keepResult the engine's own search still plays and sends its
    // move; otherwise its result is dropped.
    void haltSearch(bool keepResult);
    // After a command changed the game or the limits in analyze mode, the
    // analysis goes on from the new position.
    void resumeAnalysis();
    void startAnalysis();
    // The last "time"/"otim" values onto the side to move and the other
    // side, each value once.
    void applyClocks();
    // The engine thinks about its reply to the opponent's move, unless the
    // game is over or force mode is on.
    void startReply();
    void prepareShutdown() override;

    // Guards the state shared with search thread 0 (the game inside the
    // search-finished event, the ponder state, the clocks, the flags).  Never
    // held while waiting for a search to end.
    std::mutex stateMutex;
    // Signals the end of each ponder search to a waiting ponder miss.
    std::condition_variable ponderEnded;
    uint64_t ponderSearchesEnded = 0;
    bool dropResult = false;
    bool analyzing = false;
    int modeBeforeAnalysis = 0;
    bool ownTimeGiven = false;
    bool opponentTimeGiven = false;
    int ownTimeMs = 0;
    int opponentTimeMs = 0;
    // The game's position before the expected move was played for the ponder
    // search: the opponent's word is read there to tell a hit from a miss.
    ChessPosition positionBeforePonder;
};

}  // namespace Velmar
