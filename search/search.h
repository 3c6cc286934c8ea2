// The search of one thread: root search with iterative deepening and
// aspiration windows, principal-variation search below it, quiescence.
#pragma once

#include <cstdint>
#include <mutex>

#include "board/position.h"
#include "board/types.h"
#include "search/searchstack.h"

namespace Velmar {

class ChessEngine;
class ChessHashTable;
class ChessSearchThread;
class ChessSearchThreadPool;
struct ChessEvalParameters;
struct ChessMovePicker;
struct ChessSplitPoint;

inline constexpr int MaxMultiPV = 32;
inline constexpr int AspirationWindow = 30;
inline constexpr int AspirationWideningLimit = 640;
inline constexpr int InfoDelayMs = 3000;
inline constexpr int FirstAspiratedIteration = 6;
inline constexpr int HelperIterationLimit = 128;
inline constexpr int HistoryMax = 63999;

inline constexpr int RazorMargin[4] = {0, 200, 400, 600};
inline constexpr int FutilityMargin[4] = {0, 100, 200, 300};
inline constexpr int LmpMoveCounts[16] = {4, 4, 7, 12, 18, 26, 36, 48, 61, 76, 94, 112, 133, 156, 180, 206};
// Late-move reduction in plies by [depth in plies][moves searched before], both capped at 63.
extern const int8_t (&LmrReductions)[64][64];

// One result line of the root search.
struct ChessPVLine {
    int32_t previousScore;
    int32_t score;
    int32_t depth;
    int32_t pvLength;
    ChessMove pv[MaxPly];
};

class ChessSearch {
public:
    ChessSearch(ChessEngine* engine, ChessSearchThread* thread, ChessSearchStack* stack, bool checkNodeLimit);
    // A search from `position` instead of the game's: a thread joining a split point.
    ChessSearch(ChessEngine* engine, ChessSearchThread* thread, ChessSearchStack* stack,
                const ChessPosition& position, bool checkNodeLimit);

    void searchRoot(ChessMoveList& rootMoves);
    int search(int alpha, int beta, int depth, int ply, bool inCheck);
    int searchPV(int alpha, int beta, int depth, int ply, bool inCheck);
    int qsearch(int alpha, int beta, int qdepth, int ply, bool inCheck);
    int qsearchPV(int alpha, int beta, int qdepth, int ply, bool inCheck);
    // Takes moves from the split point's shared picker and searches them
    // until none is left, the node is refuted or the search stops.  Called
    // and left with `lock` (the split point's mutex) held.
    void searchSplitPoint(ChessSplitPoint& sp, std::unique_lock<std::mutex>& lock);

    ChessEngine* engine;
    ChessSearchThreadPool* pool;
    ChessEvalParameters* evalParams;
    ChessHashTable* hashTable;
    ChessSearchThread* thread;
    ChessPosition position;
    ChessKeyHistory* keyHistory;
    ChessPlyRecord* plies;
    ChessPVTable* pvTable;
    bool checkNodeLimit;

private:
    template <bool PV> int node(int alpha, int beta, int depth, int ply, bool inCheck);
    template <bool PV> int quiesce(int alpha, int beta, int qdepth, int ply, bool inCheck);

    int staticEval(int alpha, int beta);
    int drawScore() const;
    bool isDrawByRule(bool inCheck);
    bool limitsAllowNode();
    bool nodeLimitReached() const;
    bool stopped() const;
    bool abandoned() const;
    void rewardQuiet(int ply, ChessMove move, int bonus, int quietsCount);
    void reportLines(const ChessPVLine* lines, int lineCount, int bound, uint64_t elapsed, bool allLines);

    // Hands the rest of a node's moves to idle threads (young brothers wait).
    // True when the split point searched them; with one thread it never runs.
    bool offerSplit(ChessMovePicker& picker, int alpha, int beta, int depth, int ply, int moveCount, bool isPV,
                    bool inCheck, bool isRoot, bool futilityPruning, int futilityValue, int* bestValue,
                    ChessMove* bestMove);
    // The split test; at the root `movesLeft` are the root moves not yet
    // taken, and at least two must remain.
    bool splitPossible(int depth, int movesLeft = 2) const;

    bool mainThread;
    bool splitting;  // several YBWC threads: the split test and refutation test are live
};

}  // namespace Velmar
