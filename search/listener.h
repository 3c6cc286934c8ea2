// The engine's event interface and the list of listeners it reports to.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/types.h"

namespace Velmar {

class ChessEngine;

class ChessEngineListener {
public:
    virtual ~ChessEngineListener() = default;
    virtual void onSearchFinished(ChessEngine* engine, ChessMove bestMove, ChessMove ponderMove, int depth,
                                  int selDepth, uint64_t nodes, uint64_t timeMs) = 0;
    virtual void onSearchInfo(ChessEngine* engine, int multiPVIndex, int depth, int score, const ChessMove* pv,
                              int pvLength, uint64_t nodes, uint64_t timeMs, int selDepth, int bound,
                              uint64_t tbHits) = 0;
    virtual void onHashFull(ChessEngine* engine, uint64_t permille) = 0;
    virtual void onSearchDepth(ChessEngine* engine, int depth) = 0;
    virtual void onCurrentMove(ChessEngine* engine, ChessMove move, int moveNumber) = 0;
    virtual void onMessage(ChessEngine* engine, const std::string& text) = 0;
};

// Keeps the listeners in registration order; owns none of them.  The list
// changes only while no search runs and no event is being raised.
class ChessEngineNotifier {
public:
    virtual ~ChessEngineNotifier() = default;

    void addListener(ChessEngineListener* listener) { listeners.push_back(listener); }
    void removeListener(ChessEngineListener* listener) {
        std::erase(listeners, listener);
    }

    std::vector<ChessEngineListener*> listeners;
};

}  // namespace Velmar
