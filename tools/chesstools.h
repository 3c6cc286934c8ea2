// ChessTools: the engine listener of the command-line tools.  It keeps the
// result of the last finished search for its owner, prints a progress line
// for each search report, and holds the counters and the per-move table of
// the perft tools.  It registers itself with the engine while it lives.
#pragma once

#include <cstdint>
#include <string>

#include "board/position.h"
#include "search/listener.h"

namespace Velmar {

class ChessEngine;

struct ChessDivideEntry {
    uint64_t nodes = 0;
    std::string move;
};

class ChessTools : public ChessEngineListener {
public:
    ChessTools(ChessEngine* engine, ChessPosition* position);
    ~ChessTools() override;
    ChessTools(const ChessTools&) = delete;
    ChessTools& operator=(const ChessTools&) = delete;

    void onSearchFinished(ChessEngine* engine, ChessMove bestMove, ChessMove ponderMove, int depth, int selDepth,
                          uint64_t nodes, uint64_t timeMs) override;
    void onSearchInfo(ChessEngine* engine, int multiPVIndex, int depth, int score, const ChessMove* pv,
                      int pvLength, uint64_t nodes, uint64_t timeMs, int selDepth, int bound,
                      uint64_t tbHits) override;
    void onHashFull(ChessEngine*, uint64_t) override {}
    void onSearchDepth(ChessEngine*, int) override {}
    void onCurrentMove(ChessEngine*, ChessMove, int) override {}
    void onMessage(ChessEngine*, const std::string&) override {}

    // Move-path counts on `position` (left as it was); nothing below depth 1.
    uint64_t perftCount(int depth);
    void perftNodes(int depth);
    void perftStats(int depth);
    // The legal root moves with the count below each into divideResults
    // (each move counts 1 for a depth below 2); returns the sum.
    uint64_t divideRoot(int depth);

    // The EPD test suite (testsuite.cpp).
    void runTestSuite(const std::string& fileName);

    ChessEngine* engine;
    ChessPosition* position;
    ChessDivideEntry divideResults[MaxMoves];
    uint32_t divideCount = 0;
    uint64_t nodeCount = 0;
    uint64_t captureCount = 0;
    uint64_t enPassantCount = 0;
    uint64_t promotionCount = 0;
    uint64_t castleCount = 0;
    uint64_t checkCount = 0;
    uint64_t mateCount = 0;
    uint64_t resultNodes = 0;
    uint64_t resultTimeMs = 0;
    ChessMove resultBestMove = NoMove;
    ChessMove resultPonderMove = NoMove;
    int32_t resultDepth = 0;
    int32_t resultSelDepth = 0;
    bool quiet = false;
};

}  // namespace Velmar
