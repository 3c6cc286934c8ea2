// The engine: the game (position, moves, undo records, repetition keys), the
// evaluation parameters, the transposition table, the search threads, the
// search limits and switches; it reports every search to its listeners.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "board/position.h"
#include "eval/parameters.h"
#include "search/book.h"
#include "search/hashtable.h"
#include "search/keyhistory.h"
#include "search/listener.h"
#include "search/searchthread.h"
#include "search/strength.h"
#include "search/timeman.h"

namespace Velmar {

// What the protocols and tools fill in before a search.
struct ChessSearchLimits {
    int mode = SearchModeMoveTime;
    int64_t moveTime = 5000;  // ms
    uint64_t nodes = 2000;
    int depth = 0;            // plies
    int movesToGo = 30;       // 0 = the clock is for the rest of the game
    int increment[2] = {0, 0};
    int timeLeft[2] = {0, 0};
    int baseTime = 0;
};

inline uint64_t steadyNanoseconds() {
    return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

class ChessEngine : public ChessEngineNotifier {
public:
    ChessEngine();
    ~ChessEngine() override;
    ChessEngine(const ChessEngine&) = delete;
    ChessEngine& operator=(const ChessEngine&) = delete;

    // The game record.
    bool playMove(ChessMove move);
    bool playMoves(const std::string& text);
    bool takeBack();
    void setStartPosition();
    bool setPosition(const std::string& fen);
    void newGame();
    void reportIllegalMove(const std::string& text);

    // Protocol text of moves (castling follows the Chess960 flag).
    std::string formatMove(ChessMove move) const;
    std::string formatMoveList(const ChessMove* moves, int count) const;

    // Limit tests made by search thread 0.
    bool checkLimits();
    void throttleSpeed();

    // Set-up, start and stop of searches, preparation and strength: these
    // come with the thread pool.
    void init(int hashSizeMB);
    void setSMPMode(int mode);
    void startSearch(bool ponder);
    void stopSearch();
    bool prepareSearch(ChessMoveList& rootMoves);
    void setStrength(int elo);

    uint64_t elapsedMs() const { return (steadyNanoseconds() - startTime) / 1000000; }

    // Events, raised on every listener in registration order.
    void notifySearchInfo(int multiPVIndex, int depth, int score, const ChessMove* pv, int pvLength,
                          uint64_t nodes, uint64_t timeMs, int selDepth, int bound, uint64_t tbHits);
    void notifyHashFull(uint64_t permille);
    void notifySearchDepth(int depth);
    void notifyCurrentMove(ChessMove move, int moveNumber);
    void notifySearchFinished(ChessMove bestMove, ChessMove ponderMove, int depth, int selDepth,
                              uint64_t nodes, uint64_t timeMs);

    ChessPosition position;
    ChessEvalParameters evalParams;
    ChessHashTable hashTable;
    ChessKeyHistory keyHistory;
    std::vector<ChessMove> gameMoves;
    std::vector<ChessUndoInfo> gameUndo;
    ChessSearchThreadPool threadPool;
    ChessOpeningBook book;
    uint64_t startTime;
    int rootSide = White;
    int multiPV = 1;
    ChessSearchLimits limits;
    uint64_t timeBudget = 20;
    int maxDepth = 127;
    uint64_t checkInterval = 4096;
    std::atomic<uint64_t> checkCounter{0};
    uint64_t targetNps = 0;
    uint64_t strengthNodeLimit = 0;
    int strengthMode = StrengthModeSpeed;
    int searchCount = 0;
    int smpMode = SMPModeYBWC;
    int minSplitDepth = 8;
    std::atomic<bool> pondering{false};
    bool nullMovePruning = true;
    bool lateMoveReduction = true;
    bool toolMode = false;
    bool bookLoaded = true;
    int elo = 3000;
    int syzygyProbeDepth = 1;
    int syzygyProbeLimit = 7;
    int tbProbeLimit = 7;
    bool syzygy50MoveRule = true;

private:
    void clearGame();
    void recordKey(uint64_t key, ChessMove move);
};

}  // namespace Velmar
