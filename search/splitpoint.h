// A node whose remaining moves a YBWC thread shares with idle threads: the
// master's search state at the node and the best result found so far.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "board/position.h"
#include "board/types.h"
#include "search/keyhistory.h"
#include "search/searchstack.h"

namespace Velmar {

class ChessSearchThread;
struct ChessMovePicker;

// A thread's bit in a split point's helper mask (YBWC has at most 64 threads).
inline constexpr uint64_t threadBit(int id) { return uint64_t(1) << id; }

struct alignas(64) ChessSplitPoint {
    std::mutex mutex;
    // The node's fields and `cutoff`, read at every node below the split
    // point, share no cache line with the mutex and the counters that taking
    // a move writes.
    alignas(64) ChessSplitPoint* parent = nullptr;
    ChessSearchThread* master = nullptr;
    const ChessPosition* position = nullptr;
    ChessMovePicker* picker = nullptr;
    const ChessKeyHistory* keyHistory = nullptr;
    ChessPlyRecord* plies = nullptr;
    ChessPVTable* pvTable = nullptr;
    int32_t depth = 0;  // half plies
    int32_t ply = 0;
    int32_t futilityValue = 0;
    int32_t beta = 0;
    bool isPV = false;
    bool inCheck = false;
    bool isRoot = false;
    bool futilityPruning = false;
    std::atomic<bool> cutoff{false};
    alignas(64) std::atomic<int32_t> moveCount{0};
    std::atomic<ChessMove> bestMove{NoMove};
    std::atomic<int32_t> bestValue{0};
    std::atomic<uint64_t> slavesMask{0};
};

}  // namespace Velmar
