// A listener that keeps every event of the engine, for the search tests.
#pragma once

#include <string>
#include <vector>

#include "search/engine.h"

namespace Velmar {

// Stores each info line, finished answer and message in arrival order and ignores the other
// callbacks, so a test can inspect them after the search ends.
struct RecordingListener : ChessEngineListener {
    struct Info {
        int index, depth, score, bound;
        std::vector<ChessMove> pv;
        uint64_t nodes;
    };
    struct Finished {
        // Depth -1 marks a record that never came from the engine, unlike the depth 0 of a no-move
        // answer.
        ChessMove best = NoMove, ponder = NoMove;
        int depth = -1, selDepth = 0;
        uint64_t nodes = 0;
    };

    void onSearchFinished(ChessEngine*, ChessMove best, ChessMove ponder, int depth, int selDepth, uint64_t nodes,
                          uint64_t) override {
        finished.push_back({best, ponder, depth, selDepth, nodes});
    }
    void onSearchInfo(ChessEngine*, int index, int depth, int score, const ChessMove* pv, int pvLength,
                      uint64_t nodes, uint64_t, int, int bound, uint64_t) override {
        // Copies pvLength moves starting at pv, so the record keeps its own line.
        infos.push_back({index, depth, score, bound, std::vector<ChessMove>(pv, pv + pvLength), nodes});
    }
    void onHashFull(ChessEngine*, uint64_t) override {}
    void onSearchDepth(ChessEngine*, int) override {}
    void onCurrentMove(ChessEngine*, ChessMove, int) override {}
    void onMessage(ChessEngine*, const std::string& text) override { messages.push_back(text); }

    std::vector<Finished> finished;
    std::vector<Info> infos;
    std::vector<std::string> messages;
};

}  // namespace Velmar
