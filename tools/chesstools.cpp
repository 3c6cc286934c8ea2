/*
 * Connects the command-line tools to the engine. The constructor registers the object as a
 * listener and the destructor removes it, so the engine pointer must stay valid for the object's
 * whole life. Finished searches land in the result fields, and progress reports become printed and
 * logged lines unless quiet is set. The perft helpers work on the shared position, and their
 * counters are only ever added to here, never reset.
 */
#include "tools/chesstools.h"

#include <iostream>

#include "board/movetext.h"
#include "base/logger.h"
#include "search/engine.h"
#include "tools/perft.h"
#include "tools/textformat.h"

namespace Velmar {

ChessTools::ChessTools(ChessEngine* engine, ChessPosition* position) : engine(engine), position(position) {
    engine->addListener(this);
}

ChessTools::~ChessTools() { engine->removeListener(this); }

void ChessTools::onSearchFinished(ChessEngine*, ChessMove bestMove, ChessMove ponderMove, int depth, int selDepth,
                                  uint64_t nodes, uint64_t timeMs) {
    resultBestMove = bestMove;
    resultPonderMove = ponderMove;
    resultDepth = depth;
    resultSelDepth = selDepth;
    resultNodes = nodes;
    resultTimeMs = timeMs;
}

void ChessTools::onSearchInfo(ChessEngine*, int multiPVIndex, int depth, int score, const ChessMove* pv,
                              int pvLength, uint64_t nodes, uint64_t timeMs, int selDepth, int bound, uint64_t) {
    // quiet silences both the console output and the log.
    if (quiet) return;
    const std::string line =
        formatProgressLine(multiPVIndex, depth, score, pv, pvLength, nodes, timeMs, selDepth, bound);
    std::cout << line << std::endl;
    ChessLogMessage(LogInfo) << line;
}

uint64_t ChessTools::perftCount(int depth) { return Velmar::perftCount(*position, depth); }

void ChessTools::perftNodes(int depth) { nodeCount += Velmar::perftCount(*position, depth); }

void ChessTools::perftStats(int depth) {
    ChessPerftStats stats;
    Velmar::perftStats(*position, depth, stats);
    nodeCount += stats.nodeCount;
    captureCount += stats.captureCount;
    enPassantCount += stats.enPassantCount;
    promotionCount += stats.promotionCount;
    castleCount += stats.castleCount;
    checkCount += stats.checkCount;
    mateCount += stats.mateCount;
}

uint64_t ChessTools::divideRoot(int depth) {
    ChessMoveList legal;
    legalMoves(*position, legal);
    uint64_t sum = 0;
    ChessUndoInfo undo;
    divideCount = 0;
    for (int i = 0; i < legal.end; ++i) {
        const ChessMove move = legal.moves[i].move;
        ChessDivideEntry& entry = divideResults[divideCount++];
        entry.move = moveToString(move);
        // Below depth 2 no move is made and each legal root move counts 1. At depth 3 each move is
        // made, the depth-2 count below it is taken, and the move is undone with the same undo
        // record. The record can be reused because every make is undone before the next.
        if (depth >= 2) {
            position->makeMove(move, undo);
            entry.nodes = Velmar::perftCount(*position, depth - 1);
            position->unmakeMove(move, undo);
        } else {
            entry.nodes = 1;
        }
        sum += entry.nodes;
    }
    return sum;
}

}  // namespace Velmar
