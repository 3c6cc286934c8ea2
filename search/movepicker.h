// The staged move picker: hands a node its moves one at a time in the order
// the search wants them, generating each group only when the ones before it
// are used up.  It returns pseudo-legal moves; the caller tests legality.
#pragma once

#include <atomic>
#include <cstdint>

#include "board/position.h"
#include "board/types.h"

namespace Velmar {

enum ChessPickStage : int {
    StageEnd = 0,
    StageHashMove = 1,
    StageCaptureGen = 2,
    StageGoodCaptures = 3,
    StageKiller1 = 4,
    StageKiller2 = 5,
    StageCounterMove = 6,
    StageQuietGen = 7,
    StageQuiets = 8,
    StageBadCaptures = 9,
    StageEvasionHashMove = 10,
    StageEvasionGen = 11,
    StageEvasions = 12,
    StageQCaptureGen = 13,
    StageQCaptures = 14,
    StageQCheckCaptureGen = 15,
    StageQCheckCaptures = 16,
    StageQuietCheckGen = 17,
    StageQuietChecks = 18,
    StageQEvasionGen = 19,
    StageQEvasions = 20,
    StageRootMoves = 21
};

using ChessHistoryTable = uint16_t[2][8][64];

// A YBWC master's searches update its history while the helpers at its split
// points read it through the shared picker: every cell is read and written as
// a relaxed atomic (plain moves on x86, so the single-thread search pays nothing).
inline uint16_t readHistory(const uint16_t& cell) {
    return std::atomic_ref<uint16_t>(const_cast<uint16_t&>(cell)).load(std::memory_order_relaxed);
}
inline void writeHistory(uint16_t& cell, uint16_t value) {
    std::atomic_ref<uint16_t>(cell).store(value, std::memory_order_relaxed);
}

// Most valuable victim first, then least valuable attacker: [victim][attacker].
struct ChessMvvLvaTable {
    int v[8][8];
    constexpr ChessMvvLvaTable() : v() {
        constexpr int victimBase[8] = {0, 64, 192, 192, 320, 576, 2048, 0};
        constexpr int attackerCost[8] = {0, 1, 3, 3, 5, 9, 32, 0};
        for (int victim = 1; victim <= 6; ++victim)
            for (int attacker = 1; attacker <= 6; ++attacker)
                v[victim][attacker] = victimBase[victim] - attackerCost[attacker];
    }
};
inline constexpr ChessMvvLvaTable MvvLvaData{};
inline constexpr const int (&MvvLva)[8][8] = MvvLvaData.v;

inline constexpr int CaptureOrderBase = 80000;
inline constexpr int QuietOrderBase = 4000;
inline constexpr int LosingCaptureScore = 2000;

struct ChessMovePicker {
    const ChessHistoryTable* history;
    ChessMoveList* moves;
    int lastStage;
    int stage;
    int index;
    int badCaptureCount;
    int count;
    ChessMove hashMove;
    ChessMove killer1;
    ChessMove killer2;
    ChessMove counterMove;

    ChessMove next(const ChessPosition& position);

private:
    ChessMove take(int fromStage) {
        lastStage = fromStage;
        return moves->moves[index++].move;
    }
    ChessMove finish() {
        lastStage = StageEnd;
        stage = StageEnd;
        return NoMove;
    }
    int historyOf(int side, ChessMove m) const { return readHistory((*history)[side][movePiece(m)][moveTo(m)]); }
    void generateCaptures(const ChessPosition& position);
    void generateEvasions(const ChessPosition& position);
    void generateQuietChecks(const ChessPosition& position);
    void generateQEvasions(const ChessPosition& position);
};

// Stable insertion sort, highest score first (equal scores keep their order).
inline void sortMoves(ChessScoredMove* moves, int count) {
    for (int i = 1; i < count; ++i) {
        ChessScoredMove item = moves[i];
        int j = i;
        while (j > 0 && moves[j - 1].score < item.score) {
            moves[j] = moves[j - 1];
            --j;
        }
        moves[j] = item;
    }
}

void scoreAndSortCaptures(ChessScoredMove* moves, int count);
void moveToFront(ChessMoveList& list, const ChessMove& move);

}  // namespace Velmar
