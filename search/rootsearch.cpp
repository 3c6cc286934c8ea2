// Root search: root move ordering, iterative deepening with aspiration
// windows, multi-PV lines, progress reports and the soft time rules.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "search/engine.h"
#include "search/movepicker.h"
#include "search/search.h"

namespace Velmar {

namespace {

// Fixed root ordering score for every castling move; castling is not evaluated like other quiet
// moves.
constexpr int CastleOrderScore = 100000;
// Base that replaces CaptureOrderBase for a capture losing material by SEE, so such captures still
// rank among themselves by MVV-LVA.
constexpr int LosingRootCaptureBase = 2000;
// No new iteration starts once elapsed time passes this share of the budget, for example 600 ms of
// a 1000 ms budget.
constexpr double SoftTimeFraction = 0.6;

// Rank index 6 is White's seventh rank and 1 is Black's; such a pawn move earns the root
// extension.
inline bool isPawnToSeventh(ChessMove m, int us) {
    return movePiece(m) == Pawn && rankOf(moveTo(m)) == (us == White ? 6 : 1);
}

// Stable compaction: every entry equal to move is dropped, the rest keep their order, and an
// absent move leaves the list unchanged.
void removeMove(ChessMoveList& list, ChessMove move) {
    int kept = 0;
    for (int i = 0; i < list.end; ++i)
        if (list.moves[i].move != move) list.moves[kept++] = list.moves[i];
    list.end = kept;
}

// Deepest first, then best score; equal lines keep their order.
void sortLines(ChessPVLine* lines, int count) {
    // Insertion sort over at most MaxMultiPV lines; stopping at equal depth and score keeps it
    // stable.
    for (int i = 1; i < count; ++i) {
        for (int j = i; j > 0; --j) {
            const ChessPVLine& a = lines[j - 1];
            const ChessPVLine& b = lines[j];
            if (a.depth > b.depth || (a.depth == b.depth && a.score >= b.score)) break;
            std::swap(lines[j - 1], lines[j]);
        }
    }
}

}  // namespace

// A single line is reported with index 0; with several lines each gets its 1-based index, but only
// when allLines is set.
void ChessSearch::reportLines(const ChessPVLine* lines, int lineCount, int bound, uint64_t elapsed, bool allLines) {
    const uint64_t nodes = pool->totalNodes();
    const int selDepth = pool->maxSelDepth();
    const uint64_t tbHits = pool->totalTbHits();
    if (lineCount == 1) {
        engine->notifySearchInfo(0, lines[0].depth, lines[0].score, lines[0].pv, lines[0].pvLength, nodes, elapsed,
                                 selDepth, bound, tbHits);
        return;
    }
    if (!allLines) return;
    for (int i = 0; i < lineCount; ++i)
        engine->notifySearchInfo(i + 1, lines[i].depth, lines[i].score, lines[i].pv, lines[i].pvLength, nodes,
                                 elapsed, selDepth, bound, tbHits);
}

void ChessSearch::searchRoot(ChessMoveList& rootMoves) {
    pvTable->clearRow(0);
    const int us = position.sideToMove;

    for (int i = 0; i < rootMoves.end; ++i) {
        const ChessMove m = rootMoves.moves[i].move;
        int score;
        if (moveCaptured(m) || movePromotion(m) == Queen) {
            const int mvvLva = MvvLva[moveCaptured(m)][movePiece(m)];
            score = mvvLva + CaptureOrderBase;
            // SEE is computed only when the captured piece is worth less than the mover, because
            // capturing an equal or higher-valued piece is not tested for loss.
            if (SeePieceValue[moveCaptured(m)] < SeePieceValue[movePiece(m)] && position.see(m) < 0)
                score = mvvLva + LosingRootCaptureBase;
        } else if (moveIsCastle(m)) {
            score = CastleOrderScore;
        } else {
            ChessUndoInfo undo;
            position.makeMove(m, undo);
            // A quiet move is ordered by the static evaluation after it is made, seen from the
            // opponent, so a lower score for the opponent ranks the move higher; the window is the
            // full mate range.
            score = QuietOrderBase - staticEval(-MateScore, MateScore);
            position.unmakeMove(m, undo);
        }
        rootMoves.moves[i].score = score;
    }
    sortMoves(rootMoves.moves, rootMoves.end);

    // Helpers and clock-mode searches keep one line; otherwise multiPV is clamped to MaxMultiPV
    // and to the number of root moves, for example multiPV 5 with 3 legal moves gives 3 lines.
    const int lineCount = (!mainThread || engine->limits.mode == SearchModeClock)
                              ? 1
                              : std::max(1, std::min({engine->multiPV, MaxMultiPV, rootMoves.end}));
    // The thread's own lines, made with the thread: no allocation per search.
    ChessPVLine* const lines = thread->rootLines;
    std::fill(lines, lines + lineCount, ChessPVLine{});
    thread->bestMove = NoMove;
    thread->ponderMove = NoMove;
    thread->completedDepth = 0;
    thread->bestScore = 0;

    // Helpers run up to HelperIterationLimit, and the continue further down makes them repeat that
    // iteration until a stop.
    const int iterationLimit = mainThread ? engine->maxDepth : HelperIterationLimit;
    const uint64_t rootKey = position.key;
    uint64_t elapsed = 0;
    uint64_t clockBase = engine->startTime;
    bool reportProgress = false;
    ChessMoveList working;

    for (int it = 1; iterationLimit >= 1 && rootMoves.end > 0;) {
        // Each iteration starts from a full copy, because each line removes its best move from
        // working before the next line is searched; rootMoves keeps every move.
        working.end = rootMoves.end;
        std::copy(rootMoves.moves, rootMoves.moves + rootMoves.end, working.moves);
        for (int k = 0; k < lineCount; ++k) lines[k].previousScore = lines[k].score;
        int settledValue = 0;

        for (int k = 0; k < lineCount; ++k) {
            int lower = -InfiniteScore, upper = InfiniteScore, delta = AspirationWindow;
            // From iteration 6 the window is centred on the line's previous score: 50 gives [20,
            // 80]. Earlier iterations search the full window.
            if (it >= FirstAspiratedIteration) {
                lower = std::max(lines[k].previousScore - AspirationWindow, -InfiniteScore);
                upper = std::min(lines[k].previousScore + AspirationWindow, InfiniteScore);
            }

            for (;;) {  // aspiration passes of line k
                int alpha = lower;
                const int beta = upper;
                // Cleared at each pass, so that the PV length tested after the pass reflects only
                // moves that raised alpha in this pass.
                pvTable->clearRow(0);
                if (mainThread && reportProgress) engine->notifySearchDepth(it);
                const bool inCheck = position.isInCheck();
                ChessMovePicker picker;
                picker.history = &thread->history;
                picker.moves = &working;
                picker.lastStage = 0;
                picker.stage = StageRootMoves;
                picker.index = 0;
                picker.badCaptureCount = 0;
                picker.count = working.end;
                picker.hashMove = picker.killer1 = picker.killer2 = picker.counterMove = NoMove;

                int moveCount = 0, quietsCount = 0;
                ChessMove bestMove = NoMove;
                int value = 0;
                bool finished = false;
                ChessMove m;
                while ((m = picker.next(position)) != NoMove) {
                    // Node limit test before each move: it stops the whole pool, and the pass ends
                    // with value 0.
                    if (checkNodeLimit && nodeLimitReached()) {
                        pool->stop.store(true);
                        value = 0;
                        finished = true;
                        break;
                    }
                    // The root key is pushed before the move is made so that children see the root
                    // position in their repetition test.
                    keyHistory->push(rootKey);
                    ChessUndoInfo undo;
                    position.makeMove(m, undo);
                    plies[0].move = m;
                    thread->countNode();
                    if (mainThread && reportProgress) engine->notifyCurrentMove(m, moveCount + 1);

                    const bool givesCheck = position.isInCheck();
                    const bool extended = givesCheck || isPawnToSeventh(m, us) || working.end == 1;
                    // Depth counts two units per iteration, and a root move gets one step less
                    // plus two for a check, a pawn to the seventh or a lone legal move; at it = 3
                    // this gives 4, or 6 when extended.
                    const int newDepth = 2 * it - 2 + (extended ? 2 : 0);
                    int v;
                    if (moveCount == 0) {
                        v = -searchPV(-beta, -alpha, newDepth, 1, givesCheck);
                    } else {
                        // Principal-variation search: later moves get a zero window at alpha and
                        // are searched again with the full window only when they land strictly
                        // between alpha and beta.
                        v = -search(-alpha - 1, -alpha, newDepth, 1, givesCheck);
                        if (alpha < v && v < beta) v = -searchPV(-beta, -alpha, newDepth, 1, givesCheck);
                    }
                    position.unmakeMove(m, undo);
                    keyHistory->pop();
                    if (abandoned()) {
                        // An interrupted move's value is unreliable, so the pass keeps alpha, the
                        // best of the completed moves.
                        value = alpha;
                        finished = true;
                        break;
                    }

                    ++moveCount;
                    if (v > alpha) {
                        alpha = v;
                        bestMove = m;
                        pvTable->update(0, m);
                        if (v >= beta) {
                            // The quiet bonus grows with the square of the iteration (16 at
                            // iteration 4); the fail high is stored as a lower bound at ply 0.
                            if (moveIsQuiet(m) && !inCheck) rewardQuiet(0, m, it * it, quietsCount);
                            hashTable->store(rootKey, m, v, storedDepth(2 * it), 0, BoundLower);
                            value = v;
                            finished = true;
                            break;
                        }
                    }
                    // The quiet moves searched before a cutoff are recorded so that rewardQuiet
                    // receives them through quietsCount.
                    if (moveIsQuiet(m) && quietsCount < MaxQuietsTried) plies[0].quietsTried[quietsCount++] = m;

                    // A split is offered only while the test passes on the root moves not yet
                    // taken; offerSplit raises alpha and bestMove through the pointers.
                    if (splitPossible(2 * it, working.end - moveCount) &&
                        offerSplit(picker, alpha, beta, 2 * it, 0, moveCount, true, inCheck, true, false, 0, &alpha,
                                   &bestMove)) {
                        // As after a move cut short by a stop: the split point
                        // has not seen every move, so its result is neither
                        // stored nor a fail high; alpha keeps the moves it completed.
                        if (!abandoned()) {
                            if (alpha >= beta) {
                                if (moveIsQuiet(bestMove) && !inCheck) rewardQuiet(0, bestMove, it * it, quietsCount);
                                hashTable->store(rootKey, bestMove, alpha, storedDepth(2 * it), 0, BoundLower);
                            } else {
                                hashTable->store(rootKey, bestMove, alpha, storedDepth(2 * it), 0,
                                                 bestMove ? BoundExact : BoundUpper);
                            }
                        }
                        value = alpha;
                        finished = true;
                        break;
                    }
                }
                if (!finished) {
                    if (moveCount == 0) {
                        // A root with no moves scores mate when in check, and otherwise draw.
                        value = inCheck ? -MateScore : drawScore();
                    } else {
                        hashTable->store(rootKey, bestMove, alpha, storedDepth(2 * it), 0,
                                         bestMove ? BoundExact : BoundUpper);
                        value = alpha;
                    }
                }

                // Line finish.
                const uint64_t now = steadyNanoseconds();
                // Time is added in whole milliseconds per line since clockBase, which starts at
                // the search start time, so elapsed measures time since that start.
                elapsed += (now - clockBase) / 1000000;
                clockBase = now;
                ChessPVLine& line = lines[k];
                line.score = value;
                // Depth and PV change only when a move raised alpha in this pass; a fail-low pass
                // updates the score but keeps the line's earlier moves.
                if (pvTable->length[0] > 0) {
                    line.depth = it;
                    line.pvLength = pvTable->length[0];
                    std::copy(pvTable->moves[0], pvTable->moves[0] + line.pvLength, line.pv);
                    moveToFront(working, lines[0].pv[0]);
                }

                if (!stopped()) {
                    // After InfoDelayMs (3000 ms), hash fill is reported and per-depth and
                    // current-move progress reports switch on.
                    if (mainThread && elapsed > uint64_t(InfoDelayMs)) {
                        engine->notifyHashFull(hashTable->hashFull());
                        reportProgress = true;
                    }
                    int bound = BoundExact;
                    if (value <= lower) {
                        // Fail low: the lower bound drops by delta and delta doubles; from 30 the
                        // steps are 30, 60, 120, 240, and at delta 480 the bound opens to
                        // -InfiniteScore since 960 exceeds 640.
                        lower = 2 * delta > AspirationWideningLimit ? -InfiniteScore
                                                                    : std::max(lower - delta, -InfiniteScore);
                        bound = BoundUpper;
                    } else if (value >= upper) {
                        upper = 2 * delta > AspirationWideningLimit ? InfiniteScore
                                                                    : std::min(upper + delta, InfiniteScore);
                        bound = BoundLower;
                    }
                    if (bound != BoundExact) {
                        delta *= 2;
                        // A mate score opens the whole window, and delta is pushed past the limit
                        // so that any further fail stays fully open.
                        if (std::abs(value) >= MateThreshold) {
                            lower = -InfiniteScore;
                            upper = InfiniteScore;
                            delta = AspirationWideningLimit + 1;
                        }
                        if (mainThread && (reportProgress || engine->toolMode))
                            reportLines(lines, lineCount, bound, elapsed, true);
                        // Searches line k again with the widened window unless the search stopped.
                        if (!stopped()) continue;
                    } else {
                        // Keeps the value of the last line that settled inside its window; the
                        // soft time rule reads it.
                        settledValue = value;
                    }
                }

                if (mainThread && pvTable->length[0] > 0) {
                    if (lineCount > 1) sortLines(lines, lineCount);
                    // Lines are sorted and reported after each line; every line is printed on the
                    // last one or once progress reports are on.
                    reportLines(lines, lineCount, BoundExact, elapsed, k == lineCount - 1 || reportProgress);
                }
                break;
            }

            if (stopped()) break;
            // Removes this line's best move so that the next line searches for the best of the
            // remaining moves.
            if (k + 1 < lineCount && pvTable->length[0] > 0) removeMove(working, pvTable->moves[0][0]);
        }

        // Soft time rules in clock mode, not while pondering: stop on a lone root move, a settled
        // mate score from iteration 6, or elapsed time past 60% of the budget after iteration 1.
        if (mainThread && engine->limits.mode == SearchModeClock && !engine->pondering.load() && !stopped()) {
            if (working.end == 1 || (it >= FirstAspiratedIteration && std::abs(settledValue) >= MateThreshold) ||
                (it > 1 && elapsed > uint64_t(SoftTimeFraction * double(engine->timeBudget))))
                pool->stop.store(true);
        }

        // The thread's result is published only when the first line has a PV; moving its best move
        // to the front makes the next iteration's copy start with it.
        if (lines[0].pvLength != 0) {
            thread->bestMove = lines[0].pv[0];
            thread->ponderMove = lines[0].pvLength >= 2 ? lines[0].pv[1] : NoMove;
            thread->completedDepth = it;
            thread->bestScore = lines[0].score;
            moveToFront(rootMoves, lines[0].pv[0]);
        }

        if (stopped()) break;
        if (!mainThread && it == HelperIterationLimit) continue;
        if (++it > iterationLimit) break;
    }

    // While pondering, the main thread waits for a stop instead of returning a move early.
    if (mainThread)
        while (engine->pondering.load() && !pool->stop.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    engine->pondering.exchange(false);
    // Raises the stop flag so that helpers still searching end too.
    pool->stop.exchange(true);

    // Never answer the empty move while legal moves exist, even when the
    // search was stopped before its first iteration ended.
    if (thread->bestMove == NoMove && rootMoves.end > 0) thread->bestMove = rootMoves.moves[0].move;
}

}  // namespace Velmar
