// Principal-variation search below the root: `searchPV` for nodes that may
// lie on the principal variation, `search` with a null window for the rest.
#include <algorithm>
#include <cmath>

#include "search/engine.h"
#include "search/movepicker.h"
#include "search/search.h"
#include "tablebases/probeglue.h"

namespace Velmar {

namespace {

// Each cell is floor(ln a * ln b / 2.3), and row 0 and column 0 stay zero. For example, a = b = 10
// gives 2.3026 * 2.3026 / 2.3 ≈ 2.31, which floors to 2. The search reads row depth/2 and column
// moveCount.
struct LmrTable {
    int8_t v[64][64];
    LmrTable() : v() {
        for (int a = 1; a < 64; ++a)
            for (int b = 1; b < 64; ++b) v[a][b] = int8_t(std::floor(std::log(double(a)) * std::log(double(b)) / 2.3));
    }
};
const LmrTable LmrData;

// Ranks are counted from 0, so index 6 is White's seventh rank and index 1 is Black's. Such a move
// is extended in `node`.
inline bool isPawnToSeventh(ChessMove m, int us) {
    return movePiece(m) == Pawn && rankOf(moveTo(m)) == (us == White ? 6 : 1);
}

// A pawn move from the mover's fifth rank or beyond.
inline bool isAdvancedPawnMove(ChessMove m, int us) {
    if (movePiece(m) != Pawn) return false;
    // The rank is taken from the origin square. A Black pawn leaving rank index 3 maps to 7 - 3 =
    // 4, which is its fifth rank, so the move qualifies.
    int rank = rankOf(moveFrom(m));
    return (us == White ? rank : 7 - rank) >= 4;
}

}  // namespace

// Gives code outside this file access to the table, which is built once at static initialisation.
const int8_t (&LmrReductions)[64][64] = LmrData.v;

ChessSearch::ChessSearch(ChessEngine* engine_, ChessSearchThread* thread_, ChessSearchStack* stack,
                         bool checkNodeLimit_)
    : ChessSearch(engine_, thread_, stack, engine_->position, checkNodeLimit_) {}

// Splitting is enabled only when the pool has more than one thread and this thread runs in YBWC
// mode.
ChessSearch::ChessSearch(ChessEngine* engine_, ChessSearchThread* thread_, ChessSearchStack* stack,
                         const ChessPosition& position_, bool checkNodeLimit_)
    : engine(engine_),
      pool(&engine_->threadPool),
      evalParams(&engine_->evalParams),
      hashTable(&engine_->hashTable),
      thread(thread_),
      position(position_),
      keyHistory(&stack->keyHistory),
      plies(stack->plies),
      pvTable(&stack->pvTable),
      checkNodeLimit(checkNodeLimit_),
      mainThread(thread_->id == 0),
      splitting(pool->numThreads > 1 && thread_->type == SMPModeYBWC) {}

int ChessSearch::staticEval(int alpha, int beta) {
    return evalParams->personalityLoaded
               ? evalParams->evaluatePersonality(position, &thread->pawnHashTable, alpha, beta)
               : evalParams->evaluate(position, &thread->pawnHashTable, alpha, beta);
}

// The contempt is seen from the root side. With a drawScore of 20, positions where the root side
// is to move score -20 and positions where the opponent is to move score +20.
int ChessSearch::drawScore() const {
    return position.sideToMove == engine->rootSide ? -evalParams->drawScore : evalParams->drawScore;
}

// Insufficient material, the fifty-move rule (unless the side to move is
// mated) and repetition.
bool ChessSearch::isDrawByRule(bool inCheck) {
    // No pawns on the board and total material no greater than a minor piece's midgame value
    // counts as a draw.
    if (!(position.pieces[White][Pawn] | position.pieces[Black][Pawn]) &&
        position.material[Black] + position.material[White] <= MaxMinorValueMid)
        return true;
    // Because of short-circuiting, the costly legal-move count runs only when the caller says the
    // side is in check and the position confirms it. A mate at the fifty-move mark stays a mate.
    if (position.halfmoveClock >= 100 &&
        !(inCheck && position.isInCheck() && position.countLegalMoves() == 0))
        return true;
    return keyHistory->repeats(position.key, position.halfmoveClock);
}

bool ChessSearch::limitsAllowNode() {
    // Only the main thread checks the clock and node limits and throttles its speed. Helpers just
    // follow the pool's stop flag.
    if (mainThread) {
        if (engine->targetNps) engine->throttleSpeed();
        return engine->checkLimits();
    }
    return !stopped();
}

bool ChessSearch::stopped() const { return pool->stop.load(std::memory_order_relaxed); }

bool ChessSearch::abandoned() const { return stopped() || (splitting && thread->cutoffOccurred()); }

bool ChessSearch::nodeLimitReached() const {
    // The node limit is ignored until one depth has been completed. A nonzero strength limit
    // overrides the user's node limit, and the count is summed over the whole pool.
    if (thread->completedDepth <= 0) return false;
    const uint64_t limit =
        engine->strengthNodeLimit ? engine->strengthNodeLimit : engine->limits.nodes.load(std::memory_order_relaxed);
    return pool->totalNodes() >= limit;
}

bool ChessSearch::splitPossible(int depth, int movesLeft) const {
    return splitting && depth > engine->minSplitDepth && movesLeft >= 2 && thread->canSplit() &&
           pool->isAnyThreadAvailable(thread);
}

// Killer, history and counter-move update after a quiet move refuted a node.
void ChessSearch::rewardQuiet(int ply, ChessMove move, int bonus, int quietsCount) {
    const int us = position.sideToMove;
    // A repeated cutoff by the first killer leaves both slots unchanged, so the two killers never
    // hold the same move through this path.
    ChessMove* killers = thread->killers[ply];
    if (move != killers[0]) {
        killers[1] = killers[0];
        killers[0] = move;
    }
    uint16_t& h = thread->history[us][movePiece(move)][moveTo(move)];
    const int raised = readHistory(h) + bonus;
    // When the raised value would pass HistoryMax, the cell is left as it was rather than clamped.
    if (raised <= HistoryMax) writeHistory(h, uint16_t(raised));
    const ChessMove* tried = plies[ply].quietsTried;
    for (int i = 0; i < quietsCount; ++i) {
        uint16_t& q = thread->history[us][movePiece(tried[i])][moveTo(tried[i])];
        const int value = readHistory(q);
        // The earlier quiet moves lose the same bonus, but only when the cell holds at least the
        // bonus, so the unsigned cell never wraps.
        if (value >= bonus) writeHistory(q, uint16_t(value - bonus));
    }
}

int ChessSearch::search(int alpha, int beta, int depth, int ply, bool inCheck) {
    return node<false>(alpha, beta, depth, ply, inCheck);
}

int ChessSearch::searchPV(int alpha, int beta, int depth, int ply, bool inCheck) {
    return node<true>(alpha, beta, depth, ply, inCheck);
}

template <bool PV>
int ChessSearch::node(int alpha, int beta, int depth, int ply, bool inCheck) {
    // Depth counts two units per ply (a normal child gets depth - 2), so anything at 1 or below is
    // handed to quiescence.
    if (depth <= 1) return PV ? qsearchPV(alpha, beta, 0, ply, inCheck) : qsearch(alpha, beta, 0, ply, inCheck);

    pvTable->clearRow(ply);
    if (!limitsAllowNode()) return 0;
    // Recursion stops close to MaxPly, because children write to plies[ply + 1].
    if (ply > MaxPly - 2) return staticEval(alpha, beta);
    if (isDrawByRule(inCheck)) return drawScore();
    if (thread->selDepth.load(std::memory_order_relaxed) < ply) thread->selDepth.store(ply, std::memory_order_relaxed);

    // Mate-distance pruning. At ply 5, no score can be worse than being mated here (5 - MateScore)
    // or better than mating next (MateScore - 5), so the window shrinks to that range.
    alpha = std::max(alpha, ply - MateScore);
    beta = std::min(beta, MateScore - ply);
    if (alpha >= beta) return alpha;

    const uint64_t key = position.key;
    ChessMove hashMove = NoMove;
    int hashScore = 0;
    // Any bound other than BoundNone means the stored entry settles this node. The probe also
    // fills hashMove for move ordering.
    if (hashTable->probe(key, depth, ply, alpha, beta, &hashMove, &hashScore) != BoundNone) return hashScore;

    // Tablebase probes run only right after a capture or pawn move and only with no castling
    // rights left.
    if (engine->tbProbeLimit > 0 && position.halfmoveClock == 0 && position.castlingRights == 0) {
        const int men = popCount(position.occupied);
        // The preparation capped the probe limit at the largest table size.
        const int limit = engine->tbProbeLimit;
        // Positions with fewer pieces than the limit are always probed. Positions at exactly the
        // limit are probed only when depth/2 reaches syzygyProbeDepth.
        if (men < limit || (men == limit && depth / 2 >= engine->syzygyProbeDepth)) {
            if (mainThread) engine->checkCounter.store(engine->checkInterval, std::memory_order_relaxed);
            int32_t wdl = 0;
            if (probeTablebaseWdl(position, &wdl) == 1) {
                thread->tbHits.fetch_add(1, std::memory_order_relaxed);
                // When r is 1, a wdl of ±1 falls through to the draw branch. Only values beyond ±1
                // count as a win or loss.
                const int r = engine->syzygy50MoveRule ? 1 : 0;
                if (wdl < -r) {
                    int s = ply - TablebaseWinScore;
                    // A loss score that still beats alpha is returned without being stored.
                    // Otherwise it is saved as an upper bound with depth 254.
                    if (s > alpha) return s;
                    hashTable->store(key, NoMove, s, 254, ply, BoundUpper);
                    return s;
                }
                if (wdl > r) {
                    int s = TablebaseWinScore - ply;
                    if (s < beta) return s;
                    hashTable->store(key, NoMove, s, 254, ply, BoundLower);
                    return s;
                }
                // With r = 1 and wdl = 1, the result is 2 + drawScore. With r = 0, this line is
                // reached only when wdl is 0, so it gives the plain drawScore.
                int s = 2 * wdl * r + drawScore();
                hashTable->store(key, NoMove, s, 254, ply, BoundExact);
                return s;
            }
        }
    }

    const int us = position.sideToMove;
    int eval = 0;
    if (!PV && !inCheck) {
        if (depth <= 7) {
            eval = staticEval(alpha, beta);
            // Here depth is between 2 and 7, so depth/2 indexes entries 1 to 3.
            const int razor = RazorMargin[depth / 2];
            if (eval + razor < beta) {
                // A null-window quiescence search at beta - razor checks whether even tactics fail
                // to lift the score. If they do not, that fail-low value is returned.
                int v = qsearch(beta - razor - 1, beta - razor, 0, ply, false);
                if (v < beta - razor) return v;
            }
            // Reverse futility applies only when beta lies outside the tablebase and mate ranges.
            if (beta >= -TablebaseWinScore && beta <= TablebaseWinScore && eval - FutilityMargin[depth / 2] >= beta)
                return eval;
        }
        // The previous move must not itself be a null move. The mover must have a nonzero phase,
        // and depth must be greater than 3.
        if (plies[ply - 1].move != NoMove && position.phase[us] > 0 && depth > 3 && engine->nullMovePruning) {
            // The key is pushed so that repetition checks in the subtree see this position.
            keyHistory->push(key);
            const uint64_t savedPawnKey = position.pawnKey;
            const uint8_t savedEpFile = position.epFile;
            const uint8_t savedClock = position.halfmoveClock;
            position.halfmoveClock = 0;
            // The en passant file is removed from both the key and the position, because the right
            // lapses after a pass.
            if (position.epFile) {
                position.key ^= ZobristEnPassant[position.epFile];
                position.epFile = 0;
            }
            position.sideToMove ^= 1;
            position.key ^= ZobristSide;
            // Recording NoMove here stops the child from making a second null move in a row.
            plies[ply].move = NoMove;
            // The reduction grows with depth. For example, depth 20 gives 20 - 8 - 2 = 10.
            int v = -search(-beta, 1 - beta, depth - 8 - 2 * (depth / 16), ply + 1, false);
            position.sideToMove ^= 1;
            // The saved key is restored directly instead of undoing each XOR.
            position.key = key;
            position.pawnKey = savedPawnKey;
            position.epFile = savedEpFile;
            position.halfmoveClock = savedClock;
            keyHistory->pop();
            // The score from an interrupted search is discarded.
            if (stopped()) return 0;
            if (v >= beta) return v;
        }
    }

    // PV nodes with no hash move first search two plies shallower (depth - 4), then order by
    // whatever move that search stored.
    if (PV && !inCheck && hashMove == NoMove && depth > 9) {
        pvTable->clearRow(ply);
        searchPV(alpha, beta, depth - 4, ply, false);
        hashMove = hashTable->findMove(key);
    }

    if (abandoned()) return 0;
    // The row is cleared again because the shallower search above may have filled it.
    pvTable->clearRow(ply);

    bool futilityPruning = false;
    int futilityValue = 0;
    // The futility flag is set only if some piece phase remains. futilityValue is zeroed when
    // unused because it is passed on to offerSplit.
    if (!PV && depth <= 7 && !inCheck && position.phase[Black] + position.phase[White] != 0) {
        futilityValue = eval + FutilityMargin[depth / 2];
        futilityPruning = futilityValue <= alpha;
        if (!futilityPruning) futilityValue = 0;
    }
    const bool lmrAllowed = depth > 5 && !inCheck && engine->lateMoveReduction;
    const int8_t* lmrRow = LmrReductions[std::min(depth / 2, 63)];

    const ChessMove previous = plies[ply - 1].move;
    ChessMovePicker picker;
    picker.history = &thread->history;
    picker.moves = &plies[ply].moves;
    picker.lastStage = 0;
    // In check, the picker runs the evasion stages instead of the normal ones.
    picker.stage = inCheck ? StageEvasionHashMove : StageHashMove;
    picker.index = 0;
    picker.badCaptureCount = 0;
    picker.count = 0;
    picker.hashMove = hashMove;
    picker.killer1 = thread->killers[ply][0];
    picker.killer2 = thread->killers[ply][1];
    picker.counterMove = thread->counterMoves[us][moveFrom(previous)][moveTo(previous)];

    int moveCount = 0, quietsCount = 0;
    ChessMove bestMove = NoMove;
    ChessMove m;
    while ((m = picker.next(position)) != NoMove) {
        // Reaching the node limit stops every thread through the shared flag.
        if (checkNodeLimit && nodeLimitReached()) {
            pool->stop.store(true);
            return 0;
        }
        ChessUndoInfo undo;
        position.makeMove(m, undo);
        // The picker returns pseudo-legal moves, so a move that leaves the king attacked is undone
        // and skipped.
        if (position.isSquareAttacked(position.kingSquare[us], us ^ 1)) {
            position.unmakeMove(m, undo);
            continue;
        }
        // The move is recorded for the child's counter-move lookup and its null-move check.
        plies[ply].move = m;
        const bool givesCheck = position.isInCheck();
        const bool extended = givesCheck || isPawnToSeventh(m, us);
        // Checks and pawn pushes to the seventh rank are searched without losing a ply.
        const int newDepth = extended ? depth : depth - 2;
        // Prefetching happens only when the child will be a full node rather than quiescence.
        if (newDepth > 1) hashTable->prefetch(position.key);

        if (!PV) {
            const bool advancedPawn = isAdvancedPawnMove(m, us);
            const bool futile = futilityPruning && moveCount > 0 && !givesCheck && moveIsQuiet(m) && !advancedPawn &&
                                alpha >= futilityValue;
            // Late-move pruning applies only to moves from the plain quiet stage, and only up to
            // depth 31, which keeps depth/2 at 15 or below.
            const bool late = picker.lastStage == StageQuiets && !inCheck && !givesCheck && !extended &&
                              !moveIsCastle(m) && !advancedPawn && depth <= 31 && moveCount > LmpMoveCounts[depth / 2];
            if (futile || late) {
                position.unmakeMove(m, undo);
                // Pruned moves still count, so moveCount > 0 stops the node being scored as mate
                // or stalemate, and later reductions use the true move index.
                ++moveCount;
                continue;
            }
        }

        thread->countNode();
        keyHistory->push(key);
        int v;
        if (moveCount == 0) {
            v = PV ? -searchPV(-beta, -alpha, newDepth, ply + 1, givesCheck)
                   : -search(-beta, -alpha, newDepth, ply + 1, givesCheck);
        } else {
            // Seeding v above alpha makes the full-depth null-window search below run whenever no
            // reduced search is tried.
            v = alpha + 1;
            if (lmrAllowed && moveCount > 1 && !givesCheck && picker.lastStage == StageQuiets && !moveIsCastle(m) &&
                !extended) {
                // For example, depth 20 and moveCount 10 read entry [10][10] = 2. A non-PV node
                // raises this to 3, so the search depth is newDepth - 6.
                int r = lmrRow[std::min(moveCount, 63)];
                if (!PV) ++r;
                if (r > 0) v = -search(-alpha - 1, -alpha, newDepth - 2 * r, ply + 1, false);
            }
            if (v > alpha) v = -search(-alpha - 1, -alpha, newDepth, ply + 1, givesCheck);
            // A PV re-search with the full window happens only when the null-window score falls
            // strictly inside (alpha, beta).
            if (PV && v > alpha && v < beta) v = -searchPV(-beta, -alpha, newDepth, ply + 1, givesCheck);
        }
        ++moveCount;
        position.unmakeMove(m, undo);
        keyHistory->pop();
        // A score from an abandoned subtree is unreliable, so the node returns before using it.
        if (abandoned()) return 0;

        if (v > alpha) {
            alpha = v;
            bestMove = m;
            if (v >= beta) {
                if (moveIsQuiet(m) && !inCheck) {
                    // The history bonus is (depth/2)². For example, depth 10 gives 25.
                    const int d = depth / 2;
                    rewardQuiet(ply, m, d * d, quietsCount);
                    thread->counterMoves[us][moveFrom(previous)][moveTo(previous)] = m;
                }
                hashTable->store(key, m, v, storedDepth(depth), ply, BoundLower);
                return v;
            }
            if (PV) pvTable->update(ply, m);
        }
        // The cutoff move returned above, so this list holds only quiets that failed to cut.
        // rewardQuiet penalises them later.
        if (moveIsQuiet(m) && quietsCount < MaxQuietsTried) plies[ply].quietsTried[quietsCount++] = m;

        // offerSplit hands the picker's remaining moves to helper threads and writes the combined
        // result back through alpha and bestMove.
        if (splitPossible(depth) &&
            offerSplit(picker, alpha, beta, depth, ply, moveCount, PV, inCheck, false, futilityPruning, futilityValue,
                       &alpha, &bestMove)) {
            if (abandoned()) return 0;
            if (alpha >= beta) {
                if (moveIsQuiet(bestMove) && !inCheck) {
                    const int d = depth / 2;
                    rewardQuiet(ply, bestMove, d * d, quietsCount);
                    thread->counterMoves[us][moveFrom(previous)][moveTo(previous)] = bestMove;
                }
                hashTable->store(key, bestMove, alpha, storedDepth(depth), ply, BoundLower);
                return alpha;
            }
            // After a split with no cutoff, the loop ends. The remaining moves were searched
            // through the split.
            break;
        }
    }

    // Pruned moves are counted too, so zero here means there was no legal move: mate when in
    // check, stalemate otherwise.
    if (moveCount == 0) {
        pvTable->clearRow(ply);
        return inCheck ? ply - MateScore : drawScore();
    }
    // Without an improving move, the node stores an upper bound and keeps the earlier hash move
    // for ordering.
    hashTable->store(key, bestMove ? bestMove : hashMove, alpha, storedDepth(depth), ply,
                     bestMove ? BoundExact : BoundUpper);
    return alpha;
}

// Both variants are instantiated explicitly for search and searchPV.
template int ChessSearch::node<true>(int, int, int, int, bool);
template int ChessSearch::node<false>(int, int, int, int, bool);

}  // namespace Velmar
