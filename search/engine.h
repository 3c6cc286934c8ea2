// The engine: the game (position, moves, undo records, repetition keys), the
// evaluation parameters, the transposition table, the search threads, the
// search limits and switches; it reports every search to its listeners.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "board/position.h"
#include "eval/parameters.h"
#include "search/book.h"
#include "search/hashtable.h"
#include "search/keyhistory.h"
#include "search/listener.h"
#include "search/searchthread.h"
#include "search/sharedvalue.h"
#include "search/strength.h"
#include "search/timeman.h"

namespace Velmar {

// What the protocols and tools fill in before a search.  Atomic because a
// listener may change them on search thread 0 (a CECP reply applies the
// clocks inside the search-finished event) while the main thread reads them.
struct ChessSearchLimits {
    ChessSharedValue<int> mode = SearchModeMoveTime;
    ChessSharedValue<int64_t> moveTime = 5000;  // ms
    ChessSharedValue<uint64_t> nodes = 2000;
    ChessSharedValue<int> depth = 0;            // plies
    ChessSharedValue<int> movesToGo = 30;       // 0 or less: the clock is for the rest of the game
    ChessSharedValue<int> increment[2] = {0, 0};
    ChessSharedValue<int> timeLeft[2] = {0, 0};
    ChessSharedValue<int> baseTime = 0;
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

    // Limit tests made by search thread 0 (and once by a ponder hit).
    bool checkLimits();
    void throttleSpeed();

    // Set-up: defaults, table, threads, start position.  Stops a running
    // search first.
    void init(int hashSizeMB);
    // The kind of search threads the next setThreads or createThreads builds.
    void setSMPMode(int mode);

    // Starts a search with the current limits on search thread 0 and returns
    // at once.  On the main thread a running search is stopped first; from
    // inside onSearchFinished (on thread 0) the new search is handed over and
    // starts once the event has returned.
    void startSearch(bool ponder);
    // Stops the running search and returns once it has raised
    // onSearchFinished (a search a listener starts inside that event is not
    // waited for, unless this stop came too late for the finished search and
    // so ends the new one).
    void stopSearch();
    // The opponent played the expected move: the ponder search becomes a
    // normal one, its budget counted from its start.
    void ponderHit();
    // Stops searches until thread 0 is idle, also those a listener started
    // in a hand-over (shutdown, and every change of what a search reads).
    void stopAllSearches();
    bool isThinking() const;

    // Thread 0's preparation: root moves, book, tablebase filter, budget.
    // False when the search is already answered through onSearchFinished.
    bool prepareSearch(ChessMoveList& rootMoves);
    void setStrength(int elo);

    // Changes of what a running search reads: each stops and awaits the
    // search first (GUIs are meant to send them only while idle).
    void resizeHash(int64_t sizeMB);
    void clearHash();
    bool openBook(const std::string& fileName);  // sets bookLoaded
    void closeBook();                            // clears bookLoaded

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
    // Written by the search start and thread 0's preparation, read by the
    // main thread at a ponder hit: atomic.
    std::atomic<uint64_t> startTime;
    int rootSide = White;
    int multiPV = 1;
    ChessSearchLimits limits;
    std::atomic<uint64_t> timeBudget{20};
    int maxDepth = 127;
    std::atomic<uint64_t> checkInterval{4096};
    // Counted at every node of thread 0: alone in its cache line, so that the
    // other threads' reads of the switches below do not miss at every node.
    alignas(64) std::atomic<uint64_t> checkCounter{0};
    alignas(64) uint64_t targetNps = 0;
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
    // Start and stop with the pool mutex held by `lock`.
    void beginSearch(bool ponder);
    void stopLocked(std::unique_lock<std::mutex>& lock);
    void handOverSearch(bool ponder);
};

}  // namespace Velmar
